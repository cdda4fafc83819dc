#include "shell/SessionWindow.h"

#include "shell/mainwindow/MainWindow.h"

namespace solvanta {

QWidget *createSessionWindow(VaultDatabase *vault, ApiClient *api)
{
    return new MainWindow(vault, api);
}

} // namespace solvanta
