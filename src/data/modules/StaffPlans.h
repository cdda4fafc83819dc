// Staff money plans beside payroll: the instalments of salary advances due
// this pay period and their recovery from pay, expense claims submitted for
// reimbursement, monthly sales quotas ("staff_sales_quotas_" + tenant id,
// keyed "yyyy-MM:staff id") and monthly budgets per ledger account (the
// month's "monthly_budgets_<tenant>_<yyyy-MM>" over the defaults
// "monthly_budgets_default_<tenant>").
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"

#include <vector>

namespace solvanta {

class StaffPlans {
public:
    explicit StaffPlans(const DataContext &ctx);
    // What the staff member's active advances ask this period: each advance's
    // instalment (its whole balance when it has none), never more than owed.
    double computeStaffAdvanceDeduction(const QString &tenantId, const QString &staffId);
    // Applies an amount deducted from pay to the member's active advances,
    // oldest first, at most one instalment each; returns what was applied
    // (-1 when the register could not be saved, message in *error).
    double applyStaffAdvanceRecovery(const QString &tenantId, const QString &staffId, double amount,
                                     QString *error = nullptr);
    // Stores a new claim (CLM-nnnn) as "submitted".
    bool submitStaffExpenseClaim(const QString &tenantId, StaffExpenseClaim &claim, QString *error = nullptr);

    // Target revenue (not negative) and accelerator bonus (0-50 %) of a
    // member for a month; nothing for a blank member or month.
    bool saveStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                             double targetRevenue, double acceleratorBonusPct, QString *error = nullptr);
    // The month's budget of an account (not negative), and with asDefault the
    // account's default for every month too, in one transaction.
    bool saveMonthlyBudget(const QString &tenantId, const QString &month, const QString &accountCode,
                           bool asDefault, double amount, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
};

} // namespace solvanta
