// The search for fiscal endpoints, with the probe ports given by the test
// (free ports of 127.0.0.1): nothing listening leaves the portal option alone;
// middleware that answers comes first; serial tax registers come from the
// hardware manager's device list; a person's request during a start-up run is
// reported as theirs; destroying the manager mid-run emits nothing.
#include "DeviceStandIns.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
quint16 closedPort()
{
    // Listening on port 0 makes the system pick a free port. The probe closes when it leaves
    // scope, after its number has been read for the return value, so a connection to that number
    // is then refused.
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

// The seven probes of the program, each moved to a port the test chose.
QList<FiscalDiscoveryProbe> probesOn(const QList<quint16> &ports)
{
    // Starting from the program's own list keeps each row's label and offered address. Only the
    // port the search connects to changes, which is why the expected options below still speak of
    // 8088 and 4444.
    QList<FiscalDiscoveryProbe> probes = FiscalDeviceManager::defaultDiscoveryProbes();
    // Both bounds count: with fewer ports than probes, the remaining probes keep their built-in
    // port and would look at whatever runs on the machine. The tests therefore pass seven ports.
    for (int i = 0; i < probes.size() && i < ports.size(); ++i)
        probes[i].port = ports[i];
    return probes;
}

QStringList labels(const QList<FiscalEndpointOption> &options)
{
    QStringList out;
    for (const FiscalEndpointOption &o : options)
        out << o.label;
    return out;
}

// The portal's label once a run has finished. Before a run the portal carries another label, so
// comparing with this one also shows that the run replaced the starting list.
const QString kPortal = QStringLiteral("KRA eTIMS OSCU Portal (Merchant's Own Direct KRA Credentials)");

} // namespace

// Each test function works on its own vault and builds its own manager as a local, so the manager
// is gone before the next init replaces the vault it points to.
class TestFiscalDiscovery : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;

    QList<quint16> closedPorts(int n)
    {
        QList<quint16> ports;
        for (int i = 0; i < n; ++i)
            ports << closedPort();
        return ports;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }

    void beforeAnyRunThePortalIsOffered()
    {
        // Without a hardware manager and without a call of startDiscovery, the single option can
        // only come from the manager itself.
        FiscalDeviceManager fiscal(m_fresh->get(), nullptr, nullptr);
        const auto options = fiscal.discoveredEndpoints();
        QCOMPARE(options.size(), 1);
        QCOMPARE(options[0].profileKey, QStringLiteral("kra_oscu"));
        QCOMPARE(options[0].label, QStringLiteral("KRA eTIMS OSCU Portal (Online Real-Time Tax Signing)"));
        QCOMPARE(options[0].connection, QStringLiteral("Cloud Gateway"));
        QVERIFY(options[0].address.startsWith(QLatin1String("https://")));
    }

    void nothingListeningLeavesThePortalAlone()
    {
        FiscalDeviceManager fiscal(m_fresh->get(), nullptr, nullptr);
        // Closing all seven rows keeps middleware that happens to run on the developer's machine
        // out of the result.
        fiscal.setDiscoveryProbes(probesOn(closedPorts(7)));
        // Both spies are attached before the start because discoveryStarted is emitted inside
        // startDiscovery: its count is checked below before the event loop has turned.
        QSignalSpy started(&fiscal, &FiscalDeviceManager::discoveryStarted);
        QSignalSpy finished(&fiscal, &FiscalDeviceManager::discoveryFinished);
        fiscal.startDiscovery(false);
        QCOMPARE(started.count(), 1);
        QVERIFY(fiscal.isDiscovering());
        QVERIFY(finished.wait(5000));
        // The signal's argument is the number of options, the portal included: 1 here, and 3 when
        // two middleware ports answer.
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(labels(fiscal.discoveredEndpoints()), QStringList{kPortal});
        QVERIFY(!fiscal.lastDiscoveryUserRequested());
        QVERIFY(!fiscal.isDiscovering());
    }

    void answeringMiddlewareComesFirst()
    {
        // Neither server reads a request or writes a reply. A connection that opens is enough for
        // the search to list the row.
        QTcpServer vscu, tremol;
        QVERIFY(vscu.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QVERIFY(tremol.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QList<quint16> ports = closedPorts(7);
        ports[0] = vscu.serverPort();   // the VSCU middleware's row
        ports[3] = tremol.serverPort(); // the Tremol ZFPLab server's row
        FiscalDeviceManager fiscal(m_fresh->get(), nullptr, nullptr);
        fiscal.setDiscoveryProbes(probesOn(ports));
        QSignalSpy finished(&fiscal, &FiscalDeviceManager::discoveryFinished);
        fiscal.startDiscovery(true);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), 3);
        const auto options = fiscal.discoveredEndpoints();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[2].label, kPortal);
        // The two detected rows are compared as a set, so the test does not depend on which of
        // them is listed first. Only the portal's place, the last, is fixed.
        QCOMPARE(QSet<QString>({options[0].label, options[1].label}),
                 QSet<QString>({QStringLiteral("Local KRA eTIMS VSCU Middleware (Port 8088)"),
                                QStringLiteral("Tremol ZFPLab KRA ETR Server (Port 4444)")}));
        // The offered addresses carry the ports 8088 and 4444, not the ones the test listens on:
        // moving a probe changes where the search knocks, not what it offers.
        for (int i : {0, 1}) {
            QCOMPARE(options[i].connection, QStringLiteral("Local Middleware (Detected)"));
            QVERIFY(options[i].address == QLatin1String("http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc") ||
                    options[i].address == QLatin1String("http://127.0.0.1:4444"));
        }
        QVERIFY(fiscal.lastDiscoveryUserRequested());
    }

    void serialRegistersComeFromTheDeviceList()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("dev")));
        // Empty ordinary files under a temporary root take the place of device nodes, so the scan
        // needs no hardware.
        for (const char *node : {"dev/ttyUSB0", "dev/rfcomm0"}) {
            QFile f(root.filePath(QLatin1String(node)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Declared before the fiscal manager, which holds a pointer to it, and so destroyed after
        // it.
        HardwareManager hardware(m_fresh->get());
        hardware.setDeviceRoot(root.path());
        QSignalSpy scanned(&hardware, &HardwareManager::discoveryFinished);
        hardware.scanAllAsync(false);
        // The scan has to end before the fiscal run starts, because that run reads the device list
        // as it stands.
        QVERIFY(scanned.wait(10000));

        FiscalDeviceManager fiscal(m_fresh->get(), nullptr, &hardware);
        fiscal.setDiscoveryProbes(probesOn(closedPorts(7)));
        QSignalSpy finished(&fiscal, &FiscalDeviceManager::discoveryFinished);
        fiscal.startDiscovery(false);
        QVERIFY(finished.wait(5000));
        const auto options = fiscal.discoveredEndpoints();
        // The portal, then the serial port; not the Bluetooth printer, scanner or drawer.
        QCOMPARE(labels(options),
                 QStringList({kPortal, QStringLiteral("Serial / USB Fiscal ETR Port — Serial POS Device / Money Box / "
                                                      "ETR (/dev/ttyUSB0)")}));
        // A serial port is offered under the Tremol register profile, and its address is the
        // device path without the temporary root in front.
        QCOMPARE(options[1].profileKey, QStringLiteral("kra_etr_tremol"));
        QCOMPARE(options[1].connection, QStringLiteral("USB / Serial ETR"));
        QCOMPARE(options[1].address, QStringLiteral("/dev/ttyUSB0"));
    }

    void aPersonAskingDuringARunGetsItsEnd()
    {
        FiscalDeviceManager fiscal(m_fresh->get(), nullptr, nullptr);
        fiscal.setDiscoveryProbes(probesOn(closedPorts(7)));
        QSignalSpy started(&fiscal, &FiscalDeviceManager::discoveryStarted);
        QSignalSpy finished(&fiscal, &FiscalDeviceManager::discoveryFinished);
        fiscal.startDiscovery(false);
        // The second call joins the run in progress: discoveryStarted stays at one, while the run
        // is from now on counted as asked for by a person.
        fiscal.startDiscovery(true);
        QCOMPARE(started.count(), 1);
        QVERIFY(finished.wait(5000));
        // The wait above returns at the first signal. Another 100 ms of event loop gives a second
        // discoveryFinished, if there were one, time to arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QVERIFY(fiscal.lastDiscoveryUserRequested());
    }

    void destroyingTheManagerMidRunEmitsNothing()
    {
        // Ports that never answer (a listening socket whose backlog is full
        // would too): the run is cut short by the manager going away.
        QTcpServer vscu;
        QVERIFY(vscu.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QList<quint16> ports = closedPorts(7);
        ports[0] = vscu.serverPort();
        auto fiscal = std::make_unique<FiscalDeviceManager>(m_fresh->get(), nullptr, nullptr);
        fiscal->setDiscoveryProbes(probesOn(ports));
        int emitted = 0;
        QObject watcher;
        // The watcher is the connection's context object and outlives the manager, so a signal
        // sent during or after the manager's destruction would still be counted.
        connect(fiscal.get(), &FiscalDeviceManager::discoveryFinished, &watcher, [&emitted] { ++emitted; });
        fiscal->startDiscovery(true);
        // No event loop turn lies between the start and this reset, so the run cannot have
        // finished yet.
        fiscal.reset();
        // Sockets or timers left over from the run would fire during these 400 ms and show up as a
        // signal or a crash.
        QTest::qWait(400);
        QCOMPARE(emitted, 0);
    }
};

QTEST_MAIN(TestFiscalDiscovery)
#include "tst_fiscaldiscovery.moc"
