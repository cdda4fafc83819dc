/*
 * Builds the main window from the shell's default setup, changed by the session's own values and,
 * when a test has stored one, by the setup in g_testSetup.
 */
#include "shell/SessionWindow.h"

#include "shell/mainwindow/MainWindow.h"

#include <optional>

namespace solvanta {

namespace {
std::optional<SessionWindowTestSetup> g_testSetup;
}

void setSessionWindowSetupForTests(const SessionWindowTestSetup *setup)
{
    // Copied, so the caller's struct may go away; windows already built keep their setup.
    g_testSetup = setup ? std::optional<SessionWindowTestSetup>(*setup) : std::nullopt;
}

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api, SyncEngine *sync, bool signedInNow)
{
    ShellSetup setup = defaultShellSetup();
    setup.signedInNow = signedInNow;
    setup.syncEngine = sync;
    if (g_testSetup) {
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = g_testSetup->startupChecks;
        setup.backgroundStart = g_testSetup->backgroundStart;
        setup.fitToScreen = g_testSetup->fitToScreen;
        setup.buildPagesWhenIdle = g_testSetup->buildPagesWhenIdle;
    }
    // No parent is passed: the caller owns the window.
    return new MainWindow(vault, api, std::move(setup));
}

} // namespace solvanta
