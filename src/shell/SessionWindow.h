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

} // namespace solvanta
