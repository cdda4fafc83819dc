#pragma once

#include "services/hardware/HardwareConfig.h"

#include <QString>

namespace solvanta {

class HardwareManager;

// The printer a receipt (receipt true) or an invoice or report goes to: an
// explicit address as configured, nothing for "disabled", and for "auto" (or
// blank) the first usable candidate: for receipts a ready direct thermal
// printer of the device list, a USB printer node, a thermal print queue; then
// for both the system's default queue (whatever kind it is), else the first
// queue that does not only make files. Empty when there is no printer. The
// manager may be null.
QString resolvePrinterUri(const HardwareManager *manager, bool receipt);

// The same from a configuration, a device list and the device tree's root
// read beforehand, so that a worker can ask the print system without
// touching the manager or the vault.
QString resolvePrinterUri(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                          const QString &deviceRoot, bool receipt);

// The receipt printer when it is a direct device (the answer
// resolvePrinterUri gives when that is a direct device), else empty. It
// never asks the print system: every candidate the print system could give
// is a queue, not a device.
QString directReceiptPrinterUri(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                                const QString &deviceRoot);

} // namespace solvanta
