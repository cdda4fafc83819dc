#include "shell/mainwindow/ShellServices.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanSyncServer.h"
#include "services/payments/IntegrationGateway.h"
#include "services/printing/PrintQueue.h"
#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/LiveMonitorDialog.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/SharedWidgets.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace solvanta {

ShellServices::ShellServices(VaultDatabase *vault, ApiClient *api, MainWindow *window, SyncEngine *sync)
    : QObject(window), m_vault(vault), m_api(api), m_sync(sync)
{
    // Order of creation: hardware, payments gateway, fiscal manager, update
    // check; then the LAN host and its beacon. The hardware manager watches
    // every key of the program for scanner bursts (it never takes keys meant
    // for a text field).
    m_hardware = new HardwareManager(vault, window);
    // Receipts, documents and drawer pulses go to the printer on their own
    // worker, in the order they were asked for.
    m_printQueue = new PrintQueue(window);
    m_hardware->setPrintQueue(m_printQueue);
    PrintQueue::setSessionQueue(m_printQueue);
    qApp->installEventFilter(m_hardware);
    // Payments and messaging: a child of the window, so a sign-out ends every
    // prompt and message in flight without anyone being called back.
    m_payments = new IntegrationGateway(vault, api, window);
    m_fiscal = new FiscalDeviceManager(vault, api, m_hardware, window);
    m_updates = new UpdateChecker(vault, window);
    // The program's engine answers this window through the window's own
    // connections, which go with it; it knows no LAN host until this
    // window's listens.
    if (m_sync)
        m_sync->setLanPort(LanSyncServer::kFirstPort);
    else if (vault && api)
        m_sync = new SyncEngine(vault, api, window);
}

void ShellServices::startLanHost(const QHostAddress &listenAddress, const QHostAddress &beaconTarget)
{
    // The LAN host listens and announces itself only when lanHostMayListen
    // says so: a disabled host opens no port at all.
    m_lanListenAddress = listenAddress;
    m_lanBeaconTarget = beaconTarget;
    if (m_lanServer || !lanHostMayListen(m_vault)) return;
    auto *window = qobject_cast<QWidget *>(parent());
    m_lanServer = new LanSyncServer(m_vault, window);
    m_lanServer->start(LanSyncServer::kFirstPort, listenAddress);
    if (m_sync) m_sync->setLanPort(m_lanServer->port());
    m_beacon = new LanClusterBeacon(m_vault, m_lanServer->port(), window);
    m_beacon->followServer(m_lanServer);
    m_beacon->setTarget(beaconTarget, LanClusterBeacon::kBeaconPort);
    m_beacon->setListenAddress(listenAddress.protocol() == QAbstractSocket::IPv4Protocol && listenAddress.isLoopback()
                                   ? listenAddress
                                   : QHostAddress(QHostAddress::AnyIPv4),
                               LanClusterBeacon::kBeaconPort);
    m_beacon->startListening();
    m_beacon->broadcastNow();
}

bool ShellServices::setLanHostRunning(bool on, QString *error)
{
    if (error) error->clear();
    if (!on) {
        // Nothing of the host stays open: no port, no announcement.
        if (m_beacon) {
            m_beacon->stop();
            m_beacon->deleteLater();
            m_beacon = nullptr;
        }
        if (m_lanServer) {
            m_lanServer->stop();
            m_lanServer->deleteLater();
            m_lanServer = nullptr;
        }
        emit lanHostChanged();
        return false;
    }
    if (!m_lanServer) {
        startLanHost(m_lanListenAddress, m_lanBeaconTarget);
        if (m_lanServer) connectLanHost();
    } else if (!m_lanServer->isListening()) {
        // A port freed since sign-in is taken now.
        m_lanServer->start(LanSyncServer::kFirstPort, m_lanListenAddress);
        if (m_sync) m_sync->setLanPort(m_lanServer->port());
        if (m_beacon) m_beacon->broadcastNow();
    }
    const bool listening = m_lanServer && m_lanServer->isListening();
    if (!listening && error)
        *error = m_lanServer ? m_lanServer->listenError() : QStringLiteral("The LAN host is switched off.");
    emit lanHostChanged();
    return listening;
}

void ShellServices::connectToWindow(MainWindow *window)
{
    if (m_hardware)
        connect(m_hardware, &HardwareManager::barcodeScanned, window, &MainWindow::routeScannedCode);
    if (m_updates)
        connect(m_updates, &UpdateChecker::statusChanged, window, &MainWindow::refreshUpdateBanner);
    // The cloud client outlives the window; the connection goes with the window.
    if (m_api) connect(m_api, &ApiClient::unauthorized, window, &MainWindow::onCloudSessionRefused);
    if (m_sync) connect(m_sync, &SyncEngine::syncStateChanged, window, &MainWindow::onSyncStateChanged);
    m_window = window;
    connectLanHost();
}

void ShellServices::connectLanHost()
{
    MainWindow *window = m_window;
    if (window && m_lanServer) {
        connect(m_lanServer, &LanSyncServer::clientConnected, window, &MainWindow::onLanClientConnected);
        connect(m_lanServer, &LanSyncServer::captureReceived, window, [window](const CaptureEventRecord &event) {
            window->routeSmartCapture(makeSmartCapture(event.capture_type, event.raw_text, event.parsed_fields));
        });
        // A sensor reading or a queue ticket reaches the owner's phone at once.
        if (m_sync) {
            connect(m_lanServer, &LanSyncServer::iotUpdated, m_sync, &SyncEngine::pushMonitorHeartbeat);
            connect(m_lanServer, &LanSyncServer::queueUpdated, m_sync, &SyncEngine::pushMonitorHeartbeat);
        }
    }
}

void ShellServices::openLiveMonitor(MainWindow *window)
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("sync.monitor")) == 0) {
        showToast(window, QStringLiteral("Access restricted"),
                  QStringLiteral("Mobile monitoring QR pairing is locked for your role."), true);
        return;
    }
    LiveMonitorDialog dialog(m_vault, m_sync, m_lanServer, window);
    dialog.exec();
}

void ShellServices::scheduleStartup(MainWindow *window)
{
    if (m_sync) m_sync->start();
    if (m_updates) {
        QPointer<UpdateChecker> updates(m_updates);
        QTimer::singleShot(450, window, [updates]() {
            if (updates) updates->checkNow();
        });
    }
    // The device scan, with the receipt printers answering on the shop's own
    // network, once the window is shown and painted.
    // The fiscal search follows the device scan once, since the serial tax
    // registers it offers come from the scan's list.
    QPointer<FiscalDeviceManager> fiscal(m_fiscal);
    if (m_hardware) {
        if (fiscal) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(m_hardware, &HardwareManager::discoveryFinished, m_fiscal, [fiscal, once]() {
                QObject::disconnect(*once);
                if (fiscal) fiscal->startDiscovery(false);
            });
        }
        QPointer<HardwareManager> hardware(m_hardware);
        QTimer::singleShot(650, window, [hardware]() {
            if (hardware) hardware->scanAllAsync(true);
        });
    } else if (fiscal) {
        QTimer::singleShot(650, window, [fiscal]() {
            if (fiscal) fiscal->startDiscovery(false);
        });
    }
}

void ShellServices::stopForSignOut()
{
    if (m_beacon) m_beacon->stop();
    if (m_lanServer) m_lanServer->stop();
    if (m_sync) m_sync->stop();
}

int ShellServices::letPrintJobsGo(bool cancelWaiting)
{
    if (!m_printQueue) return 0;
    const int dropped = cancelWaiting ? m_printQueue->cancelWaitingJobs() : 0;
    // Nothing of this session hands it another job.
    if (m_hardware) m_hardware->setPrintQueue(nullptr);
    std::exchange(m_printQueue, nullptr)->finishOnItsOwn();
    return dropped;
}

void ShellServices::stopForClose()
{
    if (m_beacon) m_beacon->stop();
    if (m_sync) m_sync->stop();
}

std::function<void()> ShellServices::pushNowCallback() const
{
    if (!m_sync) return {};
    QPointer<SyncEngine> sync(m_sync);
    return [sync] {
        if (sync) sync->pushPendingChangesNow();
    };
}

} // namespace solvanta
