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
            if (rc == SQLITE_DONE) continue;
            if (rc != SQLITE_ROW) {
                if (error) *error = held.errorText();
                return false;
            }
            // SQLite keeps a temporary trigger's text without its TEMP.
            QByteArray sql = held.utf8(0);
            if (temporary && sql.startsWith("CREATE TRIGGER ")) sql.insert(qsizetype(sizeof "CREATE ") - 1, "TEMP ");
            if (!execSql(m_db, ("DROP TRIGGER " + QByteArray(schema) + ".\"" + name + "\";").constData(), error))
                return false;
            m_dropped.push_back({temporary, name, sql});
        }
    }
    return true;
}

bool TriggersAside::setIndexesAside(const char *table, QString *error)
{
    // Origin 'c' is a CREATE INDEX of the schema's (the primary key and the
    // table's own UNIQUE columns are 'pk' and 'u', and have no text).
    std::vector<Dropped> found;
    {
        SqlStatement held(m_db,
                          "SELECT m.name, m.sql FROM pragma_index_list(?1) AS l JOIN main.sqlite_master AS m "
                          "ON m.type = 'index' AND m.name = l.name AND m.tbl_name = ?1 "
                          "WHERE l.origin = 'c' AND NOT l.\"unique\" AND m.sql IS NOT NULL ORDER BY m.name;");
        held.bind(1, QString::fromUtf8(table));
        int rc = SQLITE_ROW;
        while ((rc = held.step()) == SQLITE_ROW)
            found.push_back({false, held.utf8(0), held.utf8(1)});
        if (rc != SQLITE_DONE) {
            if (error) *error = held.errorText();
            return false;
        }
    } // let go of the read before the schema changes
    for (Dropped &d : found) {
        if (!execSql(m_db, ("DROP INDEX main.\"" + d.name + "\";").constData(), error)) return false;
        m_dropped.push_back(std::move(d));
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

} // namespace solvanta
