#include "vault/RunningTotals.h"

#include "vault/SqlHelpers.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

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

namespace {

// The key of one total as addRow() makes it: each column its SQLite type,
// its length and its bytes.
void appendKey(QByteArray &key, int type, const char *bytes, int size)
{
    key.append(char('0' + type));
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key.append(bytes, size);
}

void appendKey(QByteArray &key, QByteArrayView text)
{
    appendKey(key, SQLITE_TEXT, text.data(), int(text.size()));
}

// Reals summed from the values a write bound stay below 2^52 in size: their
// sums, differences and thousandths are then never infinite nor NaN (which
// SQLite would make NULL).
constexpr double kSummedBound = 4503599627370496.0;

// The number SQLite 3.40 makes of a text bound into a REAL column
// (sqlite3AtoF, then the column's affinity), for the forms a document's
// figures are written in: an optional minus, digits, and a point followed by
// digits, at most 18 of them significant. A whole number of at most 15 digits is
// kept as the integer it is and read as a real. False for any other text.
// The digits make one integer, divided by the power of ten the point stands
// for in long double, as SQLite divides: the quotient then rounds to a
// double as SQLite's does (once in 64 bits, then in 53), which now and then
// is not the double nearest the text.
bool realOfText(QByteArrayView t, double *out)
{
    qsizetype at = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (negative) ++at;
    // The digits from the first that is not 0 (the significant ones) make s.
    qint64 s = 0;
    int digits = 0, whole = 0, fraction = 0;
    const auto take = [&s, &digits](char c) {
        if (digits < 18) s = s * 10 + (c - '0');
        if (s != 0) ++digits;
    };
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++whole)
        take(t[at]);
    if (at < t.size() && t[at] == '.') {
        for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++fraction)
            take(t[at]);
        if (fraction == 0 || fraction > 300) return false;
    }
    if (at != t.size() || whole == 0 || digits > 18) return false;
    if (fraction == 0) {
        if (digits > 15) return false;
        *out = double(negative ? -s : s);
        return true;
    }
    if (s == 0) {
        *out = negative ? -0.0 : 0.0;
        return true;
    }
    int e = fraction;
    while (e > 0 && s % 10 == 0) {
        s /= 10;
        --e;
    }
    if (negative) s = -s;
    if (e == 0) {
        *out = double(s);
        return true;
    }
    long double scale = 1.0;
    while (e % 22) {
        scale *= 1.0e+1;
        --e;
    }
    while (e > 0) {
        scale *= 1.0e+22;
        e -= 22;
    }
    *out = double(s / scale);
    return true;
}

// A bound value as its REAL column holds it; false when not summed exactly.
bool storedReal(const BoundDocumentFigures::Value &v, double *out)
{
    switch (v.kind) {
    case BoundDocumentFigures::Value::Real:
        *out = v.real;
        break;
    case BoundDocumentFigures::Value::Integer:
        if (v.integer > qint64(kSummedBound) || v.integer < -qint64(kSummedBound)) return false;
        *out = double(v.integer);
        break;
    case BoundDocumentFigures::Value::Text:
        if (!realOfText(v.text, out)) return false;
        break;
    }
    return std::fabs(*out) < kSummedBound; // NaN fails too
}

// A bound value as its INTEGER column holds it: an integer, or a text of an
// optional minus and at most 15 digits.
bool storedInteger(const BoundDocumentFigures::Value &v, qint64 *out)
{
    if (v.kind == BoundDocumentFigures::Value::Integer) {
        *out = v.integer;
        return true;
    }
    if (v.kind != BoundDocumentFigures::Value::Text) return false;
    const QByteArrayView t = v.text;
    const qsizetype first = !t.isEmpty() && t[0] == '-' ? 1 : 0;
    if (t.size() == first || t.size() - first > 15) return false;
    qint64 n = 0;
    for (qsizetype at = first; at < t.size(); ++at) {
        if (t[at] < '0' || t[at] > '9') return false;
        n = n * 10 + (t[at] - '0');
    }
    *out = first ? -n : n;
    return true;
}

// A bound value as its TEXT column holds it: only a text is taken as it is.
bool storedText(const BoundDocumentFigures::Value &v, QByteArrayView *out)
{
    if (v.kind != BoundDocumentFigures::Value::Text) return false;
    *out = v.text;
    return true;
}

// CAST(ROUND((x) * 1000) AS INTEGER) as SQLite 3.40 works it out: the
// product rounded to a double on its own (the build makes no fused
// multiply-add of it), then round() to no digits, which leaves alone a
// value beyond 2^52 (it has no fraction) and otherwise adds a half away from
// zero and truncates, then the cast, which clamps to the 64-bit range.
qint64 thousandths(double x)
{
    double r = x * 1000;
    if (!(r < -4503599627370496.0 || r > 4503599627370496.0)) r = double(qint64(r + (r < 0 ? -0.5 : 0.5)));
    constexpr qint64 kLeast = std::numeric_limits<qint64>::min(), kMost = std::numeric_limits<qint64>::max();
    if (r <= double(kLeast)) return kLeast;
    if (r >= double(kMost)) return kMost;
    return qint64(r);
}

// The literal a statement's text holds, as SQLite reads it.
double literal(const char *text)
{
    double d = 0;
    realOfText(QByteArrayView(text), &d);
    return d;
}

// Texts SQLite reads into a number otherwise than the nearest double would
// be read by a reading in doubles alone, and the thresholds the totals
// compare with: begin() checks this SQLite reads each as realOfText() does.
constexpr const char *kProbeTexts[] = {"0.001",
                                       "0.0001",
                                       "1.0005",
                                       "-7.0004999999999997",
                                       "0.30000000000000004",
                                       "2571.5806876399702",
                                       "2967.7295787465218",
                                       "726.77269614459226",
                                       "960.5529063715511",
                                       "7761.1441605397813",
                                       "434.14539124209267",
                                       "999999999999.99",
                                       "4503599627370.4965",
                                       "120"};

bool readsTextsAsSummed(sqlite3 *db)
{
    SqlStatement cast(db, "SELECT CAST(?1 AS REAL);");
    for (const char *text : kProbeTexts) {
        cast.reset();
        cast.bind(1, QString::fromLatin1(text));
        if (cast.step() != SQLITE_ROW) return false;
        double mine = 0;
        const double theirs = cast.real(0);
        if (!realOfText(QByteArrayView(text), &mine) || std::memcmp(&mine, &theirs, sizeof mine) != 0) return false;
    }
    return true;
}

// Whether the columns the sums from bound values read are declared with the
// affinity those sums take them by.
bool columnsAsSummed(sqlite3 *db)
{
    static const QHash<QString, QString> kDeclared{
        {QStringLiteral("tenant_id"), QStringLiteral("TEXT")},
        {QStringLiteral("doc_type"), QStringLiteral("TEXT")},
        {QStringLiteral("status"), QStringLiteral("TEXT")},
        {QStringLiteral("payment_method"), QStringLiteral("TEXT")},
        {QStringLiteral("deferred_schedule_id"), QStringLiteral("TEXT")},
        {QStringLiteral("created_at"), QStringLiteral("TEXT")},
        {QStringLiteral("subtotal"), QStringLiteral("REAL")},
        {QStringLiteral("tax_total"), QStringLiteral("REAL")},
        {QStringLiteral("grand_total"), QStringLiteral("REAL")},
        {QStringLiteral("amount_paid"), QStringLiteral("REAL")},
        {QStringLiteral("cost_total"), QStringLiteral("REAL")},
        {QStringLiteral("deposit_part"), QStringLiteral("REAL")},
        {QStringLiteral("others_part"), QStringLiteral("REAL")},
        {QStringLiteral("wallet_deposit"), QStringLiteral("INTEGER")},
        {QStringLiteral("debt_repayment"), QStringLiteral("INTEGER")},
    };
    SqlStatement info(db, "SELECT name, type FROM pragma_table_info('documents');");
    int matched = 0;
    while (info.next()) {
        const auto found = kDeclared.find(info.text(0));
        if (found == kDeclared.end()) continue;
        if (info.text(1).compare(*found, Qt::CaseInsensitive) != 0) return false;
        ++matched;
    }
    return matched == int(kDeclared.size());
}

// The columns each total adds, as the sums from bound values make them.
constexpr const char *kSummedColumns[] = {
    "tenant_id, doc_type, status, payment_method, deferred, doc_count, grand_total, tax_total, paid_part, "
    "owed_part, cost_part, deposit_part, unsold_part",
    "tenant_id, doc_type, status, payment_method, deferred, doc_count, grand_total, tax_total, subtotal, "
    "unsold_part",
    "tenant_id, quarter, doc_count, sales_total",
};

bool oneOf(QByteArrayView text, std::initializer_list<const char *> values)
{
    for (const char *value : values)
        if (text == QByteArrayView(value)) return true;
    return false;
}

// SOLVANTA_PLAIN_STAMP: "yyyy-MM-ddTHH:mm:ssZ", or with milliseconds.
bool plainStamp(QByteArrayView t)
{
    static constexpr char kShort[] = "0000-00-00T00:00:00Z", kLong[] = "0000-00-00T00:00:00.000Z";
    const auto matches = [&t](const char *form, qsizetype size) {
        if (t.size() != size) return false;
        for (qsizetype i = 0; i < size; ++i) {
            if (form[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != form[i]) return false;
        }
        return true;
    };
    return matches(kShort, qsizetype(sizeof kShort - 1)) || matches(kLong, qsizetype(sizeof kLong - 1));
}

} // namespace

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
    m_boundSummed = columnsAsSummed(m_db) && readsTextsAsSummed(m_db);
    for (std::size_t i = 0; i < m_sums.size() && m_boundSummed; ++i)
        m_boundSummed = i < std::size(kSummedColumns) && std::strcmp(m_sums[i]->totals.columns, kSummedColumns[i]) == 0;
    m_boundSummed = m_boundSummed && m_sums.size() == std::size(kSummedColumns);
    return true;
}

bool RunningTotalsAsWritten::takingOut(const QString &id, QString *error)
{
    m_nothingHeld = QString();
    m_lastInserted = false;
    if (!m_anyHeld && !m_written.contains(id)) return true; // nothing held under it
    if (!m_held) return true;
    m_held->reset();
    m_held->bind(1, id).bind(2, m_tenant);
    bool found = true;
    if (!addRead(*m_held, -1, error, &found)) return false;
    if (!found) m_nothingHeld = id;
    return true;
}

bool RunningTotalsAsWritten::puttingIn(const QString &id, qint64 insertedRowid, QString *error)
{
    return putIn(id, insertedRowid, nullptr, error);
}

bool RunningTotalsAsWritten::puttingIn(const QString &id, qint64 insertedRowid, const BoundDocumentFigures &bound,
                                       QString *error)
{
    return putIn(id, insertedRowid, &bound, error);
}

bool RunningTotalsAsWritten::putIn(const QString &id, qint64 insertedRowid, const BoundDocumentFigures *bound,
                                   QString *error)
{
    if (m_anyHeld) {
        // Nothing held under the id just before: the write inserted the row.
        const bool inserted = !m_nothingHeld.isNull() && m_nothingHeld == id;
        m_nothingHeld = QString();
        m_lastInserted = inserted;
        if (inserted && bound && m_boundSummed && addBound(*bound)) return true;
        return addHeld(id, 1, error);
    }
    // Nothing was held under the id before this write unless it was written
    // since: then the write inserted the row, at `insertedRowid`.
    const bool inserted = !m_written.contains(id);
    if (inserted) m_written.insert(id);
    m_lastInserted = inserted;
    if (inserted && bound && m_boundSummed && addBound(*bound)) return true;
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
    std::array<qint64, 16> values{};
    for (const std::unique_ptr<Sums> &sums : m_sums) {
        const int first = column + 1; // after whether the document counts
        column = first + sums->width;
        if (sqlite3_column_int64(q, first - 1) == 0) continue;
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
            appendKey(m_key, type, bytes, size);
        }
        const int summed = sums->width - sums->keys;
        Q_ASSERT(summed <= int(values.size()));
        for (int i = 0; i < summed && i < int(values.size()); ++i)
            values[std::size_t(i)] = sqlite3_column_int64(q, first + sums->keys + i);
        addPart(*sums, m_key, values.data(), sign);
    }
}

void RunningTotalsAsWritten::addPart(Sums &sums, const QByteArray &key, const qint64 *values, qint64 sign)
{
    auto found = sums.entries.find(key);
    if (found == sums.entries.end()) {
        Sums::Entry made;
        for (qsizetype at = 0; at < key.size();) {
            int size = 0;
            std::memcpy(&size, key.constData() + at + 1, sizeof size);
            made.key.append(key.mid(at, 1) + key.mid(at + 1 + qsizetype(sizeof size), size));
            at += 1 + qsizetype(sizeof size) + size;
        }
        made.sums.assign(size_t(sums.width - sums.keys), 0);
        found = sums.entries.insert(key, std::move(made));
    }
    Sums::Entry &entry = *found;
    for (int i = 0; i < sums.width - sums.keys; ++i)
        entry.sums[size_t(i)] += sign * values[i];
}

bool RunningTotalsAsWritten::addBound(const BoundDocumentFigures &bound)
{
    // Each value as its column holds it.
    QByteArrayView tenant, docType, status, method, deferredId, createdAt;
    double subtotal = 0, tax = 0, grand = 0, paidIn = 0, cost = 0, deposit = 0, others = 0;
    qint64 wallet = 0, repayment = 0;
    if (!storedText(bound.tenantId, &tenant) || !storedText(bound.docType, &docType) ||
        !storedText(bound.status, &status) || !storedText(bound.paymentMethod, &method) ||
        !storedText(bound.deferredScheduleId, &deferredId) || !storedText(bound.createdAt, &createdAt) ||
        !storedReal(bound.subtotal, &subtotal) || !storedReal(bound.taxTotal, &tax) ||
        !storedReal(bound.grandTotal, &grand) || !storedReal(bound.amountPaid, &paidIn) ||
        !storedReal(bound.costTotal, &cost) || !storedReal(bound.depositPart, &deposit) ||
        !storedReal(bound.othersPart, &others) || !storedInteger(bound.walletDeposit, &wallet) ||
        !storedInteger(bound.debtRepayment, &repayment))
        return false;
    static const double kPaidFloor = literal("0.001"), kTaxFloor = literal("0.0001");

    // What the triggers add over NEW, expression by expression: the key
    // (SOLVANTA_TOTALS_KEY, SOLVANTA_TAXED_KEY; payment_method and the
    // schedule are never NULL as bound), SOLVANTA_SELLS_NOTHING,
    // SOLVANTA_BOOK_SALES_ROLE, SOLVANTA_UNSOLD_PART, SOLVANTA_PAID and the
    // parts of the sums (BookSalesSql.h, VaultSchema.cpp,
    // TaxedTakingsTotals.cpp, TakingsQuarters.cpp). Text compares as bytes
    // (the columns' BINARY collation); an integer met with a real is made a
    // double first, as SQLite does.
    const bool deferred = !deferredId.isEmpty();
    const bool sellsNothing = wallet != 0 || (docType == QByteArrayView("receipt") && repayment != 0);
    int role = 0;
    if (status == QByteArrayView("void") || deferred || sellsNothing ||
        oneOf(docType, {"quote", "delivery_note", "purchase_order", "proforma_invoice", "financial_statement",
                        "grn", "payment_voucher"}))
        role = 0;
    else if (docType == QByteArrayView("credit_note"))
        role = -1;
    else if (oneOf(docType, {"receipt", "invoice", "debit_note"}) || status == QByteArrayView("paid"))
        role = 1;
    const double unsold = sellsNothing ? grand : deposit + others;
    // MIN(amount_paid, grand_total): the second when the first is not below it.
    const double paid = paidIn >= grand ? grand : paidIn;
    const double owed = grand - paid;
    const double sales = double(role) * (grand - deposit - others);

    const qint64 documentParts[] = {1,
                                    thousandths(grand),
                                    thousandths(tax),
                                    paid > kPaidFloor ? thousandths(paid) : 0,
                                    owed > kPaidFloor ? thousandths(owed) : 0,
                                    thousandths(cost),
                                    thousandths(deposit),
                                    thousandths(unsold)};
    const qint64 taxedParts[] = {1, thousandths(grand), thousandths(tax), thousandths(subtotal), thousandths(unsold)};
    const qint64 quarterParts[] = {1, thousandths(sales)};

    const char deferredText = deferred ? '1' : '0';
    m_key.clear();
    appendKey(m_key, tenant);
    appendKey(m_key, docType);
    appendKey(m_key, status);
    appendKey(m_key, method);
    appendKey(m_key, SQLITE_INTEGER, &deferredText, 1);
    addPart(*m_sums[0], m_key, documentParts, 1);
    if (tax > kTaxFloor) addPart(*m_sums[1], m_key, taxedParts, 1);
    if (role != 0 && plainStamp(createdAt)) {
        // substr(created_at, 1, 14) || (CAST(substr(created_at, 15, 2) AS INTEGER) / 15)
        const int minute = (createdAt[14] - '0') * 10 + (createdAt[15] - '0');
        char quarter[15];
        std::memcpy(quarter, createdAt.data(), 14);
        quarter[14] = char('0' + minute / 15);
        m_key.clear();
        appendKey(m_key, tenant);
        appendKey(m_key, SQLITE_TEXT, quarter, int(sizeof quarter));
        addPart(*m_sums[2], m_key, quarterParts, 1);
    }
    ++m_summedFromBound;
    return true;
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
