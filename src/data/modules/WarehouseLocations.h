// Stock split over places: the locations ("warehouse_locations_" + tenant
// id), each product's quantity per location (the map "warehouse_stock_"),
// the product's bin label (the map "item_bin_locations_") and transfers
// between locations, each kept in a numbered log
// ("warehouse_location_transfers_") with its audit line. The catalogue stock
// is the business's total and is never changed here; the default location
// holds whatever part of it no other location records.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/CatalogueRecords.h"
#include "records/LocationBalances.h"
#include "records/StockModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kWarehouseLocationsPrefix[] = "warehouse_locations_";
inline constexpr char kWarehouseStockPrefix[] = "warehouse_stock_";
inline constexpr char kItemBinLocationsPrefix[] = "item_bin_locations_";
inline constexpr char kWarehouseLocationTransfersPrefix[] = "warehouse_location_transfers_";

class WarehouseLocations {
public:
    WarehouseLocations(const DataContext &ctx, ModuleStore &moduleStore);
    std::vector<WarehouseLocation> loadWarehouseLocations(const QString &tenantId);
    // Seeds "Main Shop Counter" (the default) and "Backroom Warehouse Store"
    // into an empty list; does nothing otherwise.
    bool ensureDefaultWarehouseLocations(const QString &tenantId, QString *error = nullptr);
    // Upsert; new locations (LOC-nn) go to the end.
    bool saveWarehouseLocation(const QString &tenantId, WarehouseLocation &location,
                               QString *error = nullptr);

    double warehouseLocationStock(const QString &tenantId, const QString &locationId,
                                  const QString &productId);
    // Every catalogue product's balance at every location, from one read of
    // the locations, the balance map and the catalogue snapshot.
    WarehouseBalanceSheet warehouseLocationBalances(const QString &tenantId);
    bool setWarehouseLocationStock(const QString &tenantId, const QString &locationId,
                                   const QString &productId, double quantity, QString *error = nullptr);
    // Moves a quantity of one product between two locations; both quantities,
    // the logged transfer (TRF-LOC-nnnn) and its audit line commit together.
    // The default location keeps no stored balance: it stays whatever part of
    // the catalogue stock the others do not hold, so sales still lower it.
    bool transferStockBetweenLocations(const QString &tenantId, const QString &fromLocationId,
                                       const QString &toLocationId, const QString &productId, double quantity,
                                       const QString &reason, StockTransfer *transfer = nullptr,
                                       QString *error = nullptr);
    // The transfer log, newest first.
    std::vector<StockTransfer> loadWarehouseLocationTransfers(const QString &tenantId);

    // Sets the product's bin label (trimmed); an empty label removes it.
    bool setItemBinLocation(const QString &tenantId, const QString &productId, const QString &label,
                            QString *error = nullptr);
    // Several labels (product id -> label; empty removes) in one write and
    // one change notice; nothing is written when none differs from the store.
    bool setItemBinLocations(const QString &tenantId, const QHash<QString, QString> &labels,
                             QString *error = nullptr);

private:
    double stockAt(const QString &tenant, const QJsonObject &map,
                   const std::vector<WarehouseLocation> &locations, const QString &locationId,
                   const QString &productId);
    bool seedDefaults(WriteScope &scope, const QString &tenant, QString *error);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
