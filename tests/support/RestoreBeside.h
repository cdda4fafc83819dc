// A backup restored as the program's restore does it: opened, then its rows
// written on a worker beside the till while this thread goes on turning its
// event loop. Returns once the restore has ended; the outcome says how
// (an error in it when the backup did not open or the restore did not start).
#pragma once

#include "data/VaultDatabase.h"
#include "services/backup/BackupReading.h"
#include "services/backup/VaultBackup.h"

#include <QtTest>

#include <memory>

namespace solvanta::test {

inline backup::RestoreOutcome restoredBesideTheTill(VaultDatabase &vault, const QByteArray &bytes,
                                                    const QString &passphrase = QString())
{
    backup::RestoreOutcome outcome;
    auto opened = std::make_shared<backup::OpenedBackup>();
    if (!backup::openBackup(vault, bytes, passphrase, opened.get(), &outcome.error)) return outcome;
    bool ended = false;
    if (!backup::restoreLater(vault, opened, std::make_shared<backup::RestoreProgress>(),
                              [&](const backup::RestoreOutcome &done) {
                                  outcome = done;
                                  ended = true;
                              })) {
        outcome.error = QStringLiteral("the restore did not start");
        return outcome;
    }
    if (!QTest::qWaitFor([&] { return ended; }, 120000)) outcome.error = QStringLiteral("the restore did not end");
    return outcome;
}

} // namespace solvanta::test
