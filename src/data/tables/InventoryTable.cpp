#include "data/tables/InventoryTable.h"

#include "data/tables/JsonText.h"
#include "data/tables/ReadAhead.h"
#include "vault/ChangeStamps.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"
#include "vault/StatementRows.h"
#include "vault/TriggerlessWrites.h"

#include <QDebug>
#include "vault/WorkerMemory.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace solvanta {

namespace {
// The CopyInStep of this thread's worker, if any.
thread_local InventoryTable::CopyInStep *t_copyInStep = nullptr;
// The CopyInPlace of this thread's worker, if any.
thread_local InventoryTable::CopyInPlace *t_copyInPlace = nullptr;
// Each vault's owner of its products.
std::mutex g_ownersMutex;
QHash<const VaultCore *, InventoryTable *> g_owners;
// Rows read back at a time into the copy: what is held beside it.
constexpr std::size_t kInPlaceBatch = 1024;
// How many of a page's rows go into the copy merged beside the till at a
// time, before they are let go.
constexpr std::size_t kMergedTogether = 4096;
} // namespace

namespace {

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

// Of a product or of the copy's row of one.
template <class Product> FoldedText searchTextOf(const Product &item)
{
    return FoldedText((item.name + QLatin1Char('\n') + item.sku + QLatin1Char('\n') + item.barcode).toLower());
}

void indexBarcodes(CatalogueSnapshot &snap)
{
    snap.byBarcode.clear();
    // Sized for a barcode a product, once (a product without one leaves
    // room for a variant's).
    snap.byBarcode.reserve(qsizetype(snap.rows.size()));
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        const QStringView barcode = QStringView(snap.rows[i].barcode).trimmed();
        if (!barcode.isEmpty()) snap.byBarcode.add(barcode, i);
    }
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        const QList<ProductVariant> &variants = snap.rows[i].variants;
        for (qsizetype v = 0; v < variants.size(); ++v) {
            const QStringView barcode = QStringView(variants[v].barcode).trimmed();
            if (!barcode.isEmpty()) snap.byBarcode.add(barcode, i, quint32(v + 1));
        }
    }
}

// Rows `moved` (new or renamed) put in their place in name order, with their
// search texts and ids' row numbers. Rows of one name stand as the table
// gives them, in the order they were added: a new row goes after those of
// its name, but where a renamed row joins others of its name that order is
// not known here, and false says the copy is to be read afresh.
bool placeInNameOrder(CatalogueSnapshot &snap, std::vector<std::size_t> moved, std::size_t firstNew)
{
    // Every other row keeps its order, so only the moved ones are placed:
    // each after the rows of a lower name (or of its name further up), and
    // the rows between shift.
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    const std::size_t n = snap.rows.size();
    std::vector<char> isMoved(n, 0);
    for (const std::size_t i : moved)
        isMoved[i] = 1;
    std::vector<std::size_t> rest;
    rest.reserve(n - moved.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!isMoved[i]) rest.push_back(i);
    struct Key {
        QByteArray name; // SQLite's ORDER BY name: the bytes of the UTF-8 text
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(moved.size());
    for (const std::size_t i : moved)
        keys.push_back({snap.rows[i].name.toUtf8(), i});
    std::sort(keys.begin(), keys.end(),
              [](const Key &a, const Key &b) { return a.name != b.name ? a.name < b.name : a.at < b.at; });
    std::vector<std::size_t> order;
    order.reserve(n);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const bool renamed = keys[k].at < firstNew;
        const bool sharesName = (k > 0 && keys[k - 1].name == keys[k].name) ||
                                (k + 1 < keys.size() && keys[k + 1].name == keys[k].name);
        if (renamed && sharesName) return false;
    }
    auto from = rest.begin();
    for (const Key &key : keys) {
        const auto to = std::partition_point(from, rest.end(), [&](std::size_t r) {
            const QByteArray name = snap.rows[r].name.toUtf8();
            return name != key.name ? name < key.name : r < key.at;
        });
        if (key.at < firstNew) {
            const bool after = to != rest.begin() && snap.rows[*(to - 1)].name.toUtf8() == key.name;
            const bool before = to != rest.end() && snap.rows[*to].name.toUtf8() == key.name;
            if (after || before) return false;
        }
        order.insert(order.end(), from, to);
        order.push_back(key.at);
        from = to;
    }
    order.insert(order.end(), from, rest.end());
    if (keys.size() == 1) {
        // One row placed (a product added or renamed): the rows between its
        // old and new place shift by one, nothing else moves.
        const std::size_t was = keys.front().at;
        const std::size_t now = std::size_t(std::find(order.begin(), order.end(), was) - order.begin());
        // Only the chunks between the two places are copied (and only where
        // a reader shares them).
        const auto shift = [&](auto &list) {
            if (now < was) {
                auto moving = std::move(list.mut(was));
                for (std::size_t i = was; i > now; --i)
                    list.mut(i) = std::move(list.mut(i - 1));
                list.mut(now) = std::move(moving);
            } else {
                auto moving = std::move(list.mut(was));
                for (std::size_t i = was; i < now; ++i)
                    list.mut(i) = std::move(list.mut(i + 1));
                list.mut(now) = std::move(moving);
            }
        };
        shift(snap.rows);
        shift(snap.searchText);
        snap.byId.renumber([&](std::size_t r) {
            if (r == was) return now;
            if (now < was && r >= now && r < was) return r + 1;
            if (was < now && r > was && r <= now) return r - 1;
            return r;
        });
        return true;
    }
    // Moved to their places where they are, one cycle of the order at a
    // time: the list is never laid out whole once more beside itself (a
    // page of a million new rows would hold its rows twice). Only the chunks
    // another copy shares are copied, once each, as they are first written;
    // that copy keeps them as they were.
    std::vector<char> placed(n, 0);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start] || order[start] == start) continue;
        CatalogueItem row = std::move(snap.rows.mut(start));
        FoldedText text = std::move(snap.searchText.mut(start));
        std::size_t at = start;
        for (std::size_t from = order[at]; from != start; at = from, from = order[at]) {
            snap.rows.mut(at) = std::move(snap.rows.mut(from));
            snap.searchText.mut(at) = std::move(snap.searchText.mut(from));
            placed[at] = 1;
        }
        snap.rows.mut(at) = std::move(row);
        snap.searchText.mut(at) = std::move(text);
        placed[at] = 1;
    }
    std::vector<quint32> newRowOf(n);
    for (std::size_t i = 0; i < n; ++i)
        newRowOf[order[i]] = quint32(i);
    snap.byId.renumber([&](std::size_t r) { return newRowOf[r]; });
    return true;
}

} // namespace

namespace {
// The product's own reading of an expiry date, so the two never differ.
InventoryItem expiryOnly(const QString &expiry)
{
    InventoryItem probe;
    probe.expiry_date = expiry;
    return probe;
}
} // namespace

bool CatalogueItem::hasValidExpiry() const
{
    return !expiry_date.isEmpty() && expiryOnly(expiry_date).hasValidExpiry();
}

int CatalogueItem::daysUntilExpiry(const QDate &today) const
{
    return expiryOnly(expiry_date).daysUntilExpiry(today);
}

namespace {
// The fields the copy keeps under the product's own names, either way.
template <class From, class To> void copyShownFields(const From &from, To &to)
{
    to.id = from.id;
    to.category_id = from.category_id;
    to.sku = from.sku;
    to.barcode = from.barcode;
    to.name = from.name;
    to.unit = from.unit;
    to.currency = from.currency;
    to.batch_number = from.batch_number;
    to.expiry_date = from.expiry_date;
    to.stock_qty = from.stock_qty;
    to.low_stock_threshold = from.low_stock_threshold;
    to.unit_price = from.unit_price;
    to.wholesale_price = from.wholesale_price;
    to.wholesale_min_qty = from.wholesale_min_qty;
    to.cost_price = from.cost_price;
    to.tax_rate = from.tax_rate;
    to.variants = from.variants;
    to.warranty_months = from.warranty_months;
    to.is_taxable = from.is_taxable;
    to.track_inventory = from.track_inventory;
    to.is_active = from.is_active;
    to.track_serials = from.track_serials;
}
} // namespace

CatalogueItem catalogueItemOf(const InventoryItem &item)
{
    CatalogueItem row;
    copyShownFields(item, row);
    row.bom_count = int(item.bom.size());
    row.has_image = !item.image_data.isEmpty();
    return row;
}

InventoryItem shownProductOf(const CatalogueItem &row)
{
    InventoryItem item;
    copyShownFields(row, item);
    return item;
}

// The catalogue read ahead of its first use.
struct InventoryTable::Ahead : ReadAhead<CatalogueSnapshot> {
    using ReadAhead::ReadAhead;
};

InventoryTable::InventoryTable(VaultCore &core, TableVersions &versions)
    : RecordTable(core), m_versions(versions), m_ahead(std::make_unique<Ahead>(core))
{
    std::lock_guard lock(g_ownersMutex);
    g_owners.insert(&core, this);
}

InventoryTable::~InventoryTable()
{
    std::lock_guard lock(g_ownersMutex);
    if (g_owners.value(&core()) == this) g_owners.remove(&core());
}

InventoryTable *InventoryTable::of(const VaultCore &core)
{
    std::lock_guard lock(g_ownersMutex);
    return g_owners.value(&core);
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

namespace {

// The members from "category_id" to "currency", and from "image_data" to
// "sku", in sorted order, as both of a product's payloads written directly
// have them.
void writeCategoryToCurrency(JsonText::ObjectWriter &o, const InventoryItem &item)
{
    if (item.category_id.isEmpty())
        o.null("category_id");
    else
        o.text("category_id", item.category_id);
    o.number("cost_price", item.cost_price);
    o.text("currency", item.currency);
}

void writeImageDataToSku(JsonText::ObjectWriter &o, const InventoryItem &item)
{
    o.text("image_data", item.image_data);
    o.flag("is_active", item.is_active);
    o.flag("is_taxable", item.is_taxable);
    o.number("low_stock_threshold", item.low_stock_threshold);
    o.text("name", item.name);
    o.text("sku", item.sku);
}

// A sold product's payload without variants (InventoryTable::soldPayloadUtf8),
// cut where the stock's value goes: everything before it and after it.
struct SoldPayloadCut {
    QByteArray head, tail;

    QByteArray withStock(double stock) const
    {
        QByteArray out;
        out.reserve(head.size() + 32 + tail.size());
        out += head;
        JsonText::appendNumber(out, stock);
        out += tail;
        return out;
    }
};

SoldPayloadCut soldPayloadCut(const InventoryItem &item)
{
    SoldPayloadCut cut;
    QByteArray &out = cut.head;
    // The keys and the usual values take some 450 bytes; the longer texts
    // are counted in, so the text is made without moving.
    out.reserve(512 + item.image_data.size() + item.name.size() * 3 + item.sku.size() + item.barcode.size() +
                item.category_id.size() + item.unit.size() + item.currency.size());
    out += '{';
    // soldPayload()'s keys in their sorted order.
    JsonText::ObjectWriter o{out};
    o.text("barcode", item.barcode);
    writeCategoryToCurrency(o, item);
    writeImageDataToSku(o, item);
    o.key("stock_qty");
    // The stock's value goes here; what follows is written on with a comma.
    JsonText::ObjectWriter after{cut.tail, false};
    after.number("tax_rate", item.tax_rate);
    after.flag("track_inventory", item.track_inventory);
    after.text("unit", item.unit);
    after.number("unit_price", item.unit_price);
    after.key("variants");
    cut.tail += "[]";
    after.number("wholesale_min_qty", item.wholesale_min_qty);
    after.number("wholesale_price", item.wholesale_price);
    cut.tail += '}';
    return cut;
}

// A product sold again is sold as it was the last time, but for its stock:
// its payload is cut once and kept, and each sale writes only the stock into
// it. The cut is kept with what it was made from, and made again when any of
// that differs (the product was changed, or the cart holds another copy of
// it), so a payload is always the text soldPayloadUtf8() makes of the cart's
// product.
struct SoldTemplates {
    struct Kept {
        InventoryItem from;
        SoldPayloadCut cut;
    };
    // A day's sales go over a few hundred products; past this many the kept
    // ones are let go and kept anew from the next sale on.
    static constexpr qsizetype kKept = 2048;
    std::mutex lock;
    QHash<QString, Kept> byProduct;

    static bool sameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // Whether the cut made from `kept` is also the cut of `item`: every
    // member the payload writes but the stock.
    static bool cutsAlike(const InventoryItem &kept, const InventoryItem &item)
    {
        return item.variants.isEmpty() && kept.barcode == item.barcode && kept.category_id == item.category_id &&
               sameNumber(kept.cost_price, item.cost_price) && kept.currency == item.currency &&
               kept.image_data == item.image_data && kept.is_active == item.is_active &&
               kept.is_taxable == item.is_taxable &&
               sameNumber(kept.low_stock_threshold, item.low_stock_threshold) && kept.name == item.name &&
               kept.sku == item.sku && sameNumber(kept.tax_rate, item.tax_rate) &&
               kept.track_inventory == item.track_inventory && kept.unit == item.unit &&
               sameNumber(kept.unit_price, item.unit_price) &&
               sameNumber(kept.wholesale_min_qty, item.wholesale_min_qty) &&
               sameNumber(kept.wholesale_price, item.wholesale_price);
    }

    QByteArray payloadOf(const InventoryItem &sold)
    {
        if (!sold.variants.isEmpty()) return InventoryTable::soldPayloadUtf8(sold);
        std::lock_guard<std::mutex> hold(lock);
        auto at = byProduct.find(sold.id);
        if (at == byProduct.end() || !cutsAlike(at->from, sold)) {
            if (at == byProduct.end() && byProduct.size() >= kKept) byProduct.clear();
            at = byProduct.insert(sold.id, Kept{sold, soldPayloadCut(sold)});
        }
        return at->cut.withStock(sold.stock_qty);
    }
};

SoldTemplates &soldTemplates()
{
    static SoldTemplates kept;
    return kept;
}

} // namespace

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

QByteArray InventoryTable::outboxPayloadUtf8(const InventoryItem &item)
{
    // A product with variants or components takes the general path for their records.
    if (!item.variants.isEmpty() || !item.bom.isEmpty())
        return QJsonDocument(outboxPayload(item)).toJson(QJsonDocument::Compact);
    QByteArray out;
    // The keys and the usual values take some 550 bytes; the longer texts
    // are counted in, so the text is made without moving.
    out.reserve(640 + item.image_data.size() + item.name.size() * 3 + item.sku.size() + item.barcode.size() +
                item.category_id.size() + item.unit.size() + item.currency.size() + item.batch_number.size() +
                item.expiry_date.size());
    out += '{';
    // outboxPayload()'s keys in their sorted order.
    JsonText::ObjectWriter o{out};
    o.text("barcode", item.barcode);
    o.text("batch_number", item.batch_number);
    o.key("bom_components");
    out += "[]";
    writeCategoryToCurrency(o, item);
    o.text("expiry_date", item.expiry_date);
    writeImageDataToSku(o, item);
    o.number("stock_qty", item.stock_qty);
    o.number("tax_rate", item.tax_rate);
    o.flag("track_inventory", item.track_inventory);
    o.flag("track_serials", item.track_serials);
    o.text("unit", item.unit);
    o.number("unit_price", item.unit_price);
    o.key("variants");
    out += "[]";
    o.key("warranty_months");
    JsonText::appendInteger(out, qint64(item.warranty_months));
    o.number("wholesale_min_qty", item.wholesale_min_qty);
    o.number("wholesale_price", item.wholesale_price);
    out += '}';
    return out;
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

QByteArray InventoryTable::soldPayloadUtf8(const InventoryItem &item)
{
    // Every sale queues one per product sold. A product with variants takes
    // the general path for its variants' records.
    if (!item.variants.isEmpty()) return QJsonDocument(soldPayload(item)).toJson(QJsonDocument::Compact);
    return soldPayloadCut(item).withStock(item.stock_qty);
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

bool InventoryTable::upsert(WriteScope &scope, InventoryItem &item, bool enqueue, QString *error,
                            const stockmoves::Reason &why)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (item.id.trimmed().isEmpty())
        return fail(QStringLiteral("A product needs an id before it can be saved."));
    if (item.tenant_id.trimmed().isEmpty())
        return fail(QStringLiteral("A product needs a business before it can be saved."));
    if (item.updated_at.isEmpty()) item.updated_at = clock().nowIso();
    const InventoryItem row = storedForm(item);
    QString message;
    const stockmoves::ReasonScope because(why);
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

InventoryItem InventoryTable::storedForm(InventoryItem &item)
{
    rollUpVariants(item);
    InventoryItem row = item;
    row.warranty_months = std::max(row.warranty_months, 0);
    row.bom.removeIf([](const BomComponent &c) { return c.component_item_id.trimmed().isEmpty(); });
    return row;
}

InventoryTable::ReadyRow InventoryTable::readyRow(InventoryItem item)
{
    ReadyRow ready;
    if (item.id.trimmed().isEmpty()) {
        ready.refusal = QStringLiteral("A product needs an id before it can be saved.");
        return ready;
    }
    if (item.tenant_id.trimmed().isEmpty()) {
        ready.refusal = QStringLiteral("A product needs a business before it can be saved.");
        return ready;
    }
    ready.row = storedForm(item);
    if (const QString why = valueRefusalOf(ready.row); !why.isEmpty()) {
        ready.refusal = QStringLiteral("%1 could not be saved: %2").arg(ready.row.name, why);
        return ready;
    }
    ready.bound = boundRowOf(ready.row);
    ready.searchText = searchTextOf(ready.row);
    return ready;
}

bool InventoryTable::upsertReady(WriteScope &scope, const std::vector<ReadyRow *> &rows,
                                 const stockmoves::Reason &why,
                                 const std::function<bool(std::size_t row, const QString &error)> &refused)
{
    if (rows.empty()) return true;
    // The text of the upsert of `count` rows: it depends on nothing else, and
    // a pulled page writes hundreds of statements of the same few sizes, so
    // each is made once for the program's life.
    const auto upsertSqlOf = [](int count) {
        static std::mutex lock;
        static QHash<int, QString> texts;
        const std::lock_guard hold(lock);
        auto at = texts.constFind(count);
        if (at == texts.constEnd()) at = texts.insert(count, writeSql(true, {}, count));
        return *at;
    };
    const stockmoves::ReasonScope because(why);
    sqlite3 *db = scope.connection();
    const int columns = columnCount();
    const int stampAt = columnIndexOf(&InventoryItem::updated_at);
    // A row without a time of its own takes the time of this write.
    const QString now = clock().nowIso();
    const QByteArray nowUtf8 = now.toUtf8();
    const auto bindAll = [&](SqlStatement &q, std::size_t from, std::size_t count) {
        for (std::size_t r = 0; r < count; ++r) {
            const ReadyRow &ready = *rows[from + r];
            const int first = 1 + int(r) * columns;
            bindBound(q, ready.bound, first);
            if (ready.row.updated_at.isEmpty())
                sqlite3_bind_text(q.handle(), first + stampAt, nowUtf8.constData(), int(nowUtf8.size()),
                                  SQLITE_STATIC);
        }
    };
    std::vector<char> written(rows.size(), 0);
    // A row another business holds changes nothing (the statement's WHERE):
    // the rows of a statement that changed fewer than it wrote are named.
    const auto markWritten = [&](std::size_t from, std::size_t count) -> bool {
        if (sqlite3_changes(db) == int(count)) {
            std::fill(written.begin() + qsizetype(from), written.begin() + qsizetype(from + count), 1);
            return true;
        }
        QJsonArray wanted;
        for (std::size_t r = from; r < from + count; ++r)
            wanted.append(rows[r]->row.id);
        SqlStatement q(db, "SELECT id, tenant_id FROM inventory_items WHERE id IN (SELECT value FROM json_each(?));");
        q.bind(1, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact)));
        QHash<QString, QString> businessOf;
        int rc = SQLITE_OK;
        while ((rc = q.step()) == SQLITE_ROW)
            businessOf.insert(q.text(0), q.text(1));
        if (rc != SQLITE_DONE) return false; // nothing tells which rows took: the write cannot go on
        QSet<QString> held;
        for (std::size_t r = from; r < from + count; ++r)
            if (businessOf.value(rows[r]->row.id) != rows[r]->row.tenant_id) held.insert(rows[r]->row.id);
        for (std::size_t r = from; r < from + count; ++r) {
            if (!held.contains(rows[r]->row.id)) {
                written[r] = 1;
            } else if (!refused(r, QStringLiteral("%1 belongs to another business and was not changed.")
                                       .arg(rows[r]->row.name))) {
                return false;
            }
        }
        return true;
    };
    // On a connection without triggers, their work for the statement's rows,
    // before the next statement reads the clock the stamps are taken from.
    const auto triggersWorkDone = [&] {
        QString why;
        if (triggerless::settle(db, &why)) return true;
        qWarning().noquote() << "Pulled products not written:" << why;
        return false;
    };
    // One row at a time, for the rows of a statement the table refused: each
    // refused row is named on its own, the others written.
    const QString oneRowSql = upsertSqlOf(1);
    const auto writeOneByOne = [&](std::size_t from, std::size_t count) -> bool {
        for (std::size_t r = from; r < from + count; ++r) {
            CachedStatement q = prepared(oneRowSql);
            bindAll(*q, r, 1);
            if (q->step() == SQLITE_DONE) {
                if (!triggersWorkDone() || !markWritten(r, 1)) return false;
                continue;
            }
            triggerless::statementUndone(db);
            if (!refused(r, QStringLiteral("%1 could not be saved: %2").arg(rows[r]->row.name, q->errorText())))
                return false;
        }
        return true;
    };
    // As many rows to a statement as SQLite takes values.
    const int valueLimit = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const std::size_t perStatement = std::size_t(std::clamp(valueLimit / columns, 1, kRowsPerStatement));
    // No statement kept for later holds on to these rows' bytes once they go.
    struct Unbind {
        const InventoryTable &table;
        const QString &oneRow;
        std::vector<QString> used;
        ~Unbind()
        {
            sqlite3_clear_bindings(table.prepared(oneRow)->handle());
            for (const QString &sql : used)
                sqlite3_clear_bindings(table.prepared(sql)->handle());
        }
    } unbind{*this, oneRowSql, {}};
    for (std::size_t from = 0, count = 0; from < rows.size(); from += count) {
        // The last rows in statements of a few kept lengths.
        count = statementRows(rows.size() - from, perStatement);
        const QString sql = upsertSqlOf(int(count));
        if (std::find(unbind.used.begin(), unbind.used.end(), sql) == unbind.used.end()) unbind.used.push_back(sql);
        int rc = SQLITE_OK;
        {
            CachedStatement q = prepared(sql);
            bindAll(*q, from, count);
            rc = q->step();
        }
        // A statement the disk failed (or that took the transaction with it)
        // stops the write; one the table refused is written again row by row.
        if (rc != SQLITE_DONE && (scope.failed() || isStorageFailure(db))) return false;
        if (rc != SQLITE_DONE) triggerless::statementUndone(db);
        const bool ok = rc == SQLITE_DONE ? triggersWorkDone() && markWritten(from, count) : writeOneByOne(from, count);
        if (!ok) return false;
    }

    if (t_copyInPlace)
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (written[r]) noteInPlace(rows[r]->row.id);
    // The kept copy, in one pass over the rows written.
    std::shared_ptr<PendingRows> batch = pendingBatch(scope);
    if (!batch) return true;
    // Grown by half again at least, not to the size needed: a page written
    // statement after statement in one scope would otherwise rehash every
    // earlier row at each one.
    const std::size_t needed = batch->changes.size() + rows.size();
    if (std::size_t(batch->placeOf.capacity()) < needed)
        batch->placeOf.reserve(qsizetype(std::max(needed, std::size_t(batch->placeOf.capacity()) * 3 / 2)));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!written[r]) continue;
        StockChange change;
        change.id = rows[r]->row.id;
        change.tenantId = rows[r]->row.tenant_id;
        change.full = true;
        change.row = catalogueItemOf(rows[r]->row);
        change.searchText = std::move(rows[r]->searchText);
        const auto at = batch->placeOf.constFind(change.id);
        if (at == batch->placeOf.constEnd()) {
            batch->placeOf.insert(change.id, batch->changes.size());
            batch->changes.push_back(std::move(change));
        } else {
            batch->changes[*at].mergeLater(change);
        }
        ++batch->rowChanges;
    }
    return true;
}

InventoryTable::Move InventoryTable::moveStock(WriteScope &scope, const QString &tenantId,
                                               const QString &itemId, const QString &variantId, double delta,
                                               VariantRule rule, const stockmoves::Reason &why, StockLevel *level)
{
    // A move by a number that is not finite or beyond the books' bound moves nothing.
    if (!valueUsable(delta)) return Move::Failed;
    const QString variant = variantId.trimmed();
    stockmoves::Reason reason = why;
    if (reason.variant.isEmpty()) reason.variant = variant;
    const stockmoves::ReasonScope because(reason);
    StockChange change;
    change.id = itemId;
    change.tenantId = tenantId;
    // Rows this move changed: the count below changes the row once more.
    int rowsChanged = 1;
    const auto moved = [&] {
        for (int n = 0; n < rowsChanged; ++n) touchSnapshot(scope, change);
        if (level) {
            level->stock_qty = change.stock;
            level->variants = change.variants;
            level->updated_at = change.updatedAt;
        }
        return Move::Moved;
    };
    // Over the counter, of a product named without a variant, the stock moves
    // in one statement when the product keeps stock; the read below then
    // only tells a product that does not from one no longer stored.
    if (rule == VariantRule::AsSold && variant.isEmpty()) {
        change.updatedAt = clock().nowIso();
        // Binds the move to one of the statements below and runs it: the
        // move's outcome once it returned the stock now stored (the variants
        // kept), none when it matched no row.
        const auto run = [&](SqlStatement &write) -> std::optional<Move> {
            write.bind(1, delta).bind(2, change.updatedAt).bind(3, itemId).bind(4, tenantId);
            const int rc = write.step();
            if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? std::nullopt : std::optional<Move>(Move::Failed);
            change.stock = write.real(0);
            const QString text = write.text(1);
            if (text.size() > 2) detail::takeColumnText(text, change.variants);
            // Finish the statement before anything else runs in the scope.
            if (write.step() != SQLITE_DONE) return Move::Failed;
            // Stock raised beyond the bound: the caller's scope rolls the move back.
            if (!valueUsable(change.stock)) return Move::Failed;
            return moved();
        };
        if (delta < 0) {
            // Nearly every sale finds the shelf's stock on record: then the
            // move is the one statement, with no count to make first. Only a
            // product short of what is sold (or one not found or not
            // keeping stock) goes on to the count below.
            {
                CachedStatement enough = prepared(QStringLiteral(
                    "UPDATE inventory_items SET stock_qty = stock_qty + ?1, updated_at = ?2, "
                    "change_stamp = " SOLVANTA_NEW_STAMP_SQL
                    " WHERE id = ?3 AND tenant_id = ?4 AND CAST(track_inventory AS INTEGER) <> 0 AND "
                    "stock_qty >= -?1 RETURNING stock_qty, variants_json;"));
                if (const std::optional<Move> taken = run(*enough)) return *taken;
            }
            // Goods sold beyond the stock on record were on the shelf all
            // the same: the shortfall is counted in first (a difference the
            // owner sees on Stock Differences), so the sale's own move takes
            // all it sold, at its cost, as its document books it.
            const stockmoves::Reason found{QLatin1String(stockmoves::kind::kCount), reason.record,
                                           QLatin1String(stockmoves::kStockDifferencesAccountCode), QString()};
            const stockmoves::ReasonScope counting(found);
            CachedStatement count = prepared(QStringLiteral(
                "UPDATE inventory_items SET stock_qty = ?1 WHERE id = ?2 AND tenant_id = ?3 AND "
                "CAST(track_inventory AS INTEGER) <> 0 AND stock_qty < ?1;"));
            const qint64 countedBefore = m_versions.rowChangesCounted("inventory_items");
            count->bind(1, -delta).bind(2, itemId).bind(3, tenantId);
            if (!count->exec()) return Move::Failed;
            // The rows it changed (its triggers' too) are told to the copy as
            // this owner's own, so that a sale beyond the stock keeps the copy
            // current instead of having the whole catalogue read again.
            if (countedBefore >= 0 && sqlite3_changes(scope.connection()) > 0) {
                const qint64 countedAfter = m_versions.rowChangesCounted("inventory_items");
                if (countedAfter >= countedBefore) rowsChanged += int(countedAfter - countedBefore);
            }
        }
        CachedStatement write = prepared(QStringLiteral(
            "UPDATE inventory_items SET stock_qty = MAX(0, MAX(0, stock_qty) + ?), updated_at = ?, "
            "change_stamp = " SOLVANTA_NEW_STAMP_SQL
            " WHERE id = ? AND tenant_id = ? AND CAST(track_inventory AS INTEGER) <> 0 RETURNING stock_qty, "
            "variants_json;"));
        if (const std::optional<Move> taken = run(*write)) return *taken;
    }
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
    change.updatedAt = clock().nowIso();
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
        if (!valueUsable(sum)) return Move::Failed;
        change.stock = sum;
        change.variants = variants;
        change.variantsChanged = true;
        CachedStatement write = prepared(
            QStringLiteral("UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at "
                           "= ?, change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ?;"));
        write->bind(1, sum)
            .bind(2, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))
            .bind(3, change.updatedAt)
            .bind(4, itemId)
            .bind(5, tenantId);
        if (!write->exec()) return Move::Failed;
    } else {
        CachedStatement write = prepared(QStringLiteral(
            "UPDATE inventory_items SET stock_qty = MAX(0, MAX(0, stock_qty) + ?), updated_at = ?, "
            "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ? RETURNING stock_qty;"));
        write->bind(1, delta).bind(2, change.updatedAt).bind(3, itemId).bind(4, tenantId);
        if (!write->next()) return Move::Failed;
        change.stock = write->real(0);
        // Stock raised beyond the bound: the caller's scope rolls the move back.
        if (!valueUsable(change.stock)) return Move::Failed;
        change.variants = variants;
    }
    return moved();
}

bool InventoryTable::queueOutbox(WriteScope &scope, const InventoryItem &item, const QString &operation,
                                 const QJsonObject &payload)
{
    return scope.enqueueOutbox(item.tenant_id, QStringLiteral("inventory_item"), item.id, item.id, operation,
                               payload);
}

bool InventoryTable::queueSoldOutbox(WriteScope &scope, const InventoryItem &sold)
{
    if (queueOutboxBytes(sold.tenant_id, QStringLiteral("inventory_item"), sold.id, sold.id,
                         QStringLiteral("upsert"), soldTemplates().payloadOf(sold)))
        return true;
    scope.fail();
    return false;
}

bool InventoryTable::clearCategory(WriteScope &scope, const QString &tenantId, const QString &categoryId)
{
    // Any number of rows: the snapshot sees the change in the table's stamp
    // and reads afresh.
    SqlStatement q(scope.connection(),
                   "UPDATE inventory_items SET category_id = '', change_stamp = " SOLVANTA_NEW_STAMP_SQL
                   " WHERE tenant_id = ? AND category_id = ?;");
    q.bind(1, tenantId).bind(2, categoryId);
    return q.exec();
}

void InventoryTable::touchSnapshot(WriteScope &scope, const InventoryItem &row)
{
    StockChange change;
    change.id = row.id;
    change.tenantId = row.tenant_id;
    change.full = true;
    change.row = catalogueItemOf(row);
    touchSnapshot(scope, change);
}

std::shared_ptr<InventoryTable::PendingRows> InventoryTable::pendingBatch(WriteScope &scope)
{
    // The rows written in one scope go to the snapshot together when it
    // commits; a scope that rolls back drops its batch with it.
    // A worker's own connection keeps a batch only for a CopyInStep on its
    // thread, which hands it to the kept copy once the worker has committed;
    // without one, the kept copy is told of the worker's commit by the
    // table's stamp and reads afresh.
    std::shared_ptr<PendingRows> batch;
    if (const ReadConnection *writer = ReadConnection::onThisThread(core()); writer && writer->isWritable()) {
        if (!t_copyInStep || &t_copyInStep->m_table != this) return nullptr;
        std::shared_ptr<PendingRows> &collected = t_copyInStep->m_rows;
        if (!collected) collected = std::make_shared<PendingRows>();
        batch = collected;
    } else {
        batch = m_pending.lock();
        if (!batch) {
            batch = std::make_shared<PendingRows>();
            // Room for a cart's lines from the start, where the index grew
            // and rehashed at the second, third and fifth.
            constexpr std::size_t kCartRows = 8;
            batch->placeOf.reserve(qsizetype(kCartRows));
            m_pending = batch;
            scope.beforeCommit([this, batch] { batch->atCommit = m_versions.scopeStamp("inventory_items"); });
            scope.afterCommit([this, batch] { applyPending(*batch); });
        }
    }
    // A savepoint rolled back takes its rows with it but leaves the batch of
    // the scope around it: its token going tells the batch it no longer holds.
    if (scope.isNested()) {
        auto token = std::make_shared<const char>('\0');
        scope.afterCommit([token] {});
        batch->nested.push_back(token);
    }
    return batch;
}

void InventoryTable::touchSnapshot(WriteScope &scope, const StockChange &change)
{
    noteInPlace(change.id);
    std::shared_ptr<PendingRows> batch = pendingBatch(scope);
    if (!batch) return;
    const auto at = batch->placeOf.constFind(change.id);
    if (at == batch->placeOf.constEnd()) {
        batch->placeOf.insert(change.id, batch->changes.size());
        batch->changes.push_back(change);
    } else {
        batch->changes[*at].mergeLater(change);
    }
    ++batch->rowChanges;
}

bool InventoryTable::PendingRows::nothingRolledBack() const
{
    return std::none_of(nested.begin(), nested.end(), [](const auto &token) { return token.expired(); });
}

void InventoryTable::StockChange::mergeLater(const StockChange &later)
{
    if (later.full) {
        *this = later;
        return;
    }
    if (full) {
        row.stock_qty = later.stock;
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

InventoryTable::CopyInStep::CopyInStep(InventoryTable &table, std::size_t pageRows)
    : m_table(table), m_outer(t_copyInStep), m_pageRows(pageRows)
{
    t_copyInStep = this;
}

InventoryTable::CopyInStep::~CopyInStep()
{
    t_copyInStep = m_outer;
}

// A page's rows being merged into a copy of the catalogue on the worker.
struct ForeignMerge {
    std::shared_ptr<CatalogueSnapshot> base; // the copy as it stood when the page ended
    std::shared_ptr<InventoryTable::PendingRows> rows; // the page's, moved out of the table
    QHash<QString, std::size_t> pageIds; // the page's products (shared with `rows`)
    QHash<QString, QStringList> names;   // the name index over `base`, when it was built
    bool withNames = false;
    // The vault's own changes since `base`, in order, laid over the merged copy.
    InventoryTable::PendingRows since;
    bool valid = true; // nothing but those changes replaced the copy meanwhile
};

std::shared_ptr<ForeignMerge> InventoryTable::CopyInStep::pageEnded()
{
    // Whatever the page wrote goes into the copy, whether the page landed or
    // was cut short: merged on the worker beside the till when the page
    // brought rows and there is a copy to merge them into, else at the next
    // read.
    InventoryTable &t = m_table;
    if (!t.m_foreign || !t.m_snapshot || t.m_merge) {
        t.m_foreignDue = t.m_foreign != nullptr;
        return nullptr;
    }
    auto merge = std::make_shared<ForeignMerge>();
    merge->base = t.m_snapshot;
    merge->rows = std::move(t.m_foreign);
    merge->pageIds = merge->rows->placeOf;
    merge->withNames = t.m_byNameBuilt;
    if (merge->withNames) merge->names = t.m_byName;
    t.m_foreignDue = false;
    t.m_merge = merge;
    return merge;
}

void InventoryTable::mergeAside(const std::shared_ptr<ForeignMerge> &merge)
{
    if (!merge) return;
    // The copy a reader may still hold stays as it is: this one shares its
    // chunks and copies only those the page changes.
    std::shared_ptr<CatalogueSnapshot> next;
    bool merged = false;
    try {
        next = std::make_shared<CatalogueSnapshot>(*merge->base);
        // The page's rows go in a slice at a time, each let go once it is
        // in: the page's rows and the copy made of them are not both held
        // whole. Room for all of them is made first, so the copy's index is
        // not grown again at every slice.
        std::deque<StockChange> &rows = merge->rows->changes;
        next->rows.reserve(next->rows.size() + rows.size());
        next->searchText.reserve(next->searchText.size() + rows.size());
        next->byId.reserve(qsizetype(next->rows.size() + rows.size()));
        QHash<QString, QStringList> *names = merge->withNames ? &merge->names : nullptr;
        Placing placing;
        placing.firstNew = next->rows.size();
        merged = true;
        while (merged && !rows.empty()) {
            const auto end = rows.begin() + std::ptrdiff_t(std::min(rows.size(), kMergedTogether));
            PendingRows slice;
            std::move(rows.begin(), end, std::back_inserter(slice.changes));
            rows.erase(rows.begin(), end);
            merged = writeChanges(*next, slice, names, placing);
        }
        merged = merged && placeChanges(*next, placing);
    } catch (const std::bad_alloc &) {
        // The page is stored; only its merge ran out of memory: the copy is
        // read again at its next read, and the new one let go here.
        next.reset();
        merge->rows.reset();
        QMutexLocker lock(&mutex());
        if (m_merge == merge) dropSnapshot();
        return;
    }
    // The page's rows are let go here, not on the window's thread.
    merge->rows.reset();
    putMergeInPlace(merge, std::move(next), merged);
}

bool InventoryTable::putMergeInPlace(const std::shared_ptr<ForeignMerge> &merge, std::shared_ptr<CatalogueSnapshot> next,
                                     bool merged)
{
    std::shared_ptr<CatalogueSnapshot> replaced;
    QHash<QString, QStringList> replacedNames;
    {
        QMutexLocker lock(&core().mutex());
        if (m_merge != merge) return false;
        m_merge.reset();
        if (!merge->valid || !m_snapshot) return false;
        merged = merged && applyChanges(*next, merge->since, merge->withNames ? &merge->names : nullptr);
        if (!merged) {
            dropSnapshot();
            return false;
        }
        replaced = std::move(m_snapshot);
        m_snapshot = std::move(next);
        if (merge->withNames && m_byNameBuilt) {
            replacedNames = std::move(m_byName);
            m_byName = std::move(merge->names);
        } else if (m_byNameBuilt) {
            // Built meanwhile over the copy without the page: built again when asked.
            replacedNames = std::move(m_byName);
            m_byName.clear();
            m_byNameBuilt = false;
        }
    }
    // What the copy held before, freed here unless a reader still holds it.
    merge->base.reset();
    return true;
}

InventoryTable::CopyInPlace::CopyInPlace(InventoryTable &table, ReadConnection &writer, const QString &tenantId,
                                         std::size_t rows)
    : m_table(table), m_writer(writer), m_tenantId(tenantId), m_outer(t_copyInPlace)
{
    t_copyInPlace = this;
    InventoryTable &t = m_table;
    {
        QMutexLocker lock(&t.core().mutex());
        if (!t.connection() || ReadConnection::onThisThread(t.core())) return;
        const std::size_t held = t.m_snapshot && t.m_snapshot->tenantId == tenantId ? t.m_snapshot->rows.size() : 0;
        m_before = t.m_versions.tableStamp("inventory_items");
        // A copy not current (or none) is read again anyway. A worker known
        // to write more rows than the copy holds has them noted all the
        // same, up to that many, while they are at most three times the
        // copy's rows (a noted id takes about a third of a row of the copy):
        // taken in, they are held once beside the copy, where reading it
        // again would hold every row of the old copy twice until the new one
        // is put in place. Past that, reading it again holds less.
        if (held == 0 || !(m_before == t.m_stamp) || t.m_merge || t.m_foreign) return;
        constexpr std::size_t kNotedRowsPerCopiedRow = 3;
        m_limit = rows <= held * kNotedRowsPerCopiedRow ? std::max(held, rows) : held;
    }
    // The worker's own row changes of the table, counted on its connection
    // from here (the first look may only start the counting).
    const ReadConnection::OnThisThread there(m_writer);
    m_start = t.m_versions.scopeStamp("inventory_items");
    if (!m_start.valid) m_start = t.m_versions.scopeStamp("inventory_items");
    m_on = m_start.valid;
}

InventoryTable::CopyInPlace::~CopyInPlace()
{
    if (m_locked) m_locked->unlock();
    t_copyInPlace = m_outer;
}

bool InventoryTable::noteInPlace(const QString &id)
{
    CopyInPlace *in = t_copyInPlace;
    if (!in || &in->m_table != this || !in->m_on) return false;
    if (in->m_ids.size() >= in->m_limit) {
        // More than the copy holds (or than the worker said it would write):
        // it is read again after the worker, and nothing is held for it
        // meanwhile.
        in->m_on = false;
        std::vector<QString>().swap(in->m_ids);
        return true;
    }
    in->m_ids.push_back(id);
    ++in->m_noted;
    return true;
}

void InventoryTable::CopyInPlace::beforeCommit()
{
    if (!m_on) return;
    // Every row change of the table is one the owner noted: a row changed
    // any other way (a delete, an update of many) has the copy read again.
    const TableStamp now = m_table.m_versions.scopeStamp("inventory_items");
    if (!now.valid || now.generation != m_start.generation || now.changes - m_start.changes != m_noted) {
        m_on = false;
        std::vector<QString>().swap(m_ids);
        return;
    }
    m_locked = &m_table.core().mutex();
    m_locked->lock();
}

bool InventoryTable::CopyInPlace::landed()
{
    InventoryTable &t = m_table;
    std::vector<QString> ids = std::move(m_ids);
    std::shared_ptr<ForeignMerge> merge;
    {
        QMutexLocker lock(&t.core().mutex());
        if (m_locked) {
            m_locked->unlock();
            m_locked = nullptr;
        } else {
            return false;
        }
        const TableStamp after = t.m_versions.tableStamp("inventory_items");
        if (!m_on || !after.valid || !t.m_snapshot || t.m_snapshot->tenantId != m_tenantId || !(m_before == t.m_stamp) ||
            t.m_merge || t.m_foreign)
            return false;
        // From here the copy counts as current, showing the products as they
        // were until the merged one is put in place; a read that must be
        // exact reads the table meanwhile.
        merge = std::make_shared<ForeignMerge>();
        merge->base = t.m_snapshot;
        merge->pageIds.reserve(qsizetype(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i)
            merge->pageIds.insert(ids[i], i);
        merge->withNames = t.m_byNameBuilt;
        if (merge->withNames) merge->names = t.m_byName;
        t.m_merge = merge;
        t.m_stamp = after;
    }
    return t.takeInPlace(merge, m_writer, ids);
}

bool InventoryTable::takeInPlace(const std::shared_ptr<ForeignMerge> &merge, ReadConnection &writer,
                                 std::vector<QString> &ids)
{
    // The pages the worker's transaction left in its connection's cache
    // (tens of megabytes after a long one) go before the copy grows beside them.
    if (writer.handle()) sqlite3_db_release_memory(writer.handle());
    std::shared_ptr<CatalogueSnapshot> next;
    bool merged = true;
    try {
        // As for a page: the copy a reader may still hold stays as it is, and
        // this one shares its chunks but those the rows change.
        next = std::make_shared<CatalogueSnapshot>(*merge->base);
        QHash<QString, QStringList> *names = merge->withNames ? &merge->names : nullptr;
        Placing placing;
        placing.firstNew = next->rows.size();
        const ReadConnection::OnThisThread readingThere(writer);
        const QString sql = selectSql() +
                            QStringLiteral("WHERE tenant_id = ? AND id IN (SELECT value FROM json_each(?)) ORDER BY rowid;");
        for (std::size_t from = 0; merged && from < ids.size(); from += kInPlaceBatch) {
            const std::size_t to = std::min(ids.size(), from + kInPlaceBatch);
            QJsonArray wanted;
            for (std::size_t i = from; i < to; ++i)
                wanted.append(ids[i]);
            PendingRows batch;
            {
                QMutexLocker lock(&mutex());
                const quint64 failedBefore = failedSqlStepsOnThisThread();
                SqlStatement q(connection(), sql);
                q.bind(1, next->tenantId).bind(2, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact)));
                while (q.next()) {
                    const InventoryItem item = readItem(q);
                    StockChange change;
                    change.id = item.id;
                    change.tenantId = item.tenant_id;
                    change.full = true;
                    change.row = catalogueItemOf(item);
                    batch.changes.push_back(std::move(change));
                }
                merged = failedSqlStepsOnThisThread() == failedBefore;
            }
            merged = merged && writeChanges(*next, batch, names, placing);
        }
        std::vector<QString>().swap(ids);
        merged = merged && placeChanges(*next, placing);
    } catch (const std::bad_alloc &) {
        // Everything is stored; only taking it in ran out of memory: the copy
        // is read again at its next read, and what was merged let go here.
        next.reset();
        std::vector<QString>().swap(ids);
        QMutexLocker lock(&core().mutex());
        if (m_merge == merge) dropSnapshot();
        return false;
    }
    return putMergeInPlace(merge, std::move(next), merged);
}

void InventoryTable::CopyInStep::handOver(const TableStamp &before, const TableStamp &after)
{
    std::shared_ptr<PendingRows> rows = std::move(m_rows);
    InventoryTable &t = m_table;
    if (!t.m_snapshot) return;
    // Current at `before` (this connection's own writes all in it), and
    // nothing but the worker's transaction came between the two stamps: the
    // turn was held throughout.
    if (!(before == t.m_stamp) || !after.valid || (rows && !rows->nothingRolledBack())) {
        t.dropSnapshot();
        return;
    }
    if (rows && !rows->changes.empty()) {
        if (!t.m_foreign) {
            t.m_foreign = std::move(rows);
            // Room in the index for the whole page now, while only this
            // transaction's rows are held: this runs under the vault's lock,
            // and growing it later would rehash every row handed over
            // before, with the till waiting for the lock. (The rows
            // themselves never move as more are added.)
            PendingRows &held = *t.m_foreign;
            if (std::size_t(held.placeOf.capacity()) < m_pageRows) held.placeOf.reserve(qsizetype(m_pageRows));
        } else {
            PendingRows &held = *t.m_foreign;
            for (StockChange &change : rows->changes) {
                const auto at = held.placeOf.constFind(change.id);
                if (at == held.placeOf.constEnd()) {
                    held.placeOf.insert(change.id, held.changes.size());
                    held.changes.push_back(std::move(change));
                } else {
                    held.changes[*at].mergeLater(change);
                }
            }
            held.rowChanges += rows->rowChanges;
        }
    }
    t.m_stamp = after;
}

void InventoryTable::takeInForeignRows()
{
    m_foreignDue = false;
    if (!m_foreign) return;
    std::shared_ptr<PendingRows> rows = std::move(m_foreign);
    if (!m_snapshot) return;
    // As for a batch of this connection's own: a reader holding the copy
    // keeps it unchanged. Every transaction of the page goes in at once.
    std::shared_ptr<CatalogueSnapshot> next =
        m_snapshot.use_count() == 1 ? m_snapshot : std::make_shared<CatalogueSnapshot>(*m_snapshot);
    if (!applyChanges(*next, *rows, m_byNameBuilt ? &m_byName : nullptr)) {
        dropSnapshot();
        return;
    }
    m_snapshot = std::move(next);
}

void InventoryTable::applyPending(PendingRows &batch)
{
    if (m_foreignDue) takeInForeignRows();
    if (!m_snapshot) return;
    // While a page is merged beside the till, this scope's rows go on top of
    // it when it is put in place too.
    if (m_merge) {
        PendingRows &since = m_merge->since;
        for (const StockChange &change : batch.changes) {
            const auto at = since.placeOf.constFind(change.id);
            if (at == since.placeOf.constEnd()) {
                since.placeOf.insert(change.id, since.changes.size());
                since.changes.push_back(change);
            } else {
                since.changes[*at].mergeLater(change);
            }
        }
    }
    // Only when this owner's rows are all that changed since the snapshot was
    // taken; anything else (another connection, another writer) reads afresh.
    const TableStamp &now = batch.atCommit;
    if (!batch.nothingRolledBack() || !m_stamp.valid || !now.valid || now.generation != m_stamp.generation ||
        now.dataVersion != m_stamp.dataVersion || now.changes != m_stamp.changes + batch.rowChanges) {
        dropSnapshot();
        return;
    }
    // A product a worker's page wrote that the copy has not taken in yet:
    // this scope's change goes with the worker's row, which the copy takes in
    // whole when the page has ended; the copy meanwhile shows the product as
    // it was before the page.
    if (m_foreign || m_merge) {
        PendingRows own;
        for (StockChange &change : batch.changes) {
            if (m_merge && m_merge->pageIds.contains(change.id)) continue;
            if (m_foreign) {
                const auto at = m_foreign->placeOf.constFind(change.id);
                if (at != m_foreign->placeOf.constEnd()) {
                    m_foreign->changes[*at].mergeLater(change);
                    continue;
                }
            }
            own.placeOf.insert(change.id, own.changes.size());
            own.changes.push_back(std::move(change));
        }
        batch.changes = std::move(own.changes);
        batch.placeOf = std::move(own.placeOf);
    }
    // A reader holding the snapshot keeps it unchanged (the rows are copied
    // for the new one); with no reader the rows change in place.
    std::shared_ptr<CatalogueSnapshot> next =
        m_snapshot.use_count() == 1 ? m_snapshot : std::make_shared<CatalogueSnapshot>(*m_snapshot);
    if (!applyChanges(*next, batch, m_byNameBuilt ? &m_byName : nullptr)) {
        dropSnapshot();
        return;
    }
    m_snapshot = std::move(next);
    m_stamp = now;
}

bool InventoryTable::applyChanges(CatalogueSnapshot &next, PendingRows &batch,
                                  QHash<QString, QStringList> *names)
{
    Placing placing;
    placing.firstNew = next.rows.size();
    return writeChanges(next, batch, names, placing) && placeChanges(next, placing);
}

bool InventoryTable::writeChanges(CatalogueSnapshot &next, PendingRows &batch, QHash<QString, QStringList> *names,
                                  Placing &placing)
{
    const auto rename = [names](const QString &id, const QString *from, const QString &to) {
        if (!names) return;
        if (from) {
            const QString key = nameKey(*from);
            const auto it = names->find(key);
            if (it != names->end()) {
                it->removeOne(id);
                if (it->isEmpty()) names->erase(it);
            }
        }
        (*names)[nameKey(to)].append(id);
    };
    std::vector<std::size_t> &moved = placing.moved; // their place in name order changes
    bool &barcodes = placing.barcodes;
    const std::size_t adding = std::size_t(std::count_if(batch.changes.begin(), batch.changes.end(),
                                                         [](const StockChange &c) { return c.full; }));
    next.rows.reserve(next.rows.size() + adding);
    next.searchText.reserve(next.searchText.size() + adding);
    next.byId.reserve(qsizetype(next.rows.size() + adding));
    for (StockChange &change : batch.changes) {
        if (change.tenantId != next.tenantId) continue;
        const auto at = next.byId.constFind(change.id);
        if (at == next.byId.constEnd()) {
            if (!change.full) return false; // a row this snapshot never had: read afresh
            moved.push_back(next.rows.size());
            rename(change.id, nullptr, change.row.name);
            next.texts.share(change.row);
            next.searchText.push_back(change.searchText.isEmpty() ? searchTextOf(change.row)
                                                                  : std::move(change.searchText));
            next.rows.push_back(std::move(change.row));
            // The id is read from its row, so the row goes in first.
            next.byId.insert(change.id, next.rows.size() - 1);
            continue;
        }
        CatalogueItem &stored = next.rows.mut(*at);
        if (!change.full) {
            stored.stock_qty = change.stock;
            if (change.variantsChanged) {
                stored.variants = change.variants;
                stored.variants.removeIf([](const ProductVariant &v) { return v.name.trimmed().isEmpty(); });
            }
            continue;
        }
        CatalogueItem &row = change.row;
        next.texts.share(row);
        if (stored.name != row.name) {
            rename(change.id, &stored.name, row.name);
            moved.push_back(*at);
        }
        barcodes = barcodes || stored.barcode != row.barcode || stored.variants.size() != row.variants.size();
        for (qsizetype v = 0; !barcodes && v < row.variants.size(); ++v)
            barcodes = stored.variants[v].barcode != row.variants[v].barcode;
        if (stored.name != row.name || stored.sku != row.sku || stored.barcode != row.barcode)
            next.searchText.mut(*at) = change.searchText.isEmpty() ? searchTextOf(row) : std::move(change.searchText);
        stored = std::move(row);
    }
    return true;
}

bool InventoryTable::placeChanges(CatalogueSnapshot &next, Placing &placing)
{
    if (!placing.moved.empty()) {
        if (!placeInNameOrder(next, std::move(placing.moved), placing.firstNew)) return false;
        indexBarcodes(next);
    } else if (placing.barcodes) {
        indexBarcodes(next);
    }
    placing = Placing();
    return true;
}

bool InventoryTable::keptCopyHolds(const QString &tenantId, const PendingRows *batch)
{
    // Without the page being merged beside the till the copy is not exact:
    // the table is read instead.
    if (m_merge) return false;
    takeInForeignRows();
    if (!m_snapshot || m_snapshot->tenantId != tenantId || !m_stamp.valid) return false;
    if (batch && !batch->nothingRolledBack()) return false;
    const TableStamp now = m_versions.scopeStamp("inventory_items");
    return now.valid && now.generation == m_stamp.generation && now.dataVersion == m_stamp.dataVersion &&
           now.changes == m_stamp.changes + (batch ? batch->rowChanges : 0);
}

void InventoryTable::dropSnapshot()
{
    // A merge under way would put back a copy that no longer holds.
    if (m_merge) m_merge->valid = false;
    m_merge.reset();
    m_snapshot.reset();
    m_foreign.reset();
    m_foreignDue = false;
    m_byName.clear();
    m_byNameBuilt = false;
}

QString InventoryTable::nameKey(const QString &name)
{
    // The fold QString::compare(Qt::CaseInsensitive) applies, so that two
    // names compare equal exactly when their keys are equal.
    const QString trimmed = name.trimmed();
    const bool ascii = std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) return trimmed.toLower();
    QList<uint> points = trimmed.toUcs4();
    for (uint &p : points)
        p = QChar::toCaseFolded(char32_t(p));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

void InventoryTable::indexNames()
{
    m_byName.clear();
    if (m_snapshot) {
        m_byName.reserve(qsizetype(m_snapshot->rows.size()));
        for (const CatalogueItem &row : m_snapshot->rows)
            m_byName[nameKey(row.name)].append(row.id);
    }
    m_byNameBuilt = true;
}

QStringList InventoryTable::idsByIdOrName(const QString &tenantId, const QString &id, const QString &name)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    const QString &wantedId = id;
    const QString wantedName = name.trimmed();
    const TableStamp stamp = m_versions.tableStamp("inventory_items");
    std::shared_ptr<PendingRows> batch;
    if (stamp.valid) {
        // The page being merged beside the till is not in the copy yet.
        if (m_merge && m_snapshot && m_snapshot->tenantId == tenantId && stamp == m_stamp)
            return scanIdsByIdOrName(tenantId, wantedId, wantedName);
        if (!m_snapshot || m_snapshot->tenantId != tenantId || !(stamp == m_stamp))
            rebuildSnapshot(tenantId, stamp);
        else
            takeInForeignRows();
    } else {
        batch = m_pending.lock();
        if (!keptCopyHolds(tenantId, batch.get())) return scanIdsByIdOrName(tenantId, wantedId, wantedName);
    }
    if (!m_byNameBuilt) indexNames();
    const CatalogueSnapshot &kept = *m_snapshot;

    // The rows the open scope wrote whole (a name may have changed), as last written.
    QHash<QString, const CatalogueItem *> written;
    if (batch)
        for (const StockChange &change : batch->changes)
            if (change.full && change.tenantId == tenantId) written.insert(change.id, &change.row);

    QStringList candidates;
    if (!wantedName.isEmpty()) candidates = m_byName.value(nameKey(wantedName));
    if (!wantedId.isEmpty()) candidates.append(wantedId);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        candidates.append(it.key());

    struct Hit {
        QString id;
        QByteArray name;
        qint64 order = 0; // among products of one name: the order they were added
    };
    std::vector<Hit> hits;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        if (seen.contains(candidate)) continue;
        seen.insert(candidate);
        const auto keptAt = kept.byId.constFind(candidate);
        const auto writtenAt = written.constFind(candidate);
        const CatalogueItem *row = nullptr;
        if (writtenAt != written.constEnd())
            row = *writtenAt;
        else if (keptAt != kept.byId.constEnd())
            row = &kept.rows[*keptAt];
        if (!row) continue;
        const bool matches = (!wantedId.isEmpty() && row->id == wantedId) ||
                             (!wantedName.isEmpty() && row->name.trimmed().compare(wantedName, Qt::CaseInsensitive) == 0);
        if (!matches) continue;
        hits.push_back({row->id, row->name.toUtf8()});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.name < b.name; });
    const bool sharedName = std::adjacent_find(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
                                return a.name == b.name;
                            }) != hits.end();
    if (sharedName) {
        // Products of one name stand as the table orders them: by when they were added.
        QStringList tied;
        for (const Hit &hit : hits)
            tied << hit.id;
        QHash<QString, qint64> added;
        SqlStatement q(connection(), "SELECT id, rowid FROM inventory_items WHERE tenant_id = ? AND id IN "
                                     "(SELECT value FROM json_each(?));");
        q.bind(1, tenantId)
            .bind(2, QString::fromUtf8(
                         QJsonDocument(QJsonArray::fromStringList(tied)).toJson(QJsonDocument::Compact)));
        while (q.next())
            added.insert(q.text(0), q.int64(1));
        for (Hit &hit : hits)
            hit.order = added.value(hit.id);
        std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
            return a.name != b.name ? a.name < b.name : a.order < b.order;
        });
    }
    QStringList ids;
    ids.reserve(qsizetype(hits.size()));
    for (const Hit &hit : hits)
        ids << hit.id;
    return ids;
}

QStringList InventoryTable::scanIdsByIdOrName(const QString &tenantId, const QString &id, const QString &name)
{
    // Only two plain columns, in the table's name order.
    QStringList ids;
    SqlStatement q(connection(),
                   "SELECT id, name FROM inventory_items WHERE tenant_id = ? ORDER BY name ASC;");
    q.bind(1, tenantId);
    while (q.next()) {
        const QString rowId = q.text(0);
        if ((!id.isEmpty() && rowId == id) ||
            (!name.isEmpty() && q.text(1).trimmed().compare(name, Qt::CaseInsensitive) == 0))
            ids << rowId;
    }
    return ids;
}

void InventoryTable::indexSnapshot(CatalogueSnapshot &snap)
{
    snap.byId.clear();
    // Sized once: a table grown as it fills holds its old buckets beside
    // the new ones at each doubling.
    snap.byId.reserve(qsizetype(snap.rows.size()));
    snap.searchText.clear();
    snap.searchText.reserve(snap.rows.size());
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        snap.byId.insert(snap.rows[i].id, i);
        snap.searchText.push_back(searchTextOf(snap.rows[i]));
    }
    indexBarcodes(snap);
}

std::shared_ptr<CatalogueSnapshot> InventoryTable::readSnapshot(const QString &tenantId,
                                                               const std::atomic_bool *stop) const
{
    auto next = std::make_shared<CatalogueSnapshot>();
    next->tenantId = tenantId;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    q.bind(1, tenantId);
    while (q.next()) {
        if (stop) {
            // Read ahead, on a worker: stopped when asked, and where it holds a row.
            if (stop->load(std::memory_order_relaxed)) return nullptr;
            memoryWorkerTakes(MemoryWorker::ReadAhead);
        }
        CatalogueItem row = catalogueItemOf(readItem(q));
        next->texts.share(row);
        next->rows.push_back(std::move(row));
    }
    indexSnapshot(*next);
    return next;
}

namespace {

constexpr char kCatalogueOutOfMemory[] =
    "Reading the catalogue again needs more memory than this computer has free; every product is stored, "
    "but the till and the stock list do not show them all.";

// The catalogue read ahead on a reader of its own, kept out of the
// process's memory as far as SQLite allows:
// - The list comes sorted by name, and SQLite sorts it in a temporary store.
//   Held in memory, as the readers hold theirs, that store is every product
//   row (all its columns) in the heap beside the copy being built from them
//   until the reading ends; here it goes to a temporary file SQLite deletes
//   as it closes, so only a page cache's worth stays in the heap. The
//   products have no sealed column, so the file holds nothing the vault
//   does not hold in the clear. Readers make no temporary tables, so
//   changing the store drops none.
// - The file is read, not mapped: the rows are scattered through the file,
//   and each page touched through a map takes its neighbours with it, so a
//   million products' reading held nearly the whole file (1.2 GB of 1.5)
//   resident beside the copy. Read, the pages stay in the system's cache.
class CatalogueReaderSettings {
public:
    explicit CatalogueReaderSettings(sqlite3 *db) : m_db(db)
    {
        if (!m_db) return;
        m_tempStore = pragmaValue("PRAGMA temp_store;");
        m_mmapSize = pragmaValue("PRAGMA mmap_size;");
        sqlite3_exec(m_db, "PRAGMA temp_store = FILE; PRAGMA mmap_size = 0;", nullptr, nullptr, nullptr);
    }
    ~CatalogueReaderSettings()
    {
        // As the reader had them, for whatever it reads next.
        if (!m_db || m_tempStore < 0 || m_mmapSize < 0) return;
        const QByteArray again =
            QByteArrayLiteral("PRAGMA temp_store = ") + QByteArray::number(m_tempStore) +
            QByteArrayLiteral("; PRAGMA mmap_size = ") + QByteArray::number(m_mmapSize) + ';';
        sqlite3_exec(m_db, again.constData(), nullptr, nullptr, nullptr);
    }
    CatalogueReaderSettings(const CatalogueReaderSettings &) = delete;
    CatalogueReaderSettings &operator=(const CatalogueReaderSettings &) = delete;

private:
    qint64 pragmaValue(const char *pragma) const
    {
        sqlite3_stmt *q = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(m_db, pragma, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            value = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return value;
    }

    sqlite3 *m_db;
    qint64 m_tempStore = -1;
    qint64 m_mmapSize = -1;
};

// From this many products the reading ahead reads two halves at once.
constexpr qint64 kHalvesFrom = 2000;

// The rows below the split name, in name order, with their search texts:
// read straight into the chunks the copy keeps.
struct LowerHalf {
    SharedRows<CatalogueItem> rows;
    SharedRows<FoldedText> searchText;
    SharedTexts texts;
    bool whole = false; // read to its end, no step failed

    void push(CatalogueItem row, FoldedText text)
    {
        rows.push_back(std::move(row));
        searchText.push_back(std::move(text));
    }
};

// The rows from the split name on, in chunks of their own that the join
// frees one by one as it moves their rows on after the lower half's: each
// chunk freed is the size of the next one the copy takes, so on the thread
// that read them the heap hands that very block out again, and the half is
// never held beside the rows moved from it.
struct UpperHalf {
    static constexpr std::size_t kChunk = SharedRows<CatalogueItem>::kChunkRows;
    struct Chunk {
        std::vector<CatalogueItem> rows;
        std::vector<FoldedText> searchText;
    };
    std::vector<Chunk> chunks;
    std::size_t size = 0;
    SharedTexts texts;
    bool whole = false;

    void push(CatalogueItem row, FoldedText text)
    {
        if (size % kChunk == 0) {
            chunks.emplace_back();
            chunks.back().rows.reserve(kChunk);
            chunks.back().searchText.reserve(kChunk);
        }
        chunks.back().rows.push_back(std::move(row));
        chunks.back().searchText.push_back(std::move(text));
        ++size;
    }
};

// The list as one reading gives it, from the half below the split name and
// the half from it on (each row of that name is in the upper half, in the
// order the table gives them). On the thread that read the upper half.
std::shared_ptr<CatalogueSnapshot> joinHalves(const QString &tenantId, LowerHalf lower, UpperHalf upper)
{
    if (!lower.whole || !upper.whole) return nullptr;
    auto next = std::make_shared<CatalogueSnapshot>();
    next->tenantId = tenantId;
    // The lower half's chunks become the copy's.
    next->rows = std::move(lower.rows);
    next->searchText = std::move(lower.searchText);
    next->texts = std::move(lower.texts);
    const std::size_t total = next->rows.size() + upper.size;
    next->rows.reserve(total);
    next->searchText.reserve(total);
    for (UpperHalf::Chunk &chunk : upper.chunks) {
        for (std::size_t i = 0; i < chunk.rows.size(); ++i) {
            next->texts.share(chunk.rows[i]);
            next->rows.push_back(std::move(chunk.rows[i]));
            next->searchText.push_back(std::move(chunk.searchText[i]));
        }
        chunk = UpperHalf::Chunk();
    }
    upper.chunks.clear();
    next->byId.reserve(qsizetype(next->rows.size()));
    for (std::size_t i = 0; i < next->rows.size(); ++i)
        next->byId.insert(next->rows[i].id, i);
    indexBarcodes(*next);
    return next;
}

} // namespace

void InventoryTable::rebuildSnapshot(const QString &tenantId, const TableStamp &stamp)
{
    bool ranOutOfMemory = false;
    if (adoptAhead(tenantId, stamp, &ranOutOfMemory)) return;
    // A reading that ran out of memory under this very stamp would only run
    // out again, here on the window's thread.
    if (ranOutOfMemory || (m_shortAt == stamp && m_shortTenant == tenantId)) {
        keepCopyShort(tenantId, stamp);
        return;
    }
    // The copy kept goes first, so that the two are never held side by side.
    dropSnapshot();
    try {
        m_snapshot = readSnapshot(tenantId);
        m_stamp = stamp;
    } catch (const std::bad_alloc &) {
        // What was read is gone as the reading unwound; the program goes on.
        keepCopyShort(tenantId, stamp);
    }
}

void InventoryTable::keepCopyShort(const QString &tenantId, const TableStamp &stamp)
{
    const bool told = m_shortAt == stamp && m_shortTenant == tenantId;
    m_shortAt = stamp;
    m_shortTenant = tenantId;
    if (!m_snapshot || m_snapshot->tenantId != tenantId) {
        dropSnapshot();
        m_snapshot = std::make_shared<CatalogueSnapshot>();
        m_snapshot->tenantId = tenantId;
    }
    // Never current: a read that must be exact reads the table, and the
    // next change of the table has the copy read again.
    m_stamp = TableStamp{};
    if (!told) tellOutOfMemory(core(), QString::fromUtf8(kCatalogueOutOfMemory));
}

bool InventoryTable::readAhead(const QString &tenantId, std::function<void()> whenRead)
{
    QMutexLocker lock(&mutex());
    if (!connection() || ReadConnection::onThisThread(core()) || m_ahead->underWay()) return false;
    const TableStamp stamp = m_versions.tableStamp("inventory_items");
    if (m_snapshot && m_snapshot->tenantId == tenantId && stamp == m_stamp) return false;
    // Read under this stamp already, and memory ran out: it would again.
    if (m_shortAt == stamp && m_shortTenant == tenantId) return false;
    // A second reader for the upper half of a large list, begun after the
    // stamp as the worker's own is: a product written from here on changes
    // the stamp, and the reading is not taken. Without it the list is read
    // whole by the worker's reader.
    auto second = std::make_shared<ReadConnection>(core());
    if (!second->isOpen() || !second->begin()) second.reset();
    // No row of the table is sealed, so the worker needs no key either.
    return m_ahead->start(
        tenantId, stamp,
        [this, second](const QString &tenant, const std::atomic_bool &stop) -> std::shared_ptr<CatalogueSnapshot> {
            // A large list is read in two halves at once, the upper one on `second`.
            QString split;
            bool halves = false;
            const CatalogueReaderSettings settings(connection());
            if (second) {
                SqlStatement count(connection(), "SELECT count(*) FROM inventory_items WHERE tenant_id = ?;");
                count.bind(1, tenant);
                const qint64 rows = count.next() ? count.int64(0) : 0;
                if (rows >= kHalvesFrom) {
                    SqlStatement at(connection(), "SELECT name FROM inventory_items WHERE tenant_id = ? "
                                                  "ORDER BY name ASC LIMIT 1 OFFSET ?;");
                    at.bind(1, tenant).bind(2, rows / 2);
                    halves = at.next();
                    if (halves) split = at.text(0);
                }
            }
            if (!halves) return readSnapshot(tenant, &stop);
            std::atomic_bool outOfMemory{false};
            const auto readHalf = [this, &tenant, &stop, &split, &outOfMemory]<class Half>(Half &half,
                                                                                          bool below) {
                // Running out of memory in one half ends the other too (both
                // let go of what they read), and the reading with them.
                try {
                    const quint64 failedBefore = failedSqlStepsOnThisThread();
                    SqlStatement q(
                        connection(),
                        selectSql() +
                            (below ? QStringLiteral("WHERE tenant_id = ? AND name < ? ORDER BY name ASC;")
                                   : QStringLiteral("WHERE tenant_id = ? AND name >= ? ORDER BY name ASC;")));
                    q.bind(1, tenant).bind(2, split);
                    while (q.next()) {
                        if (stop.load(std::memory_order_relaxed) ||
                            outOfMemory.load(std::memory_order_relaxed)) {
                            half = Half();
                            return;
                        }
                        memoryWorkerTakes(MemoryWorker::ReadAhead);
                        CatalogueItem row = catalogueItemOf(readItem(q));
                        half.texts.share(row);
                        FoldedText text = searchTextOf(row);
                        half.push(std::move(row), std::move(text));
                    }
                    half.whole = failedSqlStepsOnThisThread() == failedBefore;
                } catch (const std::bad_alloc &) {
                    outOfMemory = true;
                    half = Half();
                }
            };
            // The upper half on this thread, which then joins the two.
            LowerHalf lower;
            std::thread other([&]() {
                ReadConnection::OnThisThread readingThere(*second);
                const CatalogueReaderSettings settingsThere(second->handle());
                readHalf(lower, true);
            });
            UpperHalf upper;
            readHalf(upper, false);
            other.join();
            if (outOfMemory) throw std::bad_alloc();
            return joinHalves(tenant, std::move(lower), std::move(upper));
        },
        std::move(whenRead));
}

bool InventoryTable::letGoOfReadAhead()
{
    QMutexLocker lock(&mutex());
    return m_ahead->letGoOfRead();
}

bool InventoryTable::adoptAhead(const QString &tenantId, const TableStamp &stamp, bool *ranOutOfMemory)
{
    std::shared_ptr<CatalogueSnapshot> read = m_ahead->take(tenantId, stamp, ranOutOfMemory);
    if (!read) return false;
    dropSnapshot();
    m_snapshot = std::move(read);
    m_stamp = stamp;
    return true;
}

std::shared_ptr<const CatalogueSnapshot> InventoryTable::scopeSnapshot(const QString &tenantId)
{
    // The kept copy stays what was committed: the scope may still roll back.
    // It serves as it is while the scope has written no product, and with
    // the scope's rows over a copy of it once it has.
    const std::shared_ptr<PendingRows> batch = m_pending.lock();
    if (keptCopyHolds(tenantId, batch.get())) {
        if (!batch || batch->changes.empty()) return m_snapshot;
        auto overlaid = std::make_shared<CatalogueSnapshot>(*m_snapshot);
        if (applyChanges(*overlaid, *batch, nullptr)) return overlaid;
    }
    return readSnapshot(tenantId);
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
    // Inside an open scope the stamp is not valid: rows read there may still
    // be rolled back, so they are never kept.
    if (!stamp.valid) return scopeSnapshot(tenantId);
    if (!m_snapshot || m_snapshot->tenantId != tenantId || !(stamp == m_stamp))
        rebuildSnapshot(tenantId, stamp);
    else if (m_foreignDue)
        takeInForeignRows();
    return m_snapshot;
}

} // namespace solvanta
