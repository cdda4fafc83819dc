#include "CupsSandbox.h"
#include "DeviceStandIns.h"
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/hardware/DeviceDiscovery.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrinterResolution.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

LocalIpv4Subnet subnet(const char *address, int prefix)
{
    return LocalIpv4Subnet{QHostAddress(QLatin1String(address)), prefix};
}

QStringList texts(const QList<QHostAddress> &addresses)
{
    QStringList out;
    for (const QHostAddress &a : addresses)
        out << a.toString();
    return out;
}

QList<QHostAddress> loopbackRange(int count, int firstThird = 1)
{
    QList<QHostAddress> out;
    for (int i = 0; i < count; ++i)
        out << QHostAddress(QStringLiteral("127.%1.%2.%3")
                                .arg(firstThird + i / 60000)
                                .arg((i / 250) % 240 + 1)
                                .arg(i % 250 + 1));
    return out;
}

const PosHardwareDevice *byId(const PosHardwareDeviceList &list, const QString &id)
{
    for (const PosHardwareDevice &d : list)
        if (d.id == id) return &d;
    return nullptr;
}

} // namespace

class TestDeviceDiscovery : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;

private slots:
    void initTestCase() { QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError)); }

    // Only the machine's own private subnets, as their netmasks give them.
    // (Computed only: nothing is sent here.)
    void scanAddresses_data()
    {
        QTest::addColumn<QList<LocalIpv4Subnet>>("subnets");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QStringList>("excluded");
        QTest::addRow("home /24") << QList<LocalIpv4Subnet>{subnet("192.168.1.23", 24)} << 253
                                  << QStringList{"192.168.1.1", "192.168.1.22", "192.168.1.24",
                                                 "192.168.1.254"}
                                  << QStringList{"192.168.1.23", "192.168.1.0", "192.168.1.255",
                                                 "192.168.2.1"};
        QTest::addRow("172.16/12 range, /16 narrowed to own /24")
            << QList<LocalIpv4Subnet>{subnet("172.20.5.9", 16)} << 253
            << QStringList{"172.20.5.1", "172.20.5.254"} << QStringList{"172.20.5.9", "172.20.6.1"};
        QTest::addRow("172.32 is not private")
            << QList<LocalIpv4Subnet>{subnet("172.32.0.5", 24)} << 0 << QStringList() << QStringList();
        QTest::addRow("172.15 is not private")
            << QList<LocalIpv4Subnet>{subnet("172.15.0.5", 24)} << 0 << QStringList() << QStringList();
        QTest::addRow("carrier-grade NAT is not private")
            << QList<LocalIpv4Subnet>{subnet("100.64.0.5", 10)} << 0 << QStringList() << QStringList();
        QTest::addRow("small subnet by its mask")
            << QList<LocalIpv4Subnet>{subnet("10.0.5.40", 28)} << 13 << QStringList{"10.0.5.33", "10.0.5.46"}
            << QStringList{"10.0.5.32", "10.0.5.40", "10.0.5.47", "10.0.5.48"};
        QTest::addRow("mask wider than the private range")
            << QList<LocalIpv4Subnet>{subnet("192.168.7.7", 8)} << 253 << QStringList{"192.168.7.1"}
            << QStringList{"192.168.8.1"};
        QTest::addRow("two addresses on one subnet")
            << QList<LocalIpv4Subnet>{subnet("192.168.1.23", 24), subnet("192.168.1.24", 24)} << 252
            << QStringList{"192.168.1.25"} << QStringList{"192.168.1.23", "192.168.1.24"};
        QTest::addRow("point to point")
            << QList<LocalIpv4Subnet>{subnet("10.1.1.1", 32)} << 0 << QStringList() << QStringList();
        QTest::addRow("loopback") << QList<LocalIpv4Subnet>{subnet("127.0.0.1", 8)} << 0 << QStringList()
                                  << QStringList();
    }
    void scanAddresses()
    {
        QFETCH(QList<LocalIpv4Subnet>, subnets);
        QFETCH(int, count);
        QFETCH(QStringList, included);
        QFETCH(QStringList, excluded);
        const QStringList addresses = texts(lanProbeAddresses(subnets));
        QCOMPARE(addresses.size(), count);
        QStringList unique = addresses;
        QCOMPARE(unique.removeDuplicates(), 0);
        for (const QString &a : included)
            QVERIFY2(addresses.contains(a), qPrintable(a));
        for (const QString &a : excluded)
            QVERIFY2(!addresses.contains(a), qPrintable(a));
    }

    // A host answering on the port is listed as found, never as ready.
    void probeFindsLoopbackPrinter()
    {
        LoopbackPrinter printer;
        QVERIFY(printer.isListening());
        PosHardwareDeviceList list;
        probeLanPrinters(list,
                         {QHostAddress(QStringLiteral("127.0.0.2")),
                          QHostAddress(QStringLiteral("127.0.0.1")),
                          QHostAddress(QStringLiteral("127.0.0.3"))},
                         printer.port(), std::make_shared<std::atomic_bool>(true));
        QCOMPARE(list.size(), std::size_t(1));
        const PosHardwareDevice &found = list.front();
        const QString where = QStringLiteral("127.0.0.1:%1").arg(printer.port());
        QCOMPARE(found.id, QStringLiteral("tcp://") + where);
        QCOMPARE(found.name, QStringLiteral("LAN / Wi-Fi Receipt Printer (%1)").arg(where));
        QCOMPARE(found.category, QStringLiteral("thermal_printer"));
        QCOMPARE(found.transport, QStringLiteral("Network / Wi-Fi"));
        QCOMPARE(found.brand, QStringLiteral("JetDirect / ESC-POS Port 9100"));
        QCOMPARE(found.address, where);
        QVERIFY(!found.ready);

        // An address already listed (typed in by hand) stays listed once.
        probeLanPrinters(list, {QHostAddress(QStringLiteral("127.0.0.1"))}, printer.port(),
                         std::make_shared<std::atomic_bool>(true));
        QCOMPARE(list.size(), std::size_t(1));
        // A stopped scan tries nothing.
        PosHardwareDeviceList none;
        probeLanPrinters(none, {QHostAddress(QStringLiteral("127.0.0.1"))}, printer.port(),
                         std::make_shared<std::atomic_bool>(false));
        QVERIFY(none.empty());
    }

    void scanReplacesTheListAndAutoIgnoresFoundPrinters()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        LoopbackPrinter printer;
        QTemporaryDir root;
        HardwareManager hw(vault.get());
        hw.setDeviceRoot(root.path());
        hw.setLanProbeTargets(
            {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.4"))},
            printer.port());
        QSignalSpy started(&hw, &HardwareManager::discoveryStarted);
        QSignalSpy finished(&hw, &HardwareManager::discoveryFinished);
        hw.scanAllAsync(true);
        hw.scanAllAsync(false); // ignored while the first runs
        QVERIFY(hw.isScanning());
        QVERIFY(finished.wait(10000));
        QTest::qWait(100);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!hw.isScanning());
        const QString id = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
        QCOMPARE(finished.first().at(0).toInt(), 3);
        QCOMPARE(hw.devices().size(), std::size_t(3));
        QVERIFY(!byId(hw.devices(), id)->ready);

        // Found is not trusted: automatic choice passes it by...
        QCOMPARE(resolvePrinterUri(&hw, true), QString());
        // ...until the operator confirms it.
        QVERIFY(hw.confirmNetworkDevice(id));
        QVERIFY(byId(hw.devices(), id)->ready);
        QCOMPARE(resolvePrinterUri(&hw, true), id);
        QVERIFY(!hw.confirmNetworkDevice(QStringLiteral("tcp://127.0.0.9:1")));

        // Confirmed means stored: the next scan lists it ready from the start.
        hw.scanAllAsync(false);
        QVERIFY(finished.wait(10000));
        QVERIFY(byId(hw.devices(), id)->ready);
        QCOMPARE(hw.loadManualDevices().size(), std::size_t(1));
    }

    void scanWithoutNetworkListsBuiltInsAndManual()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("dev")));
        QFile node(root.filePath(QStringLiteral("dev/ttyUSB0")));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        HardwareManager hw(vault.get());
        hw.setDeviceRoot(root.path());
        hw.addManualDevice(QStringLiteral("127.0.0.1:9"), QStringLiteral("thermal_printer"), QString());
        QSignalSpy finished(&hw, &HardwareManager::discoveryFinished);
        hw.scanAllAsync(false);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(0).toInt(), 4);
        QStringList ids;
        for (const PosHardwareDevice &d : hw.devices())
            ids << d.id;
        QCOMPARE(ids, (QStringList{"hid://global", "rj11://receipt_printer", "tcp://127.0.0.1:9",
                                   "serial:///dev/ttyUSB0:9600"}));
    }

    // The manager going away while a scan runs: the thread is stopped and
    // joined before anything is freed, and no result is handed back.
    void destroyedWhileScanning()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        QTemporaryDir root;
        int finishedCount = 0;
        {
            auto hw = std::make_unique<HardwareManager>(vault.get());
            hw->setDeviceRoot(root.path());
            hw->setLanProbeTargets(loopbackRange(64 * 60), 9); // every one refuses at once
            connect(hw.get(), &HardwareManager::discoveryFinished, this,
                    [&finishedCount]() { ++finishedCount; });
            hw->scanAllAsync(true);
            QTest::qWait(30);
            hw.reset();
        }
        QTest::qWait(300); // any hand-back already posted would run now
        QCOMPARE(finishedCount, 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDeviceDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicediscovery.moc"
