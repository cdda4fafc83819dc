// Test support for the crash guard: opens the vault in the given folder,
// commits one settings value (so the write-ahead log holds it), installs the
// guard with the vault's checkpoint, prints "ready" and waits in the event
// loop for the signal the test sends.
#include "data/VaultDatabase.h"
#include "shell/CrashGuard.h"

#include <QCoreApplication>

#include <cstdio>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_guard_child <vault folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    VaultDatabase vault;
    QString error;
    if (!vault.open(folder, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    if (!vault.writeSecureValue(QStringLiteral("crash_guard_probe"),
                                QStringLiteral("committed before the signal")))
        return 1;
    if (!installCrashGuard(folder, [&vault] { vault.checkpoint(); })) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
