// Test support for the killed-commit test: opens the vault in the given
// folder and hands in cluster commits from the given approved terminal until
// it is killed, each an attendance row named after its operation id,
// printing each accepted operation id on its own line.
#include "data/VaultDatabase.h"
#include "WriterChild.h"
#include "services/lan/LanCluster.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdio>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VaultDatabase vault;
    if (const int failed = openWriterVault(argc, argv, 3, "cluster_commit_writer <vault folder> <terminal id> <op prefix>", vault)) return failed;
    QString error;
    const QString terminal = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    for (int i = 0;; ++i) {
        const QString op = prefix + QString::number(i);
        const QJsonObject reply =
            commitClusterOperation(&vault, terminal, op, QStringLiteral("attendance"),
                                   QJsonObject{{QStringLiteral("id"), op},
                                               {QStringLiteral("staff_name"), QStringLiteral("Till shift")}},
                                   QStringLiteral("127.0.0.1"), &error);
        if (!reply.value(QStringLiteral("ok")).toBool()) {
            std::fprintf(stderr, "commit refused: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(op));
        std::fflush(stdout);
    }
}
