/*
 * Answers the staff figures with aggregate queries, so SQLite does the counting and no record is
 * built. Each public method takes the vault mutex before it looks at the connection and holds it
 * until the result is read. Without a connection the figures are 0, the same as for a business
 * with no rows.
 */
#include "data/tables/StaffBoardReads.h"

#include "vault/SqlHelpers.h"

#include <QMutexLocker>

namespace solvanta {

namespace {

// Takes no lock, so the caller must already hold the mutex; the tenant must be the first parameter
// of `sql`.
qint64 countOf(sqlite3 *db, const char *sql, const QString &tenantId)
{
    if (!db) return 0;
    SqlStatement q(db, sql);
    q.bind(1, tenantId);
    return q.next() ? q.int64(0) : 0;
}

} // namespace

int StaffBoardReads::memberCount(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return int(countOf(connection(), "SELECT COUNT(*) FROM staff_members WHERE tenant_id = ?;", tenantId));
}

void StaffBoardReads::shiftCounts(const QString &tenantId, int *open, int *all)
{
    QMutexLocker lock(&mutex());
    *open = 0;
    *all = 0;
    if (!connection()) return;
    // The test yields 1 or 0 per row, so its total is the number of open shifts: check_out values
    // of NULL, ' ' and a time give 3 shifts, 2 of them open. TOTAL gives 0.0 over no rows, where
    // SUM would give NULL.
    SqlStatement q(connection(), "SELECT COUNT(*), TOTAL(check_out IS NULL OR trim(check_out) = '') FROM attendances "
                                 "WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    if (q.next()) {
        *all = int(q.int64(0));
        *open = int(q.real(1));
    }
}

int StaffBoardReads::openTaskCount(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    // IS NOT also counts a task whose status is NULL; with <> that row would drop out.
    return int(countOf(connection(), "SELECT COUNT(*) FROM tasks WHERE tenant_id = ? AND status IS NOT 'completed';",
                       tenantId));
}

int StaffBoardReads::paymentCount(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return int(countOf(connection(), "SELECT COUNT(*) FROM payroll_payments WHERE tenant_id = ?;", tenantId));
}

int StaffBoardReads::roleCount(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return int(countOf(connection(), "SELECT COUNT(*) FROM roles WHERE tenant_id = ?;", tenantId));
}

// Sums the whole business's documents, not one member's, with no upper end to the range.
ShiftSalesTally StaffBoardReads::settledSalesSince(const QString &tenantId, const QString &sinceIso)
{
    ShiftSalesTally t;
    QMutexLocker lock(&mutex());
    if (!connection()) return t;
    // The range walks idx_docs_tenant_date from the check-in on; the type and
    // status tests run on the rows of the shift only.
    SqlStatement q(connection(),
                   "SELECT COUNT(*), TOTAL(grand_total) FROM documents"
                   " WHERE tenant_id = ? AND created_at >= ?"
                   " AND doc_type IN ('receipt', 'invoice') AND status NOT IN ('void', 'draft');");
    q.bind(1, tenantId).bind(2, sinceIso);
    if (q.next()) {
        t.count = int(q.int64(0));
        t.total = q.real(1);
    }
    return t;
}

} // namespace solvanta
