#include "data/tables/StaffBoardReads.h"

#include "vault/SqlHelpers.h"

#include <QMutexLocker>

namespace solvanta {

StaffBoardCounts StaffBoardReads::counts(const QString &tenantId)
{
    StaffBoardCounts c;
    QMutexLocker lock(&mutex());
    if (!connection()) return c;
    SqlStatement q(connection(),
                   "SELECT (SELECT COUNT(*) FROM staff_members WHERE tenant_id = ?1),"
                   " (SELECT COUNT(*) FROM attendances WHERE tenant_id = ?1"
                   "   AND (check_out IS NULL OR trim(check_out) = '')),"
                   " (SELECT COUNT(*) FROM attendances WHERE tenant_id = ?1),"
                   " (SELECT COUNT(*) FROM tasks WHERE tenant_id = ?1 AND status IS NOT 'completed'),"
                   " (SELECT COUNT(*) FROM payroll_payments WHERE tenant_id = ?1),"
                   " (SELECT COUNT(*) FROM roles WHERE tenant_id = ?1);");
    q.bind(1, tenantId);
    if (q.next()) {
        c.members = int(q.int64(0));
        c.openShifts = int(q.int64(1));
        c.attendances = int(q.int64(2));
        c.openTasks = int(q.int64(3));
        c.payrollPayments = int(q.int64(4));
        c.roles = int(q.int64(5));
    }
    return c;
}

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
