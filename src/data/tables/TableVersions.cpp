#include "data/tables/TableVersions.h"

#include "vault/BusinessScope.h"

#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

bool TableVersions::installCounter(const char *table)
{
    sqlite3 *db = connection();
    const QString t = QString::fromLatin1(table);
    QString sql =
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS solvanta_table_versions("
                       "name TEXT PRIMARY KEY, changes INTEGER NOT NULL, deletes INTEGER NOT NULL DEFAULT 0);"
                       "INSERT OR IGNORE INTO temp.solvanta_table_versions(name, changes) VALUES('%1', 0);")
            .arg(t);
    for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
        const bool del = qstrcmp(event, "DELETE") == 0;
        sql += QStringLiteral(
                   "CREATE TEMP TRIGGER IF NOT EXISTS solvanta_tv_%1_%2 AFTER %2 ON main.%1 BEGIN "
                   "UPDATE solvanta_table_versions SET changes = changes + 1%3 WHERE name = '%1'; END;")
                   .arg(t, QString::fromLatin1(event),
                        del ? QStringLiteral(", deletes = deletes + 1") : QString());
    }
    return execSql(db, sql.toUtf8().constData());
}

namespace {

// A stamp also changes with the signed-in business, so no cache serves the
// rows it read for one business after another has signed in.
quint64 withSignIn(const VaultCore &core, quint64 generation)
{
    return generation + (businessscope::signInGeneration(core) << 32);
}

} // namespace

TableStamp TableVersions::tableStamp(const char *table)
{
    QMutexLocker lock(&mutex());
    TableStamp stamp;
    sqlite3 *db = connection();
    if (!db || !sqlite3_get_autocommit(db)) return stamp;
    if (db != m_trackedDb) {
        m_trackedDb = db;
        ++m_generation;
    }
    // Asked on every sale and every page refresh: both statements are prepared once.
    auto readChanges = [&](qint64 *changes) {
        CachedStatement q =
            prepared(QStringLiteral("SELECT changes, deletes FROM temp.solvanta_table_versions WHERE name = ?;"));
        q->bind(1, QString::fromLatin1(table));
        if (!q->next()) return false;
        *changes = q->int64(0);
        stamp.deletes = q->int64(1);
        return true;
    };
    if (!readChanges(&stamp.changes)) {
        // A new connection (or a reopened vault at the same address) has no
        // counters yet: they start again, so every earlier stamp must stop
        // matching. A table counted for the first time on a connection that
        // counts others already changes none of their counts, and their
        // stamps (and the caches kept under them) stay good.
        const bool countersExist = [&] {
            CachedStatement q = prepared(QStringLiteral(
                "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = 'solvanta_table_versions';"));
            return q->next();
        }();
        if (!installCounter(table)) return stamp;
        if (!countersExist) ++m_generation;
        if (!readChanges(&stamp.changes)) return stamp;
    }
    CachedStatement dv = prepared(QStringLiteral("PRAGMA data_version;"));
    if (!dv->next()) return stamp;
    stamp.dataVersion = dv->int64(0);
    stamp.generation = withSignIn(core(), m_generation);
    stamp.valid = true;
    return stamp;
}

TableStamp TableVersions::scopeStamp(const char *table)
{
    QMutexLocker lock(&mutex());
    TableStamp stamp;
    sqlite3 *db = connection();
    // The counters are never installed here: inside a transaction a new
    // counter would start from the scope's rows, not from a committed count.
    if (!db || db != m_trackedDb) return stamp;
    CachedStatement q =
        prepared(QStringLiteral("SELECT changes, deletes FROM temp.solvanta_table_versions WHERE name = ?;"));
    q->bind(1, QString::fromLatin1(table));
    if (!q->next()) return stamp;
    stamp.changes = q->int64(0);
    stamp.deletes = q->int64(1);
    CachedStatement dv = prepared(QStringLiteral("PRAGMA data_version;"));
    if (!dv->next()) return stamp;
    stamp.dataVersion = dv->int64(0);
    stamp.generation = withSignIn(core(), m_generation);
    stamp.valid = true;
    return stamp;
}

std::vector<TableStamp> TableVersions::tableStamps(std::initializer_list<const char *> tables)
{
    QMutexLocker lock(&mutex());
    std::vector<TableStamp> stamps(tables.size());
    sqlite3 *db = connection();
    if (!db || !sqlite3_get_autocommit(db)) return stamps;
    // Installing a counter starts a new generation, so the stamps are read
    // again once every counter is in place: all of them then match a later read.
    const auto oneByOne = [&] {
        for (const char *table : tables) tableStamp(table);
        std::size_t i = 0;
        for (const char *table : tables) stamps[i++] = tableStamp(table);
        return stamps;
    };
    // A new connection, or a table not counted on it yet: the counters are
    // (re)installed the usual way.
    if (db != m_trackedDb) return oneByOne();
    {
        CachedStatement q =
            prepared(QStringLiteral("SELECT name, changes, deletes FROM temp.solvanta_table_versions;"));
        while (q->next()) {
            const char *name = reinterpret_cast<const char *>(sqlite3_column_text(q->handle(), 0));
            std::size_t i = 0;
            for (const char *table : tables) {
                if (name && qstrcmp(name, table) == 0) {
                    stamps[i].changes = q->int64(1);
                    stamps[i].deletes = q->int64(2);
                    stamps[i].valid = true;
                }
                ++i;
            }
        }
    }
    for (const TableStamp &s : stamps)
        if (!s.valid) return oneByOne();
    CachedStatement dv = prepared(QStringLiteral("PRAGMA data_version;"));
    const bool read = dv->next();
    for (TableStamp &s : stamps) {
        s.valid = read;
        if (!read) continue;
        s.dataVersion = dv->int64(0);
        s.generation = withSignIn(core(), m_generation);
    }
    return stamps;
}

} // namespace solvanta
