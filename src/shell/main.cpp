// Program start: identity, one instance per user, the vault, the crash guard,
// the stored theme, the cloud client and the session loop; after the event
// loop the vault is closed and everything goes in a fixed order.
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/CrashGuard.h"
#include "shell/SessionLoop.h"
#include "shell/SingleInstance.h"
#include "shell/SolvantaApplication.h"
#include "shell/auth/AuthWindow.h"
#include "shell/modes/ScreenshotModes.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QDialog>
#include <QIcon>
#include <QLocalServer>
#include <QMessageBox>
#include <QMetaObject>
#include <QStandardPaths>

#include <memory>

using namespace solvanta;

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    SolvantaApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setOrganizationName(QStringLiteral("SolvantaDesk"));
    QApplication::setOrganizationDomain(QStringLiteral("solvanta.desk"));
    QApplication::setApplicationName(QStringLiteral("Solvanta Desk"));
    QApplication::setApplicationVersion(QStringLiteral(SOLVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta-128.png")));
    registerBundledFonts();

    const QStringList arguments = QCoreApplication::arguments();
    // The installer's wizard and the two picture modes run on their own: no
    // single instance, no user vault, no session.
    int modeExitCode = 0;
    if (runCommandLineMode(arguments, &modeExitCode)) return modeExitCode;
    const QString pendingLaunchArgument = arguments.size() >= 2 ? arguments.at(1) : QString();

    // A running instance of this user takes the launch argument; this start ends.
    if (handOverToRunningInstance(pendingLaunchArgument)) return 0;
    std::unique_ptr<QLocalServer> server(listenForOtherInstances());

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto vault = std::make_unique<VaultDatabase>();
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
        box.setTextFormat(Qt::PlainText);
        box.exec();
        vault.reset();
        server.reset();
        return 1;
    }
    // What a recovery did is shown once, on this start; the audit chain keeps it.
    const solvanta::VaultRecoveryReport recovery = vault->takeRecoveryReport();
    if (recovery.recovered)
        QMessageBox::warning(nullptr, QStringLiteral("Vault Recovered"), recovery.summary());

    VaultDatabase *openVault = vault.get();
    installCrashGuard(dataFolder, [openVault] { openVault->checkpoint(); });
    applyTheme(&app, vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) ==
                         QLatin1String("true"));
    auto api = std::make_unique<ApiClient>(vault.get());

    auto session =
        std::make_unique<SessionLoop>(vault.get(), api.get(), pendingLaunchArgument, [&vault, &api] {
            AuthWindow window(vault.get(), api.get());
            return window.exec() == QDialog::Accepted;
        });
    SessionLoop *loop = session.get();
    QLocalServer *listener = server.get();
    QObject::connect(listener, &QLocalServer::newConnection, &app, [listener, loop, &app] {
        onSingleInstanceConnection(listener, &app, [loop] { return loop->currentWindow(); });
    });
    app.fileOpenHandler = [loop](const QString &text) {
        if (QWidget *window = loop->currentWindow())
            QMetaObject::invokeMethod(window, "handleLaunchArgument", Qt::DirectConnection,
                                      Q_ARG(QString, text));
    };

    int exitCode = 0;
    if (session->runSession()) exitCode = QApplication::exec();
    vault->close();

    // Teardown in a fixed order: the session and its window (with the vault
    // already closed), the cloud client, the vault, the socket server.
    session.reset();
    api.reset();
    vault.reset();
    server.reset();
    app.fileOpenHandler = nullptr;
    return exitCode;
}
