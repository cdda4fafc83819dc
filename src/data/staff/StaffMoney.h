// Money paid to staff outside payroll: salary advances and the reimbursement
// of expense claims. Cash paid out of the till is a drawer movement; a claim's
// reimbursement is booked as a paid expense. Each operation commits whole.
#pragma once

#include "data/ports/DrawerPort.h"
#include "data/ports/ExpensePort.h"
#include "data/ports/StaffPort.h"
#include "data/sales/TillRegisters.h"
#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"

namespace solvanta {

class StaffMoney {
public:
    StaffMoney(const DataContext &ctx, DrawerPort &drawerPort, ExpensePort &expensePort, StaffPort &staffPort,
               TillRegisters &tillRegisters, ChartOfAccounts &chart, ModuleStore &moduleStore);
    // Stores an advance (filled in place) as "active", with its journal: the
    // team member owes it (Dr 1150) and it left the account of the method it
    // was paid by; paid in cash, it leaves the drawer too. Refuses a blank
    // staff id or a principal of 0 or less.
    bool recordStaffAdvance(const QString &tenantId, StaffAdvance &advance, QString *error = nullptr);
    // Settles a claim that is not yet reimbursed: the claim, its paid expense
    // (copied to *expense) and, for cash, the drawer movement commit together.
    bool reimburseStaffExpenseClaim(const QString &tenantId, const QString &claimId, const QString &paymentMethod,
                                    ExpenseBill *expense = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    DrawerPort &m_drawerPort;
    ExpensePort &m_expensePort;
    StaffPort &m_staffPort;
    TillRegisters &m_tillRegisters;
    ChartOfAccounts &m_chart;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
