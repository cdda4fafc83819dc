#include "data/staff/StaffNumbering.h"

#include <QMutexLocker>

namespace solvanta {

StaffNumbering::StaffNumbering(const DataContext &ctx) : m_core(ctx.core) {}

QStringList StaffNumbering::currentStaffEmployeeIds()
{
    QStringList ids;
    const QString tenantId = m_core.currentTenantId();
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return ids;
    // Staff IDs are stored in the clear: no member needs decrypting to number the next one.
    SqlStatement stmt(m_core.connection(), "SELECT employee_id FROM staff_members WHERE tenant_id = ?;");
    stmt.bind(1, tenantId);
    while (stmt.next())
        ids << stmt.text(0);
    return ids;
}

QString StaffNumbering::nextEmployeeNumber(const QString &department, const QString &role,
                                           const QDate &joinDate, const EmployeeNumberConfig *configOverride,
                                           QString *error)
{
    return solvanta::nextEmployeeNumber(&m_core, currentStaffEmployeeIds(), department, role, joinDate,
                                        configOverride, error, m_core.today());
}

void StaffNumbering::commitEmployeeNumber(const QString &assignedId)
{
    if (assignedId.trimmed().isEmpty()) return;
    solvanta::commitEmployeeNumber(&m_core, assignedId, int(currentStaffEmployeeIds().size()));
}

} // namespace solvanta
