// The LAN host as peers meet it on 127.0.0.1: framing, bounds, the key gate
// with its scoped keys, the reply headers, and the routes' replies.
#include "LanTestKit.h"
#include "LoopbackSocket.h"
#include "../data/RawVaultFile.h"

#include "records/Products.h"
#include "services/lan/LanHttpReader.h"
#include "services/lan/LanQueue.h"

#include <QJsonArray>
#include <QPoint>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace solvanta;
using namespace solvanta::test;

// Lets a LanKeyScope travel in a QVariant, which the "scope" column of gate_data() and its QFETCH
// depend on. The macro specialises a Qt template, so it has to stand outside every namespace and
// name the type in full.
Q_DECLARE_METATYPE(solvanta::LanKeyScope)

namespace {

// Stock whose snapshot is some 6 MB: a reply no connection takes at once.
void stockLargeItems(LanHost &host)
{
    const QString tenant = host.vault()->currentTenantId();
    // 150 names of 40,000 padding characters make 6,000,000 bytes before any other field is
    // counted. That is the floor the slow-reader tests compare the body with, so a smaller count
    // or padding here breaks them.
    for (int i = 0; i < 150; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("item-%1").arg(i, 3, 10, QLatin1Char('0'));
        item.tenant_id = tenant;
        item.sku = item.id;
        // The number is padded to three digits and followed by a space: i = 7 gives "Item 007 ",
        // the last one "Item 149 ". The tests search the reply for that last marker, so the space
        // before the padding has to stay.
        item.name = QStringLiteral("Item %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(40000, QLatin1Char('x'));
        // QVERIFY returns from this helper alone. After a failed save the test is marked as
        // failed, but the caller carries on with the items stored so far.
        QVERIFY(host.vault()->saveInventoryItem(item, false));
    }
}

// A loopback connection that takes only 2 KiB at a time off the wire.
int narrowClient(quint16 port)
{
    // The result is a plain descriptor that the caller has to close. Callers take a negative value
    // as a failed connection.
    return connectLoopback(port, 30, 2048);
}

// A kept request with a body, then a closing one, for cutting up.
std::pair<QByteArray, QByteArray> splitSubject(const QByteArray &token)
{
    // The first request asks to keep the connection so that the second, sent behind it, is read as
    // well; the second says close, which ends the exchange. The empty mutation list makes the sync
    // reply report 0 applied mutations, a value the test can check exactly.
    return {request("POST", "/api/lan/sync", R"({"mutations":[]})", {"Connection: keep-alive", "X-Monitor-Key: " + token}),
            request("GET", "/ping", {}, {"Connection: close"})};
}

// Reads a non-blocking `fd` until the peer closes or `ms` pass, turning
// this thread's events meanwhile (the window answers the routes here).
QByteArray readToEnd(int fd, int ms)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray raw;
    QElapsedTimer clock;
    clock.start();
    // The loop ends at the peer's close or at the deadline, and what has been read so far is
    // returned either way. The result does not tell the two apart, so callers judge by its
    // content.
    while (clock.elapsed() < ms) {
        char chunk[4096];
        // A negative result, such as "nothing there yet", leads to a short qWait() that runs
        // events. A blocking recv() would hold up this thread, and with it the routes it has to
        // answer, so the awaited reply could not be made.
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n == 0) break;
        if (n > 0) raw.append(chunk, n);
        else QTest::qWait(2);
    }
    return raw;
}

// Closes `fd` with a reset rather than an orderly close.
void resetConnection(int fd)
{
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    // The option has to be set before the descriptor is closed.
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

} // namespace

// The reader tests feed a bare LanHttpReader; the others build their own LanHost for each run, so
// vault, token, limits and port are not carried from one test to the next. A slot ending in
// _data() fills the table for the slot of the same name, which then runs once per row. Routes are
// answered on this thread, so a test that waits for such a reply has to let events run, while
// connections are taken and dropped even when it sleeps.
class TestLanServer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the scope type is registered by the time
    // gate_data() puts values of it in a table.
    void initTestCase() { qRegisterMetaType<LanKeyScope>(); }

    // The reader alone: what it frames and what it refuses.
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        // The state is carried as an int, which needs no meta type of its own and is printed as a
        // number when a comparison fails.
        QTest::addColumn<int>("state"); // LanHttpReader::State after accepting the body
        QTest::addColumn<QByteArray>("body");
        using S = LanHttpReader::State;
        QTest::addRow("one piece") << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"}
                                   << int(S::Complete) << QByteArray("abc");
        // The cuts fall inside a header name, between the last CR and LF of the blank line, and
        // inside the body. The reader therefore has to recognise the end of the head across
        // pieces, and keep the "a" that arrives together with the final line feed.
        QTest::addRow("split across the blank line and body")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nConte", "nt-Length: 3\r\n\r", "\na", "bc"}
            << int(S::Complete) << QByteArray("abc");
        QTest::addRow("length in any case")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\ncOnTeNt-LeNgTh: 2\r\n\r\nhi"} << int(S::Complete)
            << QByteArray("hi");
        // Two of five announced bytes have come, so the reader waits for more. The empty body in
        // this row is a filler: framing() compares the body for complete requests alone.
        QTest::addRow("body still coming")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"} << int(S::ReadingBody)
            << QByteArray();
        // The length of 1 ends the body after the first "a". What follows belongs to another
        // request and must neither change the state nor show up in this body;
        // restAfterTheRequest() covers where it goes.
        QTest::addRow("a second request is not read")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 1\r\n\r\naGET /y HTTP/1.1\r\n\r\n"}
            << int(S::Complete) << QByteArray("a");
        // Chunked bodies are not decoded. The transfer encoding alone refuses the request,
        // although the head is otherwise well formed.
        QTest::addRow("chunked")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc"}
            << int(S::Refused) << QByteArray();
        // Two lengths are refused even when they agree. The length decides where the next request
        // on a kept connection starts, so there must be one single statement of it.
        QTest::addRow("length given twice")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\na"}
            << int(S::Refused) << QByteArray();
        QTest::addRow("negative length")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n"} << int(S::Refused)
            << QByteArray();
        // A length has to consist of digits. A lenient number parser would read "+5" as 5, and one
        // that stops at the first odd character would read the "1a" of the next row as 1.
        QTest::addRow("length with a sign")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: +5\r\n\r\n"} << int(S::Refused)
            << QByteArray();
        QTest::addRow("length not a number")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 1a\r\n\r\n"} << int(S::Refused)
            << QByteArray();
        // 6 MiB is 6 * 1024 * 1024 = 6291456, and this announces one byte more. No body byte is
        // sent, so the refusal has to come from the announced length and not from counting what
        // arrives.
        QTest::addRow("body over 6 MiB")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 6291457\r\n\r\n"} << int(S::Refused)
            << QByteArray();
        // This head has no blank line, so it is still unfinished when its 17,000 padding bytes
        // pass the bound of 16,384. The reader has to refuse while it is collecting, or an endless
        // head would grow its buffer without limit.
        QTest::addRow("head over 16 KiB")
            << QList<QByteArray>{"GET /x HTTP/1.1\r\nX-Pad: " + QByteArray(17000, 'a')} << int(S::Refused)
            << QByteArray();
        QTest::addRow("empty request line")
            << QList<QByteArray>{"\r\n\r\n"} << int(S::Refused) << QByteArray();
        // Under the URL rules a target that starts with two slashes holds a host and then a path:
        // here the host is evil.example and the path "/x". It is refused rather than routed as
        // "/x".
        QTest::addRow("target that names another host")
            << QList<QByteArray>{"GET //evil.example/x HTTP/1.1\r\n\r\n"} << int(S::Refused) << QByteArray();
        // The length is given because the literal holds a zero byte, where a plain C string would
        // end. It counts 17 bytes for the request line, 8 for "X-A: a", the zero byte and "b", and
        // 4 for the closing line ends: 29.
        QTest::addRow("control byte in the head")
            << QList<QByteArray>{QByteArray("GET /x HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 29)} << int(S::Refused)
            << QByteArray();
    }
    void framing()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, state);
        QFETCH(QByteArray, body);
        LanHttpReader reader;
        for (const QByteArray &p : pieces) {
            reader.feed(p);
            // The reader halts once the head is whole and goes on to the body when acceptBody() is
            // called, which gives the host a point to judge the key before it takes a body. The
            // check follows each piece because the head may be completed by any of them.
            if (reader.state() == LanHttpReader::State::HeadReady) reader.acceptBody();
        }
        QCOMPARE(int(reader.state()), state);
        if (state == int(LanHttpReader::State::Complete)) QCOMPARE(reader.request().body, body);
    }

    void requestParts()
    {
        LanHttpReader reader;
        // The pieces of this head each need some treatment: "get" becomes GET, "%71" is the letter
        // q, "a%20b" is "a b", header names are looked up in lower case, and the spaces around
        // "k1" are cut away.
        reader.feed("get /api/lan/%71ueue?key=a%20b&x=1 HTTP/1.1\r\nX-Monitor-Key:  k1 \r\nAUTHORIZATION: "
                    "Bearer z\r\n\r\n");
        // acceptBody() is not called here. The parts of the head can be read while the reader
        // still waits for that decision, which the key gate needs.
        QCOMPARE(reader.state(), LanHttpReader::State::HeadReady);
        const LanHttpRequest &r = reader.request();
        QCOMPARE(r.method, QStringLiteral("GET"));
        QCOMPARE(r.path, QStringLiteral("/api/lan/queue"));
        QCOMPARE(r.queryValue(QStringLiteral("key")), QStringLiteral("a b"));
        QCOMPARE(r.headers.value(QStringLiteral("x-monitor-key")), QStringLiteral("k1"));
        // Both X-Monitor-Key and a bearer value are present, and the first of them wins: k1, not
        // z.
        QCOMPARE(r.pairingKey(), QStringLiteral("k1"));
    }

    // The path a route is found by, whether the target needs the URL rules
    // (escapes, dot segments, a query) or is read as written.
    void targetPaths_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("path");
        QTest::addRow("plain") << QByteArray("/ping") << QStringLiteral("/ping");
        QTest::addRow("plain, nested") << QByteArray("/api/lan/ping") << QStringLiteral("/api/lan/ping");
        QTest::addRow("plain with - _ ~") << QByteArray("/A_b-c~d/") << QStringLiteral("/A_b-c~d/");
        QTest::addRow("dot segment") << QByteArray("/api/./lan/ping") << QStringLiteral("/api/lan/ping");
        QTest::addRow("dot-dot segment") << QByteArray("/x/../ping") << QStringLiteral("/ping");
        // Dot-dot segments with nothing left to climb are dropped. "/../../ping" climbs twice from
        // the root and still gives "/ping", so routing sees the same path as for a plain request.
        QTest::addRow("dot-dot past the root") << QByteArray("/../../ping") << QStringLiteral("/ping");
        QTest::addRow("escaped letter") << QByteArray("/p%69ng") << QStringLiteral("/ping");
        QTest::addRow("query") << QByteArray("/ping?key=a") << QStringLiteral("/ping");
        QTest::addRow("fragment") << QByteArray("/ping#top") << QStringLiteral("/ping");
    }
    void targetPaths()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, path);
        LanHttpReader reader;
        reader.feed("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(reader.state(), LanHttpReader::State::HeadReady);
        QCOMPARE(reader.request().path, path);
        // The target stays as it was sent, next to the cleaned path: "/x/../ping" gives the path
        // "/ping" but keeps the target "/x/../ping".
        QCOMPARE(reader.request().target, QString::fromUtf8(target));
    }

    // Where the key may travel; the first non-empty place decides.
    void keyPlaces_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<bool>("authenticated");
        // {T} stands for the host's token and {U} for the token in capitals. They are placeholders
        // because the token comes from the vault of the host that keyPlaces() builds later, after
        // this table is filled.
        QTest::addRow("header") << QByteArray("/ping") << QList<QByteArray>{"X-Monitor-Key: {T}"} << true;
        QTest::addRow("header with spaces")
            << QByteArray("/ping") << QList<QByteArray>{"x-monitor-key:   {T}  "} << true;
        QTest::addRow("bearer") << QByteArray("/ping") << QList<QByteArray>{"Authorization: Bearer {T}"}
                                << true;
        QTest::addRow("bearer lower case")
            << QByteArray("/ping") << QList<QByteArray>{"authorization: bearer {T}"} << true;
        // A bare token after "Authorization:" does not count as a key; the word Bearer has to come
        // first, in either case as the two rows above show.
        QTest::addRow("authorization without bearer")
            << QByteArray("/ping") << QList<QByteArray>{"Authorization: {T}"} << false;
        QTest::addRow("query key") << QByteArray("/ping?key={T}") << QList<QByteArray>{} << true;
        QTest::addRow("query token") << QByteArray("/ping?token={T}") << QList<QByteArray>{} << true;
        // An empty header value counts as absent, so the search goes on to the query.
        QTest::addRow("empty header, key in query")
            << QByteArray("/ping?key={T}") << QList<QByteArray>{"X-Monitor-Key:"} << true;
        // The search stops at the first value that is not empty, right or wrong. With "nope" in
        // the header the correct token in the query is not tried.
        QTest::addRow("wrong header beats right query")
            << QByteArray("/ping?key={T}") << QList<QByteArray>{"X-Monitor-Key: nope"} << false;
        // Tokens are compared with regard to case, unlike header names and the word Bearer.
        QTest::addRow("token in capitals")
            << QByteArray("/ping") << QList<QByteArray>{"X-Monitor-Key: {U}"} << false;
        QTest::addRow("no key") << QByteArray("/ping") << QList<QByteArray>{} << false;
    }
    void keyPlaces()
    {
        QFETCH(QByteArray, target);
        QFETCH(QList<QByteArray>, headers);
        QFETCH(bool, authenticated);
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray token = host.token().toUtf8();
        target.replace("{T}", token);
        for (QByteArray &h : headers)
            h.replace("{T}", token).replace("{U}", token.toUpper());
        const RawReply reply = host.send(request("GET", target, {}, headers));
        // Ping answers 200 with or without a matching key, so the status says nothing about the
        // key. The result is read from the "authenticated" field, and from "tenant_id", which has
        // to be missing whenever the key did not match.
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().value(QStringLiteral("authenticated")).toBool(), authenticated);
        QCOMPARE(reply.json().contains(QStringLiteral("tenant_id")), authenticated);
    }

    // Which key opens which route. A derived key is refused off its routes,
    // even where the owner's key would get a 404.
    void gate_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<LanKeyScope>("scope");
        QTest::addColumn<int>("status");
        // None makes a request without any key. The other scopes each stand for the key that
        // LanHost makes for them from the current token.
        const auto O = LanKeyScope::Owner, D = LanKeyScope::Display, C = LanKeyScope::Capture,
                   V = LanKeyScope::Device, N = LanKeyScope::None;
        QTest::addRow("snapshot, owner") << QByteArray("GET") << QByteArray("/api/lan/snapshot") << O << 200;
        QTest::addRow("snapshot, display")
            << QByteArray("GET") << QByteArray("/api/lan/snapshot") << D << 401;
        QTest::addRow("snapshot, capture")
            << QByteArray("GET") << QByteArray("/api/lan/snapshot") << C << 401;
        QTest::addRow("snapshot, no key") << QByteArray("GET") << QByteArray("/api/lan/snapshot") << N << 401;
        QTest::addRow("queue page, display") << QByteArray("GET") << QByteArray("/display/queue") << D << 200;
        QTest::addRow("short queue page, display") << QByteArray("GET") << QByteArray("/queue") << D << 200;
        QTest::addRow("kiosk page, capture") << QByteArray("GET") << QByteArray("/kiosk") << C << 401;
        QTest::addRow("queue, display") << QByteArray("GET") << QByteArray("/api/lan/queue") << D << 200;
        QTest::addRow("ticket, display")
            << QByteArray("POST") << QByteArray("/api/lan/queue/ticket") << D << 200;
        // A display key may read the queue and take a ticket, but calling the next customer is
        // left to the owner's key, as the next row shows.
        QTest::addRow("call, display") << QByteArray("POST") << QByteArray("/api/lan/queue/call") << D << 401;
        QTest::addRow("call, owner") << QByteArray("POST") << QByteArray("/api/lan/queue/call") << O << 200;
        QTest::addRow("board, display") << QByteArray("GET") << QByteArray("/api/lan/board") << D << 200;
        QTest::addRow("companion, capture") << QByteArray("GET") << QByteArray("/companion") << C << 200;
        QTest::addRow("companion, display") << QByteArray("GET") << QByteArray("/companion") << D << 401;
        QTest::addRow("capture, capture") << QByteArray("POST") << QByteArray("/api/lan/capture") << C << 200;
        QTest::addRow("capture, device") << QByteArray("POST") << QByteArray("/api/lan/capture") << V << 401;
        // Device keys open the two iot routes in this table and are refused on capture and cluster
        // routes. In the same way a capture key opens the companion page and capture, but not
        // sync.
        QTest::addRow("reading, device")
            << QByteArray("POST") << QByteArray("/api/lan/iot/reading") << V << 200;
        QTest::addRow("anpr, device") << QByteArray("POST") << QByteArray("/api/lan/iot/anpr") << V << 200;
        QTest::addRow("reading, display")
            << QByteArray("POST") << QByteArray("/api/lan/iot/reading") << D << 401;
        QTest::addRow("sync, capture") << QByteArray("POST") << QByteArray("/api/lan/sync") << C << 401;
        QTest::addRow("sync, owner") << QByteArray("POST") << QByteArray("/api/lan/sync") << O << 200;
        QTest::addRow("register, device")
            << QByteArray("POST") << QByteArray("/api/lan/cluster/register") << V << 401;
        QTest::addRow("commit, display")
            << QByteArray("POST") << QByteArray("/api/lan/cluster/commit") << D << 401;
        QTest::addRow("pull, owner") << QByteArray("GET") << QByteArray("/api/lan/cluster/pull") << O << 200;
        QTest::addRow("unknown path, owner")
            << QByteArray("GET") << QByteArray("/api/lan/nothing") << O << 404;
        // The scope is judged before the route is looked up. An unknown path gives 404 to the
        // owner and 401 to a display key, so a derived key learns nothing about which paths exist.
        QTest::addRow("unknown path, display")
            << QByteArray("GET") << QByteArray("/api/lan/nothing") << D << 401;
        // A known path with the wrong method is treated like an unknown path: 404, not 405.
        QTest::addRow("get-only route posted, owner")
            << QByteArray("POST") << QByteArray("/api/lan/queue") << O << 404;
        QTest::addRow("path in capitals, owner")
            << QByteArray("GET") << QByteArray("/API/LAN/QUEUE") << O << 404;
        // Methods are put in capitals by the reader, so "get" works. Paths are compared exactly,
        // which is why the row above ends in 404.
        QTest::addRow("method in lower case")
            << QByteArray("get") << QByteArray("/api/lan/queue") << O << 200;
        // Ping is open without a key and does not look at the method: even DELETE is answered with
        // 200.
        QTest::addRow("ping, any method") << QByteArray("DELETE") << QByteArray("/api/lan/ping") << N << 200;
    }
    void gate()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(LanKeyScope, scope);
        QFETCH(int, status);
        LanHost host;
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        // The spy has to exist before the request is sent, because it records just the signals
        // emitted after it was attached.
        QSignalSpy connected(host.server.get(), &LanSyncServer::clientConnected);
        const RawReply reply = host.call(method, path, {}, scope);
        QCOMPARE(reply.status, status);
        // Only a key that opened something counts as a LAN client.
        const bool counted = status != 401 && !path.endsWith("ping");
        // A 404 for the owner counts as well, since the key itself was accepted: "unknown path,
        // owner" expects 1, any row with 401 expects 0, and ping expects 0 whatever its key. The
        // signal and the counter have to agree.
        QCOMPARE(connected.count(), counted ? 1 : 0);
        QCOMPARE(host.server->lanRequestCount(), counted ? 1 : 0);
    }

    void refusalsByPath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("html");
        QTest::addRow("companion") << QByteArray("/companion") << true;
        QTest::addRow("display page") << QByteArray("/display/queue") << true;
        // The kind of refusal follows the path and not what the route would serve. "/queue" gives
        // a page to a display key, yet without a key it is refused in JSON, while "/display/queue"
        // is refused with a page.
        QTest::addRow("short queue page") << QByteArray("/queue") << false;
        QTest::addRow("kiosk") << QByteArray("/kiosk") << false;
        QTest::addRow("api") << QByteArray("/api/lan/snapshot") << false;
    }
    void refusalsByPath()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, html);
        LanHost host;
        const RawReply reply = host.send(request("GET", path));
        QCOMPARE(reply.status, 401);
        if (html) {
            QVERIFY(
                reply.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("text/html")));
            QVERIFY(reply.body.contains("Pairing Key Required"));
            // Pages carry no cross-origin header, whether they are refusals or real pages;
            // headers() checks the same for a board page.
            QVERIFY(!reply.headers.contains(QStringLiteral("access-control-allow-origin")));
        } else {
            QCOMPARE(reply.json().value(QStringLiteral("error")).toString(),
                     QStringLiteral(
                         "Invalid or expired pairing key. Re-scan the QR code in Solvanta Desk Desktop."));
        }
    }

    void headers()
    {
        LanHost host;
        // The path is no route and no key is sent, and still the answer is 204. A browser's
        // preflight request does not carry the key header, so a host that asked for a key here
        // would block the real request that follows.
        const RawReply pre = host.send(request("OPTIONS", "/anything"));
        QCOMPARE(pre.status, 204);
        QCOMPARE(pre.headers.value(QStringLiteral("content-length")), QStringLiteral("0"));
        QVERIFY(pre.body.isEmpty());
        // A browser sends a custom header across origins if the preflight reply names it. Without
        // X-Monitor-Key or Authorization in this list, a page from another origin could not
        // present its key in a header.
        QCOMPARE(pre.headers.value(QStringLiteral("access-control-allow-headers")),
                 QStringLiteral("Authorization, Content-Type, X-Monitor-Key"));
        // Some browsers ask for this permission before a page from a public address may reach one
        // on a private network.
        QCOMPARE(pre.headers.value(QStringLiteral("access-control-allow-private-network")),
                 QStringLiteral("true"));
        const RawReply json = host.call("GET", "/api/lan/queue");
        QCOMPARE(json.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
        QCOMPARE(json.headers.value(QStringLiteral("cache-control")), QStringLiteral("no-store"));
        // The announced length counts bytes, and the body is compared as raw bytes. A count of
        // characters would differ as soon as the text holds anything beyond ASCII.
        QCOMPARE(json.headers.value(QStringLiteral("content-length")).toInt(), json.body.size());
        const RawReply page = host.call("GET", "/display/board", {}, LanKeyScope::Display);
        QCOMPARE(page.headers.value(QStringLiteral("content-type")),
                 QStringLiteral("text/html; charset=utf-8"));
        QVERIFY(!page.headers.contains(QStringLiteral("access-control-allow-origin")));
    }

    // The bytes after a request are the next request's, kept for it (up to a
    // head's bound), never read into this one.
    void restAfterTheRequest_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("overflowed");
        QTest::addRow("with the head") << QList<QByteArray>{"GET /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\n"}
                                       << QByteArray("GET /y HTTP/1.1\r\n\r\n") << false;
        QTest::addRow("with the body") << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /y"}
                                       << QByteArray("GET /y") << false;
        // The body is completed by the "i" of the second piece. The rest is then gathered from two
        // pieces, "GET" and " /y", so the reader has to go on collecting after it is complete.
        QTest::addRow("after the body")
            << QList<QByteArray>{"POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nh", "iGET", " /y"}
            << QByteArray("GET /y") << false;
        // One byte more than a head may have is too much to hold back for a next request. The
        // whole rest is then dropped and the overflow reported, instead of a cut-off piece being
        // handed out as if it were a request.
        QTest::addRow("more than a head")
            << QList<QByteArray>{"GET /x HTTP/1.1\r\n\r\n", QByteArray(LanHttpReader::kMaxHeadBytes + 1, 'a')}
            << QByteArray() << true;
    }
    void restAfterTheRequest()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, rest);
        QFETCH(bool, overflowed);
        LanHttpReader reader;
        for (const QByteArray &p : pieces) {
            reader.feed(p);
            if (reader.state() == LanHttpReader::State::HeadReady) reader.acceptBody();
        }
        QCOMPARE(reader.state(), LanHttpReader::State::Complete);
        QVERIFY(!reader.request().body.contains("GET"));
        QCOMPARE(reader.restOverflowed(), overflowed);
        QCOMPARE(reader.takeRest(), rest);
        // takeRest() hands the bytes over once and leaves the reader with none, so the same
        // request cannot be started twice.
        QVERIFY(reader.takeRest().isEmpty());
    }

    // Raw connections: what is answered once, what is closed without a word.
    void connectionBounds()
    {
        LanServerLimits limits;
        // Short deadlines let the test run into them quickly. The client waits given further down
        // are much longer, so that a closed connection can be put down to the host and not to the
        // client giving up.
        limits.headTimeoutMs = 300;
        limits.bodyTimeoutMs = 400;
        limits.maxConnectionsPerPeer = 3;
        LanHost host(QStringLiteral("acme"), limits);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        const QByteArray key = "X-Monitor-Key: " + host.token().toUtf8();

        // A head that never ends is closed at its deadline, unanswered.
        QElapsedTimer clock;
        clock.start();
        RawReply slow = exchange(host.port(), {"GET /api/lan/queue HTTP/1.1\r\nX-Pad: a"}, 3000);
        QVERIFY(!slow.answered);
        // The client would wait 3000 ms by itself. Ending before 2500 ms shows that the host
        // closed the connection, its head deadline being 300 ms.
        QVERIFY(clock.elapsed() < 2500);

        // A body announced but not sent in time: closed unanswered.
        RawReply lying = exchange(host.port(),
                                  {request("POST", "/api/lan/capture", {}, {key, "Content-Length: 50"})
                                       .replace("Content-Length: 0\r\n", "")},
                                  3000);
        // request() writes "Content-Length: 0" for an empty body, and the replace() above cuts it
        // out so that 50 is the one length in the head. With both, the reader would refuse the
        // request for its doubled length and the body deadline would not be reached.
        QVERIFY(!lying.answered);

        // A wrong key is answered at once from the head: its body is never waited for.
        clock.restart();
        RawReply refused = exchange(
            host.port(),
            {"POST /api/lan/capture HTTP/1.1\r\nX-Monitor-Key: nope\r\nContent-Length: 4000\r\n\r\n"});
        QCOMPARE(refused.status, 401);
        // The limit lies below the body deadline of 400 ms, so the answer cannot have been set off
        // by that deadline running out.
        QVERIFY(clock.elapsed() < 350);

        // Two requests on one connection, the first saying close: it alone is
        // answered, then the connection closes.
        RawReply twice = host.send(request("GET", "/api/lan/queue", {}, {key}) +
                                   request("GET", "/api/lan/board", {}, {key}));
        QCOMPARE(twice.status, 200);
        // The status lines in the raw bytes are counted, because a parsed reply shows the first
        // one and would hide a second behind it.
        QCOMPARE(twice.raw.count("HTTP/1.1"), 1);
        QVERIFY(twice.json().contains(QStringLiteral("waiting")));

        // Past the per-peer bound a connection is closed; another peer still gets in.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), host.port());
            QVERIFY(held.back()->waitForConnected(2000));
            // The head stays unfinished, as no blank line follows. Each connection therefore holds
            // its place until the head deadline of 300 ms.
            held.back()->write("GET /ping HTTP/1.1\r\n");
        }
        QTRY_COMPARE(host.server->openConnections(), 3);
        RawReply over = host.send(request("GET", "/ping"), 1000);
        QVERIFY(!over.answered);
        RawReply other =
            exchange(host.port(), {request("GET", "/ping")}, 2000, QHostAddress(QStringLiteral("127.0.0.2")));
        QCOMPARE(other.status, 200);
        // The client sockets are still held here, so the count falls to 0 because the host lets
        // the unfinished heads go at their deadline.
        QTRY_COMPARE_WITH_TIMEOUT(host.server->openConnections(), 0, 3000);
    }

    // Past the bound of all connections together, any peer is closed unanswered.
    void totalBound()
    {
        LanServerLimits limits;
        limits.maxConnections = 2;
        LanHost host(QStringLiteral("acme"), limits);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // Each connection comes from its own address, so the bound per peer plays no part. No
        // address holds more than one, which leaves no busier one to make room, as happens in
        // fullHostShedsTheBusiestAddress().
        for (const char *from : {"127.0.0.3", "127.0.0.4"}) {
            held.push_back(std::make_unique<QTcpSocket>());
            // Port 0 leaves the choice of the local port to the system; the point of binding is
            // the address the host sees.
            held.back()->bind(QHostAddress(QLatin1String(from)), 0);
            held.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), host.port());
            QVERIFY(held.back()->waitForConnected(2000));
        }
        QTRY_COMPARE(host.server->openConnections(), 2);
        QVERIFY(
            !exchange(host.port(), {request("GET", "/ping")}, 1000, QHostAddress(QStringLiteral("127.0.0.5")))
                 .answered);
        // Destroying the sockets closes them. Once the host has noticed and its count is back to
        // 0, the same request that was turned away has to succeed.
        held.clear();
        QTRY_COMPARE(host.server->openConnections(), 0);
        QCOMPARE(host.send(request("GET", "/ping")).status, 200);
    }

    // With every slot taken, a newcomer from a quiet address takes the place
    // of the oldest waiting connection of the busiest one, so a terminal
    // and /ping still answer while slow peers hold the host.
    void fullHostShedsTheBusiestAddress()
    {
        LanServerLimits limits;
        limits.maxConnections = 6;
        limits.maxConnectionsPerPeer = 4;
        LanHost host(QStringLiteral("acme"), limits);
        QVERIFY2(host.error.isEmpty(), qPrintable(host.error));
        std::vector<std::unique_ptr<QTcpSocket>> busy, other;
        const auto hold = [&](std::vector<std::unique_ptr<QTcpSocket>> &into, const char *from, int n) {
            for (int i = 0; i < n; ++i) {
                into.push_back(std::make_unique<QTcpSocket>());
                into.back()->bind(QHostAddress(QLatin1String(from)), 0);
                into.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), host.port());
                QVERIFY(into.back()->waitForConnected(2000));
                into.back()->write("GET /ping HTTP/1.1\r\n");
                // Waiting for the count after each connection makes the host take them one at a
                // time, in the order they are made. That is what makes busy.front() the oldest
                // connection of its address.
                QTRY_COMPARE(host.server->openConnections(), int(busy.size() + other.size()));
            }
        };
        hold(busy, "127.0.0.3", 4);
        hold(other, "127.0.0.4", 2);
        // 4 and 2 fill all six slots, while the busy address stands exactly at its own bound of 4
        // without passing it. The newcomer thus meets the total bound and nothing else.
        QCOMPARE(host.server->openConnections(), 6);
        const RawReply ping =
            exchange(host.port(), {request("GET", "/ping")}, 2000, QHostAddress(QStringLiteral("127.0.0.5")));
        QCOMPARE(ping.status, 200);
        // The first of the busy address's connections went; the other address kept both.
        QTRY_COMPARE(busy.front()->state(), QAbstractSocket::UnconnectedState);
        for (std::size_t i = 1; i < busy.size(); ++i)
            QCOMPARE(busy[i]->state(), QAbstractSocket::ConnectedState);
        for (const auto &s : other)
            QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
    }

    void portRange()
    {
        LanHost first;
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        LanSyncServer second(first.vault());
        // The first port is taken by `first`: the next one of the range is used.
        QVERIFY(second.start(first.port(), QHostAddress(QHostAddress::LocalHost)));
        // A start may move up by as many as 11 ports from the one asked for. If the first server
        // holds port p, the second has to end up between p + 1 and p + 11.
        QVERIFY(second.port() > first.port() && second.port() <= first.port() + 11);
        // A start on a server that is already running has to succeed as well.
        QVERIFY(second.start(first.port(), QHostAddress(QHostAddress::LocalHost)));
        second.stop();
        // After stop() the port is back at its fixed value and no longer the one last bound.
        QCOMPARE(second.port(), quint16(8945));
    }

    void pingReply()
    {
        LanHost host;
        const QJsonObject anonymous = host.call("GET", "/ping", {}, LanKeyScope::None).json();
        // The number of fields is pinned so that nothing can be added to what a peer without a key
        // is told unless this test is changed along with it.
        QCOMPARE(anonymous.keys().size(), 7);
        QCOMPARE(anonymous.value(QStringLiteral("port")).toInt(), host.port());
        QCOMPARE(anonymous.value(QStringLiteral("service")).toString(),
                 QStringLiteral("solvanta-desk-desktop"));
        const QJsonObject owner = host.call("GET", "/api/lan/ping").json();
        QCOMPARE(owner.value(QStringLiteral("company_name")).toString(), QStringLiteral("Acme Traders"));
        QCOMPARE(owner.value(QStringLiteral("tenant_id")).toString(), QStringLiteral("acme"));
        // A screen's key is recognised but learns nothing of the business.
        const QJsonObject display = host.call("GET", "/ping", {}, LanKeyScope::Display).json();
        QVERIFY(display.value(QStringLiteral("authenticated")).toBool());
        QVERIFY(!display.contains(QStringLiteral("tenant_id")));
    }

    // Every ping says the host switch and port as they are now, to a peer
    // with a screen's key or none, however often it asks.
    void pingFollowsTheHostSwitch()
    {
        LanHost host;
        // This second host has its own vault, and its switch is not touched. It has to go on
        // reporting its own port and an enabled switch while the first host changes, which would
        // fail if replies were shared between hosts.
        LanHost other;
        const auto ping = [](LanHost &h, LanKeyScope scope) { return h.call("GET", "/ping", {}, scope).json(); };
        // The switch goes on, off and on again, so a reply that was right once and then kept would
        // be caught in either direction.
        for (const QString &state : {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("true")}) {
            host.vault()->writeSecureValue(QStringLiteral("lan_host_server_enabled"), state);
            // The question without a key is asked again after the one with a display key. A reply
            // held back for one kind of peer would show up here with the wrong "authenticated"
            // value.
            for (LanKeyScope scope : {LanKeyScope::None, LanKeyScope::Display, LanKeyScope::None}) {
                const QJsonObject o = ping(host, scope);
                QCOMPARE(o.value(QStringLiteral("host_server_enabled")).toBool(), state == QLatin1String("true"));
                QCOMPARE(o.value(QStringLiteral("authenticated")).toBool(), scope != LanKeyScope::None);
                QCOMPARE(o.value(QStringLiteral("port")).toInt(), host.port());
            }
            QCOMPARE(ping(other, LanKeyScope::None).value(QStringLiteral("port")).toInt(), other.port());
            QVERIFY(ping(other, LanKeyScope::None).value(QStringLiteral("host_server_enabled")).toBool());
        }
    }

    // A switch turned through another connection of the vault is reported
    // soon after, not only once this connection writes.
    void pingSeesTheSwitchOfAnotherConnection()
    {
        LanHost host;
        // A second connection to the same database file, which goes round the vault object.
        // Changes made through it are not announced to the host's vault.
        RawVaultFile raw(host.fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        QVERIFY(raw.isOpen());
        const QString key = QStringLiteral("lan_host_server_enabled");
        host.vault()->writeSecureValue(key, QStringLiteral("false"));
        // The stored form of "false" is copied while the vault has it written, since the column is
        // encrypted and the test cannot make up such a value itself. The update below puts it back
        // for the same key.
        const QStringList off = raw.rows(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ?;"), {key});
        QCOMPARE(off.size(), 1);
        host.vault()->writeSecureValue(key, QStringLiteral("true"));
        const auto enabled = [&]() {
            return host.call("GET", "/ping", {}, LanKeyScope::None)
                .json()
                .value(QStringLiteral("host_server_enabled"))
                .toBool();
        };
        // The host is asked once before the change, so that any value it holds on to is the "true"
        // that has to be given up.
        QVERIFY(enabled());
        QVERIFY(raw.exec(QStringLiteral("UPDATE secure_kv SET v_enc = '%1' WHERE k = '%2';").arg(off.first(), key)));
        // A change from outside may take a moment to be seen, hence the retry. The vault's own
        // write after it is checked without one, because it has to show in the very next reply.
        QTRY_VERIFY(!enabled());
        host.vault()->writeSecureValue(key, QStringLiteral("true"));
        QVERIFY(enabled());
    }

    // A reply larger than the peer takes at once still arrives whole, its
    // length as announced, however slowly the peer reads.
    void largeReplyToASlowReader()
    {
        LanHost host;
        stockLargeItems(host);
        const int fd = narrowClient(host.port());
        QVERIFY(fd >= 0);
        const QByteArray ask =
            request("GET", "/api/lan/snapshot", {}, {"X-Monitor-Key: " + host.token().toUtf8()});
        QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
        // qWait() runs events, so the route is answered now. With nothing read, the reply has to
        // fill what the connection can take and then wait inside the host.
        QTest::qWait(300); // answered while nothing is read
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QByteArray raw;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n == 0) break;
            if (n > 0) raw.append(chunk, n);
            else QTest::qWait(2);
            // The time is checked on each turn, so a reply that stalls or a connection that is not
            // closed fails the test after ten seconds instead of hanging it.
            QVERIFY2(clock.elapsed() < 10000, "the reply did not end");
        }
        ::close(fd);
        const RawReply reply = parseReply(raw);
        QCOMPARE(reply.status, 200);
        const qsizetype bodyStart = raw.indexOf("\r\n\r\n") + 4;
        QVERIFY(raw.size() - bodyStart > 6000000);
        // The size is worked out from the raw bytes and not taken from the parsed reply, so a body
        // that is cut short or too long differs from the announced length.
        QCOMPARE(reply.headers.value(QStringLiteral("content-length")).toLongLong(), raw.size() - bodyStart);
        const QJsonArray items = reply.json()
                                     .value(QStringLiteral("sync_bundle"))
                                     .toObject()
                                     .value(QStringLiteral("inventory_items"))
                                     .toArray();
        QVERIFY(!items.isEmpty());
        QVERIFY(raw.contains("Item 149 "));
    }


    // On a kept connection a large reply, and the request sent behind it,
    // both reach a peer that reads slowly, whole and in order; the
    // connection then carries the next request.
    void keptReplyToASlowReader()
    {
        LanHost host;
        stockLargeItems(host);
        const int fd = narrowClient(host.port());
        QVERIFY(fd >= 0);
        const QByteArray keep = "Connection: keep-alive";
        // Both requests leave in one piece. The second reaches the host while the large reply is
        // still being written, and has to wait its turn without being lost or answered first.
        const QByteArray ask =
            request("GET", "/api/lan/snapshot", {}, {keep, "X-Monitor-Key: " + host.token().toUtf8()}) +
            request("GET", "/ping", {}, {keep});
        QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
        QTest::qWait(300); // answered while nothing is read
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QByteArray raw;
        QList<RawReply> replies;
        // The count is the total since the start of the test, because replies adds up over the
        // calls: readUntil(3) later waits for one more. takeReplies() removes whole replies from
        // raw and leaves an unfinished one for the next chunk. A close or ten seconds end the wait
        // early, which the size checks after it catch.
        const auto readUntil = [&](int count) {
            QElapsedTimer clock;
            clock.start();
            while (replies.size() < count && clock.elapsed() < 10000) {
                char chunk[4096];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n == 0) break;
                if (n > 0) {
                    raw.append(chunk, n);
                    replies += takeReplies(raw);
                } else {
                    QTest::qWait(2);
                }
            }
        };
        readUntil(2);
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies.at(0).status, 200);
        QVERIFY(replies.at(0).body.size() > 6000000);
        QVERIFY(replies.at(0).body.contains("Item 149 "));
        QVERIFY(replies.at(0).json().contains(QStringLiteral("sync_bundle")));
        QCOMPARE(replies.at(1).json().value(QStringLiteral("service")).toString(),
                 QStringLiteral("solvanta-desk-desktop"));
        for (const RawReply &r : replies)
            QCOMPARE(r.headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
        // Both replies are out and the connection is still held, as keep-alive asks. The ping sent
        // next goes over this same connection.
        QCOMPARE(host.server->openConnections(), 1);
        const QByteArray again = request("GET", "/ping", {}, {"Connection: close"});
        QCOMPARE(::send(fd, again.constData(), size_t(again.size()), 0), ssize_t(again.size()));
        readUntil(3);
        ::close(fd);
        QCOMPARE(replies.size(), 3);
        QCOMPARE(replies.at(2).status, 200);
        QCOMPARE(replies.at(2).headers.value(QStringLiteral("connection")), QStringLiteral("close"));
        QTRY_COMPARE(host.server->openConnections(), 0);
    }

    // A peer that never reads its reply holds its connection no longer than
    // the body's bound, kept or not, and the host answers others meanwhile.
    void unreadReplyIsLetGo_data()
    {
        QTest::addColumn<QByteArray>("connection");
        QTest::addRow("kept") << QByteArray("Connection: keep-alive");
        QTest::addRow("closing") << QByteArray("Connection: close");
    }
    void unreadReplyIsLetGo()
    {
        QFETCH(QByteArray, connection);
        LanServerLimits limits;
        // The bound for a body also limits how long a reply may stay unread. It is shortened here
        // so that the host's letting go falls well inside the five seconds allowed below.
        limits.bodyTimeoutMs = 600;
        LanHost host(QStringLiteral("acme"), limits);
        stockLargeItems(host);
        const int fd = narrowClient(host.port());
        QVERIFY(fd >= 0);
        const QByteArray ask =
            request("GET", "/api/lan/snapshot", {}, {connection, "X-Monitor-Key: " + host.token().toUtf8()});
        QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
        QTRY_COMPARE(host.server->openConnections(), 1);
        QCOMPARE(host.send(request("GET", "/ping")).status, 200);
        // The descriptor is closed after this check and not before it. The count therefore reaches
        // 0 because the host gave up on the unread reply.
        QTRY_COMPARE_WITH_TIMEOUT(host.server->openConnections(), 0, 5000);
        ::close(fd);
    }

    // A request arrives in pieces cut anywhere: each is answered once it is
    // whole, on a kept connection as on a closing one.
    void requestSplitAcrossReads_data()
    {
        // Each cut: x the mark it is taken from (0 the start, 1 the first
        // head's blank line, 2 the second request), y the bytes past it.
        QTest::addColumn<QList<QPoint>>("cuts");
        QTest::addRow("in the request line") << QList<QPoint>{{0, 3}};
        QTest::addRow("in a header's name") << QList<QPoint>{{0, 50}};
        // Mark 1 is where the blank line's four bytes begin. 2 bytes past it lies between the two
        // line ends, 4 is the first byte of the body, and 9 is five bytes into the body, right
        // after {"mut.
        QTest::addRow("between the head's line ends") << QList<QPoint>{{1, 2}};
        QTest::addRow("between head and body") << QList<QPoint>{{1, 4}};
        QTest::addRow("in the body") << QList<QPoint>{{1, 9}};
        QTest::addRow("between the requests") << QList<QPoint>{{2, 0}};
        QTest::addRow("in the second head") << QList<QPoint>{{2, 7}};
        QList<QPoint> scattered;
        for (int i = 1; i < 80; ++i)
            scattered << QPoint(0, i);
        // Cutting at 3 and 4 past the mark sends the last line feed of the head as a piece of its
        // own. The loop above has already cut the first 79 bytes into single ones.
        scattered << QPoint(1, 3) << QPoint(1, 4) << QPoint(1, 6) << QPoint(2, 1);
        QTest::addRow("a byte at a time, here and there") << scattered;
    }
    void requestSplitAcrossReads()
    {
        QFETCH(QList<QPoint>, cuts);
        LanHost host;
        const auto [first, second] = splitSubject(host.token().toUtf8());
        const QByteArray both = first + second;
        // The index matches the x of a cut, so {1, 4} means the position of the first blank line
        // plus 4.
        const qsizetype marks[] = {0, first.indexOf("\r\n\r\n"), first.size()};
        QList<qsizetype> at;
        for (const QPoint &cut : cuts)
            at << marks[cut.x()] + cut.y();
        // The pieces are cut by walking forward from one position to the next, which needs them in
        // rising order whatever order the marks were listed in.
        std::sort(at.begin(), at.end());
        QList<QByteArray> pieces;
        qsizetype from = 0;
        for (qsizetype cut : at) {
            pieces << both.mid(from, cut - from);
            from = cut;
        }
        pieces << both.mid(from);
        QByteArray raw = exchange(host.port(), pieces, 5000).raw;
        const QList<RawReply> replies = takeReplies(raw);
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies.at(0).status, 200);
        // The default of -1 keeps a missing field from passing as 0.
        QCOMPARE(replies.at(0).json().value(QStringLiteral("applied_mutations")).toInt(-1), 0);
        QCOMPARE(replies.at(0).headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
        QCOMPARE(replies.at(1).status, 200);
        QCOMPARE(replies.at(1).json().value(QStringLiteral("service")).toString(),
                 QStringLiteral("solvanta-desk-desktop"));
        QCOMPARE(replies.at(1).headers.value(QStringLiteral("connection")), QStringLiteral("close"));
        // Both replies have been taken out of raw, so anything left would be a third reply or
        // stray bytes between them.
        QVERIFY(raw.isEmpty());
        QTRY_COMPARE(host.server->openConnections(), 0);
    }

    // A peer that goes before its reply is out: closing or resetting while
    // a large reply drains, or resetting while the window answers its
    // request. Its connection is let go (the window's reply, when it comes,
    // finds nothing to go to) and the host answers the next peer.
    void peerGoesBeforeItsReply_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<bool>("reset");
        QTest::addRow("closes while a large reply drains") << false << false;
        QTest::addRow("resets while a large reply drains") << false << true;
        QTest::addRow("resets while the window answers") << true << true;
    }
    void peerGoesBeforeItsReply()
    {
        QFETCH(bool, withWindow);
        QFETCH(bool, reset);
        LanHost host;
        if (!withWindow) stockLargeItems(host);
        const int fd = narrowClient(host.port());
        QVERIFY(fd >= 0);
        const QByteArray ask = request("GET", withWindow ? "/api/lan/queue" : "/api/lan/snapshot", {},
                                       {"X-Monitor-Key: " + host.token().toUtf8()});
        QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
        if (withWindow) {
            // No event of this thread runs: the request waits with the window.
            for (int waited = 0; host.server->openConnections() < 1 && waited < 3000; waited += 5)
                QThread::msleep(5);
            // The connection was counted while this thread slept, so it was taken without this
            // thread's events. The extra 50 ms give the request time to be read and passed on; it
            // cannot be answered, because no event runs until after the reset.
            QThread::msleep(50);
        } else {
            // The reply is on its way (the window made it): the first of it has come.
            char first[2048];
            // qWaitFor() runs events, which lets the route make its reply. MSG_DONTWAIT is needed
            // because the descriptor still blocks, and a recv() that waited would stop those
            // events.
            QVERIFY(QTest::qWaitFor([&]() { return ::recv(fd, first, sizeof first, MSG_DONTWAIT) > 0; }, 10000));
        }
        QCOMPARE(host.server->openConnections(), 1);
        if (reset)
            resetConnection(fd);
        else
            ::close(fd);
        if (withWindow) {
            // Sleeping instead of QTRY_COMPARE keeps events from running here too. The host has to
            // let the connection go by itself, not as a result of the pending reply.
            for (int waited = 0; host.server->openConnections() > 0 && waited < 3000; waited += 5)
                QThread::msleep(5);
            QCOMPARE(host.server->openConnections(), 0);
        }
        // Now events run again, and with them the late reply to a peer that is gone. The two
        // requests below show that the host came through it: one for ping, one for a route
        // answered by this thread.
        QTRY_COMPARE(host.server->openConnections(), 0);
        QCOMPARE(host.send(request("GET", "/ping")).status, 200);
        QCOMPARE(host.call("GET", "/api/lan/queue").status, 200);
    }

    // A peer that sends its request and then closes its sending side still
    // gets its whole reply, from the wire or from the window.
    void halfClosedPeerIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("field");
        QTest::addRow("ping") << QByteArray("/ping") << QStringLiteral("service");
        QTest::addRow("a route") << QByteArray("/api/lan/queue") << QStringLiteral("waiting_count");
    }
    void halfClosedPeerIsAnswered()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, field);
        LanHost host;
        const int fd = connectLoopback(host.port());
        QVERIFY(fd >= 0);
        const QByteArray ask = request("GET", path, {}, {"X-Monitor-Key: " + host.token().toUtf8()});
        QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
        ::shutdown(fd, SHUT_WR);
        // SHUT_WR ends the sending side, so the host sees the end of the stream right after the
        // request. It must not take that for a peer that has gone, since the other direction is
        // still open and being read.
        const RawReply reply = parseReply(readToEnd(fd, 5000));
        ::close(fd);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value(QStringLiteral("content-length")).toLongLong(), reply.body.size());
        QVERIFY(reply.json().contains(field));
        QTRY_COMPARE(host.server->openConnections(), 0);
    }

    // Connections that arrive together, each with its request sent before
    // any reply is read, are all taken and each answered once.
    void connectionsArrivingTogether()
    {
        LanHost host;
        std::vector<int> peers;
        const QByteArray ask = request("GET", "/ping");
        // The connections are opened and their requests sent without any event of this thread
        // running in between, so many can be waiting at once. A host that took one connection per
        // wake-up would leave some of them hanging.
        for (int i = 0; i < 60; ++i) {
            const int fd = connectLoopback(host.port());
            QVERIFY(fd >= 0);
            QCOMPARE(::send(fd, ask.constData(), size_t(ask.size()), 0), ssize_t(ask.size()));
            peers.push_back(fd);
        }
        for (const int fd : peers) {
            QByteArray raw = readToEnd(fd, 5000);
            ::close(fd);
            const QList<RawReply> replies = takeReplies(raw);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.at(0).status, 200);
            QVERIFY(raw.isEmpty());
        }
        QTRY_COMPARE(host.server->openConnections(), 0);
    }

    // A rotation cuts off every key made from the old token.
    void rotation()
    {
        LanHost host;
        // Both old keys are fetched before the token changes. Afterwards key() and token() would
        // give the new ones, and there would be nothing old left to try.
        const QString oldDisplay = host.key(LanKeyScope::Display);
        const QString oldOwner = host.token();
        QCOMPARE(host.call("GET", "/api/lan/queue", {}, LanKeyScope::Display).status, 200);
        host.vault()->regenerateMonitorPairingToken();
        QCOMPARE(
            host.send(request("GET", "/api/lan/queue", {}, {"X-Monitor-Key: " + oldDisplay.toUtf8()})).status,
            401);
        QCOMPARE(
            host.send(request("GET", "/api/lan/queue", {}, {"X-Monitor-Key: " + oldOwner.toUtf8()})).status,
            401);
        // call() makes the display key from the token as it is now. The 401 replies above are
        // therefore due to the old keys and not to a route that stopped answering.
        QCOMPARE(host.call("GET", "/api/lan/queue", {}, LanKeyScope::Display).status, 200);
    }

    void captureRoute()
    {
        LanHost host;
        QSignalSpy captured(host.server.get(), &LanSyncServer::captureReceived);
        const RawReply reply =
            host.call("POST", "/api/lan/capture",
                      QJsonObject{{QStringLiteral("capture_type"), QStringLiteral("plate")},
                                  {QStringLiteral("raw_text"), QStringLiteral("kba123c")}},
                      LanKeyScope::Capture);
        QCOMPARE(reply.status, 200);
        // The plate is brought into a standard form: "kba123c" comes back in capitals with a space
        // before the digits, "KBA 123C".
        QCOMPARE(reply.json()
                     .value(QStringLiteral("parsed_fields"))
                     .toObject()
                     .value(QStringLiteral("plate"))
                     .toString(),
                 QStringLiteral("KBA 123C"));
        QCOMPARE(captured.count(), 1);
        const auto event = captured.first().first().value<CaptureEventRecord>();
        // The request names no device, so the host fills in the source itself, with the address of
        // the peer.
        QCOMPARE(event.source_device, QStringLiteral("Phone Companion (127.0.0.1)"));
        const QJsonArray stored =
            host.call("GET", "/api/lan/captures").json().value(QStringLiteral("captures")).toArray();
        QCOMPARE(stored.size(), 1);
        // The list of captures leaves out the image data, which would make each listing as large
        // as all the pictures in it.
        QVERIFY(!stored.first().toObject().contains(QStringLiteral("image_base64")));
    }

    void anprPlainText()
    {
        LanHost host;
        const QByteArray key = "X-Monitor-Key: " + host.key(LanKeyScope::Device).toUtf8();
        // The body is plain text and not JSON, and is then taken as the plate itself.
        const RawReply reply = host.send(request("POST", "/api/lan/iot/anpr", "kdb 456x", {key}));
        QCOMPARE(reply.json().value(QStringLiteral("plate")).toString(), QStringLiteral("KDB 456X"));
        // A plate given as a number is passed over, and the next known field that holds text is
        // used: 123 is skipped and "kcc 111a" becomes "KCC 111A".
        const RawReply numeric = host.send(
            request("POST", "/api/lan/iot/anpr", R"({"plate":123,"licensePlate":"kcc 111a"})", {key}));
        QCOMPARE(numeric.json().value(QStringLiteral("plate")).toString(), QStringLiteral("KCC 111A"));
    }

    void iotReading()
    {
        LanHost host;
        QSignalSpy updated(host.server.get(), &LanSyncServer::iotUpdated);
        const QJsonObject reply = host.call("POST", "/api/lan/iot/reading",
                                            QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")},
                                                        {QStringLiteral("value"), 4.5}},
                                            LanKeyScope::Device)
                                      .json();
        QCOMPARE(reply.value(QStringLiteral("device_id")).toString(), QStringLiteral("t1"));
        // No name was sent, so the device id stands in for it.
        QCOMPARE(reply.value(QStringLiteral("name")).toString(), QStringLiteral("t1"));
        QCOMPARE(reply.value(QStringLiteral("alert_message")).toString(), QStringLiteral("Normal"));
        QCOMPARE(updated.count(), 1);
    }

    // A kiosk takes a ticket, a counter calls it, the TV sees it served.
    void queueFlow()
    {
        LanHost host;
        QSignalSpy changed(host.server.get(), &LanSyncServer::queueUpdated);
        const QJsonObject ticket =
            host.call("POST", "/api/lan/queue/ticket",
                      QJsonObject{{QStringLiteral("department"), QStringLiteral("Cashier & Payments")},
                                  {QStringLiteral("customer_name"), QStringLiteral(" Amina ")}},
                      LanKeyScope::Display)
                .json();
        QCOMPARE(ticket.value(QStringLiteral("waiting_count")).toInt(), 1);
        QCOMPARE(ticket.value(QStringLiteral("ticket"))
                     .toObject()
                     .value(QStringLiteral("ticket_number"))
                     .toString(),
                 QStringLiteral("C-001"));
        const QJsonObject called =
            host.call("POST", "/api/lan/queue/call",
                      QJsonObject{{QStringLiteral("service_point"), QStringLiteral("Counter 2")}})
                .json();
        QVERIFY(called.value(QStringLiteral("ok")).toBool());
        QCOMPARE(called.value(QStringLiteral("service_point")).toString(), QStringLiteral("Counter 2"));
        const QJsonObject empty = host.call("POST", "/api/lan/queue/call").json();
        // With nobody left waiting the call is still answered, with "ok" set to false and an empty
        // ticket number. The default of true makes a missing field fail here.
        QCOMPARE(empty.value(QStringLiteral("ok")).toBool(true), false);
        QCOMPARE(empty.value(QStringLiteral("ticket_number")).toString(), QString());
        // The three are the ticket, the call that served it and the call on the empty queue, so
        // the signal also follows a call that found nobody.
        QCOMPARE(changed.count(), 3);
        const QJsonObject queue = host.call("GET", "/api/lan/queue", {}, LanKeyScope::Display).json();
        // The empty call must not clear the customer being served. The name was sent as " Amina "
        // and is stored without the spaces around it.
        QCOMPARE(queue.value(QStringLiteral("now_serving"))
                     .toObject()
                     .value(QStringLiteral("customer_name"))
                     .toString(),
                 QStringLiteral("Amina"));
    }

    void hostSwitchOff()
    {
        LanHost host;
        host.vault()->writeSecureValue(QStringLiteral("lan_host_server_enabled"), QStringLiteral("false"));
        const RawReply reg = host.call("POST", "/api/lan/cluster/register");
        QCOMPARE(reg.status, 403);
        QVERIFY(reg.json()
                    .value(QStringLiteral("error"))
                    .toString()
                    .startsWith(QLatin1String("Host Server Mode is currently disabled")));
        const RawReply commit = host.call("POST", "/api/lan/cluster/commit");
        QCOMPARE(commit.status, 403);
        QCOMPARE(commit.json().value(QStringLiteral("error")).toString(),
                 QStringLiteral("Host Server Mode is disabled on this computer."));
        // Pulling stays open while the switch is off, and a since_seq that is not a number does
        // not turn the request into an error.
        QCOMPARE(host.call("GET", "/api/lan/cluster/pull?since_seq=abc").status, 200);
        // Without a key the answer is 401 and not 403: the key is judged before the switch, so a
        // stranger does not learn its state.
        QCOMPARE(host.call("POST", "/api/lan/cluster/register", {}, LanKeyScope::None).status, 401);
    }

    void clusterOverHttp()
    {
        LanHost host;
        QSignalSpy cluster(host.server.get(), &LanSyncServer::clusterUpdated);
        const QJsonObject reg =
            host.call("POST", "/api/lan/cluster/register",
                      QJsonObject{{QStringLiteral("terminal_id"), QStringLiteral("till-2")}})
                .json();
        QCOMPARE(reg.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        QCOMPARE(reg.value(QStringLiteral("approved")).toBool(true), false);
        // The same body, with the same op_id, is sent twice. The refused attempt must not use up
        // the operation, or the second one after approval would not get the first sequence number.
        const QJsonObject commitBody{
            {QStringLiteral("terminal_id"), QStringLiteral("till-2")},
            {QStringLiteral("op_id"), QStringLiteral("op-1")},
            {QStringLiteral("entity_type"), QStringLiteral("queue_issue")},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("department"), QStringLiteral("VIP")}}}};
        const RawReply pending = host.call("POST", "/api/lan/cluster/commit", commitBody);
        QCOMPARE(pending.status, 403);
        QVERIFY(setLanTerminalStatusForTest(host, QStringLiteral("till-2")));
        // This spy is attached after the refused commit, so its count of 1 belongs to the accepted
        // one.
        QSignalSpy queue(host.server.get(), &LanSyncServer::queueUpdated);
        const RawReply accepted = host.call("POST", "/api/lan/cluster/commit", commitBody);
        QCOMPARE(accepted.status, 200);
        QCOMPARE(accepted.json().value(QStringLiteral("cluster_seq")).toInteger(), 1);
        QCOMPARE(queue.count(), 1);
        const QJsonObject pull = host.call("GET", "/api/lan/cluster/pull?since_seq=0").json();
        // since_seq=0 asks for everything after sequence 0, which is the single commit with number
        // 1. The newest number comes along, so a terminal knows where to go on from.
        QCOMPARE(pull.value(QStringLiteral("events")).toArray().size(), 1);
        QCOMPARE(pull.value(QStringLiteral("latest_seq")).toInteger(), 1);
        QVERIFY(pull.value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("ok")).toBool());
        // Four cluster requests ran: a registration, a refused commit, an accepted commit and a
        // pull. Two signals are expected, so a signal for each request would fail here.
        QCOMPARE(cluster.count(), 2);
    }

    void syncRoute()
    {
        LanHost host;
        const QJsonArray mutations{
            QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("attendance")},
                        {QStringLiteral("operation"), QStringLiteral("check_in")},
                        {QStringLiteral("payload"),
                         QJsonObject{{QStringLiteral("staff_name"), QStringLiteral("Otieno")}}}}};
        const QJsonObject reply =
            host.call("POST", "/api/lan/sync", QJsonObject{{QStringLiteral("mutations"), mutations}}).json();
        QCOMPARE(reply.value(QStringLiteral("applied_mutations")).toInt(), 1);
        QCOMPARE(reply.value(QStringLiteral("transport")).toString(), QStringLiteral("lan"));
        // The check-in is applied before the reply is put together, so the new shift is already in
        // the list that comes back with it.
        QCOMPARE(reply.value(QStringLiteral("active_shifts")).toArray().size(), 1);
    }

private:
    static bool setLanTerminalStatusForTest(LanHost &host, const QString &id);
};

#include "services/lan/LanCluster.h"
// Approves the given terminal directly in the host's vault, without going over HTTP. The result
// has to be checked by the caller, because without the approval the next commit would again be
// refused with 403.
bool TestLanServer::setLanTerminalStatusForTest(LanHost &host, const QString &id)
{
    return setLanTerminalStatus(host.vault(), id, QStringLiteral("approved"));
}

// The guiless main creates a QCoreApplication, so sockets, timers and qWait() have an event loop
// without needing a display. The class with Q_OBJECT is defined in this .cpp, so its moc output
// has to be included after it.
QTEST_GUILESS_MAIN(TestLanServer)
#include "tst_lanserver.moc"
