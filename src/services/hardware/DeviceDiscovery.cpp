/*
 * Builds the list of devices the shop could use, from the manual entries, USB, serial ports and
 * system printers to, on request, the local network. runDeviceScan runs the stages in turn and
 * looks at the alive token between them, so a scan can be abandoned without publishing half a
 * list. For the network stage localIpv4Subnets feeds lanProbeAddresses, whose addresses
 * probeLanPrinters tries in batches on a nested event loop.
 */
#include "services/hardware/DeviceDiscovery.h"

#include "services/hardware/DeviceProbes.h"

#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace solvanta {

namespace {

// Batching limits how many sockets are open at once. The wait is for a whole batch, so 253
// addresses make four batches and take about 720 ms at worst.
constexpr int kLanBatchSize = 64;
constexpr int kLanBatchWaitMs = 180;

bool isPrivateIpv4(quint32 ip)
{
    // The middle test compares the top 12 bits, so 172.16.x.x to 172.31.x.x match and 172.32.x.x
    // does not.
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

// The private range an address lies in, as a prefix length (8, 12 or 16).
int privateRangePrefix(quint32 ip)
{
    if ((ip >> 24) == 10) return 8;
    if ((ip >> 16) == ((192u << 8) | 168u)) return 16;
    return 12;
}

// Lengths of 0 and 32 are answered separately because shifting a 32-bit value by 32 is undefined.
// 24 gives 0xFFFFFF00.
quint32 maskOf(int prefixLength)
{
    return prefixLength <= 0 ? 0u : prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1u);
}

// A null token means the scan cannot be cancelled, so it counts as alive.
bool alive(const HardwareAliveToken &token)
{
    return !token || token->load();
}

} // namespace

QList<LocalIpv4Subnet> localIpv4Subnets()
{
    QList<LocalIpv4Subnet> subnets;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            subnets.append(LocalIpv4Subnet{entry.ip(), entry.prefixLength()});
        }
    }
    return subnets;
}

QList<QHostAddress> lanProbeAddresses(const QList<LocalIpv4Subnet> &subnets)
{
    QList<QHostAddress> addresses;
    // Gathered from all subnets before the main loop, so that a machine with two adapters does not
    // probe itself through the other one.
    QList<quint32> own;
    for (const LocalIpv4Subnet &s : subnets) {
        bool ok = false;
        const quint32 ip = s.address.toIPv4Address(&ok);
        if (ok) own.append(ip);
    }
    QList<quint32> seen;
    for (const LocalIpv4Subnet &s : subnets) {
        bool ok = false;
        const quint32 ip = s.address.toIPv4Address(&ok);
        if (!ok || !isPrivateIpv4(ip)) continue;
        // A netmask wider than the private range it sits in is not believed;
        // one wider than a /24 is narrowed to the machine's own /24.
        int prefix = s.prefixLength;
        if (prefix < privateRangePrefix(ip)) prefix = privateRangePrefix(ip);
        if (prefix < 24) prefix = 24;
        if (prefix > 30) continue; // no host besides this machine to try
        const quint32 mask = maskOf(prefix);
        const quint32 network = ip & mask;
        const quint32 broadcast = network | ~mask;
        for (quint32 host = network + 1; host < broadcast; ++host) {
            // Two adapters on the same network would otherwise list each address twice.
            if (own.contains(host) || seen.contains(host)) continue;
            seen.append(host);
            addresses.append(QHostAddress(host));
        }
    }
    return addresses;
}

void probeLanPrinters(PosHardwareDeviceList &list, const QList<QHostAddress> &addresses, quint16 port,
                      const HardwareAliveToken &aliveToken)
{
    for (qsizetype start = 0; start < addresses.size(); start += kLanBatchSize) {
        if (!alive(aliveToken)) return;
        QEventLoop loop;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        int pending = 0;
        const qsizetype end = std::min<qsizetype>(start + kLanBatchSize, addresses.size());
        for (qsizetype i = start; i < end; ++i) {
            const QHostAddress address = addresses.at(i);
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            // Shared by both handlers of one socket, so that it is taken off `pending` once,
            // whichever signal comes first.
            auto done = std::make_shared<bool>(false);
            ++pending;
            QObject::connect(raw, &QTcpSocket::connected, &loop, [&, raw, done, address]() {
                if (*done) return;
                *done = true;
                const QString where = address.toString() + QLatin1Char(':') + QString::number(port);
                PosHardwareDevice device;
                device.id = QStringLiteral("tcp://") + where;
                device.name = QStringLiteral("LAN / Wi-Fi Receipt Printer (%1)").arg(where);
                device.category = QStringLiteral("thermal_printer");
                device.transport = QStringLiteral("Network / Wi-Fi");
                device.brand = QStringLiteral("JetDirect / ESC-POS Port 9100");
                device.address = where;
                device.generic = true;
                // Something answered; whether it is the shop's printer is for
                // the operator to confirm.
                device.ready = false;
                appendNewDevices(list, {device});
                // The connection is dropped as soon as it stands; nothing is written to the
                // device.
                raw->abort();
                if (--pending < 1) loop.quit();
            });
            QObject::connect(raw, &QTcpSocket::errorOccurred, &loop, [&, done]() {
                if (*done) return;
                *done = true;
                if (--pending <= 0) loop.quit();
            });
            raw->connectToHost(address, port);
            sockets.push_back(std::move(socket));
        }
        if (!sockets.empty()) {
            QTimer::singleShot(kLanBatchWaitMs, &loop, &QEventLoop::quit);
            // quit() has no effect on a loop that is not yet running. If every socket had already
            // finished, exec() would sit out the full wait for nothing.
            if (pending > 0) loop.exec();
        }
        for (auto &socket : sockets) {
            // The handlers refer to `pending`, which is destroyed before the sockets are, so they
            // are disconnected before abort() or a destructor can emit another signal.
            socket->disconnect();
            socket->abort();
        }
    }
}

// Returns false once the token is cleared and leaves *out untouched; it is written only after the
// last check.
bool runDeviceScan(const DeviceScanInputs &inputs, const HardwareAliveToken &aliveToken,
                   PosHardwareDeviceList *out)
{
    if (!alive(aliveToken)) return false;
    PosHardwareDeviceList list = withBuiltInDevices(inputs.manualDevices);
    appendNewDevices(list, probeUsbDevices(inputs.deviceRoot));
    if (!alive(aliveToken)) return false;
    appendNewDevices(list, probeSerialPorts(inputs.deviceRoot));
    if (!alive(aliveToken)) return false;
    appendNewDevices(list, probeSystemPrinters(aliveToken));
    if (!alive(aliveToken)) return false;
    if (inputs.includeNetwork) {
        // Given targets are used even when that list is empty, which then probes nothing.
        const QList<QHostAddress> targets =
            inputs.lanTargetsGiven ? inputs.lanTargets : lanProbeAddresses(localIpv4Subnets());
        probeLanPrinters(list, targets, inputs.lanPort, aliveToken);
    }
    // probeLanPrinters just returns early when cancelled, so this check keeps its partial result
    // from passing as a full scan.
    if (!alive(aliveToken)) return false;
    *out = std::move(list);
    return true;
}

} // namespace solvanta
