/*
 * Answers the staff page's counts and lists from the tables, rereading a figure only when its
 * table's stamp or the tenant has changed. The stamps drive this: the counts method takes them
 * first, compares each with the one kept beside its figure, and refreshes that figure alone.
 */
#include "data/staff/StaffBoard.h"

#include "data/staff/Payroll.h"
#include "data/tables/DataTables.h"
#include "data/tables/StaffBoardReads.h"

#include <QMutexLocker>

namespace solvanta {

StaffBoard::StaffBoard(const DataContext &ctx, Payroll &payroll)
    : m_core(ctx.core), m_tables(ctx.tables), m_payrollDomain(payroll)
{
}

StaffBoardCounts StaffBoard::staffBoardCounts(const QString &tenantId)
{
    // Taken before the reads: a table that changes in between leaves an older stamp beside the
    // newer figure, so the next call reads it again. The reverse order could keep a stale figure.
    const StaffBoardStamps now = staffBoardStamps();
    StaffBoardReads reads(m_core);
    if (!m_keptMembers.valid(now.members, tenantId)) {
        m_counts.members = reads.memberCount(tenantId);
        m_keptMembers = {now.members, tenantId};
    }
    if (!m_keptShifts.valid(now.shifts, tenantId)) {
        reads.shiftCounts(tenantId, &m_counts.openShifts, &m_counts.attendances);
        m_keptShifts = {now.shifts, tenantId};
    }
    if (!m_keptTasks.valid(now.tasks, tenantId)) {
        m_counts.openTasks = reads.openTaskCount(tenantId);
        m_keptTasks = {now.tasks, tenantId};
    }
    // Count and total share one stamp, so they are refreshed together: payments of 1200 and 800
    // give 2 and 2000.
    if (!m_keptPayroll.valid(now.payroll, tenantId)) {
        m_counts.payrollPayments = reads.paymentCount(tenantId);
        double total = 0;
        for (const PayrollPayment &p : m_payrollDomain.listPayrollPayments(tenantId))
            total += p.net_pay;
        m_counts.payrollNetTotal = total;
        m_keptPayroll = {now.payroll, tenantId};
    }
    if (!m_keptRoles.valid(now.roles, tenantId)) {
        m_counts.roles = reads.roleCount(tenantId);
        m_keptRoles = {now.roles, tenantId};
    }
    return m_counts;
}

StaffBoardStamps StaffBoard::staffBoardStamps()
{
    QMutexLocker lock(&m_core.mutex());
    StaffBoardStamps s;
    // The first look at a table installs its counter, which starts a new
    // generation for every stamp: read again until all six share one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        s.members = m_tables.versions.tableStamp("staff_members");
        s.shifts = m_tables.versions.tableStamp("attendances");
        s.tasks = m_tables.versions.tableStamp("tasks");
        s.payroll = m_tables.versions.tableStamp("payroll_payments");
        s.roles = m_tables.versions.tableStamp("roles");
        s.settings = m_tables.versions.tableStamp("secure_kv");
        // The first and last stamps read are compared, so a generation started in between shows.
        // After three tries the last stamps are returned as they are.
        if (s.members.generation == s.settings.generation) break;
    }
    return s;
}

std::vector<AttendanceRecord> StaffBoard::listRecentAttendances(const QString &tenantId, int limit, int offset)
{
    return m_tables.attendances.listPage(tenantId, limit, offset);
}

ShiftSalesTally StaffBoard::shiftSalesSince(const QString &tenantId, const QString &sinceIso)
{
    // A blank start would sort before every stored stamp as text and match all sales, so it yields
    // an empty tally.
    if (sinceIso.trimmed().isEmpty()) return {};
    StaffBoardReads reads(m_core);
    return reads.settledSalesSince(tenantId, sinceIso.trimmed());
}

} // namespace solvanta
