/*
 * Stores attendances, tasks, leave requests and payroll payments, and queues them for the cloud.
 * Reads take the vault lock, and writes run in the caller's scope, storing the row before queueing
 * its outbox entry. Payroll differs from the rest: its four amounts are kept as one sealed JSON
 * text in an extra column, so its reads and writes go through their own SQL instead of the plain
 * column list. Optional times that are empty are sent as JSON null.
 */
#include "data/tables/StaffActivityTables.h"

#include "vault/IndexedConditions.h"

#include <QJsonDocument>
#include <algorithm>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>

namespace solvanta {

namespace {

// The tenant's rows of an owner, in `order`.
template <class Table, class T>
std::vector<T> listRows(const Table &table, sqlite3 *db, const QString &select, const char *order,
                        const QString &tenantId)
{
    // Takes no lock itself: the caller must hold the vault mutex for as long as this runs.
    std::vector<T> out;
    if (!db) return out;
    // The order is spliced in as SQL, so it has to be fixed text from the code and not input.
    // arg() applies to this literal alone, so the select text before it is not scanned for place
    // markers.
    SqlStatement q(db, select + QStringLiteral("WHERE tenant_id = ? ORDER BY %1;").arg(QLatin1String(order)));
    q.bind(1, tenantId);
    while (q.next())
        out.push_back(table.readRow(q));
    return out;
}

QJsonValue textOrNull(const QString &text)
{
    // Lets the receiver tell "has not happened yet" from a value: an open shift sends check_out as
    // null, not as an empty string.
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

double amountOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key or a value of another type, such as the string "100", reads as 0; no
    // conversion from text is tried.
    return v.isDouble() ? v.toDouble() : 0.0;
}

} // namespace

// --- attendances

std::vector<AttendanceRecord> AttendancesTable::list(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return listRows<AttendancesTable, AttendanceRecord>(*this, connection(), selectSql(), "check_in DESC",
                                                        tenantId);
}

std::vector<AttendanceRecord> AttendancesTable::listPage(const QString &tenantId, int limit, int offset)
{
    QMutexLocker lock(&mutex());
    std::vector<AttendanceRecord> out;
    // The limit has to be tested here because SQLite reads a negative LIMIT as no limit, so -1
    // would return the whole register.
    if (!connection() || limit <= 0) return out;
    SqlStatement q(connection(),
                   selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY check_in DESC LIMIT ? OFFSET ?;"));
    // A negative offset starts at the first row. The third page of 50 is limit 50 with offset 100.
    q.bind(1, tenantId).bind(2, limit).bind(3, std::max(0, offset));
    // Reserves room for a full page at once, even if fewer rows come back, so the limit should
    // stay of page size.
    out.reserve(std::size_t(limit));
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

std::vector<AttendanceRecord> AttendancesTable::listOpen(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    std::vector<AttendanceRecord> out;
    if (!connection()) return out;
    // Asked before every sale: the statement is prepared once, and its
    // condition is word for word that of the index of open shifts, so only
    // those are read however many shifts the register holds.
    CachedStatement q = prepared(selectSql() + QStringLiteral("WHERE tenant_id = ? AND " SOLVANTA_OPEN_SHIFT_SQL
                                                              " ORDER BY check_in DESC;"));
    // The statement is shared between calls, so the tenant is bound afresh each time.
    q->bind(1, tenantId);
    while (q->next())
        out.push_back(readRow(*q));
    return out;
}

bool AttendancesTable::find(const QString &tenantId, const QString &id, AttendanceRecord *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = readRow(q);
    return true;
}

bool AttendancesTable::upsert(WriteScope &scope, const AttendanceRecord &r, bool enqueue)
{
    // Nothing is queued unless the row was written. If queueing then fails, false is returned
    // although the row is already in the scope, so the caller has to treat the whole save as
    // failed.
    if (upsertRow(scope, r) != UpsertResult::Written) return false;
    return !enqueue || queueUpsert(scope, r);
}

bool AttendancesTable::queueUpsert(WriteScope &scope, const AttendanceRecord &r)
{
    // The id and the business are not in the payload; they go to enqueueOutbox as arguments of
    // their own.
    QJsonObject payload;
    payload.insert(QStringLiteral("staff_member_id"), r.staff_member_id);
    payload.insert(QStringLiteral("staff_name"), r.staff_name);
    payload.insert(QStringLiteral("check_in"), r.check_in);
    payload.insert(QStringLiteral("check_out"), textOrNull(r.check_out));
    payload.insert(QStringLiteral("status"), r.status);
    payload.insert(QStringLiteral("approval_status"), r.approval_status);
    return scope.enqueueOutbox(r.tenant_id, QStringLiteral("attendance"), r.id, r.id,
                               QStringLiteral("upsert"), payload);
}

// --- tasks

std::vector<StaffTask> TasksTable::list(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return listRows<TasksTable, StaffTask>(*this, connection(), selectSql(), "created_at DESC", tenantId);
}

bool TasksTable::find(const QString &tenantId, const QString &id, StaffTask *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = readRow(q);
    return true;
}

bool TasksTable::upsert(WriteScope &scope, const StaffTask &task, bool enqueue)
{
    // Works on a copy because the record passed in is const; a creation time filled in here is
    // therefore not visible to the caller.
    StaffTask t = task;
    // list() sorts by created_at, newest first, and an empty text would sort behind every dated
    // task. A time that is already set is kept.
    if (t.created_at.isEmpty()) t.created_at = scope.clock().nowIso();
    if (upsertRow(scope, t) != UpsertResult::Written) return false;
    // Queues the copy that was stored, not the argument.
    return !enqueue || queueUpsert(scope, t);
}

bool TasksTable::queueUpsert(WriteScope &scope, const StaffTask &t)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("staff_member_id"), t.staff_member_id);
    payload.insert(QStringLiteral("staff_name"), t.staff_name);
    payload.insert(QStringLiteral("title"), t.title);
    payload.insert(QStringLiteral("description"), t.description);
    payload.insert(QStringLiteral("due_date"), t.due_date);
    payload.insert(QStringLiteral("priority"), t.priority);
    payload.insert(QStringLiteral("status"), t.status);
    payload.insert(QStringLiteral("sla_hours"), t.sla_hours);
    // Only the completion time turns into null when empty; an empty due_date is sent as an empty
    // string.
    payload.insert(QStringLiteral("completed_at"), textOrNull(t.completed_at));
    return scope.enqueueOutbox(t.tenant_id, QStringLiteral("task"), t.id, t.id, QStringLiteral("upsert"),
                               payload);
}

// --- leave requests

std::vector<LeaveRequest> LeaveRequestsTable::list(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    return listRows<LeaveRequestsTable, LeaveRequest>(*this, connection(), selectSql(), "start_date DESC",
                                                      tenantId);
}

bool LeaveRequestsTable::find(const QString &tenantId, const QString &id, LeaveRequest *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = readRow(q);
    return true;
}

bool LeaveRequestsTable::upsert(WriteScope &scope, const LeaveRequest &r, bool enqueue)
{
    // Follows the same order as the other tables: the row first, then the outbox entry, with false
    // if either step fails.
    if (upsertRow(scope, r) != UpsertResult::Written) return false;
    return !enqueue || queueUpsert(scope, r);
}

bool LeaveRequestsTable::queueUpsert(WriteScope &scope, const LeaveRequest &r)
{
    // All fields go out as they are, so an empty reason arrives as an empty string and not as
    // null.
    QJsonObject payload;
    payload.insert(QStringLiteral("staff_member_id"), r.staff_member_id);
    payload.insert(QStringLiteral("staff_name"), r.staff_name);
    payload.insert(QStringLiteral("leave_type"), r.leave_type);
    payload.insert(QStringLiteral("start_date"), r.start_date);
    payload.insert(QStringLiteral("end_date"), r.end_date);
    payload.insert(QStringLiteral("reason"), r.reason);
    payload.insert(QStringLiteral("status"), r.status);
    return scope.enqueueOutbox(r.tenant_id, QStringLiteral("leave_request"), r.id, r.id,
                               QStringLiteral("upsert"), payload);
}

// --- payroll payments

const QString &PayrollTable::selectWithPayloadSql()
{
    // Puts the sealed payload right after the regular columns. readRow can then read its columns
    // at their usual positions, and the payload sits at index columnCount(). Built once, on the
    // first call.
    static const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 ")
                                   .arg(columnList(), QLatin1String(kPayloadColumn), tableName());
    return sql;
}

PayrollPayment PayrollTable::readPayment(const SqlStatement &q) const
{
    // Must come first: it fills p.id, from which the context for opening the payload is made.
    PayrollPayment p = readRow(q);
    const QJsonObject amounts =
        QJsonDocument::fromJson(open(q.text(columnCount()), sealContext(p.id)).toUtf8()).object();
    p.basic_salary = amountOf(amounts, "basic_salary");
    p.allowances = amountOf(amounts, "allowances");
    p.deductions = amountOf(amounts, "deductions");
    p.net_pay = amountOf(amounts, "net_pay");
    return p;
}

std::vector<PayrollPayment> PayrollTable::list(const QString &tenantId)
{
    std::vector<PayrollPayment> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    // Needs the select with the payload, because readPayment reads one column beyond the regular
    // ones.
    SqlStatement q(connection(),
                   selectWithPayloadSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY pay_period DESC;"));
    q.bind(1, tenantId);
    while (q.next())
        out.push_back(readPayment(q));
    return out;
}

bool PayrollTable::find(const QString &tenantId, const QString &id, PayrollPayment *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(),
                   selectWithPayloadSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = readPayment(q);
    return true;
}

bool PayrollTable::upsert(WriteScope &scope, const PayrollPayment &p, bool enqueue, QString *error)
{
    // Sets the message only if the caller asked for one and returns false, so each failure below
    // is a single return. On success *error is left as it was.
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    // These keys must stay the same as those readPayment looks up; a key renamed on one side only
    // would read back as 0.
    QJsonObject amounts;
    amounts.insert(QStringLiteral("basic_salary"), p.basic_salary);
    amounts.insert(QStringLiteral("allowances"), p.allowances);
    amounts.insert(QStringLiteral("deductions"), p.deductions);
    amounts.insert(QStringLiteral("net_pay"), p.net_pay);
    bool sealedOk = true;
    const QString payloadEnc = seal(QString::fromUtf8(QJsonDocument(amounts).toJson(QJsonDocument::Compact)),
                                    sealContext(p.id), &sealedOk);
    // Pay is personal: without a sealed payload nothing is stored.
    if (!sealedOk || payloadEnc.isEmpty())
        return fail(QStringLiteral("The payroll payment could not be encrypted."));

    // Built once and shared by all calls. The list of extra columns here and the list of values
    // given to writeRow must keep the same length and order.
    static const QString sql = writeSql(true, {QLatin1String(kPayloadColumn)});
    if (writeRow(scope, sql, p, {payloadEnc}) != UpsertResult::Written)
        return fail(QStringLiteral("The payroll payment could not be saved."));
    // The row is already written at this point, so this message means that the payment was stored
    // in the scope but not queued.
    if (enqueue && !queueUpsert(scope, p)) return fail(QStringLiteral("The payroll payment could not be queued for sync."));
    return true;
}

// Takes the amounts from the record, so a stored payment must have been read through readPayment
// first; the regular columns alone do not supply them.
bool PayrollTable::queueUpsert(WriteScope &scope, const PayrollPayment &p)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("staff_member_id"), p.staff_member_id);
    payload.insert(QStringLiteral("staff_name"), p.staff_name);
    payload.insert(QStringLiteral("pay_period"), p.pay_period);
    payload.insert(QStringLiteral("basic_salary"), p.basic_salary);
    payload.insert(QStringLiteral("allowances"), p.allowances);
    payload.insert(QStringLiteral("deductions"), p.deductions);
    payload.insert(QStringLiteral("net_pay"), p.net_pay);
    payload.insert(QStringLiteral("status"), p.status);
    // A payment not yet paid sends null here.
    payload.insert(QStringLiteral("paid_at"), textOrNull(p.paid_at));
    return scope.enqueueOutbox(p.tenant_id, QStringLiteral("payroll_payment"), p.id, p.id,
                               QStringLiteral("upsert"), payload);
}

} // namespace solvanta
