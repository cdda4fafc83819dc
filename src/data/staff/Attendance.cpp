#include "data/staff/Attendance.h"

#include "data/tables/DataTables.h"

namespace solvanta {

Attendance::Attendance(const DataContext &ctx, StaffPort &staffPort, ZPeriodPort &zPeriodPort)
    : m_core(ctx.core), m_versions(ctx.tables.versions), m_attendances(ctx.tables.attendances), m_staff(ctx.tables.staff),
      m_staffPort(staffPort),
      m_zPeriodPort(zPeriodPort)
{
}

std::vector<AttendanceRecord> Attendance::listAttendances(const QString &tenantId)
{
    return m_attendances.list(tenantId);
}

bool Attendance::saveAttendance(const AttendanceRecord &r, bool enqueue)
{
    // The opening data of a shift never changes; a later save only closes
    // (or reopens) it.
    WriteScope scope(m_core);
    if (!scope.began() || !m_attendances.upsert(scope, r, enqueue)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Attendance logged"));
    return scope.commit();
}

} // namespace solvanta
