// The LAN host beside a busy window: pings and refusals are answered while
// the window's thread does something else for a long while (or holds the
// vault for a long write), and a request that needs the shop is answered,
// rightly, once the window is free again.
#include "LanTestKit.h"
#include "LoopbackSocket.h"

#include <QThread>

#include <atomic>
#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// One request over a blocking socket, read to the server's close: a peer
// that needs nothing of this thread's event loop.
QByteArray blockingExchange(quint16 port, const QByteArray &request)
{
    const int fd = connectLoopback(port);
    if (fd < 0) return {};
    QByteArray raw;
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, qsizetype(n));
        }
    }
    ::close(fd);
    return raw;
}

// What a peer on another thread got, and whether the window was still busy
// when it got it.
struct PeerOutcome {
    RawReply reply;
    bool whileBusy = false;
};

} // namespace

class TestLanBusyWindow : public QObject {
    Q_OBJECT

private slots:
    // The window's thread is busy (`holdsVault`: inside a long write, the
    // vault locked) while peers ping with no key and with a screen's key,
    // and while others are refused: each is answered before the window is
    // free, but for a key the last look at the vault does not know while the
    // vault is held (it may have been paired since: judged once the vault is
    // free). The owner's request for the queue is answered after, with the
    // shop's own figures.
    void peersAreAnsweredWhileTheWindowIsBusy_data()
    {
        QTest::addColumn<bool>("holdsVault");
        QTest::addRow("window busy") << false;
        QTest::addRow("window holding the vault") << true;
    }
    void peersAreAnsweredWhileTheWindowIsBusy()
    {
        QFETCH(bool, holdsVault);
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray display = "X-Monitor-Key: " + host.key(LanKeyScope::Display).toUtf8();
        const QByteArray owner = "X-Monitor-Key: " + host.key(LanKeyScope::Owner).toUtf8();
        // One look at the vault before the window gets busy.
        QCOMPARE(host.call("GET", "/ping", {}, LanKeyScope::Display).status, 200);

        const struct Asked {
            const char *what;
            QByteArray request;
        } asked[] = {
            {"ping without a key", request("GET", "/ping")},
            {"ping with a screen's key", request("GET", "/ping", {}, {display})},
            {"refusal of a wrong key", request("GET", "/api/lan/queue", {}, {"X-Monitor-Key: not-a-key"})},
            {"route with no key", request("GET", "/api/lan/queue")},
        };
        constexpr int kAsked = int(sizeof asked / sizeof asked[0]);
        // The vault is held before any peer connects, so no peer can be
        // judged on a look taken before the window got busy.
        std::unique_ptr<QMutexLocker<QRecursiveMutex>> held;
        if (holdsVault) held = std::make_unique<QMutexLocker<QRecursiveMutex>>(&host.vault()->mutex());
        std::atomic<bool> busy{true};
        std::vector<PeerOutcome> outcomes(kAsked + 1);
        std::vector<std::thread> peers;
        const quint16 port = host.port();
        for (int i = 0; i < kAsked; ++i)
            peers.emplace_back([&, i]() {
                outcomes[i].reply = parseReply(blockingExchange(port, asked[i].request));
                outcomes[i].whileBusy = busy.load();
            });
        peers.emplace_back([&]() {
            outcomes[kAsked].reply = parseReply(blockingExchange(port, request("GET", "/api/lan/queue", {}, {owner})));
            outcomes[kAsked].whileBusy = busy.load();
        });
        {
            // The window does something else for a long while: no event of
            // its own runs meanwhile.
            QThread::msleep(1500);
            busy = false;
            held.reset();
        }
        // The owner's request waits for the window's events.
        QTRY_VERIFY_WITH_TIMEOUT(outcomes[kAsked].reply.answered, 10000);
        for (std::thread &t : peers)
            t.join();

        for (int i = 0; i < kAsked; ++i) {
            QVERIFY2(outcomes[i].reply.answered, asked[i].what);
            const bool unknownKeyBesideAHeldVault = i == 2 && holdsVault;
            QVERIFY2(outcomes[i].whileBusy != unknownKeyBesideAHeldVault, asked[i].what);
        }
        const QJsonObject noKey = outcomes[0].reply.json();
        QCOMPARE(outcomes[0].reply.status, 200);
        QCOMPARE(noKey.value(QStringLiteral("authenticated")).toBool(true), false);
        QVERIFY(noKey.value(QStringLiteral("host_server_enabled")).toBool());
        QCOMPARE(noKey.value(QStringLiteral("port")).toInt(), int(port));
        QCOMPARE(outcomes[1].reply.status, 200);
        QVERIFY(outcomes[1].reply.json().value(QStringLiteral("authenticated")).toBool());
        QVERIFY(!outcomes[1].reply.json().contains(QStringLiteral("tenant_id")));
        QCOMPARE(outcomes[2].reply.status, 401);
        QCOMPARE(outcomes[3].reply.status, 401);

        QVERIFY(!outcomes[kAsked].whileBusy);
        QCOMPARE(outcomes[kAsked].reply.status, 200);
        QVERIFY(outcomes[kAsked].reply.json().contains(QStringLiteral("waiting_count")));
    }

    // A device paired while the window held the vault is not refused for
    // it: its key is judged once the vault can be looked at again.
    void keyPairedMeanwhileIsJudgedOnTheVault()
    {
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        QCOMPARE(host.call("GET", "/ping", {}, LanKeyScope::Display).status, 200);
        const QString fresh = host.vault()->regenerateMonitorPairingToken();
        std::atomic<bool> busy{true};
        PeerOutcome outcome;
        const quint16 port = host.port();
        std::unique_ptr<QMutexLocker<QRecursiveMutex>> held =
            std::make_unique<QMutexLocker<QRecursiveMutex>>(&host.vault()->mutex());
        std::thread peer([&]() {
            const QByteArray key = "X-Monitor-Key: " + lanScopedKey(fresh, LanKeyScope::Display).toUtf8();
            outcome.reply = parseReply(blockingExchange(port, request("GET", "/api/lan/queue", {}, {key})));
            outcome.whileBusy = busy.load();
        });
        QThread::msleep(500);
        busy = false;
        held.reset();
        // The key opens a route: the window answers it once its events run.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.reply.answered, 10000);
        peer.join();
        QVERIFY(!outcome.whileBusy);
        QCOMPARE(outcome.reply.status, 200);
        QVERIFY(outcome.reply.json().contains(QStringLiteral("waiting_count")));
    }

    // The host stops with requests still with the window: nothing answers
    // them, nothing is left open, and it starts again on the same vault.
    void stopsWithARequestWithTheWindow()
    {
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray owner = "X-Monitor-Key: " + host.key(LanKeyScope::Owner).toUtf8();
        QByteArray raw = "unset";
        const quint16 port = host.port();
        std::thread peer([&]() { raw = blockingExchange(port, request("GET", "/api/lan/queue", {}, {owner})); });
        // No event of this thread runs meanwhile, so the request waits with
        // the window once the wire has read it.
        for (int waited = 0; host.server->openConnections() < 1 && waited < 5000; waited += 10)
            QThread::msleep(10);
        QThread::msleep(100);
        const int open = host.server->openConnections();
        host.server->stop();
        peer.join();
        QCOMPARE(open, 1);
        QVERIFY(raw.isEmpty());
        QCOMPARE(host.server->openConnections(), 0);
        QVERIFY(host.server->start(0, QHostAddress(QHostAddress::LocalHost)));
        QCOMPARE(host.call("GET", "/api/lan/queue").status, 200);
    }
};

QTEST_GUILESS_MAIN(TestLanBusyWindow)
#include "tst_lanbusywindow.moc"
