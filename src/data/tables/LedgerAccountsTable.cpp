/*
 * Reads and writes a tenant's ledger accounts, which are stored as plain columns. Reads lock the
 * mutex themselves, while writes rely on the caller's WriteScope. An account can be saved whole,
 * with an optional outbox row, or have just its reconciliation figures set by code.
 */
#include "data/tables/LedgerAccountsTable.h"

#include "vault/ChangeStamps.h"

#include <QMutexLocker>

namespace solvanta {

std::vector<LedgerAccount> LedgerAccountsTable::list(const QString &tenantId, bool activeOnly)
{
    std::vector<LedgerAccount> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(),
                   selectSql() + (activeOnly ? QStringLiteral("WHERE tenant_id = ? AND is_active = 1 "
                                                              "ORDER BY code ASC;")
                                             : QStringLiteral("WHERE tenant_id = ? ORDER BY code ASC;")));
    q.bind(1, tenantId);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

int LedgerAccountsTable::countForTenant(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return -1;
    SqlStatement q(connection(), "SELECT COUNT(*) FROM ledger_accounts WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    // Zero means the tenant has no accounts, so a failed read needs a value of its own; callers
    // must test for -1 before treating the count as empty.
    return q.next() ? q.integer(0) : -1;
}

QJsonObject LedgerAccountsTable::outboxPayload(const LedgerAccount &a)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), a.id);
    payload.insert(QStringLiteral("code"), a.code);
    payload.insert(QStringLiteral("name"), a.name);
    payload.insert(QStringLiteral("account_type"), a.account_type);
    payload.insert(QStringLiteral("sub_type"), a.sub_type);
    payload.insert(QStringLiteral("opening_balance"), a.opening_balance);
    return payload;
}

// The clause is removed by exact text match: if writeSql() worded it differently, replace() would
// change nothing and the business check would stay in force. The statement is built once and
// reused by later calls.
bool LedgerAccountsTable::upsert(WriteScope &scope, const LedgerAccount &a, bool enqueue)
{
    // An update by id keeps the row's own business and system mark, whatever
    // business the caller names: the shared upsert without its business check.
    static const QString sql = writeSql(true).replace(
        QStringLiteral(" WHERE ledger_accounts.tenant_id = excluded.tenant_id"), QString());
    if (writeRow(scope, sql, a, {}) != UpsertResult::Written) return false;
    // Without `enqueue` the written row alone is success; with it, a failed outbox write makes the
    // whole call fail.
    return !enqueue || scope.enqueueOutbox(a.tenant_id, QStringLiteral("ledger_account"), a.id, a.id,
                                           QStringLiteral("upsert"), outboxPayload(a));
}

bool LedgerAccountsTable::recordReconciliation(WriteScope &scope, const QString &tenantId,
                                               const QString &code, double statementBalance,
                                               const QString &statementDate, const QString &updatedAt)
{
    Q_UNUSED(scope);
    CachedStatement q = prepared(
        QStringLiteral("UPDATE ledger_accounts SET reconciled_balance = ?, "
                       "last_reconciled_date = ?, updated_at = ?, change_stamp = " SOLVANTA_NEW_STAMP_SQL
                       " WHERE tenant_id = ? AND code = ?;"));
    // The values are bound in the order of the placeholders, with the tenant and code last because
    // they belong to the WHERE clause.
    q->bind(1, statementBalance).bind(2, statementDate).bind(3, updatedAt).bind(4, tenantId).bind(5, code);
    return q->exec();
}

} // namespace solvanta
