#include "vault/RunningTotals.h"

#include "vault/SqlHelpers.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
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

bool replaceTotalsTriggersOfAnOlderForm(sqlite3 *db, QString *error)
{
    static constexpr char kPrefix[] = "CREATE TRIGGER IF NOT EXISTS ";
    for (const RunningTotalsTable &totals : allTotals())
        for (const char *sql : totals.schema) {
            const QByteArray trigger = triggerMade(sql);
            if (trigger.isEmpty()) continue;
            // As the file keeps it: the statement without IF NOT EXISTS and its ';'.
            QByteArray kept = "CREATE TRIGGER " + QByteArray(sql + sizeof kPrefix - 1);
            while (kept.endsWith(';') || kept.endsWith(' '))
                kept.chop(1);
            {
                SqlStatement held(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?;");
                held.bind(1, QString::fromLatin1(trigger));
                const int rc = held.step();
                if (rc == SQLITE_DONE || (rc == SQLITE_ROW && held.utf8(0) == kept)) continue;
                if (rc != SQLITE_ROW) {
                    if (error) *error = held.errorText();
                    return false;
                }
            }
            // Dropped and made again together: the file never lacks the trigger.
            if (!execSql(db, "SAVEPOINT totals_trigger_replaced;", error)) return false;
            if (!execSql(db, ("DROP TRIGGER IF EXISTS " + trigger + ';').constData(), error) ||
                !execSql(db, sql, error)) {
                execSql(db, "ROLLBACK TO totals_trigger_replaced;");
                execSql(db, "RELEASE totals_trigger_replaced;");
                return false;
            }
            if (!execSql(db, "RELEASE totals_trigger_replaced;", error)) return false;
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

namespace {

// Makes every total's table, triggers and indexes again where missing.
bool putBackRunningTotals(sqlite3 *db, QString *error)
{
    for (const RunningTotalsTable &totals : allTotals())
        for (const char *sql : totals.schema)
            if (!execSql(db, sql, error)) return false;
    return true;
}

QStringList columnsOf(const RunningTotalsTable &totals)
{
    return QString::fromLatin1(totals.columns).split(QLatin1String(", "));
}

// The same expressions with each "row.column IN ('a', 'b')" written as
// "(row.column = 'a' OR row.column = 'b')", which gives the same result,
// NULL included. SQLite makes a lookup table of a list of constants at each
// run of a statement, and a statement run once a row then spends most of
// its time making them.
QString withoutInLists(const QString &sql)
{
    static const QRegularExpression inList(QStringLiteral(R"(([A-Za-z_]+\.[A-Za-z_]+) IN \(('[^']*'(?:, '[^']*')*)\))"));
    QString out;
    qsizetype from = 0;
    for (auto it = inList.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += sql.mid(from, m.capturedStart() - from);
        QStringList each;
        for (const QString &value : m.captured(2).split(QLatin1String(", ")))
            each.append(m.captured(1) + QLatin1String(" = ") + value);
        out += QLatin1Char('(') + each.join(QLatin1String(" OR ")) + QLatin1Char(')');
        from = m.capturedEnd();
    }
    return out + sql.mid(from);
}

} // namespace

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
    }
    return putBackRunningTotals(db, error);
}

// The sums of one total, by its key.
struct RunningTotalsAsWritten::Sums {
    explicit Sums(const RunningTotalsTable &t) : totals(t), keys(t.keys), width(int(columnsOf(t).size())) {}
    struct Entry {
        // Each key column as returned: its SQLite type, then its value.
        QList<QByteArray> key;
        std::vector<qint64> sums;
    };
    const RunningTotalsTable &totals;
    int keys, width;
    QHash<QByteArray, Entry> entries;
};

RunningTotalsAsWritten::RunningTotalsAsWritten(sqlite3 *db, QString tenantId) : m_db(db), m_tenant(std::move(tenantId))
{
    for (const RunningTotalsTable &totals : allTotals())
        m_sums.push_back(std::make_unique<Sums>(totals));
}

RunningTotalsAsWritten::~RunningTotalsAsWritten() = default;

bool RunningTotalsAsWritten::begin(QString *error)
{
    if (!suspendRunningTotals(m_db, error)) return false;
    // Every total's parts of one row, the totals one after another.
    QByteArray parts;
    for (const RunningTotalsTable &totals : allTotals())
        parts += (parts.isEmpty() ? "" : ", ") + QByteArray(totals.part);
    const QString select = withoutInLists(QString::fromLatin1("SELECT " + parts + " FROM documents WHERE "));
    m_held = std::make_unique<SqlStatement>(m_db, select + QLatin1String("id = ?1 AND tenant_id = ?2;"));
    // By the rowid first, the row's id checked too.
    m_inserted = std::make_unique<SqlStatement>(m_db, select + QLatin1String("rowid = ?3 AND id = ?1 AND tenant_id = ?2;"));
    SqlStatement any(m_db, "SELECT EXISTS (SELECT 1 FROM documents WHERE tenant_id = ?1);");
    any.bind(1, m_tenant);
    for (const SqlStatement *q : {m_held.get(), m_inserted.get()})
        if (!q->isValid()) {
            if (error) *error = q->errorText();
            return false;
        }
    if (any.step() != SQLITE_ROW) {
        if (error) *error = any.errorText();
        return false;
    }
    m_anyHeld = any.int64(0) != 0;
    return true;
}

bool RunningTotalsAsWritten::takingOut(const QString &id, QString *error)
{
    if (!m_anyHeld && !m_written.contains(id)) return true; // nothing held under it
    return addHeld(id, -1, error);
}

bool RunningTotalsAsWritten::puttingIn(const QString &id, qint64 insertedRowid, QString *error)
{
    if (m_anyHeld) return addHeld(id, 1, error);
    // Nothing was held under the id before this write unless it was written
    // since: then the write inserted the row, at `insertedRowid`.
    const bool inserted = !m_written.contains(id);
    if (inserted) m_written.insert(id);
    if (!inserted || !m_inserted) return addHeld(id, 1, error);
    m_inserted->reset();
    m_inserted->bind(1, id).bind(2, m_tenant).bind(3, insertedRowid);
    bool found = false;
    if (!addRead(*m_inserted, 1, error, &found)) return false;
    return found || addHeld(id, 1, error);
}

bool RunningTotalsAsWritten::addHeld(const QString &id, qint64 sign, QString *error)
{
    if (!m_held) return true;
    m_held->reset();
    m_held->bind(1, id).bind(2, m_tenant);
    return addRead(*m_held, sign, error);
}

bool RunningTotalsAsWritten::addRead(SqlStatement &q, qint64 sign, QString *error, bool *found)
{
    const int rc = q.step();
    if (found) *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) addRow(q.handle(), sign);
    else if (rc != SQLITE_DONE) {
        if (error) *error = q.errorText();
        q.reset();
        return false;
    }
    q.reset();
    return true;
}

void RunningTotalsAsWritten::addRow(sqlite3_stmt *q, qint64 sign)
{
    int column = 0;
    for (const std::unique_ptr<Sums> &sums : m_sums) {
        const int first = column + 1; // after whether the document counts
        column = first + sums->width;
        if (sqlite3_column_int64(q, first - 1) == 0) continue;
        // The key as one text: each column its type, its length and its bytes.
        m_key.clear();
        for (int i = first; i < first + sums->keys; ++i) {
            const int type = sqlite3_column_type(q, i);
            const char *bytes = nullptr;
            int size = 0;
            double d = 0;
            if (type == SQLITE_FLOAT) {
                d = sqlite3_column_double(q, i);
                bytes = reinterpret_cast<const char *>(&d);
                size = int(sizeof d);
            } else if (type != SQLITE_NULL) {
                bytes = reinterpret_cast<const char *>(sqlite3_column_text(q, i));
                size = sqlite3_column_bytes(q, i);
            }
            m_key.append(char('0' + type));
            m_key.append(reinterpret_cast<const char *>(&size), sizeof size);
            m_key.append(bytes, size);
        }
        auto found = sums->entries.find(m_key);
        if (found == sums->entries.end()) {
            Sums::Entry made;
            for (qsizetype at = 0; at < m_key.size();) {
                int size = 0;
                std::memcpy(&size, m_key.constData() + at + 1, sizeof size);
                made.key.append(m_key.mid(at, 1) + m_key.mid(at + 1 + qsizetype(sizeof size), size));
                at += 1 + qsizetype(sizeof size) + size;
            }
            made.sums.assign(size_t(sums->width - sums->keys), 0);
            found = sums->entries.insert(m_key, std::move(made));
        }
        Sums::Entry &entry = *found;
        for (int i = 0; i < sums->width - sums->keys; ++i)
            entry.sums[size_t(i)] += sign * sqlite3_column_int64(q, first + sums->keys + i);
    }
}

bool RunningTotalsAsWritten::finish(QString *error)
{
    m_held.reset();
    m_inserted.reset();
    m_written = {};
    for (const std::unique_ptr<Sums> &sums : m_sums) {
        // Added as the triggers add a document: each sum to the one held
        // under its key; a key left with no document goes, as they take it.
        const QStringList columns = columnsOf(sums->totals);
        QStringList marks, added;
        for (int i = 0; i < columns.size(); ++i) {
            marks.append(QStringLiteral("?"));
            if (i >= sums->keys) added.append(QStringLiteral("%1 = %1 + excluded.%1").arg(columns.at(i)));
        }
        const QString table = QLatin1String(sums->totals.table);
        SqlStatement add(m_db, QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(%4) DO UPDATE SET %5;")
                                   .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")),
                                        columns.mid(0, sums->keys).join(QLatin1String(", ")),
                                        added.join(QLatin1String(", "))));
        SqlStatement emptied(m_db, QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?1 AND %2 <= 0;")
                                       .arg(table, columns.at(sums->keys)));
        for (const SqlStatement *q : {&add, &emptied})
            if (!q->isValid()) {
                if (error) *error = q->errorText();
                return false;
            }
        for (const Sums::Entry &entry : std::as_const(sums->entries)) {
            if (std::all_of(entry.sums.begin(), entry.sums.end(), [](qint64 x) { return x == 0; })) continue;
            sqlite3_stmt *s = add.handle();
            sqlite3_reset(s);
            for (int i = 0; i < sums->keys; ++i) {
                const QByteArray &value = entry.key.at(i);
                switch (value.at(0) - '0') {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(s, i + 1, value.mid(1).toLongLong());
                    break;
                case SQLITE_FLOAT: {
                    double d = 0;
                    std::memcpy(&d, value.constData() + 1, sizeof d);
                    sqlite3_bind_double(s, i + 1, d);
                    break;
                }
                case SQLITE_NULL:
                    sqlite3_bind_null(s, i + 1);
                    break;
                default:
                    sqlite3_bind_text(s, i + 1, value.constData() + 1, int(value.size() - 1), SQLITE_TRANSIENT);
                }
            }
            for (int i = 0; i < sums->width - sums->keys; ++i)
                sqlite3_bind_int64(s, sums->keys + i + 1, entry.sums[size_t(i)]);
            if (sqlite3_step(s) != SQLITE_DONE) {
                if (error) *error = add.errorText();
                sqlite3_reset(s);
                return false;
            }
        }
        emptied.bind(1, m_tenant);
        if (!emptied.exec()) {
            if (error) *error = emptied.errorText();
            return false;
        }
    }
    return putBackRunningTotals(m_db, error);
}

} // namespace solvanta
