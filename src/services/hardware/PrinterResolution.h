#pragma once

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

} // namespace solvanta
