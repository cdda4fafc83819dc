// The one place where the main window's per-session services are created and
// connected. A service that is not built yet is absent (its getter is null) and
// everything the window would show or do for it is left out.
#pragma once

#include <QObject>

namespace solvanta {

class ApiClient;
class FiscalDeviceManager;
class HardwareManager;
class MainWindow;
class UpdateChecker;
class VaultDatabase;

class ShellServices : public QObject {
    Q_OBJECT
public:
    // Creates the services as children of the window, in the order the window
    // relies on.
    ShellServices(VaultDatabase *vault, ApiClient *api, MainWindow *window);

    UpdateChecker *updateChecker() const { return m_updates; }
    HardwareManager *hardware() const { return m_hardware; }
    FiscalDeviceManager *fiscal() const { return m_fiscal; }

    // Connects the services' signals to the window's handlers.
    void connectToWindow(MainWindow *window);
    // The start-up work of the services (after the window is shown): the
    // update check at 450 ms, the device scan at 650 ms and, once it has
    // ended, the search for fiscal middleware.
    void scheduleStartup(MainWindow *window);
    // Stops what a sign-out or the window's close stops.
    void stopForSignOut();
    void stopForClose();

private:
    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    UpdateChecker *m_updates = nullptr;
    HardwareManager *m_hardware = nullptr;
    FiscalDeviceManager *m_fiscal = nullptr;
};

} // namespace solvanta
