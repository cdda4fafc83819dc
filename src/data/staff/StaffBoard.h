// The staff page's reads: its counts and the payroll total, one page of shifts
// at a time, the sales of a shift since its check-in, and the change stamps of
// the tables the page shows, so that it reloads only what moved.
#pragma once

#include "data/store/DataContext.h"
#include "data/tables/TableVersions.h"
#include "records/StaffActivity.h"
#include "records/StaffBoard.h"

#include <QString>

#include <vector>

namespace solvanta {

class Payroll;

struct StaffBoardStamps {
    TableStamp members;
    TableStamp shifts;
    TableStamp tasks;
    TableStamp payroll;
    TableStamp roles;
    TableStamp settings; // secure_kv: staff collections and the operator's rights
};

class StaffBoard {
public:
    StaffBoard(const DataContext &ctx, Payroll &payroll);

    StaffBoardCounts staffBoardCounts(const QString &tenantId);
    StaffBoardStamps staffBoardStamps();
    // Newest check-in first, `limit` rows after the newest `offset`.
    std::vector<AttendanceRecord> listRecentAttendances(const QString &tenantId, int limit, int offset);
    // Receipts and invoices, neither void nor draft, created at or after
    // `sinceIso` (a UTC ISO stamp, compared as text like the stored ones).
    ShiftSalesTally shiftSalesSince(const QString &tenantId, const QString &sinceIso);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    Payroll &m_payrollDomain;
    // Each figure is kept while its table and the tenant stay as they were:
    // a refresh after one table moved counts that table only (the payroll
    // total needs every payment opened).
    struct Kept {
        TableStamp stamp;
        QString tenantId;
        bool valid(const TableStamp &now, const QString &tenant) const
        {
            return now.valid && stamp == now && tenantId == tenant;
        }
    };
    Kept m_keptMembers, m_keptShifts, m_keptTasks, m_keptPayroll, m_keptRoles;
    StaffBoardCounts m_counts;
};

} // namespace solvanta
