#include "data/staff/StaffBoard.h"

#include "data/staff/Payroll.h"
#include "data/tables/DataTables.h"
#include "data/tables/StaffBoardReads.h"

#include <QMutexLocker>

namespace solvanta {

StaffBoard::StaffBoard(const DataContext &ctx, Payroll &payroll)
    : m_core(ctx.core), m_tables(ctx.tables), m_payroll(payroll)
{
}

StaffBoardCounts StaffBoard::staffBoardCounts(const QString &tenantId)
{
    StaffBoardReads reads(m_core);
    StaffBoardCounts c = reads.counts(tenantId);
    TableStamp stamp;
    {
        QMutexLocker lock(&m_core.mutex());
        stamp = m_tables.versions.tableStamp("payroll_payments");
    }
    if (stamp.valid && m_keptTotal.stamp == stamp && m_keptTotal.tenantId == tenantId) {
        c.payrollNetTotal = m_keptTotal.total;
        return c;
    }
    double total = 0;
    for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenantId))
        total += p.net_pay;
    c.payrollNetTotal = total;
    m_keptTotal = {stamp, tenantId, total};
    return c;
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
    if (sinceIso.trimmed().isEmpty()) return {};
    StaffBoardReads reads(m_core);
    return reads.settledSalesSince(tenantId, sinceIso.trimmed());
}

} // namespace solvanta
