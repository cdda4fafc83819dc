// Import shipments ("landed_cost_shipments_" + tenant id): the freight, duty
// and clearing of a shipment are spread over its lines by value or weight,
// the received units enter stock at the landed cost blended into each
// product's cost price, and the landed value is booked as one journal. The
// products, the journal and the shipment commit together; a shipment is
// received once.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/PurchasingModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kLandedCostShipmentsPrefix[] = "landed_cost_shipments_";

class LandedCostShipments {
public:
    LandedCostShipments(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ModuleStore &moduleStore);
    std::vector<LandedCostShipment> loadLandedCostShipments(const QString &tenantId);
    // Receives a new shipment (LC-nnnn); the caller's record gets the line
    // figures, names, units, number and journal number.
    bool receiveLandedCostShipment(const QString &tenantId, LandedCostShipment &shipment,
                                   QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
