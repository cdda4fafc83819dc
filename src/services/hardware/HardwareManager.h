// The one object that knows the shop's peripherals for a signed-in session:
// the stored hardware configuration, the list of known devices, device scans
// on a worker thread, the cash drawer and the scanner's key bursts.
#pragma once

#include "services/hardware/HardwareConfig.h"
#include "services/printing/PrintQueue.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace solvanta {

class VaultDatabase;

// Shared with the scan worker: true while the manager lives. The worker stops
// at its next check once it drops, and posts nothing back.
using HardwareAliveToken = std::shared_ptr<std::atomic_bool>;

class HardwareManager : public QObject {
    Q_OBJECT
public:
    explicit HardwareManager(VaultDatabase *vault, QObject *parent = nullptr);
    // Stops a running scan and joins its thread before anything goes away.
    ~HardwareManager() override;

    PosHardwareConfig loadConfig() const;
    // Stores the configuration and the receipt format together; false when
    // the vault is closed or refused the write (then neither is changed).
    bool saveConfig(const PosHardwareConfig &config) const;
    PosHardwareDeviceList loadManualDevices() const;
    // Adds or replaces a raw-TCP network device typed in by the operator (an
    // IP address, with ":9100" added when no port is given). Such a device is
    // trusted: it is stored and ready.
    void addManualDevice(const QString &address, const QString &category, const QString &name);
    // The operator's confirmation of a printer the network scan found: it is
    // stored like a device typed in by hand and becomes ready. False when the
    // id is not a found tcp:// device of the list.
    bool confirmNetworkDevice(const QString &id);
    PosHardwareDeviceList devices() const { return m_deviceList; }

    // Starts a scan on a worker thread unless one runs; `includeNetwork` adds
    // the probe of raw-TCP printers on the machine's own private subnets.
    void scanAllAsync(bool includeNetwork);
    bool isScanning() const { return m_scanRunning; }

    // Sends the drawer pulse to the configured drawer; the status tells what
    // happened in every case.
    bool openCashDrawer(QString *status = nullptr);
    // The same pulse on the print worker, with the configuration and devices
    // as they stand now, so the window never waits on the print system or the
    // drawer's port; `done` gets the outcome back on the window's thread
    // unless `context` is gone by then. Without a print worker the pulse is
    // sent on the spot and `done` still comes after the caller's turn.
    void openCashDrawerBeside(QObject *context, std::function<void(bool opened, const QString &status)> done);
    // A press of a drawer button (the till's, Settings'): the pulse beside
    // the window, unless one asked for by hand is still out, when the press
    // is let go (false) instead of piling up behind it. Without a print
    // worker the pulse is sent and `done` called on the spot.
    bool openCashDrawerByHand(QObject *context, std::function<void(bool opened, const QString &status)> done);
    bool handKickOut() const { return m_handKickOut; }

    // The worker the session's print jobs and drawer pulses run on (made
    // where the services are made); null where none was given, and then
    // callers print on the spot.
    void setPrintQueue(PrintQueue *queue) { m_printQueue = queue; }
    PrintQueue *printQueue() const { return m_printQueue; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Where the device tree is read ("/" on a shop's machine; a prepared
    // folder in tests): the USB printer nodes, serial nodes and the USB bus.
    void setDeviceRoot(const QString &root) { m_deviceRoot = root; }
    QString deviceRoot() const { return m_deviceRoot; }
    // The addresses and port the network probe tries instead of the machine's
    // own subnets. Tests give loopback addresses only.
    void setLanProbeTargets(const QList<QHostAddress> &addresses, quint16 port);
    // What every manager made afterwards in this process scans instead of
    // the machine's own devices and subnets (a prepared folder, loopback
    // addresses): for tests that build the whole window.
    static void setScanTargetsForTests(const QString &deviceRoot, const QList<QHostAddress> &addresses,
                                       quint16 port);
    // The millisecond clock the scanner capture measures key gaps with.
    void setKeyClock(std::function<qint64()> clock) { m_keyClock = std::move(clock); }

signals:
    void discoveryStarted();
    void discoveryFinished(int totalFound);
    void barcodeScanned(QString code);

private:
    // The hand-back of a finished scan, on the GUI thread.
    void applyScanResults(PosHardwareDeviceList list);
    bool vaultOpen() const;
    bool isFirstDeliveryOfKeyPress(QObject *watched) const;

    VaultDatabase *m_vault = nullptr;
    PosHardwareDeviceList m_deviceList;
    bool m_scanRunning = false;
    HardwareAliveToken m_aliveToken;
    QPointer<QThread> m_scanThread;
    QString m_scanBuffer;
    qint64 m_lastKeyAt = -1; // clock time of the last key press looked at; -1 before the first
    std::function<qint64()> m_keyClock;
    QElapsedTimer m_keyClockBase; // the clock when none is given
    QString m_deviceRoot = QStringLiteral("/");
    bool m_lanTargetsGiven = false;
    QList<QHostAddress> m_lanTargets;
    quint16 m_lanPort = 9100;
    QPointer<PrintQueue> m_printQueue;
    bool m_handKickOut = false;
};

} // namespace solvanta
