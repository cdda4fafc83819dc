#include "data/stock/Catalogue.h"

#include "data/stock/CategoryNames.h"
#include "data/stock/ImportMemory.h"
#include "data/stock/ImportRow.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "data/tables/TableReads.h"
#include "vault/IndexedConditions.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QJsonDocument>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <new>
#include <optional>

namespace solvanta {

Catalogue::Catalogue(const DataContext &ctx)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections)
{
}

namespace {

constexpr const char *kBinPrefix = "item_bin_locations_";
constexpr const char *kBinLabel = "bin locations";

} // namespace

bool binPickOrderLess(const QString &binA, const QString &nameA, const QString &binB, const QString &nameB)
{
    const QString a = binA.trimmed();
    const QString b = binB.trimmed();
    if (a.isEmpty() != b.isEmpty()) return !a.isEmpty();
    const int bins = a.compare(b, Qt::CaseInsensitive);
    if (bins != 0) return bins < 0;
    return nameA.compare(nameB, Qt::CaseInsensitive) < 0;
}

ScaleBarcode CataloguePort::parseScaleBarcode(const QString &text)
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
    if (!ok || value <= 0) return out;
    out.valid = true;
    out.item_code = code.mid(2, 5);
    if (prefix <= 24) {
        out.weight_kg = value / 1000.0; // the label carries grams
    } else {
        out.price_embedded = true;
        out.price = value;
    }
    return out;
}

void Catalogue::rollUpVariants(InventoryItem &item)
{
    InventoryTable::rollUpVariants(item);
}

QJsonObject Catalogue::inventoryItemOutboxPayload(const InventoryItem &item)
{
    return InventoryTable::outboxPayload(item);
}

QHash<QString, QString> Catalogue::itemBinLocations(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    return binLocations(m_store.resolveTenantId(tenantId));
}

const QHash<QString, QString> &Catalogue::binLocations(const QString &tenantId)
{
    BinCache &c = m_binCache;
    const TableStamp stamp = m_tables.versions.tableStamp("secure_kv");
    if (c.tenantId != tenantId || !(stamp == c.stamp)) {
        // Anything that is not a readable JSON object counts as no bins.
        const StoredCollection map = m_store.readCollectionMap(kBinPrefix, tenantId, kBinLabel);
        c.bins.clear();
        for (auto it = map.map.constBegin(); it != map.map.constEnd(); ++it) {
            if (it.value().isString()) c.bins.insert(it.key(), it.value().toString());
        }
        c.tenantId = tenantId;
        c.stamp = stamp;
    }
    return c.bins;
}

std::shared_ptr<const CatalogueSnapshot> Catalogue::catalogueSnapshot(const QString &tenantId)
{
    return m_tables.inventory.snapshot(tenantId);
}

namespace {

// A product as a read hands it out: variant ids given, bin label filled in.
void finishRead(InventoryItem &item, const QHash<QString, QString> &bins)
{
    // Not written back: a blank variant id stays unsaved until the product
    // is, and is given afresh on every read.
    for (ProductVariant &v : item.variants) {
        if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    }
    const auto bin = bins.constFind(item.id);
    if (bin != bins.constEnd()) item.bin_location = *bin;
}

} // namespace

std::vector<InventoryItem>
Catalogue::readInventoryItems(const QString &tenantId, const std::function<bool(const InventoryItem &)> &keep)
{
    // The shared copy keeps only what is shown: products handed out whole
    // are read from the table.
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    std::vector<InventoryItem> all = m_tables.inventory.readAll(tenantId);
    const QHash<QString, QString> &bins = binLocations(tenantId);
    std::vector<InventoryItem> out;
    for (InventoryItem &row : all) {
        if (!keep(row)) continue;
        out.push_back(std::move(row));
        finishRead(out.back(), bins);
    }
    return out;
}

std::vector<InventoryItem> Catalogue::listInventoryItems(const QString &tenantId, bool activeOnly)
{
    return readInventoryItems(
        tenantId, [activeOnly](const InventoryItem &row) { return !activeOnly || row.is_active; });
}

std::vector<InventoryItem> Catalogue::inventoryItemsByIds(const QString &tenantId, const QStringList &ids)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen() || ids.isEmpty()) return {};
    const QHash<QString, QString> &bins = binLocations(tenantId);
    std::vector<InventoryItem> out;
    out.reserve(std::size_t(ids.size()));
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        // One row each, as stored: a variant stored without an id keeps
        // none, as in the shared copy, so the till names it the same on
        // every add.
        InventoryItem item;
        if (!m_tables.inventory.readById(tenantId, id, &item)) continue;
        const auto bin = bins.constFind(id);
        if (bin != bins.constEnd()) item.bin_location = *bin;
        out.push_back(std::move(item));
    }
    return out;
}

bool Catalogue::inventoryItemById(const QString &tenantId, const QString &id, InventoryItem *out)
{
    std::vector<InventoryItem> found = inventoryItemsByIds(tenantId, QStringList{id});
    if (found.empty()) return false;
    if (out) *out = std::move(found.front());
    return true;
}

std::vector<InventoryItem> Catalogue::searchInventoryItems(const QString &tenantId, const QString &text,
                                                           bool activeOnly, int limit)
{
    // Matched over the shared copy's texts; only the products found are read whole.
    const std::vector<QByteArray> needles = foldedWords(text);
    const std::shared_ptr<const CatalogueSnapshot> snap = m_tables.inventory.snapshot(tenantId);
    QStringList ids;
    for (std::size_t i = 0; i < snap->rows.size(); ++i) {
        const CatalogueItem &row = snap->rows[i];
        if (activeOnly && !row.is_active) continue;
        const FoldedText &hay = snap->searchText[i];
        bool all = true;
        for (const QByteArray &w : needles) {
            if (!hay.contains(QByteArrayView(w))) {
                all = false;
                break;
            }
        }
        if (!all) continue;
        ids << row.id;
        if (limit > 0 && int(ids.size()) >= limit) break;
    }
    return inventoryItemsByIds(tenantId, ids);
}

bool Catalogue::findInventoryItemByBarcode(const QString &tenantId, const QString &barcode,
                                           InventoryItem *found, QString *variantId)
{
    const QString code = barcode.trimmed();
    if (code.isEmpty()) return false;
    const std::shared_ptr<const CatalogueSnapshot> snap = m_tables.inventory.snapshot(tenantId);
    const auto it = snap->byBarcode.constFind(code);
    if (it == snap->byBarcode.constEnd()) return false;
    if (found) {
        QMutexLocker lock(&m_core.mutex());
        if (!m_tables.inventory.readById(tenantId, snap->rows[it->row].id, found)) return false;
    }
    if (variantId) *variantId = it->variantId;
    return true;
}

std::vector<InventoryItem> Catalogue::listLowStockItems(const QString &tenantId)
{
    // Only the products at or below their level are read: their ids from
    // their own index (its condition word for word), then those rows. The
    // overview asks on every refresh and at the program's start, and most of
    // a catalogue is not low.
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    QStringList ids;
    {
        ReadQuery q(m_tables.reads, QStringLiteral("SELECT id FROM inventory_items WHERE tenant_id = ?1 AND "
                                                   SOLVANTA_LOW_STOCK_SQL ";"));
        q.bind(1, tenantId);
        while (q.next())
            ids << q.text(0);
    }
    // By name, as the catalogue lists them.
    std::vector<InventoryItem> out = m_tables.inventory.readByIds(tenantId, ids);
    const QHash<QString, QString> &bins = binLocations(tenantId);
    for (InventoryItem &item : out)
        finishRead(item, bins);
    return out;
}

bool Catalogue::saveInventoryItem(const InventoryItem &product, bool enqueue, QString *error)
{
    return saveItem(product, enqueue, false, error);
}

bool Catalogue::saveInventoryItemKeepingStock(const InventoryItem &product, bool enqueue, QString *error)
{
    return saveItem(product, enqueue, true, error);
}

bool Catalogue::saveItem(const InventoryItem &product, bool enqueue, bool keepStock, QString *error)
{
    InventoryItem item = product;
    const QString label = item.bin_location.trimmed();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the product was not saved."))) return false;
    if (keepStock) {
        // Read inside the scope: no sale can land between this read and the write.
        InventoryItem stored;
        const QString tenant = item.tenant_id.isEmpty() ? m_core.currentTenantId() : item.tenant_id;
        if (m_tables.inventory.readById(tenant, item.id, &stored)) {
            item.stock_qty = stored.stock_qty;
            QHash<QString, double> storedVariants;
            for (const ProductVariant &v : stored.variants)
                if (!v.id.isEmpty()) storedVariants.insert(v.id, v.stock_qty);
            for (ProductVariant &v : item.variants) {
                const auto it = storedVariants.constFind(v.id);
                if (!v.id.isEmpty() && it != storedVariants.constEnd()) v.stock_qty = *it;
            }
        }
    }
    std::optional<ScopedCollection> bins;
    if (!label.isEmpty()) {
        // Read first: a map that cannot be read is never overwritten, and the
        // product is not saved without its label.
        bins = m_store.readCollectionMap(scope, kBinPrefix,
                                         item.tenant_id.isEmpty() ? m_core.currentTenantId() : item.tenant_id,
                                         kBinLabel);
        if (!bins->readable) {
            if (error) *error = CollectionStore::unreadableMessage(*bins);
            return false;
        }
    }
    // A quantity or cost typed in the product's form is a count or a
    // revaluation; a product created with stock is opening stock.
    if (!m_tables.inventory.upsert(scope, item, enqueue, error, stockmoves::typedCount())) return false;
    if (bins) {
        QJsonObject map = bins->map;
        map.insert(item.id, label);
        if (!m_store.writeCollectionMap(scope, *bins, map, nullptr)) {
            if (error) *error = QStringLiteral("The bin location of %1 could not be saved.").arg(item.name);
            return false;
        }
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Inventory item saved"));
    return scope.commit(error, QStringLiteral("%1 could not be saved.").arg(item.name));
}

CatalogueSummary Catalogue::catalogueSummary(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    const QString tenant = m_store.resolveTenantId(tenantId);
    const TableStamp stamp = m_tables.versions.tableStamp("inventory_items");
    const QDate today = m_core.today();
    SummaryCache &c = m_summaryCache;
    if (stamp.valid && c.tenantId == tenant && c.stamp == stamp && c.today == today) return c.summary;

    const std::shared_ptr<const CatalogueSnapshot> snap = m_tables.inventory.snapshot(tenant);
    CatalogueSummary out;
    for (const CatalogueItem &p : snap->rows) {
        if (!p.is_active) continue;
        ++out.products;
        if (p.variants.isEmpty()) {
            out.stockValue += p.stock_qty * p.unit_price;
        } else {
            for (const ProductVariant &v : p.variants)
                out.stockValue += std::max(v.stock_qty, 0.0) * (v.unit_price > 0 ? v.unit_price : p.unit_price);
        }
        if (p.track_inventory && p.stock_qty <= p.low_stock_threshold) ++out.lowStock;
        if (p.hasValidExpiry() && p.daysUntilExpiry(today) <= 30) ++out.expiring;
    }
    c.tenantId = tenant;
    c.stamp = stamp;
    c.today = today;
    c.summary = out;
    return out;
}

namespace {

// What writing one imported product takes beside its row of the file, as
// measured at a million: its working copy, its keys, the row the write
// scope keeps for the catalogue until the commit, and the catalogue's own.
constexpr qint64 kImportBytesPerProduct = 2200;

} // namespace

bool Catalogue::importInventoryItems(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                                     CatalogueImportResult *result, QString *error)
{
    // Told before a row is written: running out part way cannot always be
    // caught (a container's own code may end the program instead).
    const qint64 needed = qint64(rows.size()) * kImportBytesPerProduct;
    const qint64 left = memoryLeft();
    if (left >= 0 && needed > left) {
        if (error) *error = outOfMemoryRefusal(rows.size(), needed, left);
        return false;
    }
    try {
        return importRows(tenantId, rows, result, error);
    } catch (const std::bad_alloc &) {
        // Thrown through the write scope, which rolled everything back: the
        // import is refused, and the program goes on.
        if (error) *error = outOfMemoryRefusal(rows.size(), needed, memoryLeft());
        return false;
    }
}

bool Catalogue::importRows(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                           CatalogueImportResult *result, QString *error)
{
    namespace F = ImportItemField;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    CatalogueImportResult counts;
    // The snapshot's rows are the match base: one pass builds the indexes, so
    // a file is matched in one lookup per row, never row by product.
    std::shared_ptr<const CatalogueSnapshot> snap = m_tables.inventory.snapshot(tenant);
    // The products the file touches, each read whole by id only when a row
    // first meets it (a file of ten rows never reads a catalogue of a
    // million), and those it adds. A deque: a million of them grow it in
    // blocks, never by copying the lot to a buffer twice its size, and the
    // write below lets each go once it is written.
    std::deque<InventoryItem> products;
    // Per product: its row in the snapshot, or kNew for one the file adds.
    std::vector<std::size_t> stored;
    constexpr std::size_t kNew = std::numeric_limits<std::size_t>::max();
    // Keys name a snapshot row, or (with kAdded) a product the file adds.
    constexpr std::size_t kAdded = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);
    QHash<QString, std::size_t> bySku;
    QHash<QString, std::size_t> byName;
    for (std::size_t r = 0; r < snap->rows.size(); ++r) {
        const CatalogueItem &p = snap->rows[r];
        if (!p.is_active) continue;
        const QString sku = p.sku.trimmed().toLower();
        if (!sku.isEmpty() && !bySku.contains(sku)) bySku.insert(sku, r);
        const QString name = p.name.trimmed().toLower();
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, r);
    }
    QHash<std::size_t, std::size_t> copied; // snapshot row -> products index
    const auto productOf = [&](std::size_t key) {
        if (key & kAdded) return key & ~kAdded;
        const auto it = copied.constFind(key);
        if (it != copied.constEnd()) return *it;
        InventoryItem whole;
        if (!m_tables.inventory.readById(tenant, snap->rows[key].id, &whole)) {
            // Gone meanwhile: written again as the file gives it.
            whole = InventoryItem();
            whole.id = snap->rows[key].id;
            whole.tenant_id = tenant;
        }
        products.push_back(std::move(whole));
        stored.push_back(key);
        copied.insert(key, products.size() - 1);
        return products.size() - 1;
    };
    const QString currency = [&] {
        const QString c = m_core.loadTenantProfile().base_currency.trimmed();
        return c.isEmpty() ? QStringLiteral("KES") : c;
    }();
    const QString now = m_core.nowIso();
    CategoryNames categories(m_tables.categories.list(tenant), tenant);

    for (const CatalogueImportRow &row : rows) {
        const InventoryItem &in = row.item;
        const QString sku = in.sku.trimmed();
        const QString name = in.name.trimmed();
        std::size_t at = kNew;
        if ((row.fields & F::Sku) && !sku.isEmpty()) {
            const auto it = bySku.constFind(sku.toLower());
            if (it != bySku.constEnd()) at = productOf(*it);
        } else if (!name.isEmpty()) {
            const auto it = byName.constFind(name.toLower());
            if (it != byName.constEnd()) at = productOf(*it);
        }
        if (at == kNew) {
            if (name.isEmpty()) {
                ++counts.skipped;
                continue;
            }
            InventoryItem fresh;
            fresh.id = VaultCore::newUuid();
            fresh.tenant_id = tenant;
            fresh.currency = currency;
            products.push_back(fresh);
            stored.push_back(kNew);
            at = products.size() - 1;
            if (!sku.isEmpty()) bySku.insert(sku.toLower(), at | kAdded);
            byName.insert(name.toLower(), at | kAdded);
            ++counts.added;
        }
        applyImportRow(products[at], row, categories);
    }

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was imported."))) return false;
    for (const InventoryCategory &c : categories.made())
        if (!m_tables.categories.upsert(scope, c, true, error)) return false;
    // The indexes are done with; the rows written wait in the scope's batch.
    bySku = {};
    byName = {};
    copied = {};
    for (std::size_t i = 0; !products.empty(); ++i) {
        InventoryItem p = std::move(products.front());
        products.pop_front();
        if (stored[i] != kNew) {
            // A product the file gives nothing new is not written again:
            // importing our own export into the shop it came from changes
            // nothing, not even the products' times.
            // Read again (this scope writes each product once, after this read).
            InventoryItem was;
            const bool held = m_tables.inventory.readById(tenant, p.id, &was);
            InventoryItem same = p;
            InventoryTable::rollUpVariants(same);
            same.updated_at = was.updated_at;
            if (held && same == was) {
                ++counts.unchanged;
                continue;
            }
            ++counts.updated;
        }
        p.updated_at = now;
        if (!m_tables.inventory.upsert(scope, p, true, error, stockmoves::typedCount())) return false;
    }
    if (counts.added + counts.updated > 0 || !categories.made().empty()) {
        scope.dataChanged();
        scope.committed(QStringLiteral("Products imported"));
    }
    // Let go before the commit hands the written rows to the catalogue's
    // snapshot: one still held here would be copied whole first.
    snap.reset();
    if (!scope.commit(error, QStringLiteral("The import could not be saved; nothing was changed."))) return false;
    if (result) *result = counts;
    return true;
}

bool Catalogue::deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error)
{
    InventoryItem item;
    if (!m_tables.inventory.readById(tenantId, itemId, &item)) {
        if (error) *error = QStringLiteral("The product was not found.");
        return false;
    }
    for (ProductVariant &v : item.variants)
        if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    // The bin label is kept as stored; only the row changes.
    item.bin_location.clear();
    item.is_active = false;
    item.updated_at = m_core.nowIso();
    return saveInventoryItem(item, true, error);
}

} // namespace solvanta
