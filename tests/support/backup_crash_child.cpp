// Test support for the killed-backup tests. "restore <vault folder> <file>"
// opens the vault and restores the file into it, printing "restoring" before
// and "restored" after; "write <vault folder> <file>" writes the backup over
// the file again and again, printing "wrote" after each, until it is killed.
#include "data/VaultDatabase.h"
#include "services/backup/VaultBackup.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: backup_crash_child restore|write <vault folder> <file>\n");
        return 2;
    }
    VaultDatabase vault;
    QString error;
    if (!vault.open(QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[3]);
    if (std::strcmp(argv[1], "restore") == 0) {
        std::printf("restoring\n");
        std::fflush(stdout);
        const backup::RestoreOutcome outcome = backup::restoreBackupFile(vault, file, QString());
        if (outcome.restored < 0) {
            std::fprintf(stderr, "restore failed: %s\n", qPrintable(outcome.error));
            return 1;
        }
        std::printf("restored\n");
        std::fflush(stdout);
        return 0;
    }
    for (;;) {
        if (!backup::writeBackupFile(vault, file, QString(), &error)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("wrote\n");
        std::fflush(stdout);
    }
}
