#include "vault/LogFolder.h"

#include "vault/GatheredLogWrites.h"
#include "vault/VaultCore.h"
#include "vault/WriteConnection.h"

#include <QHash>

#include <memory>

#include <sqlite3.h>

namespace solvanta {

namespace {

// Longer than a sale's write and commit, even on a busy machine.
constexpr std::chrono::milliseconds kLongestWaitForTheVault{500};

} // namespace

int foldLogFile(const QString &databasePath, const std::function<void(sqlite3 *)> &opened)
{
    sqlite3 *db = nullptr;
    // Through the layer that flushes the vault file as the fold writes it:
    // the till's sales flush the log meanwhile, and must not wait behind
    // hundreds of megabytes of the fold's.
    int rc = sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             logFoldVfs());
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr); // opens the log
    if (rc == SQLITE_OK) {
        // After the statement: a statement begun clears a stop asked for before it.
        if (opened) opened(db);
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (opened) opened(nullptr);
    }
    sqlite3_close_v2(db);
    return rc;
}

LogFolder::LogFolder(WriteTurn &turn) : m_turn(turn)
{
    m_turn.whenSaleComesDue([this] { saleComesDue(); });
}

LogFolder::~LogFolder()
{
    m_turn.whenSaleComesDue({});
    stop();
}

void LogFolder::saleComesDue()
{
    // A checkpoint stopped part-way leaves the log as it was (what it wrote
    // of the file is written again by the next fold); the flag stays set
    // on the connection, so a stop that comes before the fold begins
    // stops it too.
    std::lock_guard<std::mutex> hold(m_foldLock);
    if (m_foldDb) sqlite3_interrupt(m_foldDb);
}

bool LogFolder::foldGivingWay(const QString &databasePath)
{
    const int rc = foldLogFile(databasePath, [this](sqlite3 *db) {
        std::lock_guard<std::mutex> hold(m_foldLock);
        m_foldDb = db;
        // Come due between the wait for it and this open.
        if (db && m_turn.saleDue()) sqlite3_interrupt(db);
        m_writing.store(db != nullptr);
    });
    return rc != SQLITE_INTERRUPT;
}

void LogFolder::watch(sqlite3 *db, const QString &databasePath)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_path = databasePath;
    }
    sqlite3_wal_hook(db, &LogFolder::onCommit, this);
}

int LogFolder::onCommit(void *folder, sqlite3 *, const char *, int frames)
{
    // On the committing thread, inside its commit: a word to the folder only.
    if (frames >= kFramesBeforeFold) static_cast<LogFolder *>(folder)->request();
    return SQLITE_OK;
}

void LogFolder::request()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_path.isEmpty() || m_stopping) return;
        m_asked = true;
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void LogFolder::run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_asked || m_stopping; });
        if (m_stopping) return;
        m_asked = false;
        m_folding = true;
        const QString path = m_path;
        hold.unlock();
        // A sale on its way to the file goes first: the fold's writes and
        // flushes come after its commit's flush, not before it. A write of
        // the vault's own held open for longer (an import on the window's
        // thread, or one that waits for this fold) has the fold beside it.
        // A sale the cashier is tendering has the file's flush to itself
        // when it comes.
        m_turn.waitWhileSaleDue([this] { return m_stopping.load(); });
        m_foldsBegun.fetch_add(1);
        m_turn.waitWhileVaultWrites(kLongestWaitForTheVault);
        const bool folded = foldGivingWay(path);
        hold.lock();
        m_folding = false;
        if (folded) {
            ++m_folds;
        } else {
            // Done again, whole, once the sale is stored.
            m_givenWay.fetch_add(1);
            if (!m_stopping) m_asked = true;
        }
        if (!m_asked) m_folded.notify_all();
    }
}

void LogFolder::waitForFoldBehindADueSale()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_folded.wait(hold, [this] { return !m_asked && !m_folding; });
}

void LogFolder::waitForFold()
{
    const WriteTurn::VaultWaits waits(m_turn);
    waitForFoldBehindADueSale();
}

bool LogFolder::folding() const
{
    return m_writing.load();
}

int LogFolder::foldsBegun() const
{
    return m_foldsBegun.load();
}

void LogFolder::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_path.clear();
        m_asked = false;
        m_stopping = true;
        ending = std::move(m_thread);
    }
    m_wake.notify_one();
    m_turn.wake();
    if (ending.joinable()) ending.join();
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = false;
    m_folding = false;
    m_folded.notify_all();
}

int LogFolder::foldsRun() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_folds;
}

int LogFolder::foldsGivenWay() const
{
    return m_givenWay.load();
}

LogFolder &vaultLogFolder(const VaultCore &core)
{
    // Kept for as long as the process runs, as the write turn is: the
    // connections' hooks point at it. The turns are kept from before, so
    // they outlast the folders at the process's end.
    WriteTurn &turn = vaultWriteTurn(core);
    static std::mutex lock;
    static QHash<const VaultCore *, std::shared_ptr<LogFolder>> folders;
    std::lock_guard<std::mutex> hold(lock);
    std::shared_ptr<LogFolder> &folder = folders[&core];
    if (!folder) folder = std::make_shared<LogFolder>(turn);
    return *folder;
}

} // namespace solvanta
