// Program start: identity, then the vault in the application-data folder.
// The application shell (single instance, sign-in, main window) builds on this.
#include "data/VaultDatabase.h"
#include "vault/VaultKeyFile.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setOrganizationName(QStringLiteral("SolvantaDesk"));
    QApplication::setOrganizationDomain(QStringLiteral("solvanta.desk"));
    QApplication::setApplicationName(QStringLiteral("Solvanta Desk"));
    QApplication::setApplicationVersion(QStringLiteral(SOLVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.solvanta.desk"));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto *vault = new solvanta::VaultDatabase;
    QString error;
    if (!vault->open(dataFolder, &error)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Unable to Open Workspace"),
                        QStringLiteral("Solvanta Desk could not open your local workspace folder:\n") + error,
                        QMessageBox::Ok);
        box.exec();
        delete vault;
        return 1;
    }

    // The sign-in window is not built yet: say where the vault lives, then end.
    std::printf("Solvanta Desk opened its vault in %s\n"
                "(%s, %s and recovery snapshots under snapshots/).\n"
                "The sign-in window is not built yet, so the program ends here.\n",
                qPrintable(QDir::toNativeSeparators(dataFolder)), solvanta::kVaultDatabaseFileName,
                solvanta::kVaultKeyFileName);
    vault->close();
    delete vault;
    return 0;
}
