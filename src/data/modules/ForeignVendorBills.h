// Supplier bills in a foreign currency ("foreign_vendor_bills_" + tenant id):
// booked at the invoice date's rate and settled once at the payment date's,
// the difference going to realised exchange gain or loss. Each step posts its
// journal together with the bill.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/FinanceModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kForeignVendorBillsPrefix[] = "foreign_vendor_bills_";

class ForeignVendorBills {
public:
    ForeignVendorBills(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ModuleStore &moduleStore);
    std::vector<ForeignVendorBill> loadForeignVendorBills(const QString &tenantId);
    // Adds a bill (FX-SET-nnnn) with its booking journal.
    bool saveForeignVendorBill(const QString &tenantId, ForeignVendorBill &bill, QString *error = nullptr);
    // Settles an open bill at `spotRate` with its settlement journal.
    bool settleForeignVendorBill(const QString &tenantId, const QString &billId, double spotRate,
                                 ForeignVendorBill *settled = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
