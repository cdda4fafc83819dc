// The fold of the vault's write-ahead log into the vault file, beside the
// till. No connection that writes the vault folds the log at its own commit:
// a sale's commit that did so copied every page a pull had left in the log
// into the file and flushed it, on the window's thread. Each commit that
// leaves the log long tells the folder instead, and the folder's thread
// folds what no reader still needs (a passive checkpoint, flushed as it
// writes), once no write of the vault's own connection waits for the write
// turn or holds it, and no sale is due; a fold writing when a sale comes due
// stops where it is and is done again once the sale is stored. A worker writing many transactions (a pull) waits for
// the fold its last commit asked for before it takes the turn again, so the
// fold catches up with the end of the log and the next transaction begins
// the log anew: the log stays bounded however long the pull writes, and the
// sale's commit flushes its own pages only.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace solvanta {

class VaultCore;
class WriteTurn;

class LogFolder {
public:
    // How many frames a commit may leave in the log before it asks for a fold.
    static constexpr int kFramesBeforeFold = 256;

    explicit LogFolder(WriteTurn &turn);
    ~LogFolder();
    LogFolder(const LogFolder &) = delete;
    LogFolder &operator=(const LogFolder &) = delete;

    // Has the commits of `db`, a connection writing the file at
    // `databasePath`, ask for a fold once they leave the log long.
    void watch(sqlite3 *db, const QString &databasePath);
    // Asks for a fold of the log; one under way or asked for already counts.
    void request();
    // Waits until no fold is asked for or under way. The fold goes at once
    // even while a sale is due: the vault's own thread (a snapshot, the
    // close) waits here, and its sale cannot be stored before this ends.
    void waitForFold();
    // The same for a worker before it takes the write turn again: a fold
    // held back by a due sale is waited for until that sale is stored.
    void waitForFoldBehindADueSale();
    // Whether a fold is writing the file now, and how many folds have gone
    // past their wait for a due sale since the process began.
    bool folding() const;
    int foldsBegun() const;
    // Ends the folder's thread after the fold under way, and lets no fold
    // begin until watch() names the file again (the vault closes).
    void stop();
    // How many folds the folder has run since the process began, and how
    // many of its folds stopped part-way for a sale that came due.
    int foldsRun() const;
    int foldsGivenWay() const;

private:
    static int onCommit(void *folder, sqlite3 *db, const char *schema, int frames);
    void run();
    // Folds the log; false when the fold stopped for a sale come due.
    bool foldGivingWay(const QString &databasePath);
    void saleComesDue();

    WriteTurn &m_turn;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_folded; // no fold asked for or under way
    QString m_path;      // under m_lock; empty once stopped
    bool m_asked = false; // under m_lock
    bool m_folding = false; // under m_lock
    std::atomic_bool m_stopping{false};
    std::atomic_bool m_writing{false}; // the fold under way has begun writing
    std::atomic_int m_foldsBegun{0};
    int m_folds = 0;
    std::atomic_int m_givenWay{0};
    std::mutex m_foldLock;      // the fold's connection, while it is open
    sqlite3 *m_foldDb = nullptr; // under m_foldLock
    std::thread m_thread;
};

// Folds what no reader still needs of the log of the file at `databasePath`
// into it, through its own connection (a passive checkpoint, the file
// flushed as it is written). `opened`, when given, is told of the
// connection before the fold begins and of nullptr once it has ended.
// Returns SQLite's result: SQLITE_INTERRUPT when the fold was stopped.
int foldLogFile(const QString &databasePath, const std::function<void(sqlite3 *)> &opened = {});

// The one log folder of `core`'s file in this process.
LogFolder &vaultLogFolder(const VaultCore &core);

} // namespace solvanta
