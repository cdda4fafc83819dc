/*
 * Lists payroll payments and saves one inside a write scope. A scope that does not begin or an
 * upsert that fails returns before the commit, so the change is announced only for a stored row.
 */
#include "data/staff/Payroll.h"

#include "data/tables/DataTables.h"

namespace solvanta {

Payroll::Payroll(const DataContext &ctx) : m_core(ctx.core), m_payroll(ctx.tables.payroll) {}

std::vector<PayrollPayment> Payroll::listPayrollPayments(const QString &tenantId)
{
    return m_payroll.list(tenantId);
}

bool Payroll::savePayrollPayment(const PayrollPayment &p, bool enqueue, QString *error)
{
    const QString failure = QStringLiteral("The payroll payment could not be saved.");
    WriteScope scope(m_core);
    if (!scope.began(error, failure) || !m_payroll.upsert(scope, p, enqueue, error)) return false;
    scope.dataChanged();
    return scope.commit(error, failure);
}

} // namespace solvanta
