/*
 * Feeds the numbering functions of the same names with the current business's staff IDs, which
 * both methods read afresh at each call.
 */
#include "data/staff/StaffNumbering.h"

#include "data/tables/DataTables.h"

namespace solvanta {

StaffNumbering::StaffNumbering(const DataContext &ctx) : m_core(ctx.core), m_staff(ctx.tables.staff) {}

QStringList StaffNumbering::currentStaffEmployeeIds()
{
    // Staff IDs are stored in the clear: no member needs decrypting to number the next one.
    return m_staff.employeeIds(m_core.currentTenantId());
}

QString StaffNumbering::nextEmployeeNumber(const QString &department, const QString &role,
                                           const QDate &joinDate, const EmployeeNumberConfig *configOverride,
                                           QString *error)
{
    // The namespace prefix is needed: inside the class the bare name finds this method, not the
    // free function.
    return solvanta::nextEmployeeNumber(&m_core, currentStaffEmployeeIds(), department, role, joinDate,
                                        configOverride, error, m_core.today());
}

void StaffNumbering::commitEmployeeNumber(const QString &assignedId)
{
    if (assignedId.trimmed().isEmpty()) return;
    // The count includes the member just saved, who must already be in the register.
    solvanta::commitEmployeeNumber(&m_core, assignedId, int(currentStaffEmployeeIds().size()));
}

} // namespace solvanta
