#include "vault/WriteConnection.h"

#include "vault/BusinessScope.h"
#include "vault/ConnectionPragmas.h"
#include "vault/GatheredLogWrites.h"
#include "vault/LogFolder.h"
#include "vault/StatementObserver.h"
#include "vault/TriggerlessWrites.h"
#include "vault/VaultCore.h"

#include <QHash>

#include <memory>

#include <sqlite3.h>

namespace solvanta {

WriteTurn::Waiting::Waiting(WriteTurn &t) : turn(t)
{
    turn.m_waiting.fetch_add(1);
}

WriteTurn::Waiting::~Waiting()
{
    {
        // Under the gate, so a worker about to sleep on it cannot miss this.
        std::lock_guard<std::mutex> gate(turn.m_gate);
        turn.m_waiting.fetch_sub(1);
    }
    turn.m_noneWaiting.notify_all();
}

void WriteTurn::lock()
{
    const Waiting waiting(*this);
    m_turn.lock();
    m_vaultHolds.store(true);
}

void WriteTurn::unlock()
{
    const bool vaults = m_vaultHolds.exchange(false);
    if (!vaults) m_workerHolds.store(false);
    m_turn.unlock();
    if (!vaults) return;
    {
        // As in ~Waiting: a thread about to sleep on the gate cannot miss it.
        std::lock_guard<std::mutex> gate(m_gate);
    }
    m_noneWaiting.notify_all();
}

void WriteTurn::waitWhileVaultWrites(std::chrono::milliseconds most)
{
    std::unique_lock<std::mutex> gate(m_gate);
    m_noneWaiting.wait_for(gate, most, [this] { return !vaultWriting(); });
}

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point steadyAt(std::int64_t ms)
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

} // namespace

void WriteTurn::lockBehindTheVault()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> gate(m_gate);
            for (;;) {
                if (m_waiting.load() > 0) m_noneWaiting.wait(gate);
                else if (saleDue()) m_noneWaiting.wait_until(gate, steadyAt(m_dueUntilMs.load()));
                else break;
            }
        }
        // A write of the vault's own that begins waiting from here on waits for
        // this worker's one transaction at most.
        m_turn.lock();
        // A sale that came due meanwhile goes first all the same.
        if (!saleDue()) break;
        m_turn.unlock();
    }
    m_workerHolds.store(true);
    m_workerTurns.fetch_add(1);
}

WriteTurn::SaleDue::SaleDue(WriteTurn &turn, std::chrono::milliseconds longest) : m_turn(turn)
{
    std::lock_guard<std::mutex> gate(m_turn.m_gate);
    const std::int64_t until = steadyMs() + longest.count();
    // The first mark sets its own end; one beside it can only push it on.
    if (m_turn.m_salesDue.fetch_add(1) == 0 || until > m_turn.m_dueUntilMs.load()) m_turn.m_dueUntilMs.store(until);
    if (m_turn.m_saleComesDue && m_turn.saleDue()) m_turn.m_saleComesDue();
    saleDueForTheLog(true);
}

WriteTurn::SaleDue::~SaleDue()
{
    saleDueForTheLog(false);
    {
        std::lock_guard<std::mutex> gate(m_turn.m_gate);
        m_turn.m_salesDue.fetch_sub(1);
    }
    m_turn.m_noneWaiting.notify_all();
}

WriteTurn::VaultWaits::VaultWaits(WriteTurn &turn) : m_turn(turn)
{
    m_turn.m_vaultWaits.fetch_add(1);
    m_turn.wake();
}

WriteTurn::VaultWaits::~VaultWaits()
{
    m_turn.m_vaultWaits.fetch_sub(1);
}

bool WriteTurn::saleDue() const
{
    return m_salesDue.load() > 0 && m_vaultWaits.load() == 0 && steadyMs() < m_dueUntilMs.load();
}

void WriteTurn::waitWhileSaleDue(const std::function<bool()> &givesUp)
{
    std::unique_lock<std::mutex> gate(m_gate);
    while (saleDue() && !givesUp())
        m_noneWaiting.wait_until(gate, steadyAt(m_dueUntilMs.load()));
}

void WriteTurn::wake()
{
    {
        // As in ~Waiting: a thread about to sleep on the gate cannot miss it.
        std::lock_guard<std::mutex> gate(m_gate);
    }
    m_noneWaiting.notify_all();
}

void WriteTurn::whenSaleComesDue(std::function<void()> call)
{
    std::lock_guard<std::mutex> gate(m_gate);
    m_saleComesDue = std::move(call);
}

WriteTurn &vaultWriteTurn(const VaultCore &core)
{
    // Kept for as long as the process runs: a vault made later at the same
    // address takes the same turn, which is harmless.
    static std::mutex lock;
    static QHash<const VaultCore *, std::shared_ptr<WriteTurn>> turns;
    std::lock_guard<std::mutex> hold(lock);
    std::shared_ptr<WriteTurn> &turn = turns[&core];
    if (!turn) turn = std::make_shared<WriteTurn>();
    return *turn;
}

WriteConnection::WriteConnection(VaultCore &core, Triggers triggers) : ReadConnection(core, true), m_vault(core)
{
    if (!core.isOpen()) {
        errorSlot() = QStringLiteral("The vault is not open.");
        return;
    }
    sqlite3 *&db = handleSlot();
    // No mutex of SQLite's own: one thread uses the connection at a time.
    // Its commits leave room written ahead of the log's end, so that a sale
    // committed after one of them does not grow the log file (and flush its
    // metadata behind the disk's other writes).
    const int rc = sqlite3_open_v2(core.databasePath().toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, backgroundLogWritesVfs());
    const auto failed = [&] {
        errorSlot() = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        triggerless::forget(db);
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    };
    if (rc != SQLITE_OK || !db) {
        failed();
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    QString error;
    // Before any statement is prepared: turning the triggers off expires them.
    if (triggers == Triggers::Off && !triggerless::turnOff(core, db, &error)) {
        failed();
        errorSlot() = error;
        return;
    }
    traceStatementsWhenObserved(db);
    for (const char *pragma : kConnectionPragmas) {
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failed();
            return;
        }
    }
    vaultLogFolder(core).watch(db, core.databasePath());
    if (!businessscope::coverTables(core, db, &error, triggers == Triggers::Run)) {
        failed();
        errorSlot() = error;
        return;
    }
    if (triggers == Triggers::Off) {
        const QStringList unaccounted = triggerless::unaccountedTriggers(db, &error);
        if (!unaccounted.isEmpty()) {
            failed();
            errorSlot() = QStringLiteral("Triggers whose work this writer does not do: %1 %2")
                              .arg(unaccounted.join(QLatin1String(", ")), error);
        }
    }
}

WriteConnection::~WriteConnection()
{
    releaseTurn();
    triggerless::forget(handle());
}

void WriteConnection::takeTurn()
{
    if (m_turn) return;
    // The log this worker's last transactions left is folded first: the
    // fold then reaches the log's end, and this transaction begins it anew.
    vaultLogFolder(m_vault).waitForFoldBehindADueSale();
    vaultWriteTurn(m_vault).lockBehindTheVault();
    m_turn = true;
}

void WriteConnection::releaseTurn()
{
    if (!m_turn) return;
    m_turn = false;
    vaultWriteTurn(m_vault).unlock();
}

} // namespace solvanta
