#include "services/hardware/HardwareConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta {

namespace {

QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// Switches read as on unless a real JSON bool says otherwise.
bool switchOr(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : true;
}

} // namespace

PosHardwareConfig posHardwareConfigFromText(const QString &storedText)
{
    PosHardwareConfig config;
    if (storedText.trimmed().isEmpty()) return config;
    const QJsonObject o = QJsonDocument::fromJson(storedText.toUtf8()).object();
    const PosHardwareConfig d;
    config.receipt_printer_uri = textOr(o, "receipt_printer_uri", d.receipt_printer_uri);
    config.receipt_paper_width = textOr(o, "receipt_paper_width", d.receipt_paper_width);
    // Early versions stored the switch off by default; those objects lack the
    // marker and are read as on.
    config.auto_print_pos_receipt =
        o.contains(QLatin1String("auto_print_default_v2")) ? switchOr(o, "auto_print_pos_receipt") : true;
    config.auto_cut_receipt = switchOr(o, "auto_cut_receipt");
    config.invoice_printer_uri = textOr(o, "invoice_printer_uri", d.invoice_printer_uri);
    config.kitchen_printer_uri = textOr(o, "kitchen_printer_uri", d.kitchen_printer_uri);
    config.cash_drawer_mode = textOr(o, "cash_drawer_mode", d.cash_drawer_mode);
    config.cash_drawer_uri = textOr(o, "cash_drawer_uri", d.cash_drawer_uri);
    config.auto_open_on_cash = switchOr(o, "auto_open_on_cash");
    config.scanner_mode = textOr(o, "scanner_mode", d.scanner_mode);
    config.scanner_device_uri = textOr(o, "scanner_device_uri", d.scanner_device_uri);
    return config;
}

QJsonObject posHardwareConfigToJson(const PosHardwareConfig &c)
{
    return QJsonObject{
        {"receipt_printer_uri", c.receipt_printer_uri},
        {"receipt_paper_width", c.receipt_paper_width},
        {"auto_print_pos_receipt", c.auto_print_pos_receipt},
        {"auto_cut_receipt", c.auto_cut_receipt},
        {"invoice_printer_uri", c.invoice_printer_uri},
        {"kitchen_printer_uri", c.kitchen_printer_uri},
        {"cash_drawer_mode", c.cash_drawer_mode},
        {"cash_drawer_uri", c.cash_drawer_uri},
        {"auto_open_on_cash", c.auto_open_on_cash},
        {"scanner_mode", c.scanner_mode},
        {"scanner_device_uri", c.scanner_device_uri},
        {"auto_print_default_v2", true},
    };
}

PosHardwareDeviceList builtInHardwareDevices()
{
    PosHardwareDevice scanner;
    scanner.id = QStringLiteral("hid://global");
    scanner.name = QStringLiteral("Automatic USB / Bluetooth / Wireless QR & Barcode Scanner (Plug & Play)");
    scanner.category = QStringLiteral("barcode_scanner");
    scanner.transport = QStringLiteral("USB / Bluetooth / 2.4GHz");
    scanner.brand = QStringLiteral("Universal HID Wedge (All Chinese & Official Scanners)");
    scanner.address = QStringLiteral("Auto-Intercept (<38ms burst)");

    PosHardwareDevice drawer;
    drawer.id = QStringLiteral("rj11://receipt_printer");
    drawer.name =
        QStringLiteral("POS Money Box / Cash Drawer via Receipt Printer RJ11 Cable (Pin 2 & Pin 5)");
    drawer.category = QStringLiteral("cash_drawer");
    drawer.transport = QStringLiteral("RJ11 / ESC-POS Kick");
    drawer.brand = QStringLiteral("Universal 12V/24V POS Cash Drawer");
    drawer.address = QStringLiteral("Counter Printer Drawer Port");
    return {scanner, drawer};
}

void appendNewDevices(PosHardwareDeviceList &list, const PosHardwareDeviceList &more)
{
    for (const PosHardwareDevice &device : more) {
        bool known = false;
        for (const PosHardwareDevice &existing : list) {
            if (existing.id == device.id) {
                known = true;
                break;
            }
        }
        if (!known) list.push_back(device);
    }
}

PosHardwareDeviceList withBuiltInDevices(const PosHardwareDeviceList &manual)
{
    PosHardwareDeviceList list = builtInHardwareDevices();
    appendNewDevices(list, manual);
    return list;
}

PosHardwareDeviceList manualDevicesFromText(const QString &storedText)
{
    PosHardwareDeviceList list;
    const QJsonArray array = QJsonDocument::fromJson(storedText.toUtf8()).array();
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        PosHardwareDevice device;
        device.id = textOr(o, "id", QString());
        if (device.id.isEmpty()) continue;
        device.name = textOr(o, "name", QString());
        device.category = textOr(o, "category", QStringLiteral("thermal_printer"));
        device.transport = textOr(o, "transport", QStringLiteral("Network / Wi-Fi"));
        device.brand = textOr(o, "brand", QStringLiteral("Network ESC/POS"));
        device.address = textOr(o, "address", QString());
        const QJsonValue generic = o.value(QLatin1String("generic"));
        device.generic = generic.isBool() ? generic.toBool() : true;
        device.ready = true;
        list.push_back(device);
    }
    return list;
}

QJsonObject manualDeviceToJson(const PosHardwareDevice &d)
{
    return QJsonObject{
        {"id", d.id},       {"name", d.name},       {"category", d.category}, {"transport", d.transport},
        {"brand", d.brand}, {"address", d.address}, {"generic", d.generic}};
}

} // namespace solvanta
