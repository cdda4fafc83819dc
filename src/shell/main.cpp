// Program start: identity, one instance per user, the vault, the crash guard,
// the stored theme, the cloud client and the session loop; after the event
// loop the vault is closed and everything goes in a fixed order.
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "shell/CrashGuard.h"
#include "shell/SessionLoop.h"
#include "shell/SingleInstance.h"
#include "shell/SolvantaApplication.h"
#include "shell/WorkspaceOpen.h"
#include "shell/auth/AuthWindow.h"
#include "shell/modes/ScreenshotModes.h"
#include "uikit/Glyphs.h"
#include "uikit/ScreenFit.h"
#include "uikit/WheelGuard.h"
#include "uikit/TableFit.h"
#include "uikit/Theme.h"
#include "vault/ProcessHeap.h"

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QLocalServer>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace solvanta;

namespace {

// Writes the window-shown notice once a widget of the session's window has
// been painted on screen (not the sign-in window's, nor a hidden page the
// window paints off screen to make it ready), then goes.
class WindowShownNotice : public QObject {
public:
    explicit WindowShownNotice(const SessionLoop *loop) : m_loop(loop) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_loop->currentWindow() &&
            static_cast<QWidget *>(watched)->window() == m_loop->currentWindow() &&
            static_cast<QWidget *>(watched)->isVisible()) {
            qApp->removeEventFilter(this);
            // After the paint under way has finished.
            QTimer::singleShot(0, this, [] {
                std::fputs(kWindowShownNotice, stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const SessionLoop *m_loop;
};

} // namespace

int main(int argc, char *argv[])
{
    fixHeapThresholds();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    SolvantaApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setOrganizationName(QStringLiteral("SolvantaDesk"));
    QApplication::setOrganizationDomain(QStringLiteral("solvanta.desk"));
    QApplication::setApplicationName(QStringLiteral("Solvanta Desk"));
    QApplication::setApplicationVersion(QStringLiteral(SOLVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta.png")));
    registerBundledFonts();
    // From the first window on (the setup wizard, the sign-in window): every
    // dialog fits the screen and the wheel changes only the focused box.
    installDialogScreenFit(&app);
    installWheelFocusGuard(&app);
    installHeadingRoomGuard(&app);

    const QStringList arguments = QCoreApplication::arguments();
    // The installer wizard and the two picture modes do their work and end here.
    // A picture option without its folder is no mode: it is a launch argument.
    const QString first = arguments.value(1);
    const bool pictureMode =
        first == QLatin1String("--capture-help-shots") || first == QLatin1String("--verify-ui-screenshots");
    int modeExitCode = 0;
    if ((first == QLatin1String("--setup-wizard") || (pictureMode && arguments.size() >= 3)) &&
        runCommandLineMode(arguments, &modeExitCode))
        return modeExitCode;
    const QString pendingLaunchArgument = arguments.size() >= 2 ? arguments.at(1) : QString();

    // A running instance of this user on this data folder takes the launch
    // argument; this start ends, and says so on the terminal it was started from.
    const QString dataFolder = defaultDataFolder();
    if (handOverToRunningInstance(pendingLaunchArgument, dataFolder)) {
        std::fputs(kAlreadyRunningNotice, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    }
    std::unique_ptr<QLocalServer> server(listenForOtherInstances(dataFolder));

    auto vault = std::make_unique<VaultDatabase>();
    MessageBoxQuestions questions;
    if (!openWorkspace(vault.get(), dataFolder, questions)) {
        vault.reset();
        server.reset();
        return 1;
    }

    VaultDatabase *openVault = vault.get();
    // Snapshots are taken while the program is idle (and when it closes), not at start.
    QTimer idleSnapshots;
    idleSnapshots.callOnTimeout([openVault] { openVault->snapshotWhenIdle(); });
    idleSnapshots.start(60 * 1000);
    // A termination signal ends the program as the Quit command does: the
    // session's window closes, every dialog and event loop ends, and the vault
    // is closed below (its numbering settled, its log folded in).
    std::unique_ptr<SessionLoop> session;
    installCrashGuard(dataFolder, [&session] {
        if (QWidget *window = session ? session->currentWindow() : nullptr) window->close();
        QCoreApplication::exit(0);
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible()) dialog->reject();
    });
    applyTheme(&app, vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) ==
                         QLatin1String("true"));
    auto api = std::make_unique<ApiClient>(vault.get());
    // One engine for the whole process, stopped until a session's window
    // starts it: it outlives each sign-out, so the replies to a session's
    // last pushes (the clock-out at sign-out) still land.
    auto sync = std::make_unique<SyncEngine>(vault.get(), api.get());

    session = std::make_unique<SessionLoop>(
        vault.get(), api.get(), sync.get(), pendingLaunchArgument, [&vault, &api] {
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

    std::unique_ptr<WindowShownNotice> shownNotice;
    if (qEnvironmentVariableIsSet(kReportWindowShownVariable))
        shownNotice = std::make_unique<WindowShownNotice>(loop);

    int exitCode = 0;
    if (session->runSession()) exitCode = QApplication::exec();
    shownNotice.reset();
    idleSnapshots.stop();
    vault->close();

    // Teardown in a fixed order: the session and its window (with the vault
    // already closed), the sync engine, the cloud client, the vault, the
    // socket server.
    session.reset();
    sync.reset();
    api.reset();
    vault.reset();
    server.reset();
    app.fileOpenHandler = nullptr;
    return exitCode;
}
