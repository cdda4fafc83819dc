#include "shell/SessionWindow.h"

#include "shell/mainwindow/MainWindow.h"

namespace solvanta {

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api, SyncEngine *sync, bool signedInNow)
{
    ShellSetup setup = defaultShellSetup();
    setup.signedInNow = signedInNow;
    setup.syncEngine = sync;
    return new MainWindow(vault, api, std::move(setup));
}

} // namespace solvanta
