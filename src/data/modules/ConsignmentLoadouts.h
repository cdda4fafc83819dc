// Stock on consignment ("consignment_loadouts_" + tenant id), one product per
// loadout: an agent's van loaded in the morning ("outward_agent") and settled
// with a receipt for what was sold, or a supplier's goods received on
// consignment ("inward_supplier") and settled with a bill for what was sold.
// Each step's stock, document and audit line commit with the loadout.
#pragma once

#include "data/ledger/ExpenseBills.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/StockModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kConsignmentLoadoutsPrefix[] = "consignment_loadouts_";

class ConsignmentLoadouts {
public:
    ConsignmentLoadouts(const DataContext &ctx, ExpenseBills &expenseBills, ModuleStore &moduleStore);
    std::vector<ConsignmentLoadout> loadConsignmentLoadouts(const QString &tenantId);
    // Moves the stock out (outward) or in (inward) and stores the loadout
    // (CSG-nnnn). A loadout is dispatched once.
    bool dispatchConsignmentLoadout(const QString &tenantId, ConsignmentLoadout &loadout,
                                    QString *error = nullptr);
    // What the sold part of a loadout comes to (loaded less the unsold
    // quantity, limited to 0 … loaded, at the loadout's unit price): the
    // figure the settlement books and the reconciliation question shows.
    static double consignmentExpectedAmount(const ConsignmentLoadout &loadout, double unsoldQty);
    // Settles a dispatched loadout from its stored figures. An agent who
    // remits less than expected gets a receipt for the cash and an unpaid
    // invoice for the shortage, both in the settlement's transaction.
    bool reconcileConsignmentLoadout(const QString &tenantId, const ConsignmentLoadout &loadout,
                                     const QString &paymentMethod, FinancialDocument *receipt,
                                     double unsoldQty, double cashRemitted, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ExpenseBills &m_expenseBills;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
