// The discovery beacon on loopback only: what it announces, what it lists,
// and what it ignores.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanSyncServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Used both as the address a beacon listens on and as the target it announces to, so no datagram
// leaves the machine.
const QHostAddress kLoopback(QHostAddress::LocalHost);

// A beacon listening on a free loopback port, announcing to `target`.
struct Beacon {
    // Declared before `beacon`, so it is destroyed after it: the beacon is built on this vault and
    // must not outlive it.
    FreshVault<VaultDatabase> fresh;
    std::unique_ptr<LanClusterBeacon> beacon;
    // Chosen in the constructor and used again by sendFrom() as the destination, so it must match
    // what setListenAddress() was given.
    quint16 port = 0;
    // Tests that only listen keep the default target. Those that read announcements bind a sink
    // first and pass its port.
    explicit Beacon(quint16 target = 9)
    {
        fresh.open();
        // Binding to port 0 makes the system pick a free port. The probe is closed again so that
        // the beacon can bind the same number, which keeps tests from depending on a fixed port.
        QUdpSocket probe;
        probe.bind(kLoopback, 0);
        port = probe.localPort();
        probe.close();
        // 8947 is the port announced as long as no server is followed; announces() looks for it in
        // the datagram.
        beacon = std::make_unique<LanClusterBeacon>(fresh.get(), 8947);
        beacon->setListenAddress(kLoopback, port);
        beacon->setTarget(kLoopback, target);
        beacon->setAnnouncedAddresses({QStringLiteral("127.0.0.1")});
        beacon->startListening();
    }
    void sendFrom(const QHostAddress &from, const QByteArray &payload) const
    {
        QUdpSocket s;
        s.bind(from, 0);
        s.writeDatagram(payload, kLoopback, port);
        s.waitForBytesWritten(500);
    }
};

// A valid announcement without "ip" or "port"; listsHosts() shows that a missing port is listed as
// 8945. Fields in `extra` are added to it or replace its own.
QByteArray announcement(const QJsonObject &extra)
{
    QJsonObject o{{QStringLiteral("magic"), QStringLiteral("SOLVANTA_SERVER_V1")},
                  {QStringLiteral("host_name"), QStringLiteral("till-2")},
                  {QStringLiteral("company_name"), QStringLiteral("Acme")},
                  {QStringLiteral("version"), QStringLiteral("1.7.9")}};
    // insert() overwrites a key that is already there. That is how a test sends a wrong "magic" or
    // a new "host_name" while the rest stays valid.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Twelve consecutive loopback ports, every one held here: the whole range a
// LAN server tries.
struct TakenRange {
    // Stays 0, with `holders` empty, when no free run of twelve was found, so a test checks
    // `holders` before it relies on this.
    quint16 first = 0;
    std::vector<std::unique_ptr<QTcpServer>> holders;
    TakenRange()
    {
        // Tries a run of twelve from 40000 on, 97 ports further each time, until one is held
        // completely. If 40003 is in use, `held` has three servers when the inner loop breaks;
        // they close as `held` goes out of scope, and the next try starts at 40097. The largest
        // base tried plus 97 still fits a quint16, so the loop cannot wrap round.
        for (quint16 base = 40000; base < 60000 && holders.empty(); base += 97) {
            std::vector<std::unique_ptr<QTcpServer>> held;
            for (int i = 0; i < 12; ++i) {
                auto server = std::make_unique<QTcpServer>();
                if (!server->listen(kLoopback, quint16(base + i))) break;
                held.push_back(std::move(server));
            }
            if (held.size() == 12) {
                first = base;
                holders = std::move(held);
            }
        }
    }
    // Closes the listening server but leaves its object in the list, so the offsets of the others
    // do not shift. An offset outside the range throws from at().
    void release(int offset) { holders.at(size_t(offset))->close(); }
};

// Takes one datagram off the sink. With none waiting, or with bytes that are not JSON, the result
// is an empty object, so callers wait for hasPendingDatagrams() first.
QJsonObject nextAnnouncement(QUdpSocket &sink)
{
    return QJsonDocument::fromJson(sink.receiveDatagram().data()).object();
}

} // namespace

// Each test builds its own Beacon, with a fresh vault, a port of its own and an empty host list,
// so the tests do not depend on one another's order.
class TestLanBeacon : public QObject {
    Q_OBJECT

private slots:
    void announces()
    {
        QUdpSocket sink;
        // The sink is bound before the beacon is made because the beacon needs its port as target.
        QVERIFY(sink.bind(kLoopback, 0));
        Beacon b(sink.localPort());
        QVERIFY(b.beacon->isListening());
        b.beacon->broadcastNow();
        // Delivery needs the event loop to turn, so the test polls here and does not read at once.
        QTRY_VERIFY(sink.hasPendingDatagrams());
        const QJsonObject o = QJsonDocument::fromJson(sink.receiveDatagram().data()).object();
        QCOMPARE(o.value(QStringLiteral("magic")).toString(), QStringLiteral("SOLVANTA_SERVER_V1"));
        QCOMPARE(o.value(QStringLiteral("port")).toInt(), 8947);
        QCOMPARE(o.value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
        // Counting the keys pins the format: a field added to the announcement fails here even
        // though the values above still match.
        QCOMPARE(o.keys().size(), 6);
    }

    void listsHosts()
    {
        Beacon b;
        // The signal comes for each accepted announcement, also for one that only refreshes a
        // known host, so its count tells how many datagrams have been taken in.
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        // The address a datagram claims is not taken: it is filed under its sender.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")),
                   announcement({{QStringLiteral("ip"), QStringLiteral("10.9.9.9")}}));
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(b.beacon->discoveredHosts().first().ip, QStringLiteral("127.0.0.2"));
        // The datagram named no port, so the default is filed.
        QCOMPARE(b.beacon->discoveredHosts().first().port, quint16(8945));
        // Same address and same default port, so this renames the entry already listed. The next
        // datagram comes from the same address with port 8950 and makes a second entry: a host is
        // known by address and port together.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")),
                   announcement({{QStringLiteral("host_name"), QStringLiteral("renamed")}}));
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), announcement({{QStringLiteral("port"), 8950}}));
        // The magic is compared with its case, so the lower-case one is ignored, as is the payload
        // that is no JSON.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.3")),
                   announcement({{QStringLiteral("magic"), QStringLiteral("solvanta_server_v1")}}));
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.3")), "not json");
        // Three were accepted: the first, the rename and the one with port 8950.
        QTRY_COMPARE(heard.count(), 3);
        // Gives a late signal from the two bad datagrams time to arrive. Without this wait the
        // count could be compared before they were read.
        QTest::qWait(100);
        QCOMPARE(heard.count(), 3);
        const auto hosts = b.beacon->discoveredHosts();
        QCOMPARE(hosts.size(), 2);
        QCOMPARE(hosts.at(0).host_name, QStringLiteral("renamed"));
        QCOMPARE(hosts.at(1).port, quint16(8950));
    }

    void keepsAtMost64()
    {
        Beacon b;
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        for (int i = 0; i < 70; ++i)
            b.sendFrom(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1)), announcement({}));
        // A host that pushes another one off a full list is signalled like any other, so all 70
        // are counted.
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 70, 5000);
        QTest::qWait(200);
        // The newest 64 stay: the six heard first gave way, oldest first.
        const auto hosts = b.beacon->discoveredHosts();
        QCOMPARE(hosts.size(), LanClusterBeacon::kMaxHosts);
        QCOMPARE(hosts.first().ip, QStringLiteral("127.0.1.7"));
        QCOMPARE(hosts.last().ip, QStringLiteral("127.0.1.70"));
        // A known host still refreshes once the list is full, in its place.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.1.7")),
                   announcement({{QStringLiteral("host_name"), QStringLiteral("again")}}));
        QTRY_COMPARE(b.beacon->discoveredHosts().first().host_name, QStringLiteral("again"));
        QCOMPARE(b.beacon->discoveredHosts().size(), LanClusterBeacon::kMaxHosts);
    }

    // One address keeps at most the ports a host listens in; its longest
    // silent one gives way, so one sender cannot fill the list.
    void oneAddressKeepsItsPortRange()
    {
        Beacon b;
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        // Eight ports more than one address may keep. With twelve allowed, 9000 to 9019 are sent,
        // twelve entries stay and the last one is 9019.
        const int sent = LanClusterBeacon::kMaxPortsPerAddress + 8;
        for (int i = 0; i < sent; ++i)
            b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), announcement({{QStringLiteral("port"), 9000 + i}}));
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), sent, 5000);
        const auto hosts = b.beacon->discoveredHosts();
        QCOMPARE(hosts.size(), LanClusterBeacon::kMaxPortsPerAddress);
        QCOMPARE(hosts.last().port, quint16(9000 + sent - 1));
        // Another machine still finds room.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.3")), announcement({}));
        // The limit counts for each address on its own, so a second address adds one entry and
        // takes none from the first.
        QTRY_COMPARE(b.beacon->discoveredHosts().size(), LanClusterBeacon::kMaxPortsPerAddress + 1);
    }

    // Senders that keep a full list fresh by announcing faster than it ages
    // cannot keep a new host off it; the host this desk uses is never the
    // one to give way, whoever comes after it.
    void floodKeepsNoHostOff_data()
    {
        // With false, the real host is in nobody's settings and comes after the flood. With true,
        // it is the host saved in the client settings and is heard before the flood.
        QTest::addColumn<bool>("usedHostFirst");
        QTest::newRow("new host after the flood") << false;
        QTest::newRow("used host before the flood") << true;
    }
    void floodKeepsNoHostOff()
    {
        QFETCH(bool, usedHostFirst);
        Beacon b;
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        const QHostAddress real(QStringLiteral("127.0.0.9"));
        // Matches address and port together, and reads the list anew on each call.
        const auto listed = [&] {
            for (const DiscoveredLanHost &h : b.beacon->discoveredHosts())
                if (h.ip == real.toString() && h.port == 8950) return true;
            return false;
        };
        // Datagrams sent so far. Waiting until `heard` reaches this number makes sure the beacon
        // has worked through them all before the list is judged.
        int sent = 0;
        if (usedHostFirst) {
            saveLanClientSettings(b.fresh.get(), QStringLiteral("http://127.0.0.9:8950"), QString());
            QCOMPARE(lanClientHostUrl(b.fresh.get()), QStringLiteral("http://127.0.0.9:8950"));
            b.sendFrom(real, announcement({{QStringLiteral("port"), 8950}}));
            ++sent;
            QTRY_COMPARE(heard.count(), sent);
        }
        // Six forged senders, twelve ports each, announced three times over
        // (each round renews them long before they would age).
        for (int round = 0; round < 3; ++round)
            for (int sender = 0; sender < 6; ++sender)
                for (int port = 0; port < LanClusterBeacon::kMaxPortsPerAddress; ++port)
                    b.sendFrom(QHostAddress(QStringLiteral("127.0.2.%1").arg(sender + 1)),
                               announcement({{QStringLiteral("port"), 9000 + port}}));
        // Six senders with twelve ports make 72 distinct entries, more than the 64 the list holds,
        // and three rounds make 216 datagrams.
        sent += 3 * 6 * LanClusterBeacon::kMaxPortsPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), sent, 10000);
        QCOMPARE(b.beacon->discoveredHosts().size(), LanClusterBeacon::kMaxHosts);
        if (!usedHostFirst) {
            b.sendFrom(real, announcement({{QStringLiteral("port"), 8950}}));
            ++sent;
            QTRY_COMPARE(heard.count(), sent);
        }
        // Holds in both rows: the used host has outlasted the flood, and the unused one found room
        // in a list that was already full.
        QVERIFY(listed());
        // More newcomers, each on its own address.
        for (int i = 0; i < 2 * LanClusterBeacon::kMaxHosts; ++i)
            b.sendFrom(QHostAddress(QStringLiteral("127.0.3.%1").arg(i + 1)), announcement({}));
        // 128 newcomers, twice what the list holds, so any entry that can give way has to go.
        sent += 2 * LanClusterBeacon::kMaxHosts;
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), sent, 10000);
        QCOMPARE(b.beacon->discoveredHosts().size(), LanClusterBeacon::kMaxHosts);
        // The used host is still there. The same host without the saved setting has been pushed
        // out like the rest.
        QCOMPARE(listed(), usedHostFirst);
        // The newest host stands last, and it got in although the used host kept its place.
        QCOMPARE(b.beacon->discoveredHosts().last().ip, QStringLiteral("127.0.3.128"));
    }

    // A host not heard for 40 s leaves the list; one that announces again returns.
    void silentHostsLeave()
    {
        Beacon b;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The vault's clock is what ages the hosts, so fixing it lets the test pass 40 seconds
        // without waiting for them.
        b.fresh->setFixedNow(start);
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), announcement({}));
        QTRY_COMPARE(heard.count(), 1);
        // One second short of the limit the host is still listed.
        b.fresh->setFixedNow(start.addSecs(LanClusterBeacon::kHostSilenceSeconds - 1));
        QCOMPARE(b.beacon->discoveredHosts().size(), 1);
        // The second host is heard at 39 seconds, so at 41 seconds it has been silent for 2 while
        // the first has been silent for 41.
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.3")), announcement({}));
        QTRY_COMPARE(heard.count(), 2);
        b.fresh->setFixedNow(start.addSecs(LanClusterBeacon::kHostSilenceSeconds + 1));
        // No datagram arrives and no event loop turns between moving the clock and this call, so
        // the list it returns is already judged by the new time.
        const auto hosts = b.beacon->discoveredHosts();
        QCOMPARE(hosts.size(), 1);
        QCOMPARE(hosts.first().ip, QStringLiteral("127.0.0.3"));
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), announcement({}));
        QTRY_COMPARE(b.beacon->discoveredHosts().size(), 2);
        b.fresh->setFixedNow(QDateTime());
    }

    void stopsListening()
    {
        Beacon b;
        QSignalSpy heard(b.beacon.get(), &LanClusterBeacon::hostDiscovered);
        // stop() is final: the startListening() after it must not bring the beacon back, so the
        // datagram below goes unheard.
        b.beacon->stop();
        b.beacon->startListening();
        b.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), announcement({}));
        // That nothing arrives cannot be polled for, so the test waits a fixed time and then
        // looks.
        QTest::qWait(200);
        QCOMPARE(heard.count(), 0);
    }

    // The port announced is the one the server holds now; while it holds
    // none (its whole range taken by other programs) nothing is announced.
    void announcesThePortTheServerHolds()
    {
        TakenRange taken;
        // Without a fully held range the server could start and the checks below would mean
        // nothing.
        QVERIFY(!taken.holders.empty());
        QUdpSocket sink;
        QVERIFY(sink.bind(kLoopback, 0));
        Beacon b(sink.localPort());
        LanSyncServer server(b.fresh.get());
        // start() tries the ports from taken.first upwards and fails, as all twelve are held.
        QVERIFY(!server.start(taken.first, kLoopback));
        // From here on the server's port counts and not the 8947 the beacon was built with. The
        // server is followed once only; its later start and stop must be noticed without another
        // call.
        b.beacon->followServer(&server);
        b.beacon->broadcastNow();
        b.beacon->announceIfEnabled();
        // Both ways of sending were tried above, and the announcement itself is empty too, so
        // there is nothing that could go out.
        QVERIFY(b.beacon->announcement().isEmpty());
        QTest::qWait(150);
        QVERIFY(!sink.hasPendingDatagrams());

        // A port frees and the host is switched on again: that port is announced.
        taken.release(5);
        QVERIFY(server.start(taken.first, kLoopback));
        QCOMPARE(server.port(), quint16(taken.first + 5));
        b.beacon->broadcastNow();
        QTRY_VERIFY(sink.hasPendingDatagrams());
        QCOMPARE(nextAnnouncement(sink).value(QStringLiteral("port")).toInt(), taken.first + 5);

        // Stopped: silent again.
        server.stop();
        // The beacon asks for the port at each broadcast, so a stopped server silences it without
        // being told.
        b.beacon->broadcastNow();
        QTest::qWait(150);
        QVERIFY(!sink.hasPendingDatagrams());
    }

    // A server that is gone holds no port.
    void silentOnceTheServerIsGone()
    {
        QUdpSocket sink;
        QVERIFY(sink.bind(kLoopback, 0));
        Beacon b(sink.localPort());
        // Held by pointer so that it can be destroyed while the beacon that follows it lives on.
        auto server = std::make_unique<LanSyncServer>(b.fresh.get());
        QVERIFY(server->start(LanSyncServer::kFirstPort + 200, kLoopback));
        b.beacon->followServer(server.get());
        b.beacon->broadcastNow();
        QTRY_VERIFY(sink.hasPendingDatagrams());
        // Compared with server->port() and not with the number asked for, because start() may
        // settle on a later port of its range.
        QCOMPARE(nextAnnouncement(sink).value(QStringLiteral("port")).toInt(), int(server->port()));
        // Destroyed without stop() and without telling the beacon, which must notice by itself and
        // not reach for the old object.
        server.reset();
        b.beacon->broadcastNow();
        QTest::qWait(150);
        QVERIFY(!sink.hasPendingDatagrams());
    }

    void silentWhileSwitchedOff()
    {
        QUdpSocket sink;
        QVERIFY(sink.bind(kLoopback, 0));
        Beacon b(sink.localPort());
        // The switch is read from the vault when announceIfEnabled() runs, so turning it off and
        // on again takes effect on the same beacon without a restart.
        b.fresh->writeSecureValue(QStringLiteral("lan_host_server_enabled"), QStringLiteral("false"));
        b.beacon->announceIfEnabled();
        QTest::qWait(100);
        QVERIFY(!sink.hasPendingDatagrams());
        b.fresh->writeSecureValue(QStringLiteral("lan_host_server_enabled"), QStringLiteral("true"));
        b.beacon->announceIfEnabled();
        QTRY_VERIFY(sink.hasPendingDatagrams());
    }
};

QTEST_GUILESS_MAIN(TestLanBeacon)
#include "tst_lanbeacon.moc"
