#include "services/hardware/CashDrawer.h"

#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrintQueues.h"
#include "services/hardware/PrinterResolution.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>

#include <memory>

namespace solvanta {

namespace {

constexpr int kLpTimeoutMs = 15000;

const QString &noDrawerPathText()
{
    static const QString text = QStringLiteral(
        "Drawer pulse ready (connect a USB, Serial, Bluetooth, LAN, or CUPS/Windows POS thermal "
        "printer to trigger RJ11 Pin 2/5).");
    return text;
}

bool report(QString *status, const QString &text, bool result)
{
    if (status) *status = text;
    return result;
}

// Hands the pulse to a print queue as a raw job through the print system's
// own "lp" command; the answer says whether the queue took it.
bool pulseThroughQueue(const QString &queue, QString *error)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/solvanta_drawer_XXXXXX.bin"));
    if (!file.open()) {
        *error = QStringLiteral("The drawer pulse for printer queue %1 could not be prepared: %2")
                     .arg(queue, file.errorString());
        return false;
    }
    const QByteArray pulse = drawerPulseBytes();
    if (file.write(pulse) != pulse.size() || !file.flush()) {
        *error = QStringLiteral("The drawer pulse for printer queue %1 could not be prepared: %2")
                     .arg(queue, file.errorString());
        return false;
    }
    file.close();

    QProcess lp;
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw"), file.fileName()});
    if (!lp.waitForStarted()) {
        *error =
            QStringLiteral("The print system's lp command could not be started: %1").arg(lp.errorString());
        return false;
    }
    if (!lp.waitForFinished(kLpTimeoutMs)) {
        lp.kill();
        lp.waitForFinished();
        *error = QStringLiteral("Printer queue %1 did not answer the drawer pulse in time.").arg(queue);
        return false;
    }
    if (lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0) return true;
    const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
    *error = QStringLiteral("Printer queue %1 refused the drawer pulse%2")
                 .arg(queue, said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said);
    return false;
}

} // namespace

QByteArray drawerPulseBytes()
{
    static const char bytes[] = {0x1B,       0x40, 0x1B, 0x70, 0x00, 0x19,
                                 char(0xFA), 0x1B, 0x70, 0x01, 0x19, char(0xFA)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray standaloneDrawerPulseBytes()
{
    return QByteArray(1, '\x07') + drawerPulseBytes();
}

// The pulse goes to the drawer the settings name: a drawer port of its own,
// or the receipt printer's RJ11 port. Only when the receipt printer cannot
// take it are the drawers the owner listed tried, in the list's order; ports
// a scan happened to find are never tried on a guess.
bool HardwareManager::openCashDrawer(QString *status)
{
    return openCashDrawerWith(loadConfig(), m_deviceList, loadManualDevices(), m_deviceRoot, status);
}

void HardwareManager::openCashDrawerBeside(QObject *context,
                                           std::function<void(bool opened, const QString &status)> done)
{
    // Written on the worker, read back after the job's answer (the queued
    // answer orders the two).
    struct Kick {
        bool opened = false;
        QString status;
    };
    auto kick = std::make_shared<Kick>();
    const PosHardwareConfig config = loadConfig();
    const PosHardwareDeviceList devices = m_deviceList;
    const PosHardwareDeviceList listed = loadManualDevices();
    const QString root = m_deviceRoot;
    auto work = [kick, config, devices, listed, root]() {
        kick->opened = openCashDrawerWith(config, devices, listed, root, &kick->status);
    };
    auto answer = [kick, done = std::move(done)]() {
        if (done) done(kick->opened, kick->status);
    };
    if (m_printQueue) {
        m_printQueue->submitJob(context, std::move(work), std::move(answer), QStringLiteral("Cash drawer pulse"));
        return;
    }
    work();
    const QPointer<QObject> answerTo(context);
    QMetaObject::invokeMethod(
        this,
        [answerTo, answer]() {
            if (answerTo) answer();
        },
        Qt::QueuedConnection);
}

bool HardwareManager::openCashDrawerByHand(QObject *context,
                                           std::function<void(bool opened, const QString &status)> done)
{
    // One drawer: a second press while the first pulse waits on the printer
    // would only open it again once the first got through.
    if (m_handKickOut) return false;
    if (!m_printQueue) {
        QString status;
        const bool opened = openCashDrawer(&status);
        if (done) done(opened, status);
        return true;
    }
    m_handKickOut = true;
    const QPointer<QObject> answerTo(context);
    // Answered to the manager, so the press is free again even when the
    // button's page went away meanwhile.
    openCashDrawerBeside(this, [this, answerTo, done = std::move(done)](bool opened, const QString &status) {
        m_handKickOut = false;
        if (answerTo && done) done(opened, status);
    });
    return true;
}

bool openCashDrawerWith(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                        const PosHardwareDeviceList &listed, const QString &deviceRoot, QString *status)
{
    const QString mode = config.cash_drawer_mode;
    if (mode == QLatin1String("disabled"))
        return report(status, QStringLiteral("Cash drawer trigger is disabled in Settings."), false);

    if (mode == QLatin1String("direct_port") || mode == QLatin1String("network_escpos")) {
        const QString uri = config.cash_drawer_uri.trimmed();
        if (uri.isEmpty())
            return report(
                status, QStringLiteral("Select a Serial/USB/Network target for your Money Box in Settings."),
                false);
        QString error;
        if (!sendRawToDevice(uri, standaloneDrawerPulseBytes(), &error)) return report(status, error, false);
        return report(status, QStringLiteral("Cash drawer opened via ") + uri, true);
    }

    const QString printer = resolvePrinterUri(config, devices, deviceRoot, true);
    if (isDirectDeviceUri(printer)) {
        QString error;
        if (!sendRawToDevice(printer, drawerPulseBytes(), &error)) return report(status, error, false);
        return report(status, QStringLiteral("Cash drawer pulse sent via ") + printer, true);
    }
    if (printer.startsWith(QLatin1String("spool://"))) {
        const QString queue = printer.mid(8);
        const QString chosen = config.receipt_printer_uri.trimmed();
        const bool explicitChoice = !chosen.isEmpty() && chosen != QLatin1String("auto");
        // An office printer picked automatically has no drawer behind it.
        if (explicitChoice || isThermalPrinterName(printQueueLabel(queue))) {
            QString error;
            if (pulseThroughQueue(queue, &error))
                return report(status, QStringLiteral("Cash drawer RJ11 pulse sent to printer queue ") + queue,
                              true);
            // A queue that would not take it: the listed drawers come next.
        }
    }
    for (const PosHardwareDevice &device : listed) {
        if (device.category != QLatin1String("cash_drawer") || !isDirectDeviceUri(device.id)) continue;
        if (sendRawToDevice(device.id, standaloneDrawerPulseBytes()))
            return report(status, QStringLiteral("Cash drawer opened via standalone trigger ") + device.id, true);
    }
    return report(status, noDrawerPathText(), false);
}

} // namespace solvanta
