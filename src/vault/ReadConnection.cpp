#include "vault/ReadConnection.h"

#include "vault/BusinessScope.h"
#include "vault/StatementObserver.h"
#include "vault/VaultCore.h"

#include <sqlite3.h>

namespace solvanta {

namespace {

thread_local ReadConnection *t_reading = nullptr;

} // namespace

bool ReadConnection::openFile(const QString &path, sqlite3 **db, QString *error)
{
    *db = nullptr;
    // No mutex of SQLite's own: one thread uses the connection at a time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK || !*db) {
        if (error)
            *error = *db ? QString::fromUtf8(sqlite3_errmsg(*db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (*db) sqlite3_close_v2(*db);
        *db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(*db, 1);
    traceStatementsWhenObserved(*db);
    // A checkpoint or a recovery of the vault's connection holds the file a
    // moment; the reader waits for it as the vault's connection would.
    sqlite3_busy_timeout(*db, 5000);
    return true;
}

ReadConnection::ReadConnection(const VaultCore &core) : m_core(&core)
{
    if (!core.isOpen()) {
        m_error = QStringLiteral("The vault is not open.");
        return;
    }
    openPath(core.databasePath());
    businessscope::attachReader(core, m_db);
}

ReadConnection::ReadConnection(const QString &databasePath)
{
    openPath(databasePath);
}

void ReadConnection::openPath(const QString &path)
{
    if (!openFile(path, &m_db, &m_error)) return;
    // The work this connection is for reads most of a large file once.
    sqlite3_exec(m_db, "PRAGMA mmap_size = 4294967296;", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
}

ReadConnection::~ReadConnection()
{
    m_prepared.clear();
    if (m_began) sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    if (m_core) businessscope::detachReader(m_db);
    if (m_db) sqlite3_close_v2(m_db);
}

bool ReadConnection::begin(QString *error)
{
    if (!m_db) {
        if (error) *error = m_error;
        return false;
    }
    if (m_began) return true;
    // BEGIN alone takes no snapshot: the first read does, so it reads at once.
    if (!execSql(m_db, "BEGIN;", &m_error)) {
        if (error) *error = m_error;
        return false;
    }
    SqlStatement first(m_db, "SELECT count(*) FROM sqlite_master;");
    if (!first.next()) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        if (error) *error = m_error;
        return false;
    }
    m_began = true;
    return true;
}

bool ReadConnection::tryReadSecureValue(const QString &key, QString *value)
{
    value->clear();
    if (!m_db || !m_core) return false;
    SqlStatement &stmt = preparedStatement(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;"));
    stmt.bind(1, key);
    const int rc = stmt.step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    const QString sealed = stmt.text(0);
    stmt.reset();
    bool ok = false;
    // The same context the vault seals its settings under.
    const QString text = m_core->decryptField(sealed, QStringLiteral("kv:") + key, &ok);
    if (ok) *value = text;
    return true;
}

SqlStatement &ReadConnection::preparedStatement(const QString &sql)
{
    return m_prepared.statement(m_db, sql);
}

ReadConnection::OnThisThread::OnThisThread(ReadConnection &connection) : m_previous(t_reading)
{
    t_reading = &connection;
}

ReadConnection::OnThisThread::~OnThisThread()
{
    t_reading = m_previous;
}

ReadConnection *ReadConnection::onThisThread(const VaultCore &core)
{
    ReadConnection *reading = t_reading;
    return reading && reading->m_core == &core ? reading : nullptr;
}

} // namespace solvanta
