// The shop's point-of-sale hardware as stored in the settings: which printer
// takes receipts, invoices and kitchen tickets, how the cash drawer is driven,
// whether scanner bursts are captured; and one entry of the known-device list.
#pragma once

#include <QJsonObject>
#include <QString>

#include <vector>

namespace solvanta {

struct PosHardwareConfig {
    QString receipt_printer_uri = QStringLiteral("auto");
    QString receipt_paper_width = QStringLiteral("80mm");
    bool auto_print_pos_receipt = true;
    bool auto_cut_receipt = true;
    QString invoice_printer_uri = QStringLiteral("auto");
    QString kitchen_printer_uri = QStringLiteral("disabled");
    QString cash_drawer_mode = QStringLiteral("printer_rj11");
    QString cash_drawer_uri;
    bool auto_open_on_cash = true;
    QString scanner_mode = QStringLiteral("hid_auto");
    QString scanner_device_uri = QStringLiteral("hid://global");
};

// Settings keys of the stored configuration and of the manual devices.
inline constexpr char kPosHardwareConfigKey[] = "pos_hardware_config";
inline constexpr char kReceiptFormatKey[] = "receipt_format";
inline constexpr char kPosManualDevicesKey[] = "pos_manual_devices";

// Reads the stored JSON text: every field at its default, overlaid by the
// values of the right JSON type. The auto-print switch is read only from
// objects written after it became an opt-out ("auto_print_default_v2").
PosHardwareConfig posHardwareConfigFromText(const QString &storedText);
// The stored form: the eleven fields and "auto_print_default_v2" = true.
QJsonObject posHardwareConfigToJson(const PosHardwareConfig &config);

struct PosHardwareDevice {
    QString id; // the device address, unique within a list
    QString name;
    QString category; // thermal_printer, office_printer, cash_drawer, barcode_scanner
    QString transport;
    QString brand;
    QString address;
    bool generic = true;
    // Set for what the system itself knows to be usable. A printer that merely
    // answered on the network stays unset until the operator confirms it, so
    // automatic printer choice never sends a receipt to a stranger's port.
    bool ready = true;
};

using PosHardwareDeviceList = std::vector<PosHardwareDevice>;

// The scanner and drawer entries every list starts with.
PosHardwareDeviceList builtInHardwareDevices();
// The built-ins, then each given entry whose id is not yet in the list.
PosHardwareDeviceList withBuiltInDevices(const PosHardwareDeviceList &manual);
// Appends each entry of `more` whose id is not yet in `list` (exact match).
void appendNewDevices(PosHardwareDeviceList &list, const PosHardwareDeviceList &more);

// The stored manual-device array, read with its defaults; entries without an
// id are skipped.
PosHardwareDeviceList manualDevicesFromText(const QString &storedText);
QJsonObject manualDeviceToJson(const PosHardwareDevice &device);

} // namespace solvanta
