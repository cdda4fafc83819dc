/*
 * Reads and writes the roles, departments and positions of a business in SQLite. Reads lock the
 * vault mutex, test the connection and select by tenant, while writes run in the caller's
 * WriteScope and take no lock themselves. An upsert first stores the row and then, if asked, hands
 * the same record to queueUpsert for the outbox. Departments and positions share one template,
 * whose code is instantiated at the end for those two types.
 */
#include "data/tables/RolesTable.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

namespace {

// COUNT(*) of the tenant's rows of `table` (one of this program's own names).
bool countRows(sqlite3 *db, const QString &table, const QString &tenantId, int *count)
{
    if (!db) return false;
    // A table name cannot be a bound parameter, so it is spliced into the text; the tenant id is
    // data and is bound.
    SqlStatement q(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tenant_id = ?;").arg(table));
    q.bind(1, tenantId);
    // COUNT(*) yields one row even when nothing matches, so any other result is a failed read. A
    // tenant without rows gives true and 0; an error gives false and leaves *count untouched.
    if (q.step() != SQLITE_ROW) return false;
    if (count) *count = q.integer(0);
    return true;
}

} // namespace

std::vector<StaffRole> RolesTable::list(const QString &tenantId)
{
    std::vector<StaffRole> roles;
    // Locked before the connection is tested, so the test and the whole read loop run under one
    // lock.
    QMutexLocker lock(&mutex());
    if (!connection()) return roles;
    SqlStatement q(connection(),
                   selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY is_system DESC, name ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        roles.push_back(readRow(q));
    return roles;
}

bool RolesTable::find(const QString &tenantId, const QString &id, StaffRole *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    // A null out turns the call into a plain existence check.
    if (out) *out = readRow(q);
    return true;
}

bool RolesTable::count(const QString &tenantId, int *count)
{
    QMutexLocker lock(&mutex());
    return countRows(connection(), tableName(), tenantId, count);
}

bool RolesTable::storedAsBuiltIn(const QString &id)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), "SELECT is_system FROM roles WHERE id = ? LIMIT 1;");
    q.bind(1, id);
    return q.next() && q.integer(0) != 0;
}

bool RolesTable::upsert(WriteScope &scope, const StaffRole &role, bool enqueue)
{
    // Any result but Written ends here with nothing queued. False can also mean that the row was
    // written and only its outbox row failed, so callers must not read it as "nothing changed".
    if (upsertRow(scope, role) != UpsertResult::Written) return false;
    return !enqueue || queueUpsert(scope, role);
}

bool RolesTable::queueUpsert(WriteScope &scope, const StaffRole &role)
{
    // Built from the record passed in, not read back from the table; updated_at is not part of the
    // payload.
    QJsonObject payload;
    payload.insert(QStringLiteral("name"), role.name);
    payload.insert(QStringLiteral("slug"), role.slug);
    payload.insert(QStringLiteral("description"), role.description);
    payload.insert(QStringLiteral("is_system"), role.is_system);
    payload.insert(QStringLiteral("permissions_json"), role.permissions_json);
    return scope.enqueueOutbox(role.tenant_id, QStringLiteral("role"), role.id, role.id,
                               QStringLiteral("upsert"), payload);
}

bool RolesTable::removeCustom(WriteScope &scope, const QString &tenantId, const QString &id)
{
    // For a built-in role the condition matches no row, which SQLite does not treat as an error.
    // The deletion queues no outbox row here.
    SqlStatement q(scope.connection(), "DELETE FROM roles WHERE tenant_id = ? AND id = ? AND is_system = 0;");
    q.bind(1, tenantId).bind(2, id);
    return q.exec();
}

template <class T> std::vector<T> NamedRowsTable<T>::list(const QString &tenantId)
{
    std::vector<T> rows;
    // The base class depends on T, so its members are found only through this->; without it the
    // names do not resolve.
    QMutexLocker lock(&this->mutex());
    if (!this->connection()) return rows;
    SqlStatement q(this->connection(),
                   this->selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    q.bind(1, tenantId);
    while (q.next())
        rows.push_back(this->readRow(q));
    return rows;
}

template <class T> bool NamedRowsTable<T>::find(const QString &tenantId, const QString &id, T *out)
{
    QMutexLocker lock(&this->mutex());
    if (!this->connection()) return false;
    SqlStatement q(this->connection(),
                   this->selectSql() + QStringLiteral("WHERE tenant_id = ? AND id = ? LIMIT 1;"));
    q.bind(1, tenantId).bind(2, id);
    if (!q.next()) return false;
    if (out) *out = this->readRow(q);
    return true;
}

template <class T> bool NamedRowsTable<T>::count(const QString &tenantId, int *count)
{
    QMutexLocker lock(&this->mutex());
    return countRows(this->connection(), this->tableName(), tenantId, count);
}

template <class T> bool NamedRowsTable<T>::upsert(WriteScope &scope, const T &row, bool enqueue)
{
    using Result = typename RecordTable<T>::UpsertResult;
    if (this->upsertRow(scope, row) != Result::Written) return false;
    return !enqueue || queueUpsert(scope, row);
}

template <class T> bool NamedRowsTable<T>::queueUpsert(WriteScope &scope, const T &row)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("name"), row.name);
    // m_entityType is what tells a department from a position in the outbox, since both send the
    // same payload of a name.
    return scope.enqueueOutbox(row.tenant_id, m_entityType, row.id, row.id, QStringLiteral("upsert"),
                               payload);
}

template <class T>
bool NamedRowsTable<T>::remove(WriteScope &scope, const QString &tenantId, const QString &id)
{
    SqlStatement q(scope.connection(),
                   QStringLiteral("DELETE FROM %1 WHERE tenant_id = ? AND id = ?;").arg(this->tableName()));
    q.bind(1, tenantId).bind(2, id);
    return q.exec();
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A further record type needs a line here and its extern counterpart in the
// header.
template class NamedRowsTable<Department>;
template class NamedRowsTable<StaffPosition>;

} // namespace solvanta
