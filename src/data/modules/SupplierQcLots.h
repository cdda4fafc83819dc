// Goods held in quarantine until inspected ("supplier_qc_lots_" + tenant id).
// The inspection splits the whole lot into passed units, which enter stock,
// and rejected units, which become a supplier debit note in the purchase
// return register with its journal; stock, note, journal, audit line and lot
// commit together, and a lot is inspected once.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kSupplierQcLotsPrefix[] = "supplier_qc_lots_";

class SupplierQcLots {
public:
    SupplierQcLots(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ModuleStore &moduleStore);
    std::vector<SupplierQcLot> loadSupplierQcLots(const QString &tenantId);
    // Stores a new lot (QC-nnnn) without touching stock.
    bool quarantineSupplierQcLot(const QString &tenantId, SupplierQcLot &lot, QString *error = nullptr);
    // Passed and rejected must make up the lot.
    bool inspectSupplierQcLot(const QString &tenantId, const QString &lotId, double passedQty,
                              double rejectedQty, const QString &defectNotes,
                              SupplierQcLot *inspected = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
