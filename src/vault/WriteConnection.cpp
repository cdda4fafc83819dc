#include "vault/WriteConnection.h"

#include "vault/BusinessScope.h"
#include "vault/ConnectionPragmas.h"
#include "vault/GatheredLogWrites.h"
#include "vault/StatementObserver.h"
#include "vault/VaultCore.h"

#include <QHash>

#include <memory>

#include <sqlite3.h>

namespace solvanta {

std::timed_mutex &vaultWriteTurn(const VaultCore &core)
{
    // Kept for as long as the process runs: a vault made later at the same
    // address takes the same turn, which is harmless.
    static std::mutex lock;
    static QHash<const VaultCore *, std::shared_ptr<std::timed_mutex>> turns;
    std::lock_guard<std::mutex> hold(lock);
    std::shared_ptr<std::timed_mutex> &turn = turns[&core];
    if (!turn) turn = std::make_shared<std::timed_mutex>();
    return *turn;
}

WriteConnection::WriteConnection(VaultCore &core) : ReadConnection(core, true), m_vault(core)
{
    if (!core.isOpen()) {
        errorSlot() = QStringLiteral("The vault is not open.");
        return;
    }
    sqlite3 *&db = handleSlot();
    // No mutex of SQLite's own: one thread uses the connection at a time.
    const int rc = sqlite3_open_v2(core.databasePath().toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, gatheredLogWritesVfs());
    const auto failed = [&] {
        errorSlot() = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    };
    if (rc != SQLITE_OK || !db) {
        failed();
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    traceStatementsWhenObserved(db);
    for (const char *pragma : kConnectionPragmas) {
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failed();
            return;
        }
    }
    QString error;
    if (!businessscope::coverTables(core, db, &error)) {
        failed();
        errorSlot() = error;
    }
}

WriteConnection::~WriteConnection()
{
    releaseTurn();
}

void WriteConnection::takeTurn()
{
    if (m_turn) return;
    vaultWriteTurn(m_vault).lock();
    m_turn = true;
}

void WriteConnection::releaseTurn()
{
    if (!m_turn) return;
    m_turn = false;
    vaultWriteTurn(m_vault).unlock();
}

} // namespace solvanta
