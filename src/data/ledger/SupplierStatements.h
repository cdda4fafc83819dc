// What the business owes a supplier, derived on demand from the supplier's
// opening balance and the tenant's expenses and bills.
#pragma once

#include "data/ports/ExpensePort.h"
#include "data/store/DataContext.h"
#include "records/Parties.h"
#include "records/StatementLine.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class SupplierStatements {
public:
    SupplierStatements(const DataContext &ctx, ExpensePort &expensePort);
    // Lines in date order (then reference) with the running payable balance;
    // the totals are written only where a pointer is given. An empty tenant id
    // means the current tenant.
    std::vector<StatementLine> buildSupplierStatement(const QString &tenantId, const Vendor &supplier,
                                                      double *totalBilled = nullptr,
                                                      double *totalPaid = nullptr,
                                                      double *closingBalance = nullptr);
    // The closing payable balance alone, never below 0.
    double supplierBalanceDue(const QString &tenantId, const Vendor &supplier);

private:
    VaultCore &m_core;
    ExpensePort &m_expensePort;
};

} // namespace solvanta
