// The one place a signed-in session gets its window: the main window. The
// session loop and the single-instance socket reach whatever this returns
// only through its signal sessionLoggedOut() and its invokable
// handleLaunchArgument(QString).
#pragma once

class QWidget;

namespace solvanta {

class ApiClient;
class SyncEngine;
class VaultDatabase;

// signedInNow: the session comes from the sign-in window just now rather than
// from the vault (a stored session opens behind the screen lock when a lock
// PIN is set). `sync`: the program's engine, kept across the sessions' windows.
QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api, SyncEngine *sync, bool signedInNow = false);

// What a test may change of the windows createSessionWindow builds; the rest
// is the program's own. The LAN host listens and announces on loopback only.
struct SessionWindowTestSetup {
    bool startupChecks = false;   // the wizard or check-in shortly after the window opens
    bool backgroundStart = false; // the engine's start, the update check, the device scan
    bool fitToScreen = true;
    bool buildPagesWhenIdle = false; // the other pages built after the first paint
};
// From now on every window built takes `setup`; null: the program's own again.
void setSessionWindowSetupForTests(const SessionWindowTestSetup *setup);

} // namespace solvanta
