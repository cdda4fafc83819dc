#include "data/staff/Attendance.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>

namespace solvanta {

Attendance::Attendance(const DataContext &ctx, StaffPort &staffPort, ZPeriodPort &zPeriodPort)
    : m_core(ctx.core), m_staffPort(staffPort), m_zPeriodPort(zPeriodPort)
{
}

std::vector<AttendanceRecord> Attendance::listAttendances(const QString &tenantId)
{
    std::vector<AttendanceRecord> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, staff_member_id, staff_name, check_in, check_out, status, approval_status "
        "FROM attendances WHERE tenant_id = ? ORDER BY check_in DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        AttendanceRecord r;
        r.id = q.text(0);
        r.tenant_id = q.text(1);
        r.staff_member_id = q.text(2);
        r.staff_name = q.text(3);
        r.check_in = q.text(4);
        r.check_out = q.text(5);
        r.status = q.text(6);
        r.approval_status = q.text(7);
        out.push_back(std::move(r));
    }
    return out;
}

bool Attendance::saveAttendance(const AttendanceRecord &r, bool enqueue)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    {
        // The opening data of a shift never changes; a later save only closes
        // (or reopens) it.
        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO attendances (id, tenant_id, staff_member_id, staff_name, check_in, check_out, "
            "status, approval_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET check_out = excluded.check_out, status = excluded.status, "
            "approval_status = excluded.approval_status;");
        stmt.bind(1, r.id).bind(2, r.tenant_id).bind(3, r.staff_member_id).bind(4, r.staff_name);
        stmt.bind(5, r.check_in).bind(6, r.check_out).bind(7, r.status).bind(8, r.approval_status);
        if (!stmt.exec()) return false;
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("staff_member_id"), r.staff_member_id);
            payload.insert(QStringLiteral("staff_name"), r.staff_name);
            payload.insert(QStringLiteral("check_in"), r.check_in);
            payload.insert(QStringLiteral("check_out"),
                           r.check_out.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.check_out));
            payload.insert(QStringLiteral("status"), r.status);
            payload.insert(QStringLiteral("approval_status"), r.approval_status);
            if (!scope.enqueueOutbox(r.tenant_id, QStringLiteral("attendance"), r.id, r.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Attendance logged"));
    return scope.commit();
}

} // namespace solvanta
