#include "vault/OutboxRows.h"

#include "vault/SqlHelpers.h"
#include "vault/StatementRows.h"
#include "vault/TableAccess.h"

#include <sqlite3.h>

#include <deque>

namespace solvanta {

namespace {

// kOutboxInsertSql with its VALUES list given `rows` times: one text for
// the columns and what every row holds, whether written one or many.
QString insertSql(int rows)
{
    const QByteArray one(kOutboxInsertSql);
    const qsizetype values = one.indexOf("VALUES");
    const QByteArray head = one.left(values + 6);
    QByteArray tuple = one.mid(values + 6).trimmed();
    if (tuple.endsWith(';')) tuple.chop(1);
    QByteArray sql = head;
    for (int r = 0; r < rows; ++r)
        sql += (r ? ", " : " ") + tuple;
    return QString::fromLatin1(sql + ';');
}

constexpr int kColumns = 7; // the values each row binds

} // namespace

SealedOutboxRows::SealedOutboxRows(const VaultCore &core, sqlite3 *db, QString entityType, QString operation)
    : m_core(core), m_db(db), m_entityType(entityType.toUtf8()), m_operation(operation.toUtf8())
{
}

SealedOutboxRows::~SealedOutboxRows() = default;

bool SealedOutboxRows::writeRun(SqlStatement &q, const Row *rows, int count, QString *error)
{
    sqlite3_stmt *s = q.handle();
    // One time for the statement's rows, as each row's own would read.
    const QByteArray now = m_core.clock().nowIso().toUtf8();
    // The texts bound, held until the statement has run (a deque: what is
    // bound stays where it is as more is added).
    std::deque<QByteArray> held;
    const QByteArray *lastTenant = nullptr;
    const QString *lastTenantText = nullptr;
    for (int r = 0; r < count; ++r) {
        const Row &row = rows[r];
        const int first = 1 + r * kColumns;
        if (!lastTenantText || *lastTenantText != *row.tenantId) {
            held.push_back(row.tenantId->toUtf8());
            lastTenant = &held.back();
            lastTenantText = row.tenantId;
        }
        held.push_back(row.entityId->toUtf8());
        const QByteArray &entity = held.back();
        const QByteArray &key = row.localUuid->isEmpty() ? entity : held.emplace_back(row.localUuid->toUtf8());
        sqlite3_bind_text(s, first, lastTenant->constData(), int(lastTenant->size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 1, m_entityType.constData(), int(m_entityType.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 2, entity.constData(), int(entity.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 3, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 4, m_operation.constData(), int(m_operation.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 5, row.sealed->constData(), int(row.sealed->size()), SQLITE_STATIC);
        sqlite3_bind_text(s, first + 6, now.constData(), int(now.size()), SQLITE_STATIC);
    }
    const int rc = q.step();
    const QString why = rc == SQLITE_DONE ? QString() : q.errorText();
    // Nothing kept binds the bytes let go below.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE) return true;
    if (error) *error = why;
    return false;
}

bool SealedOutboxRows::write(const std::vector<Row> &rows, QString *error)
{
    for (std::size_t from = 0, count = 0; from < rows.size(); from += count) {
        count = statementRows(rows.size() - from, std::size_t(kRowsPerStatement));
        std::unique_ptr<SqlStatement> &q = m_kept[statementSlot(count)];
        if (!q) q = std::make_unique<SqlStatement>(m_db, insertSql(int(count)));
        if (!writeRun(*q, rows.data() + from, int(count), error)) return false;
    }
    return true;
}

} // namespace solvanta
