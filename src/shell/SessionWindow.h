// The one place a signed-in session gets its window: the main window. The
// session loop and the single-instance socket reach whatever this returns
// only through its signal sessionLoggedOut() and its invokable
// handleLaunchArgument(QString).
#pragma once

class QWidget;

namespace solvanta {

class ApiClient;
class VaultDatabase;

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api);

} // namespace solvanta
