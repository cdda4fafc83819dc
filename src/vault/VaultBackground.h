// The state the vault shares with its worker threads: the full integrity
// check that follows the open, the snapshot copied while the program is
// idle and the fold of a large commit's log. Internal to the vault core.
#pragma once

#include "vault/VaultCore.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
    std::thread logFold; // foldLogBesideTheTill()
    std::thread work;    // startWorkBesideTheTill()
    std::atomic<bool> workBusy{false};
    QDateTime lastCommit; // on the vault's clock, under the vault's mutex
    // The record of issued numbers (IssuedNumbers.cpp), under the vault's
    // mutex: the numbers known handed out whatever the database holds, and
    // whether this open made the database file anew.
    QHash<QString, qint64> numberFloors;
    bool databaseWasMissing = false;
    // The numbers noted inside the open transaction whose mark no trigger
    // raised (the registers kept in settings): the commit writes theirs.
    QHash<QString, qint64> unmarkedNumbers;

    // The quick check of a file opened with its check on the worker (see
    // vault/OpenCheck.h): the first thing the worker runs, before the full
    // check. Commits to the file wait for its verdict.
    enum class OpenCheck { Settled, Pending, Damaged, Unreadable };
    bool quickFirst = false;                         // the next check started begins with the quick one
    std::atomic<int> openCheck{int(OpenCheck::Settled)};
    std::condition_variable openCheckDone;           // with lock
    QString openCheckDetail;                         // under lock
    int openCheckRc = 0;                             // under lock
    quint64 openGeneration = 0;                      // the thread that owns the vault only

    // Waits until the open's quick check has a verdict.
    OpenCheck waitForOpenCheck()
    {
        std::unique_lock<std::mutex> guard(lock);
        openCheckDone.wait(guard, [this] { return openCheck.load() != int(OpenCheck::Pending); });
        return OpenCheck(openCheck.load());
    }
    void settleOpenCheck(OpenCheck verdict, const QString &detail = QString(), int rc = 0)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            openCheckDetail = detail;
            openCheckRc = rc;
            openCheck = int(verdict);
        }
        openCheckDone.notify_all();
    }

    // What the open does once the file is known to be (or taken as) sound:
    // the key check, the schema, the seeding, the report of a recovery and
    // the first snapshot; then the checks that follow in the background.
    static bool completeOpen(VaultCore &core, bool keyExists, bool quickCheckFirst, QString *error);
    // The recovery of a file whose quick check on the worker found damage,
    // on the thread that owns the vault, once the event loop gets to it.
    static void recoverAfterOpen(VaultCore &core, quint64 generation);
    // Tells the user that the file could not be read by that check.
    static void tellUnreadableAfterOpen(VaultCore &core, quint64 generation);
    static Background &of(VaultCore &core);
};

} // namespace solvanta
