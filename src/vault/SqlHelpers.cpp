/*
 * Wraps SQLite calls so that a missing connection or failed prepare turns into empty values and
 * error results. Text bindings and steps first pass through businessscope, which can refuse them
 * before SQLite sees them. A statement moves from prepare through bind and step to column reads,
 * and PreparedStatements keeps it for reuse by resetting it. Faults are also added to a per-thread
 * counter, so code that only sees a false from next() can still detect them. The test observer is
 * the state shared between threads and is guarded by one mutex.
 */
#include "vault/SqlHelpers.h"

#include "vault/BusinessScope.h"

#include "vault/ReadFaults.h"
#include "vault/StatementObserver.h"

#include <QDateTime>
#include <QMutex>

#include <sqlite3.h>

#include <cmath>

namespace solvanta {

namespace {

QMutex &observerMutex()
{
    static QMutex mutex;
    return mutex;
}

StatementObserver &statementObserver()
{
    static StatementObserver observer;
    return observer;
}

int onStatementTraced(unsigned, void *, void *, void *sql)
{
    // Called outside the lock: an observer that holds its thread up holds up
    // no other thread's statements.
    StatementObserver observer;
    {
        const QMutexLocker lock(&observerMutex());
        observer = statementObserver();
    }
    if (observer) observer(static_cast<const char *>(sql));
    return 0;
}

} // namespace

void setStatementObserverForTests(StatementObserver observer)
{
    const QMutexLocker lock(&observerMutex());
    statementObserver() = std::move(observer);
}

void traceStatementsWhenObserved(sqlite3 *db)
{
    if (!db) return;
    const QMutexLocker lock(&observerMutex());
    // The callback looks the observer up at each statement, so clearing the observer later
    // silences this connection although its trace stays registered.
    if (statementObserver()) sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &onStatementTraced, nullptr);
}

bool execSql(sqlite3 *db, const char *sql, QString *error)
{
    if (!db) {
        if (error) *error = QStringLiteral("The vault is not open.");
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error && message) *error = QString::fromUtf8(message);
    // The message is SQLite's allocation and is freed even when the caller passed no error string.
    if (message) sqlite3_free(message);
    return rc == SQLITE_OK;
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    if (!stmt) return {};
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    if (!bytes) return {};
    // The byte count is asked after sqlite3_column_text, so it measures the UTF-8 form; passing it
    // keeps text with embedded zero bytes whole.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
}

void bindText(sqlite3_stmt *stmt, int index, const QString &value)
{
    if (!stmt || businessscope::refuseTenantBinding(stmt, index, value)) return;
    const QByteArray utf8 = value.toUtf8();
    // A null QByteArray's data() is still a valid empty string, so this binds '' and never NULL.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

double quantityForBudget(bool taxInclusive, double budget, double unitPrice, double taxRatePercent)
{
    if (budget <= 0.0 || unitPrice <= 0.0001) return 0.0;
    double price = unitPrice;
    // With the flag set, tax is added to the unit price: a budget of 100 at 30 plus 16 percent
    // gives 100 / 34.8, rounded to 2.874.
    if (taxInclusive && taxRatePercent > 0.0) price *= 1.0 + taxRatePercent / 100.0;
    return std::round(budget / price * 1000.0) / 1000.0;
}

namespace {
// Only ever grows, so a caller compares the values before and after its own reads.
thread_local quint64 t_failedSteps = 0;
}

SqlStatement::SqlStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    if (!db) return;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A statement the schema does not answer (a table made on first use)
        // is the caller's to handle; a file that could not be read is a fault.
        if ((rc & 0xff) != SQLITE_ERROR) ++t_failedSteps;
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    businessscope::statementPrepared(db, m_stmt, sql);
}

// The temporary UTF-8 bytes live until the delegated constructor has returned.
SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : SqlStatement(db, sql.toUtf8().constData()) {}

// Asking again for the same text returns the same object and rewinds it, so a read still in
// progress must not request its own SQL. `db` is used only when preparing; one instance therefore
// serves one connection until clear().
SqlStatement &PreparedStatements::statement(sqlite3 *db, const QString &sql)
{
    const quintptr at = quintptr(sql.constData());
    // The low address bit is dropped because QChar data is two-byte aligned. Address 0x1000 gives
    // 0x800 ^ 0x20 = 2080, which is slot 32 of 64.
    Recent &recent = m_recent[((at >> 1) ^ (at >> 7)) % m_recent.size()];
    if (recent.statement && recent.sql.constData() == sql.constData() && recent.sql.size() == sql.size() &&
        recent.statement->isValid()) {
        recent.statement->reset();
        return *recent.statement;
    }
    std::shared_ptr<SqlStatement> &slot = m_bySql[sql];
    if (!slot || !slot->isValid()) slot = std::make_shared<SqlStatement>(db, sql);
    // A colliding text only loses this shortcut; its statement stays owned by m_bySql.
    recent = Recent{sql, slot};
    // Resetting keeps the earlier bindings, so each parameter has to be bound again.
    slot->reset();
    return *slot;
}

void PreparedStatements::clear()
{
    // Both tables share ownership, so a statement is finalized only once neither holds it.
    m_recent.fill(Recent());
    m_bySql.clear();
}

SqlStatement::~SqlStatement()
{
    // Reported while the handle still exists, since SQLite may reuse its address after finalizing.
    businessscope::statementFinalized(m_stmt);
    if (m_stmt) sqlite3_finalize(m_stmt);
}

QString SqlStatement::errorText() const
{
    // Checked first because a refused step never reached SQLite, whose message would belong to
    // some other call.
    if (m_refused) return businessscope::refusalText();
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("The vault is not open.");
}

SqlStatement &SqlStatement::bind(int index, const QString &value)
{
    bindText(m_stmt, index, value);
    return *this;
}

SqlStatement &SqlStatement::bindUtf8(int index, const QByteArray &utf8)
{
    if (m_stmt && !businessscope::refuseTenantBinding(m_stmt, index, utf8))
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

QByteArrayView SqlStatement::utf8View(int column) const
{
    if (!m_stmt) return {};
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!bytes) return {};
    return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqlStatement::utf8(int column) const
{
    if (!m_stmt) return {};
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!bytes) return {};
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
}

SqlStatement &SqlStatement::bind(int index, int value)
{
    if (m_stmt) sqlite3_bind_int(m_stmt, index, value);
    return *this;
}

SqlStatement &SqlStatement::bind(int index, qint64 value)
{
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqlStatement &SqlStatement::bind(int index, double value)
{
    if (m_stmt) sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

int SqlStatement::step()
{
    // Not counted as a failed step: the constructor has already counted prepare failures other
    // than SQLITE_ERROR.
    if (!m_stmt) return SQLITE_MISUSE;
    // A write naming another business than the one signed in does not run;
    // a read whose text names one finds nothing.
    m_refused = false;
    switch (businessscope::stepRefused(m_stmt)) {
    case businessscope::StepRefusal::Write:
        m_refused = true;
        return SQLITE_CONSTRAINT;
    case businessscope::StepRefusal::Read:
        // Looks like an empty result: next() gives false, exec() gives true, and neither
        // errorText() nor the failure counter shows the refusal.
        return SQLITE_DONE;
    case businessscope::StepRefusal::None:
        break;
    }
    const int rc = sqlite3_step(m_stmt);
    // Constraint violations reported by SQLite count here too, not just storage faults.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ++t_failedSteps;
    return rc;
}

quint64 failedSqlStepsOnThisThread()
{
    return t_failedSteps;
}

bool isStorageFailure(sqlite3 *db)
{
    // Meaningful only inside a transaction and straight after the failing call; outside one,
    // autocommit is on and the answer is true whatever the error.
    if (!db || sqlite3_get_autocommit(db)) return true; // SQLite gave up the transaction
    // The mask reduces extended codes to their primary one, so SQLITE_IOERR_READ (266) matches
    // SQLITE_IOERR (10).
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

bool SqlStatement::exec()
{
    // A statement that returns a row yields false here, even though it ran.
    return step() == SQLITE_DONE;
}

bool SqlStatement::next()
{
    // False means either the end of the rows or an error; failedSqlStepsOnThisThread() tells a
    // failed SQLite step from the end.
    return step() == SQLITE_ROW;
}

void SqlStatement::reset()
{
    if (m_stmt) sqlite3_reset(m_stmt);
}

qint64 SqlStatement::int64(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

int SqlStatement::integer(int column) const
{
    return m_stmt ? sqlite3_column_int(m_stmt, column) : 0;
}

double SqlStatement::real(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

bool SqlStatement::isNull(int column) const
{
    // Ask this before reading the column as another type, because SQLite leaves the reported type
    // undefined after a conversion.
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace solvanta
