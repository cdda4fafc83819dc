/*
 * Keeps each tenant's stock locations, per-location quantities, bin labels and transfer log as
 * stored lists and maps, read and written through the collection store. Quantities sit in one JSON
 * map, location id to product id to number, and a default location without a figure of its own
 * gets its balance by subtraction from the catalogue stock. The single lookup, the balance sheet
 * and the transfer all rest on that rule, so a change to it must be made in each. Writers open a
 * write scope, read inside it, change a copy, write it back and commit last; an early return
 * leaves before the commit.
 */
#include "data/modules/WarehouseLocations.h"

#include <algorithm>

namespace solvanta {

WarehouseLocations::WarehouseLocations(const DataContext &ctx, ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_moduleStore(moduleStore)
{
}

namespace {

// New locations are appended, so the list keeps its order of creation. The two-digit width matches
// the codes the seeding writes by hand, LOC-01 and LOC-02.
constexpr CollectionRules<WarehouseLocation> kLocations{.prefix = kWarehouseLocationsPrefix,
                                                        .label = "warehouse locations",
                                                        .reference = &WarehouseLocation::location_code,
                                                        .referenceFormat = "LOC-%1",
                                                        .referenceWidth = 2,
                                                        .createdAt = &WarehouseLocation::created_at,
                                                        .appendNew = true};

// The log is create-only: a transfer is recorded once and not edited afterwards. A correction is
// therefore another transfer in the opposite direction.
constexpr CollectionRules<StockTransfer> kTransfers{.prefix = kWarehouseLocationTransfersPrefix,
                                                    .label = "location transfers",
                                                    .reference = &StockTransfer::transfer_number,
                                                    .referenceFormat = "TRF-LOC-%1",
                                                    .createdAt = &StockTransfer::created_at,
                                                    .createOnly = true};

constexpr char kStockLabel[] = "location stock";
constexpr char kBinLabel[] = "bin locations";

// Fills only the descriptive fields; id, tenant and creation time are set by the seeding loop.
WarehouseLocation seeded(const QString &code, const QString &name, const QString &type, bool isDefault)
{
    WarehouseLocation l;
    l.location_code = code;
    l.name = name;
    l.location_type = type;
    l.is_default = isDefault;
    return l;
}

// Works on a copy of the location's inner object, because QJsonObject hands out values, so the
// copy has to be inserted again for the change to reach the map. A location not yet in the map
// starts from an empty object. Quantities below zero are stored as 0, for example -3 becomes 0.
void setQuantity(QJsonObject &map, const QString &locationId, const QString &productId, double quantity)
{
    QJsonObject at = map.value(locationId).toObject();
    at.insert(productId, std::max(0.0, quantity));
    map.insert(locationId, at);
}

// A transfer's new balance: stored for an ordinary location; for the default
// location any stored figure is dropped, so that it goes on following the
// catalogue stock.
void placeQuantity(QJsonObject &map, const std::vector<WarehouseLocation> &locations, const QString &locationId,
                   const QString &productId, double quantity)
{
    const bool isDefault = std::any_of(locations.begin(), locations.end(), [&](const WarehouseLocation &l) {
        return l.id == locationId && l.is_default;
    });
    // An ordinary location has no other source for its balance, so the figure must be written,
    // even when it is 0.
    if (!isDefault) {
        setQuantity(map, locationId, productId, quantity);
        return;
    }
    // Without an entry there is nothing to drop, and going on would insert an empty object for the
    // location.
    if (!map.contains(locationId)) return;
    QJsonObject at = map.value(locationId).toObject();
    // Only this product's figure goes; figures the default location holds for other products stay.
    at.remove(productId);
    map.insert(locationId, at);
}

// Falls back to the id when no location matches, so a log line still says where the stock went.
QString locationName(const std::vector<WarehouseLocation> &locations, const QString &id)
{
    for (const WarehouseLocation &l : locations)
        if (l.id == id) return l.name;
    return id;
}

} // namespace

std::vector<WarehouseLocation> WarehouseLocations::loadWarehouseLocations(const QString &tenantId)
{
    return m_store.loadCollection(kLocations, tenantId);
}

// Runs in the caller's scope and leaves the commit to it, so a transfer can seed and move stock in
// one write. True means the list already had entries or the two seeds were written. An unreadable
// list is refused, since taking it for an empty one would put the seeds in place of the stored
// locations.
bool WarehouseLocations::seedDefaults(WriteScope &scope, const QString &tenant, QString *error)
{
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kLocations.prefix, tenant, kLocations.label);
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    if (!loaded.items.isEmpty()) return true;
    std::vector<WarehouseLocation> locations = {
        seeded(QStringLiteral("LOC-01"), QStringLiteral("Main Shop Counter"), QStringLiteral("retail_floor"),
               true),
        seeded(QStringLiteral("LOC-02"), QStringLiteral("Backroom Warehouse Store"),
               QStringLiteral("warehouse"), false)};
    // These records do not pass through the store's filling of new records, so their identity
    // fields are set here.
    for (WarehouseLocation &l : locations) {
        l.id = VaultCore::newUuid();
        l.tenant_id = tenant;
        l.created_at = m_core.nowIso();
    }
    return m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(locations), error);
}

bool WarehouseLocations::ensureDefaultWarehouseLocations(const QString &tenantId, QString *error)
{
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the locations were not seeded.")))
        return false;
    if (!seedDefaults(scope, m_store.resolveTenantId(tenantId), error)) return false;
    return scope.commit(error, QStringLiteral("The locations could not be saved to the vault."));
}

bool WarehouseLocations::saveWarehouseLocation(const QString &tenantId, WarehouseLocation &location,
                                               QString *error)
{
    // Only a name made of nothing but blanks is refused; the name is otherwise passed on as typed.
    if (location.name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the location's name.");
        return false;
    }
    return m_store.saveCollectionRecord(kLocations, tenantId, location, error);
}

// Balance of one product at one location, from a map the caller has already read. A stored figure
// wins, even at the default location; without one, an ordinary or unknown location holds 0, and
// the default holds the catalogue stock less what the other keys record. With a catalogue stock of
// 10 and 4 stored in the backroom, the default holds 6.
double WarehouseLocations::stockAt(const QString &tenant, const QJsonObject &map,
                                   const std::vector<WarehouseLocation> &locations, const QString &locationId,
                                   const QString &productId)
{
    const QJsonObject at = map.value(locationId).toObject();
    // Tests for the key and not for a non-zero value, because a stored 0 is a real balance and
    // must not lead to the subtraction below.
    if (at.contains(productId)) return std::max(0.0, at.value(productId).toDouble());
    const auto it = std::find_if(locations.begin(), locations.end(),
                                 [&](const WarehouseLocation &l) { return l.id == locationId; });
    if (it == locations.end() || !it->is_default) return 0;
    double elsewhere = 0;
    // Sums over the map's keys, not over the location list, so a quantity stored under an id that
    // is no longer listed still counts as held elsewhere.
    for (auto other = map.constBegin(); other != map.constEnd(); ++other) {
        if (other.key() == locationId) continue;
        elsewhere += std::max(0.0, other->toObject().value(productId).toDouble());
    }
    InventoryItem item;
    if (!m_tables.inventory.readById(tenant, productId, &item)) return 0;
    // The other locations may record more than the catalogue has, for instance 5 against a stock
    // of 3; the default then shows 0, not -2.
    return std::max(0.0, item.stock_qty - elsewhere);
}

double WarehouseLocations::warehouseLocationStock(const QString &tenantId, const QString &locationId,
                                                  const QString &productId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const StoredCollection map = m_store.readCollectionMap(kWarehouseStockPrefix, tenant, kStockLabel);
    return stockAt(tenant, map.map, loadWarehouseLocations(tenant), locationId, productId);
}

// Gives the same figures as the single lookup, but for the whole catalogue in one pass. The
// position in a product's row is the position of the location in the sheet's list, so the two must
// be kept in the same order.
WarehouseBalanceSheet WarehouseLocations::warehouseLocationBalances(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WarehouseBalanceSheet sheet;
    sheet.locations = loadWarehouseLocations(tenant);
    const StoredCollection stored = m_store.readCollectionMap(kWarehouseStockPrefix, tenant, kStockLabel);
    const std::shared_ptr<const CatalogueSnapshot> catalogue = m_tables.inventory.snapshot(tenant);
    const int count = int(sheet.locations.size());

    // Each location's stored figures once, as hashes, instead of a JSON
    // lookup per product and location; and what every key of the map holds
    // of a product, which a default location without a figure of its own
    // does not have.
    std::vector<QHash<QString, double>> storedAt(static_cast<std::size_t>(count));
    QHash<QString, double> storedAnywhere;
    for (auto key = stored.map.constBegin(); key != stored.map.constEnd(); ++key) {
        const QJsonObject at = key->toObject();
        // Stays -1 for a key that matches no listed location; its quantities then have no column
        // but still reduce the default location's share.
        int index = -1;
        for (int i = 0; i < count; ++i)
            if (sheet.locations[std::size_t(i)].id == key.key()) index = i;
        for (auto p = at.constBegin(); p != at.constEnd(); ++p) {
            const double qty = std::max(0.0, p->toDouble());
            if (index >= 0) storedAt[std::size_t(index)].insert(p.key(), qty);
            storedAnywhere[p.key()] += qty;
        }
    }
    // Without a snapshot the sheet still carries the locations, with no balances.
    if (!catalogue) return sheet;
    sheet.balances.reserve(int(catalogue->rows.size()));
    for (const CatalogueItem &item : catalogue->rows) {
        QList<double> row(count, 0.0);
        for (int i = 0; i < count; ++i) {
            const QHash<QString, double> &at = storedAt[std::size_t(i)];
            const auto found = at.constFind(item.id);
            if (found != at.constEnd()) {
                row[i] = *found;
            } else if (sheet.locations[std::size_t(i)].is_default) {
                // Subtracting the sum over all keys is right only in this branch: the default
                // location has no figure for the product here, so the sum contains nothing of its
                // own.
                row[i] = std::max(0.0, item.stock_qty - storedAnywhere.value(item.id));
            }
        }
        sheet.balances.insert(item.id, row);
    }
    return sheet;
}

// Sets the quantity outright, without a log entry, an audit line or a change to the catalogue
// stock. A figure set for the default location is used in place of the subtraction until a
// transfer of that product drops it. An empty id returns true with nothing written.
bool WarehouseLocations::setWarehouseLocationStock(const QString &tenantId, const QString &locationId,
                                                   const QString &productId, double quantity, QString *error)
{
    if (locationId.isEmpty() || productId.isEmpty()) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the quantity was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kWarehouseStockPrefix, tenantId, kStockLabel);
    QJsonObject map = loaded.map;
    setQuantity(map, locationId, productId, quantity);
    if (!m_store.writeCollectionMap(scope, loaded, map, error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The location stock could not be saved to the vault."));
}

bool WarehouseLocations::transferStockBetweenLocations(const QString &tenantId, const QString &fromLocationId,
                                                       const QString &toLocationId, const QString &productId,
                                                       double quantity, const QString &reason,
                                                       StockTransfer *transferOut, QString *error)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // quantities.
    if (fromLocationId.isEmpty() || toLocationId.isEmpty() || fromLocationId == toLocationId ||
        productId.isEmpty() || !(quantity > 0)) {
        if (error)
            *error =
                QStringLiteral("Select distinct source and destination locations and a positive quantity.");
        return false;
    }
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was transferred."))) return false;
    // Seeding comes before the list is read: with no locations there would be no default, and
    // stock known only to the catalogue would count as 0 everywhere.
    if (!seedDefaults(scope, tenant, error)) return false;
    const std::vector<WarehouseLocation> locations = CollectionStore::recordsOf<WarehouseLocation>(
        m_store.readCollectionList(scope, kLocations.prefix, tenant, kLocations.label));
    const ScopedCollection stock =
        m_store.readCollectionMap(scope, kWarehouseStockPrefix, tenant, kStockLabel);
    if (!stock.readable) {
        if (error) *error = CollectionStore::unreadableMessage(stock);
        return false;
    }
    const double source = stockAt(tenant, stock.map, locations, fromLocationId, productId);
    // The small margin absorbs floating-point error: 0.1 + 0.2 is slightly more than 0.3 and would
    // otherwise be refused against a balance of 0.3. The tiny negative remainder is stored as 0.
    if (quantity > source + 0.000001) {
        if (error) *error = QStringLiteral("Insufficient stock in source location.");
        return false;
    }
    const double destination = stockAt(tenant, stock.map, locations, toLocationId, productId);
    QJsonObject map = stock.map;
    // Moving 2 from a default holding 6 of 10 to a backroom holding 4 stores 6 for the backroom
    // and nothing for the default, which then reads 10 - 6 = 4.
    placeQuantity(map, locations, fromLocationId, productId, source - quantity);
    placeQuantity(map, locations, toLocationId, productId, destination + quantity);
    if (!m_store.writeCollectionMap(scope, stock, map, error)) return false;

    InventoryItem item;
    // A product the catalogue does not know can still be moved between locations with stored
    // figures; its line then carries the id as name, "pcs" as unit and a cost of 0.
    const bool known = m_tables.inventory.readById(tenant, productId, &item);
    StockTransfer transfer;
    // The log keeps the names as they are now, so renaming a location later does not alter past
    // entries.
    transfer.from_branch = locationName(locations, fromLocationId);
    transfer.to_branch = locationName(locations, toLocationId);
    transfer.direction = QStringLiteral("internal");
    transfer.notes = reason;
    transfer.status = QStringLiteral("completed");
    StockTransferLine line;
    line.item_id = productId;
    line.name = known ? item.name : productId;
    line.unit = known && !item.unit.isEmpty() ? item.unit : QStringLiteral("pcs");
    line.qty = quantity;
    line.unit_cost = known ? item.cost_price : 0;
    transfer.items = {line};

    const ScopedCollection log =
        m_store.readCollectionList(scope, kTransfers.prefix, tenant, kTransfers.label);
    if (!log.readable) {
        if (error) *error = CollectionStore::unreadableMessage(log);
        return false;
    }
    std::vector<StockTransfer> transfers = CollectionStore::recordsOf<StockTransfer>(log);
    // Has to run before the insert and the summary, which both use the transfer number filled in
    // here.
    m_store.fillNewRecord(kTransfers, tenant, transfers, transfer);
    transfers.insert(transfers.begin(), transfer);
    if (!m_store.writeCollectionList(scope, log, CollectionStore::arrayOf(transfers), error)) return false;
    // The arguments go in with one call, so a percent sign in a product or location name is not
    // taken for a placeholder.
    const QString summary = QStringLiteral("%1: %2 x %3 from %4 to %5")
                                .arg(transfer.transfer_number, QString::number(quantity, 'g', 10), line.name,
                                     transfer.from_branch, transfer.to_branch);
    // A transfer without its audit line is not allowed to commit.
    if (!scope.appendAudit(tenant, QStringLiteral("location_transfer"), QStringLiteral("info"), summary)) {
        if (error) *error = QStringLiteral("The transfer could not be written to the audit log.");
        return false;
    }
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The transfer could not be saved to the vault."))) return false;
    // Handed out only after the commit, so the caller never receives a transfer that was not
    // saved.
    if (transferOut) *transferOut = transfer;
    return true;
}

std::vector<StockTransfer> WarehouseLocations::loadWarehouseLocationTransfers(const QString &tenantId)
{
    return m_store.loadCollection(kTransfers, tenantId);
}

bool WarehouseLocations::setItemBinLocation(const QString &tenantId, const QString &productId,
                                            const QString &label, QString *error)
{
    if (productId.trimmed().isEmpty()) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the bin was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kItemBinLocationsPrefix, tenantId, kBinLabel);
    QJsonObject map = loaded.map;
    const QString trimmed = label.trimmed();
    // A blank label removes the key, so the map holds no empty labels from here.
    if (trimmed.isEmpty())
        map.remove(productId);
    else
        map.insert(productId, trimmed);
    if (!m_store.writeCollectionMap(scope, loaded, map, error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The bin location could not be saved to the vault."));
}

bool WarehouseLocations::setItemBinLocations(const QString &tenantId, const QHash<QString, QString> &labels,
                                             QString *error)
{
    if (labels.isEmpty()) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the bins were not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kItemBinLocationsPrefix, tenantId, kBinLabel);
    // Stops before the comparison and the write, so the labels are not merged into a map that
    // could not be read.
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return false;
    }
    QJsonObject map = loaded.map;
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it) {
        if (it.key().trimmed().isEmpty()) continue;
        const QString trimmed = it.value().trimmed();
        if (trimmed.isEmpty())
            map.remove(it.key());
        else
            map.insert(it.key(), trimmed);
    }
    // Compares after trimming: " A1 " for a product already stored as "A1" changes nothing, and
    // the method succeeds without a write or a change notice.
    if (map == loaded.map) return true;
    if (!m_store.writeCollectionMap(scope, loaded, map, error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The bin locations could not be saved to the vault."));
}

} // namespace solvanta
