// The resync a restore asks for: the restored business goes up to the cloud
// page by page, queued at each push from the tables as they stand, rather
// than as one outbox row per restored row written in the restore itself (a
// shop's restore queued hundreds of thousands, nearly half of what it wrote).
// The mark names the next table and the last id queued of it; a flush the
// cloud asks for waits while the mark stands and while what it queued is
// unsent, so no restored row is cleared before the cloud holds a copy.
#include "data/sync/SyncApply.h"

#include "data/tables/DataTables.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ZReport.h"
#include "records/access/StaffRole.h"
#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <functional>

namespace solvanta {

namespace {

// One table the resync sends: its name and how one stored row of it is
// queued (false when the row cannot be read or queued).
struct ResyncTable {
    // Put into the page query as text, since SQL cannot bind a table name; it must therefore stay
    // one of the fixed names listed below.
    const char *table;
    std::function<bool(WriteScope &, const QString &tenant, const QString &id)> queue;
};

// Queues the row `find` reads with `queueUpsert`.
template <class T, class Find, class Queue> auto queued(Find find, Queue queue)
{
    // Both callables are copied into the lambda, which is kept after this function returns. The &&
    // keeps a row that was not found from being queued as an empty record.
    return [find, queue](WriteScope &scope, const QString &tenant, const QString &id) {
        T row;
        return find(tenant, id, &row) && queue(scope, row);
    };
}

// The tables in the order the restore writes them: parents before the rows
// that name them.
std::vector<ResyncTable> resyncTables(DataTables &t)
{
    // The resync mark stores a position in this list, not a name: "2:" means customers. Reordering
    // or inserting entries while a mark is stored would make it resume in the wrong table. The
    // lambdas hold `t` by reference, so the list must not outlive it.
    return {
        {"inventory_categories",
         queued<InventoryCategory>([&t](auto &tn, auto &id, auto *out) { return t.categories.findRow(tn, id, out); },
                                   [&t](auto &s, auto &row) { return t.categories.queueUpsert(s, row); })},
        {"inventory_items",
         queued<InventoryItem>([&t](auto &tn, auto &id, auto *out) { return t.inventory.readById(tn, id, out); },
                               [&t](auto &s, auto &row) {
                                   return t.inventory.queueOutbox(s, row, QStringLiteral("upsert"),
                                                                  InventoryTable::outboxPayload(row));
                               })},
        {"customers",
         queued<Customer>([&t](auto &tn, auto &id, auto *out) { return t.customers.readById(tn, id, out); },
                          [&t](auto &s, auto &row) { return t.customers.queueOutbox(s, row); })},
        {"roles", queued<StaffRole>([&t](auto &tn, auto &id, auto *out) { return t.roles.find(tn, id, out); },
                                    [&t](auto &s, auto &row) { return t.roles.queueUpsert(s, row); })},
        {"departments",
         queued<Department>([&t](auto &tn, auto &id, auto *out) { return t.departments.find(tn, id, out); },
                            [&t](auto &s, auto &row) { return t.departments.queueUpsert(s, row); })},
        {"positions",
         queued<StaffPosition>([&t](auto &tn, auto &id, auto *out) { return t.positions.find(tn, id, out); },
                               [&t](auto &s, auto &row) { return t.positions.queueUpsert(s, row); })},
        {"staff_members",
         queued<StaffMember>([&t](auto &tn, auto &id, auto *out) { return t.staff.find(tn, id, out); },
                             [&t](auto &s, auto &row) { return t.staff.queueUpsert(s, row); })},
        {"documents",
         queued<FinancialDocument>([&t](auto &tn, auto &id, auto *out) { return t.documents.find(tn, id, out); },
                                   [](auto &s, auto &doc) {
                                       // The outbox takes the name "document" here, not the
                                       // table's. The document's local_uuid goes in the fourth
                                       // argument, where accounts, vendors, bills and journals
                                       // repeat the id.
                                       return s.enqueueOutbox(doc.tenant_id, QStringLiteral("document"), doc.id,
                                                              doc.local_uuid, QStringLiteral("upsert"),
                                                              DocumentsTable::outboxPayload(doc));
                                   })},
        {"ledger_accounts",
         queued<LedgerAccount>([&t](auto &tn, auto &id, auto *out) { return t.ledgerAccounts.findRow(tn, id, out); },
                               [](auto &s, auto &a) {
                                   return s.enqueueOutbox(a.tenant_id, QStringLiteral("ledger_account"), a.id, a.id,
                                                          QStringLiteral("upsert"),
                                                          LedgerAccountsTable::outboxPayload(a));
                               })},
        {"vendors",
         queued<Vendor>([&t](auto &tn, auto &id, auto *out) { return t.vendors.findRow(tn, id, out); },
                        [](auto &s, auto &v) {
                            return s.enqueueOutbox(v.tenant_id, QStringLiteral("vendor"), v.id, v.id,
                                                   QStringLiteral("upsert"), VendorsTable::outboxPayload(v));
                        })},
        {"expenses_bills",
         queued<ExpenseBill>([&t](auto &tn, auto &id, auto *out) { return t.expenseBills.findRow(tn, id, out); },
                             [](auto &s, auto &b) {
                                 return s.enqueueOutbox(b.tenant_id, QStringLiteral("expense_bill"), b.id, b.id,
                                                        QStringLiteral("upsert"), ExpenseBillsTable::outboxPayload(b));
                             })},
        {"journal_entries",
         queued<JournalEntry>([&t](auto &tn, auto &id, auto *out) { return t.journals.findRow(tn, id, out); },
                              [](auto &s, auto &e) {
                                  return s.enqueueOutbox(e.tenant_id, QStringLiteral("journal_entry"), e.id, e.id,
                                                         QStringLiteral("upsert"), JournalsTable::outboxPayload(e));
                              })},
        {"attendances",
         queued<AttendanceRecord>([&t](auto &tn, auto &id, auto *out) { return t.attendances.find(tn, id, out); },
                                  [&t](auto &s, auto &row) { return t.attendances.queueUpsert(s, row); })},
        {"tasks", queued<StaffTask>([&t](auto &tn, auto &id, auto *out) { return t.tasks.find(tn, id, out); },
                                    [&t](auto &s, auto &row) { return t.tasks.queueUpsert(s, row); })},
        {"leave_requests",
         queued<LeaveRequest>([&t](auto &tn, auto &id, auto *out) { return t.leaveRequests.find(tn, id, out); },
                              [&t](auto &s, auto &row) { return t.leaveRequests.queueUpsert(s, row); })},
        {"payroll_payments",
         queued<PayrollPayment>([&t](auto &tn, auto &id, auto *out) { return t.payroll.find(tn, id, out); },
                                [&t](auto &s, auto &row) { return t.payroll.queueUpsert(s, row); })},
        {"z_reports",
         [&t](WriteScope &s, const QString &tenant, const QString &id) {
             // A business keeps one report a day: read whole, the one wanted taken.
             for (const ZReport &report : t.zReports.list(tenant))
                 if (report.id == id)
                     return s.enqueueOutbox(report.tenant_id, QStringLiteral("z_report"), report.id, report.id,
                                            QStringLiteral("create"), ZReportsTable::payload(report));
             // The id was selected in this same page, so not finding it counts as a failed row and
             // stops the page.
             return false;
         }},
    };
}

} // namespace

// Any mark that is not empty means pending, as queueResyncPage deletes the mark once the last
// table is done. The tenant id is trimmed the same way there and in markResync, so that all three
// meet on one key.
bool SyncApply::resyncPending(const QString &tenantId)
{
    return !m_core.readSecureValue(QLatin1String(kResyncKeyPrefix) + tenantId.trimmed()).isEmpty();
}

// Writes the mark in the caller's scope, so it is committed together with the caller's other
// writes. "0:" is table 0 with no id queued yet; marking again while a resync is under way starts
// it over from the first table.
bool SyncApply::markResync(WriteScope &scope, const QString &tenantId)
{
    return scope.writeSetting(QLatin1String(kResyncKeyPrefix) + tenantId.trimmed(), QStringLiteral("0:"));
}

// Queues up to `rows` rows from where the mark stands and moves the mark in the same commit, so
// the stored position and the outbox rows cannot disagree. A true with *queued at 0 may mean that
// nothing was pending or that the remaining tables were empty; resyncPending says whether more is
// left.
bool SyncApply::queueResyncPage(const QString &tenantId, int rows, int *queued, QString *error)
{
    // Zero for every early return; the real count is set only after the commit.
    if (queued) *queued = 0;
    const QString tenant = tenantId.trimmed();
    const QString key = QLatin1String(kResyncKeyPrefix) + tenant;
    const QString mark = m_core.readSecureValue(key);
    if (mark.isEmpty() || rows <= 0) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the restored business is sent later."))) return false;
    const std::vector<ResyncTable> tables = resyncTables(m_tables);
    // Text that is no number reads as 0, and a negative one is raised to 0: cast to size_t, -1
    // would lie past the last table and the mark would be deleted with nothing queued.
    std::size_t at = std::size_t(qMax(0, mark.section(QLatin1Char(':'), 0, 0).toInt()));
    // Everything after the first colon, so an id with colons in it survives: "7:a:b" gives table 7
    // and id "a:b".
    QString after = mark.section(QLatin1Char(':'), 1);
    int left = rows;
    while (at < tables.size() && left > 0) {
        const ResyncTable &table = tables[at];
        // The ids are gathered first and the statement ends with its block, so the SELECT is not
        // still open while the rows are read again and written to the outbox.
        QStringList ids;
        {
            // Paging by id rather than by offset keeps the place when rows are added or removed
            // between two pages. The order must be that of the comparison, or `after` would skip
            // rows.
            SqlStatement q(scope.connection(),
                           QStringLiteral("SELECT id FROM %1 WHERE tenant_id = ? AND id > ? ORDER BY id LIMIT ?;")
                               .arg(QLatin1String(table.table)));
            // `left`, not `rows`: the limit covers all tables of the page together. With `rows` at
            // 100 and 30 found in one table, the next is asked for 70.
            q.bind(1, tenant).bind(2, after).bind(3, left);
            while (q.next())
                ids << q.text(0);
        }
        for (const QString &id : std::as_const(ids)) {
            if (!table.queue(scope, tenant, id)) {
                if (error)
                    *error = QStringLiteral("A restored row of %1 could not be queued for the cloud.")
                                 .arg(QLatin1String(table.table));
                // Left without a commit, so the mark's new position is not written either and a
                // later call begins again at the same place.
                return false;
            }
            after = id;
            --left;
        }
        // Fewer ids than the limit prove the table finished. When exactly `left` rows were found,
        // `at` stays, and the next call selects nothing here and moves on then.
        if (left > 0) {
            // The table is all queued: the next one, from its start.
            ++at;
            after.clear();
        }
    }
    // Past the last table the mark is deleted, which is what ends the resync; otherwise it is
    // stored as, say, "3:" and the last id queued of roles.
    const bool stored = at >= tables.size()
                            ? scope.deleteSetting(key)
                            : scope.writeSetting(key, QString::number(at) + QLatin1Char(':') + after);
    // Rows are not committed when the mark could not be stored: the old mark would queue them a
    // second time.
    if (!stored || !scope.commit(error, QStringLiteral("The restored business could not be queued for the cloud.")))
        return false;
    if (queued) *queued = rows - left;
    return true;
}

} // namespace solvanta
