/*
 * Reads, caches and writes a business's products, stored as inventory_items rows with variants and
 * components as JSON text inside the row, while bin labels sit in a separate settings map keyed by
 * product id. Listing copies from a cache that is refilled when a table's stamp changes; lookups
 * by id go to the table and carry no bin label. A save runs in one WriteScope: stock and price are
 * derived from the variants, then the row, its sync entry and the label are written, and the
 * commit comes only after all of them succeed. The scale barcode parser and the picking order
 * stand apart and touch no stored data.
 */
#include "data/Catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace solvanta {

namespace {

// Passed with the business id to find its label map, one JSON object from product id to label;
// reading and saving must use the same prefix or saved labels are not found.
constexpr const char *kBinPrefix = "item_bin_locations_";
constexpr const char *kBinLabel = "bin locations";

// readInventoryRows reads these columns by position, 0 to 25, so a column added in the middle
// shifts every later index there. The text ends inside the WHERE clause so that a further AND
// condition can be appended, with the business always as parameter 1.
constexpr char kItemColumns[] = "SELECT id, tenant_id, category_id, sku, barcode, name, unit, stock_qty, "
                                "low_stock_threshold, unit_price, "
                                "wholesale_price, wholesale_min_qty, cost_price, currency, tax_rate, "
                                "is_taxable, track_inventory, is_active, "
                                "image_data, batch_number, expiry_date, variants_json, track_serials, "
                                "warranty_months, bom_json, updated_at "
                                "FROM inventory_items WHERE tenant_id = ?";

// Blank text, malformed JSON and JSON that is not an array all give an empty array, so a damaged
// column reads as no variants or components and the product still loads.
QJsonArray parsedArray(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("[]")) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

QString compactArray(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Used for both the stored column and the sync payload, so the two carry variants in the same JSON
// form.
QJsonArray variantsArray(const InventoryItem &item)
{
    QJsonArray array;
    for (const ProductVariant &v : item.variants)
        array.append(ProductVariant::toJson(v));
    return array;
}

// Components without an item id are left out here and again when a row is read, so neither the row
// nor the payload carries one.
QJsonArray bomArray(const InventoryItem &item)
{
    QJsonArray array;
    for (const BomComponent &c : item.bom) {
        if (!c.component_item_id.trimmed().isEmpty()) array.append(BomComponent::toJson(c));
    }
    return array;
}

// The ids travel as one JSON array that json_each unpacks, so the statement needs a single
// parameter however many ids there are.
QString idsJson(const QStringList &ids)
{
    return compactArray(QJsonArray::fromStringList(ids));
}

} // namespace

// Two equal pairs give false both ways, as a sort's comparison requires. Bins compare as text, not
// as numbers, so A10 comes before A2.
bool binPickOrderLess(const QString &binA, const QString &nameA, const QString &binB, const QString &nameB)
{
    const QString a = binA.trimmed();
    const QString b = binB.trimmed();
    // When just one side has a bin, that side goes first; two blank bins compare equal below and
    // fall through to the names.
    if (a.isEmpty() != b.isEmpty()) return !a.isEmpty();
    const int bins = a.compare(b, Qt::CaseInsensitive);
    if (bins != 0) return bins < 0;
    return nameA.compare(nameB, Qt::CaseInsensitive) < 0;
}

// Splits a label into a two-digit prefix, a five-digit item code and a five-digit value; a
// thirteenth digit is not read. For 2112345015006 the prefix is 21, the item code 12345 and the
// value 01500, which gives 1.5 kg. Each early return leaves the result not valid, so callers must
// test that before using the other fields.
ScaleBarcode Catalogue::parseScaleBarcode(const QString &text)
{
    ScaleBarcode out;
    const QString code = text.trimmed();
    if (code.size() != 12 && code.size() != 13) return out;
    for (const QChar c : code) {
        if (!c.isDigit()) return out;
    }
    // Prefix and value must be ASCII digits; toInt() accepts nothing else.
    auto asciiNumber = [](const QString &digits, bool *ok) {
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                *ok = false;
                return 0;
            }
        }
        return digits.toInt(ok);
    };
    bool ok = false;
    const int prefix = asciiNumber(code.left(2), &ok);
    if (!ok || prefix < 20 || prefix > 29) return out;
    const int value = asciiNumber(code.mid(7, 5), &ok);
    // A zero value is refused, so a valid result always has a weight or a price above zero.
    if (!ok || value <= 0) return out;
    out.valid = true;
    out.item_code = code.mid(2, 5);
    // Prefixes 20 to 24 carry a weight and 25 to 29 a price. The price is taken undivided:
    // 2612345002508 has the value 00250 and gives a price of 250.
    if (prefix <= 24) {
        out.weight_kg = value / 1000.0; // the label carries grams
    } else {
        out.price_embedded = true;
        out.price = value;
    }
    return out;
}

// Once a product has variants, its own stock and price are overwritten from them; without variants
// both stay as given. Stocks of 5, -2 and 3 give 8, since a negative one counts as zero, and
// prices of 0, 120 and 90 give 90, since a zero price means the variant has none to offer.
void Catalogue::rollUpVariants(InventoryItem &item)
{
    if (item.variants.isEmpty()) return;
    double stock = 0;
    // Infinity marks that no priced variant has been found; if it is still there after the loop,
    // the product keeps its own unit price.
    double lowest = std::numeric_limits<double>::infinity();
    for (ProductVariant &v : item.variants) {
        // Ids made here reach the stored row, because writeInventoryItem calls this before it
        // builds the variants column.
        if (v.id.trimmed().isEmpty()) v.id = newUuid();
        stock += std::max(v.stock_qty, 0.0);
        if (v.unit_price > 0 && v.unit_price < lowest) lowest = v.unit_price;
    }
    item.stock_qty = stock;
    if (lowest != std::numeric_limits<double>::infinity()) item.unit_price = lowest;
}

// Call this after rollUpVariants, so that the synced stock, price and variant ids equal the row's.
// The product id and business are not in the payload; writeInventoryItem passes them beside it.
// The bin label is not in it either.
QJsonObject Catalogue::inventoryItemOutboxPayload(const InventoryItem &item)
{
    return QJsonObject{
        {QStringLiteral("category_id"),
         item.category_id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(item.category_id)},
        {QStringLiteral("sku"), item.sku},
        {QStringLiteral("barcode"), item.barcode},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("unit"), item.unit},
        {QStringLiteral("currency"), item.currency},
        {QStringLiteral("batch_number"), item.batch_number},
        {QStringLiteral("expiry_date"), item.expiry_date},
        {QStringLiteral("image_data"), item.image_data},
        {QStringLiteral("stock_qty"), item.stock_qty},
        {QStringLiteral("low_stock_threshold"), item.low_stock_threshold},
        {QStringLiteral("unit_price"), item.unit_price},
        {QStringLiteral("wholesale_price"), item.wholesale_price},
        {QStringLiteral("wholesale_min_qty"), item.wholesale_min_qty},
        {QStringLiteral("cost_price"), item.cost_price},
        {QStringLiteral("tax_rate"), item.tax_rate},
        {QStringLiteral("is_taxable"), item.is_taxable},
        {QStringLiteral("track_inventory"), item.track_inventory},
        {QStringLiteral("is_active"), item.is_active},
        {QStringLiteral("track_serials"), item.track_serials},
        {QStringLiteral("warranty_months"), qint64(item.warranty_months)},
        {QStringLiteral("variants"), variantsArray(item)},
        {QStringLiteral("bom_components"), bomArray(item)},
    };
}

QString Catalogue::variantStockRefusal(const InventoryItem &item)
{
    return QStringLiteral("%1 has variants: its stock is kept per variant, so choose the variant to change.")
        .arg(item.name);
}

QString Catalogue::missingVariantRefusal(const InventoryItem &item, const QString &variantId)
{
    // Both values go into one arg call, which replaces the markers in a single pass, so a product
    // name that itself contains %2 is left as it is.
    return QStringLiteral("%1 has no variant %2; nothing was changed.").arg(item.name, variantId);
}

// Locks for itself although callers here may already hold the same mutex, so that mutex has to be
// recursive. whereExtra is joined into the SQL, so it must be fixed text with exactly one
// placeholder, which boundJson fills. Blank variant ids come back blank; the callers fill them.
std::vector<InventoryItem> Catalogue::readInventoryRows(const QString &tenantId, const QString &whereExtra,
                                                        const QString &boundJson)
{
    std::vector<InventoryItem> rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(),
                   QString::fromLatin1(kItemColumns) + whereExtra + QStringLiteral(" ORDER BY name ASC;"));
    q.bind(1, tenantId);
    // The second parameter exists only when the extra condition was appended.
    if (!whereExtra.isEmpty()) q.bind(2, boundJson);
    while (q.next()) {
        InventoryItem item;
        item.id = q.text(0);
        item.tenant_id = q.text(1);
        item.category_id = q.text(2);
        item.sku = q.text(3);
        item.barcode = q.text(4);
        item.name = q.text(5);
        item.unit = q.text(6);
        item.stock_qty = q.real(7);
        item.low_stock_threshold = q.real(8);
        item.unit_price = q.real(9);
        item.wholesale_price = q.real(10);
        item.wholesale_min_qty = q.real(11);
        item.cost_price = q.real(12);
        item.currency = q.text(13);
        item.tax_rate = q.real(14);
        item.is_taxable = q.integer(15) != 0;
        item.track_inventory = q.integer(16) != 0;
        item.is_active = q.integer(17) != 0;
        item.image_data = q.text(18);
        item.batch_number = q.text(19);
        item.expiry_date = q.text(20);
        for (const QJsonValue &v : parsedArray(q.text(21))) {
            ProductVariant variant = ProductVariant::fromJson(v.toObject());
            // A variant without a name is dropped on reading, so it counts neither in lists nor in
            // the stock total of a later save.
            if (variant.name.trimmed().isEmpty()) continue;
            item.variants.append(variant);
        }
        item.track_serials = q.integer(22) != 0;
        item.warranty_months = q.integer(23);
        for (const QJsonValue &v : parsedArray(q.text(24))) {
            BomComponent component = BomComponent::fromJson(v.toObject());
            if (component.component_item_id.trimmed().isEmpty()) continue;
            item.bom.append(component);
        }
        item.updated_at = q.text(25);
        rows.push_back(std::move(item));
    }
    return rows;
}

// Rows and bin labels have separate stamps, so a change in the settings table rereads the labels
// but not the products. The lock is held from the stamps to the last copy, which keeps the cached
// rows, the index list and the labels in step. Callers get copies and can change them without
// touching the cache.
std::vector<InventoryItem> Catalogue::listInventoryItems(const QString &tenantId, bool activeOnly)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    CatalogueCache &c = m_catalogueCache;

    TableStamp rowsStamp = tableStamp("inventory_items");
    const TableStamp binStamp = tableStamp("secure_kv");
    // Installing the second counter starts a new generation; take the first again.
    if (rowsStamp.generation != binStamp.generation) rowsStamp = tableStamp("inventory_items");

    // The cache holds one business at a time; asking for another replaces its rows.
    if (c.tenantId != tenantId || !(rowsStamp == c.rowsStamp)) {
        c.tenantId = tenantId;
        c.rows = readInventoryRows(tenantId, QString(), QString());
        // This stamp was taken before the rows were read, so a change arriving in between would
        // cause another read next time, not leave old rows looking current.
        c.rowsStamp = rowsStamp;
        // Holds the positions of the rows that need variant ids, in ascending order, which the
        // copying loop below depends on.
        c.withBlankVariantIds.clear();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto &variants = c.rows[i].variants;
            if (std::any_of(variants.begin(), variants.end(),
                            [](const ProductVariant &v) { return v.id.isEmpty(); }))
                c.withBlankVariantIds.push_back(i);
        }
    }
    if (c.binTenantId != tenantId || !(binStamp == c.binStamp)) {
        // Anything that is not a readable JSON object counts as no bins.
        const StoredCollection map = readCollectionMap(kBinPrefix, tenantId, kBinLabel);
        c.bins.clear();
        for (auto it = map.map.constBegin(); it != map.map.constEnd(); ++it) {
            if (it.value().isString()) c.bins.insert(it.key(), it.value().toString());
        }
        c.binTenantId = tenantId;
        c.binStamp = binStamp;
    }

    std::vector<InventoryItem> out;
    out.reserve(c.rows.size());
    // Walks withBlankVariantIds alongside the rows: with positions 2 and 5 it waits at 2, matches
    // there, then waits at 5.
    std::size_t blank = 0;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const InventoryItem &row = c.rows[i];
        const bool needsIds = blank < c.withBlankVariantIds.size() && c.withBlankVariantIds[blank] == i;
        // Must advance before the inactive row is skipped; otherwise the cursor would stay on that
        // row and no later row would get its ids.
        if (needsIds) ++blank;
        if (activeOnly && !row.is_active) continue;
        out.push_back(row);
        InventoryItem &item = out.back();
        if (needsIds) {
            // Not written back: the id stays unsaved until the product is.
            for (ProductVariant &v : item.variants) {
                if (v.id.isEmpty()) v.id = newUuid();
            }
        }
        const auto bin = c.bins.constFind(item.id);
        if (bin != c.bins.constEnd()) item.bin_location = *bin;
    }
    return out;
}

// Stock equal to the threshold already counts as low: a threshold of 5 lists a product with 5
// left. Inactive products and those whose stock is not tracked are left out.
std::vector<InventoryItem> Catalogue::listLowStockItems(const QString &tenantId)
{
    std::vector<InventoryItem> out;
    for (InventoryItem &item : listInventoryItems(tenantId, true)) {
        if (item.track_inventory && item.low_stock_threshold >= item.stock_qty)
            out.push_back(std::move(item));
    }
    return out;
}

// The result follows name order, not the order of the ids; an unknown id is simply absent and a
// repeated one gives one product. Variant ids made up here are not stored, so they differ on each
// call until the product is saved.
std::vector<InventoryItem> Catalogue::readInventoryItemsById(const QString &tenantId, const QStringList &ids)
{
    if (ids.isEmpty()) return {};
    std::vector<InventoryItem> rows = readInventoryRows(
        tenantId, QStringLiteral(" AND id IN (SELECT value FROM json_each(?))"), idsJson(ids));
    for (InventoryItem &item : rows) {
        for (ProductVariant &v : item.variants) {
            if (v.id.isEmpty()) v.id = newUuid();
        }
    }
    return rows;
}

// The keys of the result are lower-cased names, so callers must look up with toLower as well.
// Names are not trimmed, and names without a product have no entry.
QHash<QString, QString> Catalogue::findInventoryItemIdsByName(const QString &tenantId,
                                                              const QStringList &names)
{
    QHash<QString, QString> found;
    if (names.isEmpty()) return found;
    QHash<QString, bool> wanted;
    for (const QString &n : names)
        wanted.insert(n.toLower(), true);
    QMutexLocker lock(&mutex());
    if (!connection()) return found;
    // Only two plain columns; letter case is folded here rather than by
    // SQLite, which folds ASCII letters only.
    SqlStatement q(connection(),
                   "SELECT id, name FROM inventory_items WHERE tenant_id = ? ORDER BY name ASC;");
    q.bind(1, tenantId);
    while (q.next()) {
        const QString key = q.text(1).toLower();
        // When several products share a name apart from case, the first in query order is kept.
        if (wanted.contains(key) && !found.contains(key)) found.insert(key, q.text(0));
    }
    return found;
}

// Works inside the caller's scope and does not commit; after a false result the caller must leave
// without committing. The item is changed in place, with variant ids, rolled-up stock and price
// and a timestamp, so the row and the payload are built from the same values.
bool Catalogue::writeInventoryItem(WriteScope &scope, InventoryItem &item, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (item.id.trimmed().isEmpty())
        return fail(QStringLiteral("A product needs an id before it can be saved."));
    if (item.tenant_id.trimmed().isEmpty())
        return fail(QStringLiteral("A product needs a business before it can be saved."));
    rollUpVariants(item);
    // A timestamp already present is kept, so a caller that wants the change dated now must set or
    // clear it first, as deactivateInventoryItem does.
    if (item.updated_at.isEmpty()) item.updated_at = nowIso();
    sqlite3 *db = scope.connection();

    // The placeholders follow the column list, 1 to 26, and so must the binds below. On an
    // existing id every column except the id and the business is replaced, so a product must be
    // passed whole, not only with its changed fields.
    SqlStatement stmt(
        db,
        "INSERT INTO inventory_items(id, tenant_id, category_id, sku, barcode, name, unit, stock_qty, "
        "low_stock_threshold, unit_price, wholesale_price, wholesale_min_qty, cost_price, currency, "
        "tax_rate, "
        "is_taxable, track_inventory, is_active, image_data, batch_number, expiry_date, variants_json, "
        "track_serials, warranty_months, bom_json, updated_at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET category_id=excluded.category_id, sku=excluded.sku, "
        "barcode=excluded.barcode, name=excluded.name, unit=excluded.unit, stock_qty=excluded.stock_qty, "
        "low_stock_threshold=excluded.low_stock_threshold, unit_price=excluded.unit_price, "
        "wholesale_price=excluded.wholesale_price, wholesale_min_qty=excluded.wholesale_min_qty, "
        "cost_price=excluded.cost_price, currency=excluded.currency, tax_rate=excluded.tax_rate, "
        "is_taxable=excluded.is_taxable, track_inventory=excluded.track_inventory, "
        "is_active=excluded.is_active, image_data=excluded.image_data, batch_number=excluded.batch_number, "
        "expiry_date=excluded.expiry_date, variants_json=excluded.variants_json, "
        "track_serials=excluded.track_serials, warranty_months=excluded.warranty_months, "
        "bom_json=excluded.bom_json, updated_at=excluded.updated_at "
        "WHERE inventory_items.tenant_id = excluded.tenant_id;");
    stmt.bind(1, item.id)
        .bind(2, item.tenant_id)
        .bind(3, item.category_id)
        .bind(4, item.sku)
        .bind(5, item.barcode)
        .bind(6, item.name)
        .bind(7, item.unit)
        .bind(8, item.stock_qty)
        .bind(9, item.low_stock_threshold)
        .bind(10, item.unit_price)
        .bind(11, item.wholesale_price)
        .bind(12, item.wholesale_min_qty)
        .bind(13, item.cost_price)
        .bind(14, item.currency)
        .bind(15, item.tax_rate)
        .bind(16, item.is_taxable)
        .bind(17, item.track_inventory)
        .bind(18, item.is_active)
        .bind(19, item.image_data)
        .bind(20, item.batch_number)
        .bind(21, item.expiry_date)
        .bind(22, compactArray(variantsArray(item)))
        .bind(23, item.track_serials)
        .bind(24, std::max(item.warranty_months, 0))
        .bind(25, compactArray(bomArray(item)))
        .bind(26, item.updated_at);
    // A step that ends normally does not prove a write, since an update held back by the final
    // WHERE also finishes without an error.
    if (stmt.step() != SQLITE_DONE)
        return fail(QStringLiteral("%1 could not be saved: %2").arg(item.name, stmt.errorText()));
    // The update applies only to a row of the same business.
    if (sqlite3_changes(db) == 0)
        return fail(QStringLiteral("%1 belongs to another business and was not changed.").arg(item.name));
    if (enqueue && !scope.enqueueOutbox(item.tenant_id, QStringLiteral("inventory_item"), item.id, item.id,
                                        QStringLiteral("upsert"), inventoryItemOutboxPayload(item)))
        return fail(QStringLiteral("%1 could not be queued for sync.").arg(item.name));
    return true;
}

// Works on a copy, so ids, totals and the timestamp filled in while saving do not reach the
// caller's product. An empty bin label means the stored one is left alone, not removed.
bool Catalogue::saveInventoryItem(const InventoryItem &product, bool enqueue, QString *error)
{
    InventoryItem item = product;
    const QString label = item.bin_location.trimmed();
    StoredCollection bins;
    if (!label.isEmpty()) {
        // Read first: a map that cannot be read is never overwritten, and the
        // product is not saved without its label.
        bins = readCollectionMap(kBinPrefix, item.tenant_id.isEmpty() ? currentTenantId() : item.tenant_id,
                                 kBinLabel);
        if (!bins.readable) {
            if (error) *error = unreadableMessage(bins);
            return false;
        }
    }
    WriteScope scope(*this);
    if (!scope.began(error, QStringLiteral("The vault is busy; the product was not saved."))) return false;
    if (!writeInventoryItem(scope, item, enqueue, error)) return false;
    if (!label.isEmpty()) {
        // The whole map is written back with this one entry set, which keeps the labels of the
        // other products.
        QJsonObject map = bins.map;
        map.insert(item.id, label);
        if (!scope.writeSetting(bins.key,
                                QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)))) {
            if (error) *error = QStringLiteral("The bin location of %1 could not be saved.").arg(item.name);
            return false;
        }
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Inventory item saved"));
    return scope.commit(error, QStringLiteral("%1 could not be saved.").arg(item.name));
}

// Reads the product, switches it off and saves it whole through saveInventoryItem, so the change
// is also queued for sync. The row itself stays in the table.
bool Catalogue::deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error)
{
    std::vector<InventoryItem> found;
    {
        // Held for the read alone and released before the save opens its own scope.
        QMutexLocker lock(&mutex());
        found = readInventoryItemsById(tenantId, {itemId});
    }
    if (found.empty()) {
        if (error) *error = QStringLiteral("The product was not found.");
        return false;
    }
    InventoryItem item = found.front();
    // The bin label is kept as stored; only the row changes.
    item.bin_location.clear();
    item.is_active = false;
    item.updated_at = nowIso();
    return saveInventoryItem(item, true, error);
}

} // namespace solvanta
