// Staff tasks (`tasks`) and leave requests (`leave_requests`).
#pragma once

#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

struct StaffTask {
    SOLVANTA_RECORD(StaffTask)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString title;
    QString description;
    QString due_date;
    QString priority = QStringLiteral("medium");
    QString status = QStringLiteral("pending"); // "completed" when done
    int sla_hours = 24;
    QString created_at;   // set by the writer when empty
    QString completed_at; // empty while open
};

SOLVANTA_RECORD_FIELDS(StaffTask,
    field("id", &StaffTask::id),
    field("tenant_id", &StaffTask::tenant_id),
    field("staff_member_id", &StaffTask::staff_member_id),
    field("staff_name", &StaffTask::staff_name),
    field("title", &StaffTask::title),
    field("description", &StaffTask::description),
    field("due_date", &StaffTask::due_date),
    field("priority", &StaffTask::priority),
    field("status", &StaffTask::status),
    field("sla_hours", &StaffTask::sla_hours),
    field("created_at", &StaffTask::created_at),
    field("completed_at", &StaffTask::completed_at))

struct LeaveRequest {
    SOLVANTA_RECORD(LeaveRequest)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString leave_type;
    QString start_date;
    QString end_date;
    QString reason;
    QString status;
};

SOLVANTA_RECORD_FIELDS(LeaveRequest,
    field("id", &LeaveRequest::id),
    field("tenant_id", &LeaveRequest::tenant_id),
    field("staff_member_id", &LeaveRequest::staff_member_id),
    field("staff_name", &LeaveRequest::staff_name),
    field("leave_type", &LeaveRequest::leave_type),
    field("start_date", &LeaveRequest::start_date),
    field("end_date", &LeaveRequest::end_date),
    field("reason", &LeaveRequest::reason),
    field("status", &LeaveRequest::status))

class StaffTasks : public virtual VaultCore {
public:
    // Newest created_at first.
    std::vector<StaffTask> listStaffTasks(const QString &tenantId);
    // Insert, or on an existing id replace title, description, due date,
    // priority, status, SLA hours and completed_at. The caller sets the id.
    bool saveStaffTask(const StaffTask &task, bool enqueue);
    // Latest start_date first.
    std::vector<LeaveRequest> listLeaveRequests(const QString &tenantId);
    // Insert, or on an existing id replace only status and reason.
    bool saveLeaveRequest(const LeaveRequest &request, bool enqueue);
};

} // namespace solvanta
