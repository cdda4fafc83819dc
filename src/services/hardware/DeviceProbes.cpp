#include "services/hardware/DeviceProbes.h"

#include "services/hardware/DeviceUris.h"
#include "services/hardware/PrintQueues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace solvanta {

namespace {

struct KnownUsbDevice {
    quint16 vendor;
    quint16 product; // 0 matches any product of the vendor
    const char *brand;
    const char *category;
    bool generic;
};

constexpr std::array<KnownUsbDevice, 30> kKnownUsbDevices = {{
    {0x04B8, 0x0000, "Epson (TM Series)", "thermal_printer", false},
    {0x0519, 0x0000, "Star Micronics (TSP Series)", "thermal_printer", false},
    {0x1504, 0x0000, "Bixolon (SRP Thermal)", "thermal_printer", false},
    {0x1D90, 0x0000, "Citizen Systems POS", "thermal_printer", false},
    {0x0DD4, 0x0000, "Custom SPA POS / KUBE", "thermal_printer", false},
    {0x0525, 0xA700, "Sewoo / Lukhan Thermal", "thermal_printer", false},
    {0x0A5F, 0x0000, "Zebra Technologies", "thermal_printer", false},
    {0x05E0, 0x0000, "Zebra / Symbol 2D Scanner", "barcode_scanner", false},
    {0x0C2E, 0x0000, "Honeywell / Metrologic Scanner", "barcode_scanner", false},
    {0x05F9, 0x0000, "Datalogic Barcode / QR Scanner", "barcode_scanner", false},
    {0x065A, 0x0000, "Opticon 2D Barcode Scanner", "barcode_scanner", false},
    {0x0416, 0x5011, "Winbond / Xprinter POS-58/80", "thermal_printer", true},
    {0x0416, 0x0000, "Generic POS Thermal Printer", "thermal_printer", true},
    {0x1A86, 0x7584, "QinHeng CH340 USB Thermal Printer", "thermal_printer", true},
    {0x1A86, 0x7523, "CH340 POS Serial / Money Box", "cash_drawer", true},
    {0x1A86, 0x5523, "CH341 POS Printer / Drawer Adapter", "thermal_printer", true},
    {0x0483, 0x5740, "Gprinter / Rongta STM32 POS", "thermal_printer", true},
    {0x0483, 0x5720, "HPRT / Rongta USB Thermal Printer", "thermal_printer", true},
    {0x0483, 0x0000, "STM32 Generic POS Peripheral", "thermal_printer", true},
    {0x067B, 0x2305, "Prolific USB-to-POS Printer", "thermal_printer", true},
    {0x067B, 0x2303, "Prolific RS-232 POS / Drawer Box", "cash_drawer", true},
    {0x0FE6, 0x811E, "Kontron / Zjiang ZJ-58/80 Thermal", "thermal_printer", true},
    {0x28E9, 0x0289, "Goojprt / Deli Thermal Receipt", "thermal_printer", true},
    {0x1FC9, 0x0000, "NXP / Generic Receipt Printer", "thermal_printer", true},
    {0x04D8, 0x0000, "Microchip POS Peripheral", "thermal_printer", true},
    {0x2DD6, 0x0000, "Netum / Eyoyo 2D QR Scanner", "barcode_scanner", true},
    {0x1EAB, 0x0000, "Newland / Winson 2D QR Scanner", "barcode_scanner", true},
    {0x26F1, 0x0000, "Tera / Symcode QR & Barcode Reader", "barcode_scanner", true},
    {0xAC90, 0x0000, "SuperLead 2D POS QR Scanner", "barcode_scanner", true},
    {0xFFFF, 0x0035, "Generic USB Laser/2D Barcode Gun", "barcode_scanner", true},
}};

constexpr std::array<const char *, 14> kScannerKeywords = {
    "barcode", "scanner", "qrcode", "qr reader", "honeywell", "datalogic", "symbol",
    "netum",   "eyoyo",   "tera",   "symcode",   "newland",   "winson",    "superlead"};

QString underRoot(const QString &root, const QString &absolutePath)
{
    QString base = root.isEmpty() ? QStringLiteral("/") : root;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base == QLatin1String("/") ? absolutePath : base + absolutePath;
}

// A hexadecimal id of at most FFFF, as the USB tree writes it.
bool readHexId(const QString &path, quint16 *out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    const uint value = QString::fromLatin1(file.readAll()).trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFFFF) return false;
    *out = quint16(value);
    return true;
}

QString readTrimmedUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

PosHardwareDevice classifyUsbDevice(quint16 vendorId, quint16 productId, const QString &label,
                                    const QString &node)
{
    const QString idText = QStringLiteral("%1:%2")
                               .arg(vendorId, 4, 16, QLatin1Char('0'))
                               .arg(productId, 4, 16, QLatin1Char('0'))
                               .toUpper();
    PosHardwareDevice device;
    device.transport = QStringLiteral("USB");
    device.address = node.isEmpty() ? QStringLiteral("USB ") + idText : node;
    device.id = QStringLiteral("usb://") + (node.isEmpty() ? idText : node);
    const QString trimmedLabel = label.trimmed();

    for (const KnownUsbDevice &known : kKnownUsbDevices) {
        if (known.vendor != vendorId || (known.product != 0 && known.product != productId)) continue;
        device.brand = QString::fromUtf8(known.brand);
        device.category = QString::fromLatin1(known.category);
        device.generic = known.generic;
        device.name = trimmedLabel.isEmpty() ? QStringLiteral("%1 (%2)").arg(device.brand, idText)
                                             : QStringLiteral("%1 — %2").arg(trimmedLabel, device.brand);
        return device;
    }

    const QString lower = label.toLower();
    bool scanner = false;
    for (const char *keyword : kScannerKeywords) {
        if (lower.contains(QLatin1String(keyword))) {
            scanner = true;
            break;
        }
    }
    if (scanner) {
        device.category = QStringLiteral("barcode_scanner");
        device.brand = QStringLiteral("USB HID 2D/Barcode Scanner");
    } else if (isThermalPrinterName(label)) {
        device.category = QStringLiteral("thermal_printer");
        device.brand = QStringLiteral("Generic USB POS Printer");
    } else {
        return device;
    }
    device.generic = true;
    device.name = QStringLiteral("%1 (%2)").arg(trimmedLabel, idText);
    return device;
}

PosHardwareDeviceList probeUsbDevices(const QString &root)
{
    PosHardwareDeviceList list;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/dev/usb/lp%1").arg(i);
        if (!QFileInfo::exists(underRoot(root, path))) continue;
        PosHardwareDevice device;
        device.id = QStringLiteral("usb://") + path;
        device.name = QStringLiteral("Direct USB Receipt Printer (%1)").arg(path);
        device.category = QStringLiteral("thermal_printer");
        device.transport = QStringLiteral("USB");
        device.brand = QStringLiteral("USB Printer Class (ESC/POS Ready)");
        device.address = path;
        list.push_back(device);
    }

    const QDir bus(underRoot(root, QStringLiteral("/sys/bus/usb/devices")));
    const QStringList entries =
        bus.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    for (const QString &name : entries) {
        if (name.contains(QLatin1Char(':'))) continue; // an interface, not a device
        const QString folder = bus.filePath(name);
        quint16 vendor = 0, product = 0;
        if (!readHexId(folder + QStringLiteral("/idVendor"), &vendor) ||
            !readHexId(folder + QStringLiteral("/idProduct"), &product))
            continue;
        QString label = readTrimmedUtf8(folder + QStringLiteral("/product"));
        const QString maker = readTrimmedUtf8(folder + QStringLiteral("/manufacturer"));
        if (!maker.isEmpty() && !label.toLower().contains(maker.toLower()))
            label = maker + QLatin1Char(' ') + label;
        const PosHardwareDevice device = classifyUsbDevice(vendor, product, label, QString());
        if (!device.category.isEmpty()) list.push_back(device);
    }
    return list;
}

PosHardwareDeviceList probeSerialPorts(const QString &root)
{
    PosHardwareDeviceList list;
    const QDir dev(underRoot(root, QStringLiteral("/dev")));
    const QStringList patterns = {QStringLiteral("ttyUSB*"),      QStringLiteral("ttyACM*"),
                                  QStringLiteral("rfcomm*"),      QStringLiteral("cu.usbserial*"),
                                  QStringLiteral("cu.usbmodem*"), QStringLiteral("cu.*Bluetooth*")};
    const QStringList names = dev.entryList(
        patterns, QDir::System | QDir::Files | QDir::Readable | QDir::Writable | QDir::CaseSensitive,
        QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = QStringLiteral("/dev/") + name;
        PosHardwareDevice device;
        if (name.startsWith(QLatin1String("rfcomm")) ||
            name.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive)) {
            device.id = QStringLiteral("bt://") + path + QStringLiteral(":9600");
            device.name = QStringLiteral("Bluetooth POS Printer / Scanner (%1)").arg(path);
            device.category = QStringLiteral("thermal_printer");
            device.transport = QStringLiteral("Bluetooth");
            device.brand = QStringLiteral("Bluetooth SPP Thermal / Scanner");
        } else {
            device.id = QStringLiteral("serial://") + path + QStringLiteral(":9600");
            device.name = QStringLiteral("Serial POS Device / Money Box / ETR (%1)").arg(path);
            device.category = QStringLiteral("cash_drawer");
            device.transport = QStringLiteral("Serial (RS-232)");
            device.brand = QStringLiteral("RS-232 / USB-Serial POS Port");
        }
        device.address = path;
        list.push_back(device);
    }
    return list;
}

PosHardwareDeviceList probeSystemPrinters(const HardwareAliveToken &alive)
{
    PosHardwareDeviceList list;
    const QString defaultName = defaultPrintQueueName();
    const QStringList names = printQueueNames();
    for (const QString &queue : names) {
        if (alive && !alive->load()) break;
        if (queue.trimmed().isEmpty()) continue;
        const PrintQueueInfo info = printQueueInfo(queue);
        const QString label =
            info.description + QLatin1Char(' ') + info.makeAndModel + QLatin1Char(' ') + queue;
        const QString lower = label.toLower();

        PosHardwareDevice device;
        device.id = QStringLiteral("spool://") + queue;
        device.address = queue;
        device.category = isThermalPrinterName(label) ? QStringLiteral("thermal_printer")
                                                      : QStringLiteral("office_printer");
        const auto hasAny = [&lower](std::initializer_list<const char *> words) {
            for (const char *w : words)
                if (lower.contains(QLatin1String(w))) return true;
            return false;
        };
        if (hasAny({"wifi", "wireless", "ipp", "network", "socket", "dnssd"}))
            device.transport = QStringLiteral("Network / Wi-Fi");
        else if (hasAny({"bluetooth", "bt"}))
            device.transport = QStringLiteral("Bluetooth");
        else
            device.transport = QStringLiteral("OS Printer");

        device.generic = false;
        if (lower.contains(QLatin1String("epson"))) {
            device.brand = QStringLiteral("Epson");
        } else if (lower.contains(QLatin1String("star"))) {
            device.brand = QStringLiteral("Star Micronics");
        } else if (lower.contains(QLatin1String("bixolon"))) {
            device.brand = QStringLiteral("Bixolon");
        } else if (hasAny({"xprinter", "xp-", "pos-58", "pos-80", "rongta", "gprinter", "hprt", "zjiang",
                           "deli"})) {
            device.brand = QStringLiteral("Generic POS / Thermal");
            device.generic = true;
        } else {
            const QString model = info.makeAndModel.trimmed();
            device.brand = model.isEmpty() ? QStringLiteral("System Spooler") : model;
        }
        device.name = queue;
        if (queue == defaultName || info.isDefault) device.name += QStringLiteral(" (System Default)");
        list.push_back(device);
    }
    return list;
}

} // namespace solvanta
