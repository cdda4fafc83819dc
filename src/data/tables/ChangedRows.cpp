#include "data/tables/ChangedRows.h"

#include "vault/SqlHelpers.h"

#include <sqlite3.h>

namespace solvanta {

namespace {

const char *const kEvents[] = {"INSERT", "UPDATE", "DELETE"};

// Drops the log's triggers and its table, whatever of them is there.
void dropLog(sqlite3 *db, const QString &log)
{
    QString undo;
    for (const char *event : kEvents)
        undo += QStringLiteral("DROP TRIGGER IF EXISTS temp.%1_%2;").arg(log, QString::fromLatin1(event));
    undo += QStringLiteral("DROP TABLE IF EXISTS temp.%1;").arg(log);
    execSql(db, undo.toUtf8().constData());
}

} // namespace

ChangedRows::ChangedRows(VaultCore &core, const char *table, const char *log)
    : TableAccess(core), m_table(table), m_log(log)
{
}

bool ChangedRows::restart()
{
    sqlite3 *db = connection();
    if (!db || !sqlite3_get_autocommit(db)) return false;
    const QString table = QString::fromLatin1(m_table);
    const QString log = QString::fromLatin1(m_log);
    QString sql = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1(seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE);"
                                 "DELETE FROM temp.%1;")
                      .arg(log);
    // A trigger's statements name their table without its schema. An id
    // already logged is skipped by its own test, not by a conflict clause,
    // which the writing statement's own clause (an upsert's) would override.
    const auto note = [&log](const char *row) {
        return QStringLiteral("INSERT INTO %1(id) SELECT %2.id WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE id = %2.id);")
            .arg(log, QLatin1String(row));
    };
    for (const char *event : kEvents) {
        QString body;
        if (qstrcmp(event, "INSERT") == 0) body = note("NEW");
        else if (qstrcmp(event, "DELETE") == 0) body = note("OLD");
        else body = note("NEW") + note("OLD");
        sql += QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_%2 AFTER %2 ON main.%3 BEGIN %4 END;")
                   .arg(log, QString::fromLatin1(event), table, body);
    }
    if (execSql(db, sql.toUtf8().constData())) return true;
    // Half set up: nothing of it stays, so no write ever depends on a log
    // that is not there and take() tells that nothing is known.
    dropLog(db, log);
    return false;
}

void ChangedRows::stop()
{
    sqlite3 *db = connection();
    if (!db || !sqlite3_get_autocommit(db)) return;
    dropLog(db, QString::fromLatin1(m_log));
}

std::optional<QStringList> ChangedRows::take()
{
    sqlite3 *db = connection();
    if (!db || !sqlite3_get_autocommit(db)) return std::nullopt;
    const QString log = QString::fromLatin1(m_log);
    QStringList ids;
    {
        // Kept prepared: a statement prepared afresh on the vault's
        // connection has it look again for what other writers committed,
        // and this runs after every commit of a pulled page's writer.
        CachedStatement present =
            prepared(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?;"));
        present->bind(1, log);
        if (!present->next()) return std::nullopt;
    }
    // Not prepared before the log is known to be there: a new connection has
    // no log, and the statement would fail to prepare.
    CachedStatement q = prepared(QStringLiteral("SELECT id FROM temp.%1 ORDER BY seq;").arg(log));
    while (q->next()) ids.append(q->text(0));
    if (!ids.isEmpty()) {
        CachedStatement clear = prepared(QStringLiteral("DELETE FROM temp.%1;").arg(log));
        if (!clear->exec()) return std::nullopt;
    }
    return ids;
}

} // namespace solvanta
