/*
 * Turns the configured printer choice into one address, or an empty string for none. An explicit
 * choice returns at once; "auto" or blank walks the candidates in a fixed order, direct devices
 * before queues for receipts. The direct-device search is shared by both public answers, which
 * keeps them in agreement.
 */
#include "services/hardware/PrinterResolution.h"

#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrintQueues.h"

#include <QFileInfo>

namespace solvanta {

namespace {

// Trailing slashes go first, so "/tmp/tree/" and "/dev/usb/lp0" give "/tmp/tree/dev/usb/lp0"; an
// empty root or "/" leaves the path unchanged.
QString nodeUnder(const QString &root, const QString &absolutePath)
{
    QString base = root;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.isEmpty() || base == QLatin1String("/") ? absolutePath : base + absolutePath;
}

// A ready direct thermal printer of the list, else a USB printer node.
QString directReceiptCandidate(const PosHardwareDeviceList &devices, const QString &root)
{
    for (const PosHardwareDevice &d : devices) {
        if (d.category == QLatin1String("thermal_printer") && d.ready && isDirectDeviceUri(d.id)) return d.id;
    }
    for (int i = 0; i < 8; ++i) {
        const QString node = QStringLiteral("/dev/usb/lp%1").arg(i);
        if (QFileInfo::exists(nodeUnder(root, node))) return QStringLiteral("usb://") + node;
    }
    return QString();
}

QString receiptCandidate(const PosHardwareDeviceList &devices, const QString &root)
{
    const QString direct = directReceiptCandidate(devices, root);
    if (!direct.isEmpty()) return direct;
    for (const PosHardwareDevice &d : devices) {
        if (d.category != QLatin1String("thermal_printer") || !d.id.startsWith(QLatin1String("spool://")))
            continue;
        const QString queue = d.id.mid(8);
        // A listed queue may have been removed since, so the print system must still know it.
        if (!isVirtualPrinterName(queue) && printQueueInfo(queue).known) return d.id;
    }
    const QStringList queues = printQueueNames();
    for (const QString &queue : queues) {
        // The label carries description and model too, so a thermal printer can be recognised when
        // its queue name says nothing.
        if (!isVirtualPrinterName(queue) && isThermalPrinterName(printQueueLabel(queue)))
            return QStringLiteral("spool://") + queue;
    }
    return QString();
}

} // namespace

QString resolvePrinterUri(const HardwareManager *manager, bool receipt)
{
    return resolvePrinterUri(manager ? manager->loadConfig() : PosHardwareConfig(),
                             manager ? manager->devices() : PosHardwareDeviceList(),
                             manager ? manager->deviceRoot() : QStringLiteral("/"), receipt);
}

QString resolvePrinterUri(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                          const QString &deviceRoot, bool receipt)
{
    const QString chosen = (receipt ? config.receipt_printer_uri : config.invoice_printer_uri).trimmed();
    if (chosen == QLatin1String("disabled")) return QString();
    // Returned without checking that the printer exists; there is no fallback to another one.
    if (!chosen.isEmpty() && chosen != QLatin1String("auto")) return chosen;

    if (receipt) {
        const QString candidate = receiptCandidate(devices, deviceRoot);
        if (!candidate.isEmpty()) return candidate;
    }
    // The queue the operator made the system's default is taken as it is, a
    // PDF printer too: it was chosen. Only without a default is a queue
    // picked, and then never one that only makes files.
    const QString defaultQueue = defaultPrintQueueName().trimmed();
    if (!defaultQueue.isEmpty()) {
        // A default name the print system does not know falls through to the search below.
        if (printQueueInfo(defaultQueue).known) return QStringLiteral("spool://") + defaultQueue;
    }
    const QStringList queues = printQueueNames();
    for (const QString &queue : queues) {
        if (!isVirtualPrinterName(queue) && printQueueInfo(queue).known)
            return QStringLiteral("spool://") + queue;
    }
    return QString();
}

QString directReceiptPrinterUri(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                                const QString &deviceRoot)
{
    const QString chosen = config.receipt_printer_uri.trimmed();
    if (chosen == QLatin1String("disabled")) return QString();
    // A chosen queue gives empty even when the list holds a direct printer, because
    // resolvePrinterUri would answer with that queue.
    if (!chosen.isEmpty() && chosen != QLatin1String("auto"))
        return isDirectDeviceUri(chosen) ? chosen : QString();
    // Empty here does not mean there is no receipt printer: resolvePrinterUri may still find a
    // queue.
    return directReceiptCandidate(devices, deviceRoot);
}

} // namespace solvanta
