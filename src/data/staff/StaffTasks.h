// Staff tasks (`tasks`) and leave requests (`leave_requests`).
#pragma once

#include "data/store/DataContext.h"
#include "records/RecordFields.h"
#include "records/StaffActivity.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class LeaveRequestsTable;
class TasksTable;

class StaffTasks {
public:
    explicit StaffTasks(const DataContext &ctx);
    // Newest created_at first.
    std::vector<StaffTask> listStaffTasks(const QString &tenantId);
    // Insert, or on an existing id replace title, description, due date,
    // priority, status, SLA hours and completed_at. The caller sets the id.
    bool saveStaffTask(const StaffTask &task, bool enqueue);
    // Latest start_date first.
    std::vector<LeaveRequest> listLeaveRequests(const QString &tenantId);
    // Insert, or on an existing id replace only status and reason.
    bool saveLeaveRequest(const LeaveRequest &request, bool enqueue);

private:
    VaultCore &m_core;
    TasksTable &m_tasks;
    LeaveRequestsTable &m_leaveRequests;
};

} // namespace solvanta
