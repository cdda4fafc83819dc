/*
 * Reads the CREATE text of a table's triggers or indexes from the schema, drops them, and later
 * runs the kept text to make them again. Each setAside() adds to its object's list, so several
 * tables can share one putBack(). Destroying the object restores nothing: the caller runs
 * putBack() before committing, or rolls back, after which the list is stale and putBack() would
 * meet objects that already exist.
 */
#include "vault/TriggersAside.h"

#include "vault/SqlHelpers.h"

#include <sqlite3.h>

namespace solvanta {

bool TriggersAside::setAside(const char *table, const std::vector<QByteArray> &names, QString *error)
{
    for (const char *schema : {"main", "temp"}) {
        const bool temporary = qstrcmp(schema, "temp") == 0;
        for (const QByteArray &name : names) {
            SqlStatement held(m_db, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'trigger' AND "
                                                   "name = ? AND tbl_name = ?;")
                                        .arg(QLatin1String(schema)));
            held.bind(1, QString::fromUtf8(name)).bind(2, QString::fromUtf8(table));
            const int rc = held.step();
            // A name absent from this schema is no error: a trigger usually stands in only one of
            // the two.
            if (rc == SQLITE_DONE) continue;
            if (rc != SQLITE_ROW) {
                if (error) *error = held.errorText();
                return false;
            }
            // SQLite keeps a temporary trigger's text without its TEMP.
            QByteArray sql = held.utf8(0);
            // The insert lands at offset 7, giving "CREATE TEMP TRIGGER ..."; without it putBack()
            // would make the connection's own trigger in the file.
            if (temporary && sql.startsWith("CREATE TRIGGER ")) sql.insert(qsizetype(sizeof "CREATE ") - 1, "TEMP ");
            if (!execSql(m_db, ("DROP TRIGGER " + QByteArray(schema) + ".\"" + name + "\";").constData(), error))
                return false;
            m_dropped.push_back({temporary, name, sql});
        }
    }
    return true;
}

bool TriggersAside::putBack(QString *error)
{
    for (const Dropped &d : m_dropped)
        if (!execSql(m_db, (d.sql + ';').constData(), error)) return false;
    m_dropped.clear();
    return true;
}

bool IndexesAside::setAside(const char *table, QString *error)
{
    // Indexes behind UNIQUE and PRIMARY KEY have a null sql and SQLite refuses to drop them, so
    // the query passes them over.
    std::vector<std::pair<QByteArray, QByteArray>> found; // name, sql
    {
        // Read whole and let go before the first drop: a statement still
        // reading the schema keeps it locked.
        SqlStatement q(m_db, "SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ? AND "
                             "sql IS NOT NULL ORDER BY name;");
        q.bind(1, QString::fromUtf8(table));
        int rc = SQLITE_ROW;
        while ((rc = q.step()) == SQLITE_ROW)
            found.emplace_back(q.utf8(0), q.utf8(1));
        // Checked before any drop, so a failed read leaves every index standing.
        if (rc != SQLITE_DONE) {
            if (error) *error = q.errorText();
            return false;
        }
    }
    for (const auto &[name, sql] : found) {
        QByteArray quoted = name;
        // An index named a"b is dropped as "a""b".
        quoted.replace('"', "\"\"");
        if (!execSql(m_db, ("DROP INDEX main.\"" + quoted + "\";").constData(), error)) return false;
        // Noted only after its drop succeeded, so putBack() never makes an index that still
        // stands.
        m_made.push_back(sql);
    }
    return true;
}

bool IndexesAside::putBack(QString *error)
{
    for (const QByteArray &sql : m_made)
        if (!execSql(m_db, (sql + ';').constData(), error)) return false;
    m_made.clear();
    return true;
}

} // namespace solvanta
