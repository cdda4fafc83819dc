#include "data/store/SequenceNumbers.h"

#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

namespace {

// Longer digit runs cannot even be read as a 64-bit number.
constexpr int kMaxDigits = 18;

} // namespace

qint64 trailingSequence(const QString &number)
{
    int start = int(number.size());
    while (start > 0) {
        const QChar c = number.at(start - 1);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        --start;
    }
    const int digits = int(number.size()) - start;
    if (digits == 0 || digits > kMaxDigits) return 0;
    // A sequence past the series' range was not made by this program (a hand
    // edit, an import); counting it would leave no number to follow it.
    const qint64 sequence = number.mid(start).toLongLong();
    return sequence < kNumberSequenceLimit ? sequence : 0;
}

QString numberSeries(const QString &number)
{
    const qsizetype dash = number.indexOf(QLatin1Char('-'));
    return dash < 0 ? number : number.left(dash);
}

QString padSequence(qint64 sequence, int width)
{
    return QStringLiteral("%1").arg(sequence, width, 10, QLatin1Char('0'));
}

QString seriesExpr(const char *column)
{
    const QString c = QString::fromLatin1(column);
    return QStringLiteral("substr(%1, 1, instr(%1, '-') - 1)").arg(c);
}

QString sequenceExpr(const char *column)
{
    const QString c = QString::fromLatin1(column);
    return QStringLiteral("CAST(substr(%1, length(rtrim(%1, '0123456789')) + 1) AS INTEGER)").arg(c);
}

QString sequenceIndexSql(const char *indexName, const char *table, const char *column)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(tenant_id, %3, %4);")
        .arg(QString::fromLatin1(indexName), QString::fromLatin1(table), seriesExpr(column), sequenceExpr(column));
}

qint64 highestSequence(sqlite3 *db, const char *table, const char *column, const QString &tenantId,
                       const QString &prefix, bool *ok)
{
    if (ok) *ok = false;
    if (!db) return 0;
    const QString t = QString::fromLatin1(table);
    const QString c = QString::fromLatin1(column);
    qint64 highest = 0;
    if (!prefix.contains(QLatin1Char('-'))) {
        // The series expression matches the prefix exactly, so the index
        // answers with one probe; sequences past the series' range are not
        // this program's and are passed over.
        SqlStatement q(db, QStringLiteral("SELECT %1 FROM %2 WHERE tenant_id = ? AND %3 = ? AND %1 < ? "
                                          "ORDER BY %1 DESC LIMIT 1;")
                               .arg(sequenceExpr(column), t, seriesExpr(column)));
        q.bind(1, tenantId).bind(2, prefix).bind(3, kNumberSequenceLimit);
        const int rc = q.step();
        if (rc == SQLITE_ROW) {
            highest = std::max<qint64>(0, q.int64(0));
        } else if (rc != SQLITE_DONE) {
            return 0;
        }
    } else {
        // A prefix with a '-' of its own cannot use the series expression; the
        // range of numbers starting with "<prefix>-" is read instead.
        SqlStatement q(db, QStringLiteral("SELECT %1 FROM %2 WHERE tenant_id = ? AND %1 >= ? AND %1 < ?;").arg(c, t));
        q.bind(1, tenantId).bind(2, prefix + QLatin1Char('-')).bind(3, prefix + QLatin1Char('.'));
        int rc = SQLITE_ROW;
        while ((rc = q.step()) == SQLITE_ROW) highest = std::max(highest, trailingSequence(q.text(0)));
        if (rc != SQLITE_DONE) return 0;
    }
    if (ok) *ok = true;
    return highest;
}

qint64 highestSequenceIn(const QStringList &numbers, const QString &stem)
{
    qint64 highest = 0;
    for (const QString &n : numbers) {
        if (!n.startsWith(stem)) continue;
        // A number of another series that shares the stem ("CSG-IN-0005"
        // under "CSG-", left by an earlier prefix) is not one of this series.
        if (!stem.isEmpty() && (n.size() == stem.size() || n.at(stem.size()) < QLatin1Char('0') ||
                                n.at(stem.size()) > QLatin1Char('9')))
            continue;
        highest = std::max(highest, trailingSequence(n));
    }
    return highest;
}

} // namespace solvanta
