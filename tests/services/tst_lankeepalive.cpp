// The LAN host's connections kept for more than one request, as peers on
// 127.0.0.1 meet them: which requests keep a connection, the replies in order
// on one connection, and the bounds a kept connection stays within.
#include "LanTestKit.h"

#include <memory>
#include <vector>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A connection from `from` to the host, connected.
std::unique_ptr<QTcpSocket> connectFrom(quint16 port, const char *from)
{
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(QLatin1String(from)), 0);
    s->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!s->waitForConnected(2000)) return nullptr;
    return s;
}

// Reads `socket` until it holds one whole reply, or it closes.
RawReply nextReply(QTcpSocket &socket, QByteArray &raw)
{
    QList<RawReply> replies;
    (void)QTest::qWaitFor(
        [&]() {
            raw += socket.readAll();
            replies += takeReplies(raw);
            return !replies.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        3000);
    return replies.value(0);
}

} // namespace

class TestLanKeepAlive : public QObject {
    Q_OBJECT

private slots:
    // A connection stays open for the next request as HTTP/1.1 has it: a
    // peer speaking HTTP/1.1 keeps it unless it says close, one speaking
    // HTTP/1.0 (or no version) only by asking. Kept requests are answered in
    // order, in turn or sent ahead; a connection that is not kept answers its
    // first request only and closes.
    void keepAlive_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("connection"); // the header line; empty for none
        QTest::addColumn<bool>("pipelined");
        QTest::addColumn<bool>("kept");
        QTest::addRow("HTTP/1.1, nothing said") << QByteArray("HTTP/1.1") << QByteArray() << false << true;
        QTest::addRow("HTTP/1.1, nothing said, sent ahead")
            << QByteArray("HTTP/1.1") << QByteArray() << true << true;
        QTest::addRow("HTTP/1.1, another option")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: TE") << false << true;
        QTest::addRow("asked, in turn")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: keep-alive") << false << true;
        QTest::addRow("asked, sent ahead")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: Keep-Alive") << true << true;
        QTest::addRow("close") << QByteArray("HTTP/1.1") << QByteArray("Connection: close") << false << false;
        QTest::addRow("close in capitals, sent ahead")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: CLOSE") << true << false;
        QTest::addRow("close and keep-alive")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: keep-alive, close") << false << false;
        QTest::addRow("HTTP/1.0, nothing said") << QByteArray("HTTP/1.0") << QByteArray() << false << false;
        QTest::addRow("HTTP/1.0, nothing said, sent ahead")
            << QByteArray("HTTP/1.0") << QByteArray() << true << false;
        QTest::addRow("HTTP/1.0, asked")
            << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive") << false << true;
        QTest::addRow("HTTP/1.0, asked and closed")
            << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive, close") << false << false;
        QTest::addRow("no version") << QByteArray() << QByteArray() << false << false;
    }
    void keepAlive()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, connection);
        QFETCH(bool, pipelined);
        QFETCH(bool, kept);
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray key = "X-Monitor-Key: " + host.token().toUtf8();
        QList<QByteArray> said;
        if (!connection.isEmpty()) said << connection;
        const QByteArray ping = rawRequest("GET", "/ping", version, {}, said);
        const QByteArray post =
            rawRequest("POST", "/api/lan/sync", version, R"({"mutations":[]})", said << key);
        const QByteArray queue = rawRequest("GET", "/api/lan/queue", version, {}, said);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, host.port());
        QVERIFY(socket.waitForConnected(2000));
        const QList<QByteArray> sent{ping, post, queue};
        QList<RawReply> replies;
        QByteArray raw;
        if (pipelined) socket.write(ping + post + queue);
        for (int i = 0; i < sent.size(); ++i) {
            if (!pipelined) socket.write(sent.at(i));
            (void)QTest::qWaitFor(
                [&]() {
                    raw += socket.readAll();
                    replies += takeReplies(raw);
                    return replies.size() > i || socket.state() == QAbstractSocket::UnconnectedState;
                },
                3000);
            if (!kept) break;
        }
        if (!kept) {
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
            raw += socket.readAll();
            replies += takeReplies(raw);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.first().status, 200);
            QCOMPARE(replies.first().headers.value(QStringLiteral("connection")), QStringLiteral("close"));
            QVERIFY(!replies.first().headers.contains(QStringLiteral("keep-alive")));
            QTRY_COMPARE(host.server->openConnections(), 0);
            return;
        }
        QCOMPARE(replies.size(), 3);
        QCOMPARE(replies.at(0).json().value(QStringLiteral("service")).isUndefined(), false);
        QCOMPARE(replies.at(1).json().value(QStringLiteral("applied_mutations")).toInt(-1), 0);
        QVERIFY(replies.at(2).json().contains(QStringLiteral("waiting_count")));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(replies.at(i).status, 200);
            QCOMPARE(replies.at(i).headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
            QCOMPARE(
                replies.at(i).headers.value(QStringLiteral("keep-alive")),
                QStringLiteral("timeout=5, max=%1").arg(LanServerLimits().maxRequestsPerConnection - 1 - i));
        }
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(host.server->openConnections(), 1);
    }

    // A kept connection is bounded, kept by default or on request: it waits
    // only so long for its next request, carries only so many, and one
    // whose body went unread closes.
    void keepAliveBounds_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("connection");
        QTest::addRow("HTTP/1.1, by default") << QByteArray("HTTP/1.1") << QByteArray();
        QTest::addRow("HTTP/1.1, asked") << QByteArray("HTTP/1.1") << QByteArray("Connection: keep-alive");
        QTest::addRow("HTTP/1.0, asked") << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive");
    }
    void keepAliveBounds()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, connection);
        LanServerLimits limits;
        limits.keepAliveIdleMs = 300;
        limits.maxRequestsPerConnection = 2;
        LanHost host(QStringLiteral("acme"), limits);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        QList<QByteArray> said;
        if (!connection.isEmpty()) said << connection;
        const QByteArray ping = rawRequest("GET", "/ping", version, {}, said);
        {
            // Idle past its time: closed.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, host.port());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(ping);
            QTRY_VERIFY(socket.bytesAvailable() > 0);
            QCOMPARE(parseReply(socket.readAll()).headers.value(QStringLiteral("connection")),
                     QStringLiteral("keep-alive"));
            QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 3000);
            QTRY_COMPARE(host.server->openConnections(), 0);
        }
        {
            // The last request the count allows is answered with close.
            const RawReply second = exchange(host.port(), {ping + ping});
            QCOMPARE(second.raw.count("HTTP/1.1 200"), 2);
            QVERIFY(second.raw.contains("Connection: keep-alive\r\nKeep-Alive: timeout=1, max=1\r\n"));
            QCOMPARE(second.raw.count("Connection: close"), 1);
        }
        {
            // Refused before its body was read: the body is not taken for a request.
            const RawReply refused = exchange(
                host.port(), {rawRequest("POST", "/api/lan/sync", version, R"({"mutations":[]})", said)});
            QCOMPARE(refused.status, 401);
            QCOMPARE(refused.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
        }
    }

    // Connections kept idle count against the bounds of their address and
    // of the host like any other: past its own bound an address is closed
    // unanswered, another address still gets in, and once every slot is
    // taken a newcomer takes the place of the busiest address's oldest idle
    // connection. At their idle time they all go.
    void idleKeptConnectionsStayBounded()
    {
        LanServerLimits limits;
        limits.maxConnectionsPerPeer = 3;
        limits.maxConnections = 4;
        limits.keepAliveIdleMs = 4000;
        LanHost host(QStringLiteral("acme"), limits);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray ping = rawRequest("GET", "/ping", "HTTP/1.1");
        std::vector<std::unique_ptr<QTcpSocket>> busy;
        for (int i = 0; i < 3; ++i) {
            busy.push_back(connectFrom(host.port(), "127.0.0.3"));
            QVERIFY(busy.back());
            busy.back()->write(ping);
            QByteArray raw;
            const RawReply reply = nextReply(*busy.back(), raw);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
        }
        QCOMPARE(host.server->openConnections(), 3);
        QVERIFY(!exchange(host.port(), {ping}, 800, QHostAddress(QStringLiteral("127.0.0.3"))).answered);
        QCOMPARE(host.server->openConnections(), 3);

        const auto quiet = connectFrom(host.port(), "127.0.0.4");
        QVERIFY(quiet);
        quiet->write(ping);
        QByteArray quietRaw;
        QCOMPARE(nextReply(*quiet, quietRaw).status, 200);
        QCOMPARE(host.server->openConnections(), 4);

        // Full: the newcomer is answered in the place of the busy address's first connection.
        const auto newcomer = connectFrom(host.port(), "127.0.0.5");
        QVERIFY(newcomer);
        newcomer->write(ping);
        QByteArray newcomerRaw;
        QCOMPARE(nextReply(*newcomer, newcomerRaw).status, 200);
        QTRY_COMPARE(busy.front()->state(), QAbstractSocket::UnconnectedState);
        for (std::size_t i = 1; i < busy.size(); ++i)
            QCOMPARE(busy[i]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(quiet->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(host.server->openConnections(), 4);

        QTRY_COMPARE_WITH_TIMEOUT(host.server->openConnections(), 0, 10000);
        for (std::size_t i = 1; i < busy.size(); ++i)
            QTRY_COMPARE(busy[i]->state(), QAbstractSocket::UnconnectedState);
    }

    // Requests sent ahead in one piece are answered in order, each once,
    // up to the connection's count; past it the connection closes.
    void pipelinedRequests_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("bound");
        QTest::addRow("thirty, bound 100") << 30 << 100;
        QTest::addRow("eight, bound 5") << 8 << 5;
        QTest::addRow("five, bound 5") << 5 << 5;
        QTest::addRow("bound 1") << 3 << 1;
    }
    void pipelinedRequests()
    {
        QFETCH(int, sent);
        QFETCH(int, bound);
        LanServerLimits limits;
        limits.maxRequestsPerConnection = bound;
        LanHost host(QStringLiteral("acme"), limits);
        const QByteArray key = "X-Monitor-Key: " + host.token().toUtf8();
        QByteArray all;
        for (int i = 0; i < sent; ++i)
            all += i % 2 ? request("GET", "/api/lan/queue", {}, {"Connection: keep-alive", key})
                         : request("GET", "/ping", {}, {"Connection: keep-alive"});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, host.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(all);
        const int expected = qMin(sent, bound);
        const bool closes = sent >= bound;
        QByteArray raw;
        QList<RawReply> replies;
        (void)QTest::qWaitFor(
            [&]() {
                raw += socket.readAll();
                replies += takeReplies(raw);
                return replies.size() >= expected &&
                       (!closes || socket.state() == QAbstractSocket::UnconnectedState);
            },
            5000);
        raw += socket.readAll();
        replies += takeReplies(raw);
        QCOMPARE(replies.size(), expected);
        QVERIFY(raw.isEmpty());
        for (int i = 0; i < expected; ++i) {
            const RawReply &r = replies.at(i);
            QCOMPARE(r.status, 200);
            // In the order sent: a ping's reply names the service, the queue's its count.
            QCOMPARE(r.json().contains(QStringLiteral("service")), i % 2 == 0);
            QCOMPARE(r.json().contains(QStringLiteral("waiting_count")), i % 2 == 1);
            if (i == bound - 1) {
                QCOMPARE(r.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
            } else {
                QCOMPARE(r.headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
                QCOMPARE(r.headers.value(QStringLiteral("keep-alive")),
                         QStringLiteral("timeout=5, max=%1").arg(bound - 1 - i));
            }
        }
        QCOMPARE(socket.state() == QAbstractSocket::UnconnectedState, closes);
        QTRY_COMPARE(host.server->openConnections(), closes ? 0 : 1);
    }

    // Every connection keeps its own deadline: one in use stays however
    // long it is used, an idle kept one goes at its idle time, and a head
    // that never ends goes at the head's bound, later.
    void eachConnectionItsOwnDeadline()
    {
        LanServerLimits limits;
        limits.keepAliveIdleMs = 600;
        limits.headTimeoutMs = 3000;
        LanHost host(QStringLiteral("acme"), limits);
        const QByteArray ping = request("GET", "/ping", {}, {"Connection: keep-alive"});
        QTcpSocket halfHead, idle, busy;
        for (QTcpSocket *s : {&halfHead, &idle, &busy}) {
            s->connectToHost(QHostAddress::LocalHost, host.port());
            QVERIFY(s->waitForConnected(2000));
        }
        halfHead.write("GET /ping HTTP/1.1\r\nX-Pad: a");
        idle.write(ping);
        QTRY_VERIFY(idle.bytesAvailable() > 0);
        QElapsedTimer clock;
        clock.start();
        int answered = 0;
        while (clock.elapsed() < 1500) {
            busy.readAll();
            busy.write(ping);
            QVERIFY(QTest::qWaitFor([&]() { return busy.bytesAvailable() > 0; }, 2000));
            answered += 1;
            QTest::qWait(150);
        }
        QVERIFY(answered > 1);
        QCOMPARE(busy.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(idle.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(halfHead.state(), QAbstractSocket::ConnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(halfHead.state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY(halfHead.readAll().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(busy.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(host.server->openConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLanKeepAlive)
#include "tst_lankeepalive.moc"
