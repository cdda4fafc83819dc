#include "data/staff/SalaryPayments.h"

#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/modules/StaffPlans.h"
#include "data/modules/StatutoryRemittances.h"
#include "data/staff/Payroll.h"
#include "data/staff/StatutoryPayroll.h"
#include "records/PayMonth.h"
#include "vault/WriteScope.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

QString regimeOf(const QString &regime)
{
    const QString r = regime.trimmed();
    return r.isEmpty() ? QStringLiteral("KE_STATUTORY") : r;
}

bool isManualOnly(const QString &regime)
{
    return regimeOf(regime) == QLatin1String("NONE");
}

// Where a salary advance was booked when it was paid out, and where the
// payroll liabilities (what the other deductions are owed to) are.
constexpr char kStaffAdvancesAccountCode[] = "1150";
constexpr char kStaffAdvancesAccountName[] = "Staff Advances & Loans Receivable";
constexpr char kPayrollLiabilitiesAccountCode[] = "2200";

} // namespace

SalaryPayments::SalaryPayments(const DataContext &ctx, Payroll &payroll, StatutoryRemittances &statutory,
                               StaffPlans &plans, ModuleStore &moduleStore, ChartOfAccounts &chart)
    : m_core(ctx.core), m_payroll(payroll), m_statutory(statutory), m_plans(plans), m_moduleStore(moduleStore),
      m_chart(chart)
{
}

SalaryPreview SalaryPayments::previewSalaryPayment(const QString &tenantId, const QString &staffId,
                                                   const QString &regime, double basicSalary, double allowances,
                                                   double typedDeductions)
{
    SalaryPreview p;
    p.scheduledRecovery = staffId.trimmed().isEmpty() ? 0 : m_plans.computeStaffAdvanceDeduction(tenantId, staffId);
    const double manual = isManualOnly(regime) ? typedDeductions : p.scheduledRecovery;
    p.breakdown = computeStatutoryPayroll(regimeOf(regime), basicSalary, allowances, manual);
    return p;
}

bool SalaryPayments::recordSalaryPayment(const QString &tenantId, PayrollPayment &payment, const QString &regime,
                                         StatutoryPayrollBreakdown *breakdownOut, double *recovered, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    PayrollPayment p = payment;
    p.pay_period = p.pay_period.trimmed();
    if (!isPayMonth(p.pay_period)) return fail(payMonthRefusal());
    if (p.staff_member_id.trimmed().isEmpty()) return fail(QStringLiteral("Choose the team member being paid."));
    for (double amount : {p.basic_salary, p.allowances, p.deductions})
        if (!std::isfinite(amount) || amount < 0)
            return fail(QStringLiteral("Salary, allowances and deductions cannot be negative."));
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    if (p.id.isEmpty()) p.id = VaultCore::newUuid();
    p.tenant_id = tenant;
    p.status = QStringLiteral("paid");
    if (p.paid_at.isEmpty()) p.paid_at = m_core.clock().currentUtc().toString(Qt::ISODate);
    p.net_pay = std::max(0.0, p.basic_salary + p.allowances - p.deductions);

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the salary payment was not saved."))) return false;
    // Read inside the scope: the instalments recovered are the ones written over.
    const SalaryPreview preview = previewSalaryPayment(tenant, p.staff_member_id, regime, p.basic_salary,
                                                       p.allowances, p.deductions);
    // Only what the payment actually deducts can pay an advance back.
    const double recovery = std::min(preview.scheduledRecovery, p.deductions);
    if (!m_payroll.savePayrollPayment(p, true, error)) return false;
    // The employer's statutory share the payslip prints (its NSSF and
    // housing-levy match) is a cost of the staff owed to the authorities from
    // the day the pay is made: booked now, in the payment's own write, and
    // settled when it is remitted.
    QString shareJournal;
    if (preview.breakdown.employer_contribution > 0.005) {
        JournalEntry share;
        share.tenant_id = tenant;
        share.entry_date = m_core.todayIso();
        share.source = QStringLiteral("employer_statutory");
        share.memo = QStringLiteral("Employer Statutory Share — %1 (%2)").arg(p.staff_name, p.pay_period);
        share.created_at = m_core.nowIso();
        const double amount = preview.breakdown.employer_contribution;
        share.lines = {journalLine(QStringLiteral("6200"), QStringLiteral("Salaries, Wages & Employer Statutory"),
                                   amount, 0, share.memo),
                       journalLine(QLatin1String(kPayrollLiabilitiesAccountCode),
                                   QStringLiteral("Payroll & Statutory Liabilities"), 0, amount, share.memo)};
        if (!m_moduleStore.writeModuleJournal(scope, share, error)) return false;
        shareJournal = share.entry_number;
    }
    if (!m_statutory.writePayrollStatutoryMeta(scope, tenant, p.id, preview.breakdown, shareJournal, error))
        return false;
    double applied = 0;
    if (recovery > 0.005) {
        applied = m_plans.applyStaffAdvanceRecovery(tenant, p.staff_member_id, recovery, error);
        if (applied < 0) return false;
    }
    // The payment posts all its deductions as owed (2200); what of them paid
    // the advance back is owed to no one: it comes off the advance instead.
    if (applied > 0.005) {
        // A business that keeps books has the advances account for it (an
        // advance stored before the account existed is recovered into it all
        // the same), made inside this write so a failed payment leaves none.
        const std::vector<LedgerAccount> chart = m_chart.listLedgerAccounts(tenant, false);
        if (!chart.empty() &&
            !m_chart.ensureLedgerAccount(tenant, QLatin1String(kStaffAdvancesAccountCode),
                                         QLatin1String(kStaffAdvancesAccountName), QStringLiteral("Asset"),
                                         QStringLiteral("ShortTermAdvance"), chart.front().currency, error))
            return false;
        JournalEntry entry;
        entry.tenant_id = tenant;
        entry.entry_date = m_core.todayIso();
        entry.source = QStringLiteral("staff_advance_recovery");
        entry.memo = QStringLiteral("Salary Advance Recovered — %1 (%2)").arg(p.staff_name, p.pay_period);
        entry.created_at = m_core.nowIso();
        entry.lines = {journalLine(QLatin1String(kPayrollLiabilitiesAccountCode),
                                   QStringLiteral("Payroll & Statutory Liabilities"), applied, 0, entry.memo),
                       journalLine(QLatin1String(kStaffAdvancesAccountCode),
                                   QLatin1String(kStaffAdvancesAccountName), 0, applied, entry.memo)};
        if (!m_moduleStore.writeModuleJournal(scope, entry, error)) return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Salary payment recorded"));
    if (!scope.commit(error, QStringLiteral("The salary payment could not be saved to the vault."))) return false;
    payment = p;
    if (breakdownOut) *breakdownOut = preview.breakdown;
    if (recovered) *recovered = applied;
    return true;
}

} // namespace solvanta
