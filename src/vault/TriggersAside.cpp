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

bool TriggersAside::putBack(QString *error)
{
    for (const Dropped &d : m_dropped)
        if (!execSql(m_db, (d.sql + ';').constData(), error)) return false;
    m_dropped.clear();
    return true;
}

} // namespace solvanta
