// The one place where the main window's per-session services are created and
// connected. A service that is not built yet is absent (its getter is null) and
// everything the window would show or do for it is left out.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <functional>

namespace solvanta {

class ApiClient;
class FiscalDeviceManager;
class HardwareManager;
class LanClusterBeacon;
class LanSyncServer;
class IntegrationGateway;
class MainWindow;
class PrintQueue;
class SyncEngine;
class UpdateChecker;
class VaultDatabase;

class ShellServices : public QObject {
    Q_OBJECT
public:
    // Creates the services as children of the window, in the order the window
    // relies on. `sync` is the program's engine, which the window uses but
    // does not own; without one, a window with a cloud client makes its own.
    ShellServices(VaultDatabase *vault, ApiClient *api, MainWindow *window, SyncEngine *sync = nullptr);

    // Starts the LAN server on `listenAddress` and the beacon announcing to
    // `beaconTarget`, when the host is switched on.
    void startLanHost(const QHostAddress &listenAddress, const QHostAddress &beaconTarget);
    // The host switch: on, the server listens and the beacon announces at
    // once (made now when the host was off at sign-in); off, both close and
    // are gone. Returns whether the server listens; *error says why not.
    bool setLanHostRunning(bool on, QString *error = nullptr);

    UpdateChecker *updateChecker() const { return m_updates; }
    HardwareManager *hardware() const { return m_hardware; }
    // The one worker every print job and drawer pulse of the session runs on.
    PrintQueue *printQueue() const { return m_printQueue; }
    // The LAN host and its beacon; null when the host is switched off.
    LanSyncServer *lanServer() const { return m_lanServer; }
    LanClusterBeacon *lanBeacon() const { return m_beacon; }
    // The phone pairing for live monitoring, for an operator who may view it.
    void openLiveMonitor(MainWindow *window);
    // Null without a vault or a cloud client.
    SyncEngine *syncEngine() const { return m_sync; }
    // The sync engine's push of pending changes as a plain callback, for a
    // dialog or page that must not depend on the engine; empty without one,
    // and harmless once the engine is gone.
    std::function<void()> pushNowCallback() const;
    IntegrationGateway *payments() const { return m_payments; }
    FiscalDeviceManager *fiscal() const { return m_fiscal; }

    // Connects the services' signals to the window's handlers.
    void connectToWindow(MainWindow *window);

signals:
    // The LAN host was started or stopped by its switch.
    void lanHostChanged();

public:
    // The start-up work of the services (after the window is shown): the
    // update check at 450 ms, the device scan at 650 ms and, once it has
    // ended, the search for fiscal middleware; the cloud sync at once (its
    // first cycle, then every 30 s).
    void scheduleStartup(MainWindow *window);
    // Stops what a sign-out or the window's close stops.
    void stopForSignOut();
    void stopForClose();
    // A session that ends with print jobs still out: the jobs not yet begun
    // are dropped when `cancelWaiting`, and the queue lets the rest finish
    // on its own, beyond this window. How many were dropped.
    int letPrintJobsGo(bool cancelWaiting);

private:
    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    UpdateChecker *m_updates = nullptr;
    HardwareManager *m_hardware = nullptr;
    PrintQueue *m_printQueue = nullptr;
    LanSyncServer *m_lanServer = nullptr;
    LanClusterBeacon *m_beacon = nullptr;
    QHostAddress m_lanListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress m_lanBeaconTarget = QHostAddress(QHostAddress::Broadcast);
    QPointer<MainWindow> m_window; // set once connectToWindow ran
    void connectLanHost();
    SyncEngine *m_sync = nullptr;
    IntegrationGateway *m_payments = nullptr;
    FiscalDeviceManager *m_fiscal = nullptr;
};

} // namespace solvanta
