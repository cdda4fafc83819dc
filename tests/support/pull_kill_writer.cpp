// Test support for the killed-pull test: opens the vault in the given folder
// and writes the pulled page of the given JSON file beside its own thread, as
// the sync engine does, under the given cursor; prints "landed" once the
// page is written (or "refused: <why>") and exits. The test kills it with
// SIGKILL at moments of its choosing while the page is written.
#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: pull_kill_writer <vault folder> <page file> <cursor>\n");
        return 2;
    }
    VaultDatabase vault;
    QString error;
    if (!vault.open(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QJsonObject page = QJsonDocument::fromJson(file.readAll()).object();
    SyncApply *apply = SyncApply::of(vault);
    if (!apply) return 1;
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        std::printf("writing\n");
        std::fflush(stdout);
        apply->applyPulledChangesLater(vault.currentTenantId(), page, QString::fromLocal8Bit(argv[3]),
                                       [&](bool applied, const SyncPullOutcome &, const QString &why) {
                                           std::printf(applied ? "landed\n" : "refused: %s\n", qPrintable(why));
                                           std::fflush(stdout);
                                           status = applied ? 0 : 1;
                                           app.quit();
                                       });
    });
    app.exec();
    return status;
}
