#include "vault/RunningTotals.h"

#include "vault/SqlHelpers.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cstring>

namespace solvanta {

namespace {

std::span<const RunningTotalsTable> allTotals()
{
    static const RunningTotalsTable all[] = {documentTotalsTable(), taxedTakingsTotalsTable(),
                                             takingsQuartersTable()};
    return all;
}

// The trigger a schema statement makes, or nothing when it makes another kind of thing.
QByteArray triggerMade(const char *sql)
{
    static constexpr char kPrefix[] = "CREATE TRIGGER IF NOT EXISTS ";
    if (std::strncmp(sql, kPrefix, sizeof kPrefix - 1) != 0) return {};
    const char *name = sql + sizeof kPrefix - 1;
    return QByteArray(name, qsizetype(std::strcspn(name, " ")));
}

} // namespace

bool dropTotalsOfAnOlderRule(sqlite3 *db, QString *error)
{
    // The column the rule read last: a trigger stored without it is older.
    static constexpr char kNewestColumn[] = "debt_repayment";
    for (const RunningTotalsTable &totals : allTotals()) {
        QByteArray first;
        for (const char *sql : totals.schema)
            if (first.isEmpty()) first = triggerMade(sql);
        {
            // Finished before anything is dropped: a statement still reading
            // the schema locks it.
            SqlStatement older(db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?1 AND "
                                   "instr(sql, ?2) = 0;");
            older.bind(1, QString::fromLatin1(first));
            older.bind(2, QString::fromLatin1(kNewestColumn));
            const int rc = older.step();
            if (rc == SQLITE_DONE) continue;
            if (rc != SQLITE_ROW) {
                if (error) *error = older.errorText();
                return false;
            }
        }
        for (const char *sql : totals.schema) {
            const QByteArray trigger = triggerMade(sql);
            if (!trigger.isEmpty() && !execSql(db, ("DROP TRIGGER IF EXISTS " + trigger + ';').constData(), error))
                return false;
        }
        if (!execSql(db, (QByteArray("DROP TABLE IF EXISTS ") + totals.table + ';').constData(), error))
            return false;
    }
    return true;
}

bool suspendRunningTotals(sqlite3 *db, QString *error)
{
    for (const RunningTotalsTable &totals : allTotals())
        for (const char *sql : totals.schema) {
            const QByteArray trigger = triggerMade(sql);
            if (!trigger.isEmpty() && !execSql(db, ("DROP TRIGGER IF EXISTS " + trigger + ';').constData(), error))
                return false;
        }
    return true;
}

bool rebuildRunningTotals(sqlite3 *db, const QString &tenantId, QString *error)
{
    for (const RunningTotalsTable &totals : allTotals()) {
        SqlStatement emptied(db, QStringLiteral("DELETE FROM %1 WHERE tenant_id IN (?1, '');")
                                     .arg(QLatin1String(totals.table)));
        SqlStatement refill(db, totals.refill);
        emptied.bind(1, tenantId);
        refill.bind(1, tenantId);
        for (SqlStatement *step : {&emptied, &refill})
            if (!step->exec()) {
                if (error) *error = step->errorText();
                return false;
            }
        for (const char *sql : totals.schema)
            if (!execSql(db, sql, error)) return false;
    }
    return true;
}

} // namespace solvanta
