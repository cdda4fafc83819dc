#include "data/staff/StaffTasks.h"

#include "data/tables/DataTables.h"

namespace solvanta {

StaffTasks::StaffTasks(const DataContext &ctx)
    : m_core(ctx.core), m_tasks(ctx.tables.tasks), m_leaveRequests(ctx.tables.leaveRequests)
{
}

std::vector<StaffTask> StaffTasks::listStaffTasks(const QString &tenantId)
{
    return m_tasks.list(tenantId);
}

bool StaffTasks::saveStaffTask(const StaffTask &t, bool enqueue)
{
    WriteScope scope(m_core);
    if (!scope.began() || !m_tasks.upsert(scope, t, enqueue)) return false;
    scope.dataChanged();
    return scope.commit();
}

std::vector<LeaveRequest> StaffTasks::listLeaveRequests(const QString &tenantId)
{
    return m_leaveRequests.list(tenantId);
}

bool StaffTasks::saveLeaveRequest(const LeaveRequest &r, bool enqueue)
{
    WriteScope scope(m_core);
    if (!scope.began() || !m_leaveRequests.upsert(scope, r, enqueue)) return false;
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
