#include "data/staff/StaffTasks.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>

namespace solvanta {

StaffTasks::StaffTasks(const DataContext &ctx) : m_core(ctx.core) {}

std::vector<StaffTask> StaffTasks::listStaffTasks(const QString &tenantId)
{
    std::vector<StaffTask> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, staff_member_id, staff_name, title, description, due_date, priority, status, "
        "sla_hours, created_at, completed_at FROM tasks WHERE tenant_id = ? ORDER BY created_at DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        StaffTask t;
        t.id = q.text(0);
        t.tenant_id = q.text(1);
        t.staff_member_id = q.text(2);
        t.staff_name = q.text(3);
        t.title = q.text(4);
        t.description = q.text(5);
        t.due_date = q.text(6);
        t.priority = q.text(7);
        t.status = q.text(8);
        t.sla_hours = q.integer(9); // NULL reads as 0
        t.created_at = q.text(10);
        t.completed_at = q.text(11);
        out.push_back(std::move(t));
    }
    return out;
}

bool StaffTasks::saveStaffTask(const StaffTask &t, bool enqueue)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    {
        const QString createdAt = t.created_at.isEmpty() ? m_core.nowIso() : t.created_at;
        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO tasks (id, tenant_id, staff_member_id, staff_name, title, description, due_date, "
            "priority, status, sla_hours, created_at, completed_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET title = excluded.title, description = excluded.description, "
            "due_date = excluded.due_date, priority = excluded.priority, status = excluded.status, "
            "sla_hours = excluded.sla_hours, completed_at = excluded.completed_at;");
        stmt.bind(1, t.id).bind(2, t.tenant_id).bind(3, t.staff_member_id).bind(4, t.staff_name);
        stmt.bind(5, t.title)
            .bind(6, t.description)
            .bind(7, t.due_date)
            .bind(8, t.priority)
            .bind(9, t.status);
        stmt.bind(10, t.sla_hours).bind(11, createdAt).bind(12, t.completed_at);
        if (!stmt.exec()) return false;
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("staff_member_id"), t.staff_member_id);
            payload.insert(QStringLiteral("staff_name"), t.staff_name);
            payload.insert(QStringLiteral("title"), t.title);
            payload.insert(QStringLiteral("description"), t.description);
            payload.insert(QStringLiteral("due_date"), t.due_date);
            payload.insert(QStringLiteral("priority"), t.priority);
            payload.insert(QStringLiteral("status"), t.status);
            payload.insert(QStringLiteral("sla_hours"), t.sla_hours);
            payload.insert(QStringLiteral("completed_at"), t.completed_at.isEmpty()
                                                               ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(t.completed_at));
            if (!scope.enqueueOutbox(t.tenant_id, QStringLiteral("task"), t.id, t.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
    }
    scope.dataChanged();
    return scope.commit();
}

std::vector<LeaveRequest> StaffTasks::listLeaveRequests(const QString &tenantId)
{
    std::vector<LeaveRequest> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    SqlStatement q(
        m_core.connection(),
        "SELECT id, tenant_id, staff_member_id, staff_name, leave_type, start_date, end_date, reason, status "
        "FROM leave_requests WHERE tenant_id = ? ORDER BY start_date DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        LeaveRequest r;
        r.id = q.text(0);
        r.tenant_id = q.text(1);
        r.staff_member_id = q.text(2);
        r.staff_name = q.text(3);
        r.leave_type = q.text(4);
        r.start_date = q.text(5);
        r.end_date = q.text(6);
        r.reason = q.text(7);
        r.status = q.text(8);
        out.push_back(std::move(r));
    }
    return out;
}

bool StaffTasks::saveLeaveRequest(const LeaveRequest &r, bool enqueue)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    {
        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO leave_requests (id, tenant_id, staff_member_id, staff_name, leave_type, "
            "start_date, end_date, reason, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET status = excluded.status, reason = excluded.reason;");
        stmt.bind(1, r.id).bind(2, r.tenant_id).bind(3, r.staff_member_id).bind(4, r.staff_name);
        stmt.bind(5, r.leave_type)
            .bind(6, r.start_date)
            .bind(7, r.end_date)
            .bind(8, r.reason)
            .bind(9, r.status);
        if (!stmt.exec()) return false;
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("staff_member_id"), r.staff_member_id);
            payload.insert(QStringLiteral("staff_name"), r.staff_name);
            payload.insert(QStringLiteral("leave_type"), r.leave_type);
            payload.insert(QStringLiteral("start_date"), r.start_date);
            payload.insert(QStringLiteral("end_date"), r.end_date);
            payload.insert(QStringLiteral("reason"), r.reason);
            payload.insert(QStringLiteral("status"), r.status);
            if (!scope.enqueueOutbox(r.tenant_id, QStringLiteral("leave_request"), r.id, r.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
    }
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
