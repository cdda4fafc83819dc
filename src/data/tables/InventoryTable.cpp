#include "data/tables/InventoryTable.h"

#include "data/tables/JsonText.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace solvanta {

namespace {

bool nameBefore(const InventoryItem &a, const InventoryItem &b)
{
    // SQLite's ORDER BY name: the bytes of the UTF-8 text.
    return a.name.toUtf8() < b.name.toUtf8();
}

QJsonArray variantsArray(const InventoryItem &item)
{
    QJsonArray array;
    for (const ProductVariant &v : item.variants)
        array.append(ProductVariant::toJson(v));
    return array;
}

QJsonArray bomArray(const InventoryItem &item)
{
    QJsonArray array;
    for (const BomComponent &c : item.bom) {
        if (!c.component_item_id.trimmed().isEmpty()) array.append(BomComponent::toJson(c));
    }
    return array;
}

QString searchTextOf(const InventoryItem &item)
{
    return (item.name + QLatin1Char('\n') + item.sku + QLatin1Char('\n') + item.barcode).toLower();
}

} // namespace

InventoryTable::InventoryTable(VaultCore &core, TableVersions &versions)
    : RecordTable(core), m_versions(versions)
{
}

void InventoryTable::rollUpVariants(InventoryItem &item)
{
    if (item.variants.isEmpty()) return;
    double stock = 0;
    double lowest = std::numeric_limits<double>::infinity();
    for (ProductVariant &v : item.variants) {
        if (v.id.trimmed().isEmpty()) v.id = VaultCore::newUuid();
        stock += std::max(v.stock_qty, 0.0);
        if (v.unit_price > 0 && v.unit_price < lowest) lowest = v.unit_price;
    }
    item.stock_qty = stock;
    if (lowest != std::numeric_limits<double>::infinity()) item.unit_price = lowest;
}

QJsonObject InventoryTable::outboxPayload(const InventoryItem &item)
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

QJsonObject InventoryTable::soldPayload(const InventoryItem &item)
{
    return QJsonObject{
        {QStringLiteral("category_id"),
         item.category_id.isEmpty() ? QJsonValue() : QJsonValue(item.category_id)},
        {QStringLiteral("sku"), item.sku},
        {QStringLiteral("barcode"), item.barcode},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("unit"), item.unit},
        {QStringLiteral("stock_qty"), item.stock_qty},
        {QStringLiteral("low_stock_threshold"), item.low_stock_threshold},
        {QStringLiteral("unit_price"), item.unit_price},
        {QStringLiteral("wholesale_price"), item.wholesale_price},
        {QStringLiteral("wholesale_min_qty"), item.wholesale_min_qty},
        {QStringLiteral("variants"), variantsArray(item)},
        {QStringLiteral("cost_price"), item.cost_price},
        {QStringLiteral("currency"), item.currency},
        {QStringLiteral("is_taxable"), item.is_taxable},
        {QStringLiteral("tax_rate"), item.tax_rate},
        {QStringLiteral("is_active"), item.is_active},
        {QStringLiteral("track_inventory"), item.track_inventory},
        {QStringLiteral("image_data"), item.image_data},
    };
}

QString InventoryTable::soldPayloadText(const InventoryItem &item)
{
    // Every sale queues one per product sold. A product with variants takes
    // the general path for its variants' records.
    if (!item.variants.isEmpty())
        return QString::fromUtf8(QJsonDocument(soldPayload(item)).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(320 + item.image_data.size());
    out += '{';
    // soldPayload()'s keys in their sorted order.
    JsonText::ObjectWriter o{out};
    o.text("barcode", item.barcode);
    if (item.category_id.isEmpty())
        o.null("category_id");
    else
        o.text("category_id", item.category_id);
    o.number("cost_price", item.cost_price);
    o.text("currency", item.currency);
    o.text("image_data", item.image_data);
    o.flag("is_active", item.is_active);
    o.flag("is_taxable", item.is_taxable);
    o.number("low_stock_threshold", item.low_stock_threshold);
    o.text("name", item.name);
    o.text("sku", item.sku);
    o.number("stock_qty", item.stock_qty);
    o.number("tax_rate", item.tax_rate);
    o.flag("track_inventory", item.track_inventory);
    o.text("unit", item.unit);
    o.number("unit_price", item.unit_price);
    o.key("variants");
    out += "[]";
    o.number("wholesale_min_qty", item.wholesale_min_qty);
    o.number("wholesale_price", item.wholesale_price);
    out += '}';
    return QString::fromUtf8(out);
}

QString InventoryTable::variantStockRefusal(const InventoryItem &item)
{
    return QStringLiteral("%1 has variants: its stock is kept per variant, so choose the variant to change.")
        .arg(item.name);
}

QString InventoryTable::missingVariantRefusal(const InventoryItem &item, const QString &variantId)
{
    return QStringLiteral("%1 has no variant %2; nothing was changed.").arg(item.name, variantId);
}

InventoryItem InventoryTable::readItem(const SqlStatement &q) const
{
    InventoryItem item = readRow(q);
    // A variant without a name and a component without a product are not kept.
    item.variants.removeIf([](const ProductVariant &v) { return v.name.trimmed().isEmpty(); });
    item.bom.removeIf([](const BomComponent &c) { return c.component_item_id.trimmed().isEmpty(); });
    return item;
}

std::vector<InventoryItem> InventoryTable::readByIds(const QString &tenantId, const QStringList &ids)
{
    std::vector<InventoryItem> rows;
    if (ids.isEmpty()) return rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(),
                   selectSql() + QStringLiteral("WHERE tenant_id = ? AND id IN "
                                                "(SELECT value FROM json_each(?)) ORDER BY name ASC;"));
    q.bind(1, tenantId)
        .bind(2, QString::fromUtf8(
                     QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
    while (q.next()) {
        InventoryItem item = readItem(q);
        for (ProductVariant &v : item.variants)
            if (v.id.isEmpty()) v.id = VaultCore::newUuid();
        rows.push_back(std::move(item));
    }
    return rows;
}

bool InventoryTable::readById(const QString &tenantId, const QString &id, InventoryItem *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    CachedStatement q = prepared(selectSql() + QStringLiteral("WHERE id = ? AND tenant_id = ?;"));
    q->bind(1, id).bind(2, tenantId);
    if (!q->next()) return false;
    if (out) *out = readItem(*q);
    return true;
}

QHash<QString, QString> InventoryTable::idsByName(const QString &tenantId, const QStringList &names)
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
        if (wanted.contains(key) && !found.contains(key)) found.insert(key, q.text(0));
    }
    return found;
}

bool InventoryTable::upsert(WriteScope &scope, InventoryItem &item, bool enqueue, QString *error)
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
    if (item.updated_at.isEmpty()) item.updated_at = clock().nowIso();
    InventoryItem row = item;
    row.warranty_months = std::max(row.warranty_months, 0);
    row.bom.removeIf([](const BomComponent &c) { return c.component_item_id.trimmed().isEmpty(); });
    QString message;
    switch (upsertRow(scope, row, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::OtherBusiness:
        // The update applies only to a row of the same business.
        return fail(QStringLiteral("%1 belongs to another business and was not changed.").arg(item.name));
    default:
        return fail(QStringLiteral("%1 could not be saved: %2").arg(item.name, message));
    }
    if (enqueue && !queueOutbox(scope, item, QStringLiteral("upsert"), outboxPayload(item)))
        return fail(QStringLiteral("%1 could not be queued for sync.").arg(item.name));
    touchSnapshot(scope, row);
    return true;
}

InventoryTable::Move InventoryTable::moveStock(WriteScope &scope, const QString &tenantId,
                                               const QString &itemId, const QString &variantId, double delta,
                                               VariantRule rule, StockLevel *level)
{
    // Only what the move needs: whether the product keeps stock, and its variants.
    bool tracked = false;
    QList<ProductVariant> variants;
    {
        CachedStatement q = prepared(QStringLiteral(
            "SELECT track_inventory, variants_json FROM inventory_items WHERE id = ? AND tenant_id = ?;"));
        q->bind(1, itemId).bind(2, tenantId);
        if (!q->next()) return Move::NotFound;
        tracked = q->integer(0) != 0;
        const QString text = q->text(1);
        if (text.size() > 2) detail::takeColumnText(text, variants);
    }
    // Over the counter a product that keeps no stock has none to move.
    if (rule == VariantRule::AsSold && !tracked) return Move::NotTracked;
    StockChange change;
    change.id = itemId;
    change.tenantId = tenantId;
    change.updatedAt = clock().nowIso();
    const QString variant = variantId.trimmed();
    if (!variants.isEmpty() && (rule == VariantRule::Required || !variant.isEmpty())) {
        if (variant.isEmpty()) return Move::NeedsVariant;
        bool known = false;
        for (ProductVariant &v : variants) {
            if (v.id != variantId) continue;
            v.stock_qty = std::max(0.0, v.stock_qty + delta);
            known = true;
        }
        if (!known && rule == VariantRule::Required) return Move::UnknownVariant;
        // The product's stock is the sum of its variants; the variants are
        // read and written inside the scope, so no other writer comes between.
        double sum = 0;
        QJsonArray array;
        for (const ProductVariant &v : std::as_const(variants)) {
            sum += std::max(0.0, v.stock_qty);
            array.append(ProductVariant::toJson(v));
        }
        change.stock = sum;
        change.variants = variants;
        change.variantsChanged = true;
        CachedStatement write =
            prepared(QStringLiteral("UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at "
                                    "= ? WHERE id = ? AND tenant_id = ?;"));
        write->bind(1, sum)
            .bind(2, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))
            .bind(3, change.updatedAt)
            .bind(4, itemId)
            .bind(5, tenantId);
        if (!write->exec()) return Move::Failed;
    } else {
        CachedStatement write = prepared(QStringLiteral(
            "UPDATE inventory_items SET stock_qty = MAX(0, MAX(0, stock_qty) + ?), updated_at = ? "
            "WHERE id = ? AND tenant_id = ? RETURNING stock_qty;"));
        write->bind(1, delta).bind(2, change.updatedAt).bind(3, itemId).bind(4, tenantId);
        if (!write->next()) return Move::Failed;
        change.stock = write->real(0);
        change.variants = variants;
    }
    touchSnapshot(scope, change);
    if (level) {
        level->stock_qty = change.stock;
        level->variants = change.variants;
        level->updated_at = change.updatedAt;
    }
    return Move::Moved;
}

bool InventoryTable::queueOutbox(WriteScope &scope, const InventoryItem &item, const QString &operation,
                                 const QJsonObject &payload)
{
    return scope.enqueueOutbox(item.tenant_id, QStringLiteral("inventory_item"), item.id, item.id, operation,
                               payload);
}

bool InventoryTable::queueSoldOutbox(WriteScope &scope, const InventoryItem &sold)
{
    if (queueOutboxText(sold.tenant_id, QStringLiteral("inventory_item"), sold.id, sold.id,
                        QStringLiteral("upsert"), soldPayloadText(sold)))
        return true;
    scope.fail();
    return false;
}

bool InventoryTable::clearCategory(WriteScope &scope, const QString &tenantId, const QString &categoryId)
{
    // Any number of rows: the snapshot sees the change in the table's stamp
    // and reads afresh.
    SqlStatement q(scope.connection(),
                   "UPDATE inventory_items SET category_id = '' WHERE tenant_id = ? AND category_id = ?;");
    q.bind(1, tenantId).bind(2, categoryId);
    return q.exec();
}

void InventoryTable::touchSnapshot(WriteScope &scope, const InventoryItem &row)
{
    StockChange change;
    change.id = row.id;
    change.tenantId = row.tenant_id;
    change.full = true;
    change.row = row;
    touchSnapshot(scope, change);
}

void InventoryTable::touchSnapshot(WriteScope &scope, const StockChange &change)
{
    // The rows written in one scope go to the snapshot together when it
    // commits; a scope that rolls back drops its batch with it.
    std::shared_ptr<PendingRows> batch = m_pending.lock();
    if (!batch) {
        batch = std::make_shared<PendingRows>();
        m_pending = batch;
        scope.afterCommit([this, batch] { applyPending(*batch); });
    }
    const auto it = std::find_if(batch->changes.begin(), batch->changes.end(),
                                 [&](const StockChange &c) { return c.id == change.id; });
    if (it == batch->changes.end())
        batch->changes.push_back(change);
    else
        it->mergeLater(change);
    ++batch->rowChanges;
}

void InventoryTable::StockChange::mergeLater(const StockChange &later)
{
    if (later.full) {
        *this = later;
        return;
    }
    if (full) {
        row.stock_qty = later.stock;
        row.updated_at = later.updatedAt;
        if (later.variantsChanged) row.variants = later.variants;
    } else {
        stock = later.stock;
        updatedAt = later.updatedAt;
        if (later.variantsChanged) {
            variants = later.variants;
            variantsChanged = true;
        }
    }
}

void InventoryTable::applyPending(const PendingRows &batch)
{
    if (!m_snapshot) return;
    // Only when this owner's rows are all that changed since the snapshot was
    // taken; anything else (another connection, another writer) reads afresh.
    const TableStamp now = m_versions.tableStamp("inventory_items");
    if (!m_stamp.valid || !now.valid || now.generation != m_stamp.generation ||
        now.dataVersion != m_stamp.dataVersion || now.changes != m_stamp.changes + batch.rowChanges) {
        m_snapshot.reset();
        return;
    }
    // A reader holding the snapshot keeps it unchanged (the rows are copied
    // for the new one); with no reader the rows change in place.
    std::shared_ptr<CatalogueSnapshot> next =
        m_snapshot.use_count() == 1 ? m_snapshot : std::make_shared<CatalogueSnapshot>(*m_snapshot);
    bool reorder = false;
    bool barcodes = false;
    for (const StockChange &change : batch.changes) {
        if (change.tenantId != next->tenantId) continue;
        const auto at = next->byId.constFind(change.id);
        if (at == next->byId.constEnd()) {
            if (!change.full) { // a row this snapshot never had: read afresh
                m_snapshot.reset();
                return;
            }
            next->rows.push_back(change.row);
            reorder = true;
            continue;
        }
        InventoryItem &stored = next->rows[*at];
        if (!change.full) {
            stored.stock_qty = change.stock;
            stored.updated_at = change.updatedAt;
            if (change.variantsChanged) {
                stored.variants = change.variants;
                stored.variants.removeIf([](const ProductVariant &v) { return v.name.trimmed().isEmpty(); });
            }
            continue;
        }
        const InventoryItem &row = change.row;
        reorder = reorder || stored.name != row.name;
        barcodes = barcodes || stored.barcode != row.barcode || stored.variants.size() != row.variants.size();
        for (qsizetype v = 0; !barcodes && v < row.variants.size(); ++v)
            barcodes = stored.variants[v].barcode != row.variants[v].barcode;
        if (stored.name != row.name || stored.sku != row.sku || stored.barcode != row.barcode)
            next->searchText[*at] = searchTextOf(row);
        stored = row;
    }
    if (reorder) {
        std::stable_sort(next->rows.begin(), next->rows.end(), nameBefore);
        indexSnapshot(*next);
    } else if (barcodes) {
        indexSnapshot(*next);
    }
    m_snapshot = std::move(next);
    m_stamp = now;
}

void InventoryTable::indexSnapshot(CatalogueSnapshot &snap)
{
    snap.byId.clear();
    snap.byBarcode.clear();
    snap.searchText.clear();
    snap.searchText.reserve(snap.rows.size());
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        snap.byId.insert(snap.rows[i].id, i);
        const QString barcode = snap.rows[i].barcode.trimmed();
        if (!barcode.isEmpty() && !snap.byBarcode.contains(barcode))
            snap.byBarcode.insert(barcode, {i, QString()});
        snap.searchText.push_back(searchTextOf(snap.rows[i]));
    }
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        for (const ProductVariant &v : snap.rows[i].variants) {
            const QString barcode = v.barcode.trimmed();
            if (!barcode.isEmpty() && !snap.byBarcode.contains(barcode))
                snap.byBarcode.insert(barcode, {i, v.id});
        }
    }
}

void InventoryTable::rebuildSnapshot(const QString &tenantId)
{
    auto next = std::make_shared<CatalogueSnapshot>();
    next->tenantId = tenantId;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        next->rows.push_back(readItem(q));
    indexSnapshot(*next);
    m_snapshot = std::move(next);
}

std::vector<InventoryItem> InventoryTable::readAll(const QString &tenantId) const
{
    std::vector<InventoryItem> rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        rows.push_back(readItem(q));
    return rows;
}

std::shared_ptr<const CatalogueSnapshot> InventoryTable::snapshot(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return std::make_shared<CatalogueSnapshot>();
    const TableStamp stamp = m_versions.tableStamp("inventory_items");
    if (!m_snapshot || m_snapshot->tenantId != tenantId || !(stamp == m_stamp)) {
        rebuildSnapshot(tenantId);
        m_stamp = stamp;
        // Inside an open scope the stamp is not valid: the rows read there may
        // still be rolled back, so they are not kept.
        if (!stamp.valid) {
            auto fresh = m_snapshot;
            m_snapshot.reset();
            return fresh;
        }
    }
    return m_snapshot;
}

} // namespace solvanta
