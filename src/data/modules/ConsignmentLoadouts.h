// Stock on consignment ("consignment_loadouts_" + tenant id), one product per
// loadout: an agent's van loaded in the morning ("outward_agent") and settled
// with a receipt for what was sold, or a supplier's goods received on
// consignment ("inward_supplier") and settled with a bill for what was sold.
// Each step's stock, document and audit line commit with the loadout.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/StockModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kConsignmentLoadoutsPrefix[] = "consignment_loadouts_";

class ConsignmentLoadouts {
public:
    ConsignmentLoadouts(const DataContext &ctx, ChartOfAccounts &chart, ExpenseBills &expenseBills,
                        ModuleStore &moduleStore);
    std::vector<ConsignmentLoadout> loadConsignmentLoadouts(const QString &tenantId);
    // Moves the stock out (outward) or in (inward) and stores the loadout
    // (CSG-nnnn). A loadout is dispatched once. Goods out with an agent are
    // still the shop's: their cost moves to stock in transit (1230).
    bool dispatchConsignmentLoadout(const QString &tenantId, ConsignmentLoadout &loadout,
                                    QString *error = nullptr);
    // What the sold part of a loadout comes to (loaded less the unsold
    // quantity, limited to 0 … loaded, at the loadout's unit price): the
    // figure the settlement books and the reconciliation question shows.
    static double consignmentExpectedAmount(const ConsignmentLoadout &loadout, double unsoldQty);
    // Settles a dispatched loadout from its stored figures. An agent who
    // remits less than expected gets a receipt for the cash and an unpaid
    // invoice for the shortage, both in the settlement's transaction. What
    // the agent brings back returns to stock and what was sold goes to cost
    // of goods, each at what it went out at, out of stock in transit.
    bool reconcileConsignmentLoadout(const QString &tenantId, const ConsignmentLoadout &loadout,
                                     const QString &paymentMethod, FinancialDocument *receipt,
                                     double unsoldQty, double cashRemitted, QString *error = nullptr);

private:
    // What stock in transit holds for the loadout: the cost its goods went
    // out at, less what came back (0 for a loadout sent out before its cost
    // was moved there).
    double heldWithAgent(const QString &tenant, const QString &consignmentNumber);

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartOfAccounts &m_chart;
    ExpenseBills &m_expenseBills;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
