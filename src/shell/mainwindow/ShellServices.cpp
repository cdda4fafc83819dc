#include "shell/mainwindow/ShellServices.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace solvanta {

ShellServices::ShellServices(VaultDatabase *vault, ApiClient *api, MainWindow *window)
    : QObject(window), m_vault(vault), m_api(api)
{
    // Order of creation: hardware, payments gateway, fiscal manager, update
    // check; then the LAN host and its beacon. Hardware, the fiscal manager
    // and the update check are built. The hardware manager watches every key of the program for
    // scanner bursts (it never takes keys meant for a text field).
    m_hardware = new HardwareManager(vault, window);
    qApp->installEventFilter(m_hardware);
    m_fiscal = new FiscalDeviceManager(vault, api, m_hardware, window);
    m_updates = new UpdateChecker(vault, window);
    // The LAN host, when it is built, listens and announces itself only when
    // lanHostMayListen(vault) says so: a disabled host opens no port at all.
}

void ShellServices::connectToWindow(MainWindow *window)
{
    if (m_hardware)
        connect(m_hardware, &HardwareManager::barcodeScanned, window, &MainWindow::routeScannedCode);
    if (m_updates)
        connect(m_updates, &UpdateChecker::statusChanged, window, &MainWindow::refreshUpdateBanner);
    // The cloud client outlives the window; the connection goes with the window.
    if (m_api) connect(m_api, &ApiClient::unauthorized, window, &MainWindow::onCloudSessionRefused);
}

void ShellServices::scheduleStartup(MainWindow *window)
{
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

void ShellServices::stopForSignOut() {}

void ShellServices::stopForClose() {}

} // namespace solvanta
