// One month's pay of one team member as a single action: the payment row, the
// statutory breakdown kept beside it for the payslip and the remittance, and
// the advance and loan instalments recovered from it, in one write scope, so
// that a refused or failed part leaves nothing of the others behind.
//
// The breakdown is worked out here from the regime, the member's scheduled
// recovery (read inside the scope) and the amounts: under "NONE" the typed
// deductions are the manual ones, under the other regimes the scheduled
// recovery is. What is recovered never exceeds what the payment deducts, and
// it repays the advance where the advance was booked: the books take it off
// the staff advances (1150), not the payroll liabilities the rest of the
// deductions are owed to.
#pragma once

#include "data/store/DataContext.h"
#include "records/CashModules.h"
#include "records/StaffActivity.h"

#include <QString>

namespace solvanta {

class ChartOfAccounts;
class ModuleStore;
class Payroll;
class StaffPlans;
class StatutoryRemittances;

struct SalaryPreview {
    StatutoryPayrollBreakdown breakdown;
    double scheduledRecovery = 0; // the instalments due on the member's active advances
};

class SalaryPayments {
public:
    SalaryPayments(const DataContext &ctx, Payroll &payroll, StatutoryRemittances &statutory, StaffPlans &plans,
                   ModuleStore &moduleStore, ChartOfAccounts &chart);

    // What the payment dialog shows while it is filled in.
    SalaryPreview previewSalaryPayment(const QString &tenantId, const QString &staffId, const QString &regime,
                                       double basicSalary, double allowances, double typedDeductions);

    // Stores the payment as "paid" (id and paid_at filled when empty, net pay
    // worked out), its breakdown and the recovery. `payment.deductions` is
    // what the payslip deducts in total. False with the reason when the month
    // is not yyyy-MM, no member is named, an amount is negative, or any part
    // could not be written (then nothing is stored).
    bool recordSalaryPayment(const QString &tenantId, PayrollPayment &payment, const QString &regime,
                             StatutoryPayrollBreakdown *breakdown = nullptr, double *recovered = nullptr,
                             QString *error = nullptr);

private:
    VaultCore &m_core;
    Payroll &m_payroll;
    StatutoryRemittances &m_statutory;
    StaffPlans &m_plans;
    ModuleStore &m_moduleStore;
    ChartOfAccounts &m_chart;
};

} // namespace solvanta
