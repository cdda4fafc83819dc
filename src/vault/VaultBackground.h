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
#include <mutex>
#include <thread>

struct sqlite3;

namespace solvanta {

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
};

} // namespace solvanta
