#pragma once

#include "services/hardware/HardwareConfig.h"

#include <QByteArray>
#include <QString>

namespace solvanta {

// ESC @, then a pulse on drawer pin 2 and one on pin 5 (25 × 2 ms on,
// 250 × 2 ms off), so a drawer wired to either pin opens.
QByteArray drawerPulseBytes();
// The same with BEL in front, for trigger boxes and drawers with their own port.
QByteArray standaloneDrawerPulseBytes();

// HardwareManager::openCashDrawer from a configuration, device list, the
// devices the owner listed and device root read beforehand: what the print
// worker runs.
bool openCashDrawerWith(const PosHardwareConfig &config, const PosHardwareDeviceList &devices,
                        const PosHardwareDeviceList &listed, const QString &deviceRoot,
                        QString *status = nullptr);

} // namespace solvanta
