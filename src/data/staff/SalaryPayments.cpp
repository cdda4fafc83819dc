#include "data/staff/SalaryPayments.h"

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

} // namespace

SalaryPayments::SalaryPayments(const DataContext &ctx, Payroll &payroll, StatutoryRemittances &statutory,
                               StaffPlans &plans)
    : m_core(ctx.core), m_payroll(payroll), m_statutory(statutory), m_plans(plans)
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
    if (!m_statutory.savePayrollStatutoryMeta(tenant, p.id, preview.breakdown, error)) return false;
    double applied = 0;
    if (recovery > 0.005) {
        applied = m_plans.applyStaffAdvanceRecovery(tenant, p.staff_member_id, recovery, error);
        if (applied < 0) return false;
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
