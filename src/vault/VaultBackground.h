// The state the vault shares with its worker threads: the full integrity
// check that follows the open, and the snapshot copied while the program is
// idle. Internal to the vault core.
#pragma once

#include "vault/VaultCore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace solvanta {

// The log's checkpoints, on a thread and a connection of their own: a commit
// that leaves the log long only wakes it, and never copies the log into the
// file itself (VaultLifecycle.cpp).
struct LogCheckpoints {
    std::mutex lock;
    std::condition_variable wake;
    bool due = false;    // under lock
    bool stop = false;   // under lock
    std::string path;    // under lock
    std::thread thread;  // started by the first commit that needs it
};
// Ends the thread (a checkpoint under way first finishes) and closes its
// connection; the next commit that needs one starts it again. Called with the
// vault's lock held before the vault's connection checkpoints itself (SQLite
// refuses a checkpoint while another runs) or closes.
void stopLogCheckpoints(LogCheckpoints *checkpoints);

struct VaultCore::Background {
    std::mutex lock;
    sqlite3 *checkDb = nullptr; // the check's connection while it runs, for an interrupt
    bool stopCheck = false;     // under lock
    std::thread check;
    std::atomic<int> state{int(BackgroundCheck::NotRun)};
    QString detail;             // under lock
    QStringList damagedIndexes; // under lock
    bool mendedOnce = false;    // the thread that owns the vault only
    std::thread snapshot;
    std::atomic<bool> snapshotBusy{false};
    QDateTime lastCommit; // on the vault's clock, under the vault's mutex
    LogCheckpoints checkpoints;
};

} // namespace solvanta
