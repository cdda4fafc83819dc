#include "shell/mainwindow/ShellServices.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "services/hardware/HardwareManager.h"
#include "services/payments/IntegrationGateway.h"
#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/MainWindow.h"

#include <QApplication>
#include <QTimer>

namespace solvanta {

ShellServices::ShellServices(VaultDatabase *vault, ApiClient *api, MainWindow *window)
    : QObject(window), m_vault(vault), m_api(api)
{
    // Order of creation: hardware, payments gateway, fiscal manager, update
    // check; then the LAN host and its beacon. Hardware, the payments gateway
    // and the update check are built. The hardware manager watches every key
    // of the program for scanner bursts (it never takes keys meant for a text
    // field).
    m_hardware = new HardwareManager(vault, window);
    qApp->installEventFilter(m_hardware);
    // Payments and messaging: a child of the window, so a sign-out ends every
    // prompt and message in flight without anyone being called back.
    m_payments = new IntegrationGateway(vault, api, window);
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
    if (m_hardware) {
        QPointer<HardwareManager> hardware(m_hardware);
        QTimer::singleShot(650, window, [hardware]() {
            if (hardware) hardware->scanAllAsync(true);
        });
    }
}

void ShellServices::stopForSignOut() {}

void ShellServices::stopForClose() {}

} // namespace solvanta
