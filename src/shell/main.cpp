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
    solvanta::VaultOpenOptions options;
    bool opened = vault->open(dataFolder, options, &error);
    // Two refusals are questions for the user: another window holds the vault,
    // or its database is gone while its snapshots remain.
    while (!opened) {
        const solvanta::VaultOpenRefusal refusal = vault->lastOpenRefusal();
        if (refusal == solvanta::VaultOpenRefusal::InUseByAnotherWindow && !options.openAnyway) {
            if (QMessageBox::question(
                    nullptr, QStringLiteral("Vault Already Open"),
                    error + QStringLiteral("\n\nOpen it anyway? Two windows writing to one vault "
                                           "can overwrite each other's work.")) != QMessageBox::Yes)
                break;
            options.openAnyway = true;
        } else if (refusal == solvanta::VaultOpenRefusal::DatabaseMissing &&
                   options.whenDatabaseMissing == solvanta::VaultOpenOptions::MissingDatabase::Refuse) {
            if (QMessageBox::question(nullptr, QStringLiteral("Vault Database Missing"), error) !=
                QMessageBox::Yes)
                break;
            options.whenDatabaseMissing = solvanta::VaultOpenOptions::MissingDatabase::RestoreNewestSnapshot;
        } else {
            break;
        }
        opened = vault->open(dataFolder, options, &error);
    }
    if (!opened) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Unable to Open Workspace"),
                        QStringLiteral("Solvanta Desk could not open your local workspace folder:\n") + error,
                        QMessageBox::Ok);
        box.exec();
        delete vault;
        return 1;
    }
    // What a recovery did is shown once, on this start; the audit chain keeps it.
    const solvanta::VaultRecoveryReport recovery = vault->takeRecoveryReport();
    if (recovery.recovered)
        QMessageBox::warning(nullptr, QStringLiteral("Vault Recovered"), recovery.summary());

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
