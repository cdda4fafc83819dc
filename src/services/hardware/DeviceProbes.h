// The local probes of a device scan: USB printer nodes and the USB device
// tree, serial and Bluetooth serial nodes, and the print system's queues.
// None opens a device or sends a byte; nothing is reported as an error.
//
// `root` is the folder the machine's device tree hangs under: "/" on a shop's
// machine, a prepared folder in tests. Addresses always name the device as the
// machine sees it (usb:///dev/usb/lp0), whatever the root.
#pragma once

#include "services/hardware/HardwareConfig.h"
#include "services/hardware/HardwareManager.h"

namespace solvanta {

PosHardwareDeviceList probeUsbDevices(const QString &root = QStringLiteral("/"));
// A USB device by its ids and label; the category stays empty for a device
// that is neither a printer, a drawer adapter nor a scanner.
PosHardwareDevice classifyUsbDevice(quint16 vendorId, quint16 productId, const QString &label,
                                    const QString &node);
PosHardwareDeviceList probeSerialPorts(const QString &root = QStringLiteral("/"));
PosHardwareDeviceList probeSystemPrinters(const HardwareAliveToken &alive);

} // namespace solvanta
