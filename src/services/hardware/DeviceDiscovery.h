// Device scans: what is attached to this machine, the print system's queues
// and, on request, raw-TCP printers answering on the machine's own private
// subnets. Runs on the scan thread; touches no vault and no widget.
#pragma once

#include "services/hardware/HardwareConfig.h"
#include "services/hardware/HardwareManager.h"

#include <QHostAddress>
#include <QList>

namespace solvanta {

// One IPv4 address of a network interface with its netmask as a prefix length.
struct LocalIpv4Subnet {
    QHostAddress address;
    int prefixLength = 24;
};

// The IPv4 addresses of the interfaces that are up, running and not loopback,
// in the order the system lists them.
QList<LocalIpv4Subnet> localIpv4Subnets();

// The hosts a network scan tries: for each subnet inside a private range
// (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16), its hosts as the netmask gives
// them, limited to the 254 hosts of the machine's own /24 when the subnet is
// larger; never the machine's own address, the network or broadcast address.
QList<QHostAddress> lanProbeAddresses(const QList<LocalIpv4Subnet> &subnets);

// Tries the port on each address, 64 at a time, each batch waiting at most
// 180 ms. Every host that accepts is appended (unless its id is already in the
// list) as a found printer that is not ready. Stops between batches once the
// alive flag drops.
void probeLanPrinters(PosHardwareDeviceList &list, const QList<QHostAddress> &addresses, quint16 port,
                      const HardwareAliveToken &alive);

struct DeviceScanInputs {
    PosHardwareDeviceList manualDevices;
    bool includeNetwork = false;
    QString deviceRoot = QStringLiteral("/");
    bool lanTargetsGiven = false; // else the machine's own private subnets
    QList<QHostAddress> lanTargets;
    quint16 lanPort = 9100;
};

// The worker's body. True with the new list when the scan ran to its end;
// false when the alive flag dropped on the way.
bool runDeviceScan(const DeviceScanInputs &inputs, const HardwareAliveToken &alive,
                   PosHardwareDeviceList *out);

} // namespace solvanta
