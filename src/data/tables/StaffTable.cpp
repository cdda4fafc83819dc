/*
 * Reads and writes team members through the column descriptors of the table, with hand-written SQL
 * where a single column is enough. The reads take the vault mutex themselves and return an empty
 * result or false when there is no connection. The writes take no lock here and run on the
 * connection of the caller's scope, so a row and its outbox entry belong to the same scope. Full
 * records pass through one function on the way out, which fills in defaults for display.
 */
#include "data/tables/StaffTable.h"

#include "vault/ChangeStamps.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

// Takes no lock; list() and find() call it while they hold the mutex and the statement stands on a
// row. The defaults change only the returned copy, but a member read here and then saved with
// upsert() stores them.
StaffMember StaffTable::readMember(const SqlStatement &q) const
{
    StaffMember m = readRow(q);
    if (m.card_version <= 0) m.card_version = 1;
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // negative rates.
    if (!(m.commission_rate > 0)) m.commission_rate = 0.0;
    // A member with position "Cashier" and no role name is shown with the role name "Cashier";
    // role_id is left as it is.
    if (m.role_name.isEmpty() && !m.position.isEmpty()) m.role_name = m.position;
    return m;
}

std::vector<StaffMember> StaffTable::list(const QString &tenantId)
{
    std::vector<StaffMember> members;
    QMutexLocker lock(&mutex());
    if (!connection()) return members;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        members.push_back(readMember(q));
    return members;
}

// `out` may be null when only the member's existence matters; it is left untouched when false is
// returned.
bool StaffTable::find(const QString &tenantId, const QString &id, StaffMember *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = readMember(q);
    return true;
}

// An empty name is refused before the search, so it can't match a member stored without one. When
// several names match, the first in the query's order wins.
bool StaffTable::firstIdNamed(const QString &tenantId, const QString &name, QString *id)
{
    QMutexLocker lock(&mutex());
    if (!connection() || name.isEmpty()) return false;
    // Compared here rather than in SQL: SQLite folds the case of ASCII
    // letters only, and a name may be written in any script.
    CachedStatement q = prepared(QStringLiteral("SELECT id, name FROM staff_members WHERE tenant_id = ? "
                                                "ORDER BY name ASC;"));
    q->bind(1, tenantId);
    while (q->next()) {
        if (q->text(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        if (id) *id = q->text(0);
        return true;
    }
    return false;
}

bool StaffTable::nameOf(const QString &tenantId, const QString &id, QString *name)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), "SELECT name FROM staff_members WHERE tenant_id = ? AND id = ? LIMIT 1;");
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (name) *name = q.text(0);
    return true;
}

// Blank and repeated IDs are returned as they are stored; nothing is filtered out.
QStringList StaffTable::employeeIds(const QString &tenantId)
{
    QStringList ids;
    QMutexLocker lock(&mutex());
    if (!connection()) return ids;
    SqlStatement q(connection(), "SELECT employee_id FROM staff_members WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    while (q.next())
        ids << q.text(0);
    return ids;
}

QStringList StaffTable::tenants()
{
    QStringList out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(), "SELECT DISTINCT tenant_id FROM staff_members;");
    while (q.next())
        out << q.text(0);
    return out;
}

bool StaffTable::upsert(WriteScope &scope, const StaffMember &member, bool enqueue)
{
    // The changes go into a copy because the same adjusted values must reach both the table and
    // the outbox: a salary of 1234.567 is stored and queued as 1234.57.
    StaffMember row = member;
    // Salaries are kept to the cent, as they have always been sealed.
    row.salary = QString::number(member.salary, 'f', 2).toDouble();
    // A rate that is not a finite percentage is refused by the column's rule, never made 0.
    if (row.card_version <= 0) row.card_version = 1;
    // Any result but Written ends here, so a refused row is never queued.
    if (upsertRow(scope, row) != UpsertResult::Written) return false;
    // If queueing fails the row is already written in the scope, so the caller must take false as
    // a failure of the whole save and not keep half of it.
    return !enqueue || queueUpsert(scope, row);
}

// Builds the payload from the record passed in, without reading the table. It is a hand-kept list
// apart from the column descriptors: a new column is not sent until it is added here, and
// national_id, emergency_contact and photo_b64 are not in it.
bool StaffTable::queueUpsert(WriteScope &scope, const StaffMember &member)
{
    // The typed PIN never leaves this machine; the receiving side keeps its own PIN.
    QJsonObject payload;
    payload.insert(QStringLiteral("name"), member.name);
    payload.insert(QStringLiteral("employee_id"), member.employee_id);
    payload.insert(QStringLiteral("position"), member.position);
    payload.insert(QStringLiteral("role_id"), member.role_id);
    payload.insert(QStringLiteral("role_name"), member.role_name);
    payload.insert(QStringLiteral("department"), member.department);
    payload.insert(QStringLiteral("phone"), member.phone);
    payload.insert(QStringLiteral("email"), member.email);
    payload.insert(QStringLiteral("blood_group"), member.blood_group);
    payload.insert(QStringLiteral("branch_location"), member.branch_location);
    payload.insert(QStringLiteral("join_date"), member.join_date);
    payload.insert(QStringLiteral("card_expiry_date"), member.card_expiry_date);
    payload.insert(QStringLiteral("card_serial"), member.card_serial);
    payload.insert(QStringLiteral("card_version"), member.card_version);
    payload.insert(QStringLiteral("card_revoked"), member.card_revoked);
    // The one key that differs from its field's name: the salary travels as "basic_salary".
    payload.insert(QStringLiteral("basic_salary"), member.salary);
    payload.insert(QStringLiteral("salary_currency"), member.salary_currency);
    payload.insert(QStringLiteral("status"), member.status);
    return scope.enqueueOutbox(member.tenant_id, QStringLiteral("staff_member"), member.id, member.id,
                               QStringLiteral("upsert"), payload);
}

// Writes one column directly instead of going through upsertRow, so it has to seal the value and
// renew change_stamp itself. It queues nothing for the outbox.
bool StaffTable::replacePinHash(WriteScope &scope, const QString &tenantId, const QString &memberId,
                                const QString &hash)
{
    if (hash.trimmed().isEmpty()) return false;
    bool sealedOk = false;
    // The context must be the one the column is declared with, or the hash would not open when
    // read: for the id "m7" it is "staff-pin:m7". A hash sealed for one member therefore does not
    // open for another.
    const QString stored = seal(hash, QLatin1String(kStaffPinContext) + memberId, &sealedOk);
    if (!sealedOk) return false;
    SqlStatement q(scope.connection(),
                   "UPDATE staff_members SET login_pin_hash = ?, change_stamp = " SOLVANTA_NEW_STAMP_SQL
                   " WHERE tenant_id = ? AND id = ?;");
    q.bind(1, stored).bind(2, tenantId).bind(3, memberId);
    // An UPDATE that matches no row still succeeds, so the change count is what tells a missing
    // member or another tenant's from a replaced hash. It must be read right after exec(), as it
    // reports the latest statement on the connection.
    return q.exec() && sqlite3_changes(scope.connection()) == 1;
}

// The result tells whether the statement ran, not whether a row was there to delete. No outbox row
// is queued here.
bool StaffTable::remove(WriteScope &scope, const QString &tenantId, const QString &id)
{
    SqlStatement q(scope.connection(), "DELETE FROM staff_members WHERE tenant_id = ? AND id = ?;");
    q.bind(1, tenantId).bind(2, id);
    return q.exec();
}

} // namespace solvanta
