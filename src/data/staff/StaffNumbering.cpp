#include "data/staff/StaffNumbering.h"

#include <QMutexLocker>

namespace solvanta {

QStringList StaffNumbering::currentStaffEmployeeIds()
{
    QStringList ids;
    const QString tenantId = currentTenantId();
    QMutexLocker lock(&mutex());
    if (!connection()) return ids;
    // Staff IDs are stored in the clear: no member needs decrypting to number the next one.
    SqlStatement stmt(connection(), "SELECT employee_id FROM staff_members WHERE tenant_id = ?;");
    stmt.bind(1, tenantId);
    while (stmt.next())
        ids << stmt.text(0);
    return ids;
}

QString StaffNumbering::nextEmployeeNumber(const QString &department, const QString &role,
                                           const QDate &joinDate, const EmployeeNumberConfig *configOverride,
                                           QString *error)
{
    return solvanta::nextEmployeeNumber(this, currentStaffEmployeeIds(), department, role, joinDate,
                                        configOverride, error, today());
}

void StaffNumbering::commitEmployeeNumber(const QString &assignedId)
{
    if (assignedId.trimmed().isEmpty()) return;
    solvanta::commitEmployeeNumber(this, assignedId, int(currentStaffEmployeeIds().size()));
}

} // namespace solvanta
