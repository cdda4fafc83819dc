// ApiClient against the local stand-in: base address rules, the request on
// the wire, where the session token may go, and every kind of failure a
// person may meet (refusal, 401, time-out, a dropped or refused connection);
// and against a hostile server on the loopback: redirects elsewhere, answers
// too large in body or head, and answers dripped out to hold a call open.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "HostileServer.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "records/ShapedJsonObject.h"
#include "services/cloud/ApiClient.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

using Query = QMap<QString, QString>;

// Returns a port on which connecting should be refused. Listening on port 0 makes the system pick
// a free port, and the local server stops listening when it goes out of scope on return. Nothing
// reserves the number afterwards, so ask for it right before use.
int freeClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Sets an application-wide proxy that only counts the connections it gets:
// whatever the client would send anywhere lands here, on this computer.
class ProxySink {
public:
    // Listens before setting the proxy, because the port the system picked is known only after
    // listen(). The proxy holds for the whole process, so at most one sink should be alive at a
    // time, and it must exist before the request under test is sent.
    ProxySink()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left; otherwise the count could come out too low. Aborting
            // at once makes the client fail quickly instead of waiting for its time-out, and
            // nothing it sends is read.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    }
    // Puts the process back to no proxy, or later tests would send their traffic to a port that no
    // longer listens. The body of a destructor runs before the members are destroyed, so the proxy
    // is reset while m_server is still open.
    ~ProxySink() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    // Grows only while the event loop runs, since the lambda on newConnection does the counting.
    // Read it after waiting for the call, not straight after starting it.
    int connections = 0;

private:
    QTcpServer m_server;
};

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    StandinProcess m_otherPort;
    // Declared before m_client, so that even without cleanup() the client would be destroyed
    // first. The client is built on the database this vault holds and must not outlive it.
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<ApiClient> m_client;

    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_standin.port()); }
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("{root}"), m_standin.root())
            .replace(QLatin1String("{localhost}"),
                     QStringLiteral("http://localhost:%1").arg(m_standin.port()))
            .replace(QLatin1String("{other}"), m_otherPort.root())
            .replace(QLatin1String("{hostport}"), hostPort());
    }
    // Writes the setting straight into the vault, past setBaseUrl() and its trimming, so a test
    // can store untidy text. It works on a client that already exists, which means the client has
    // to look the address up when it needs it and not keep the one it found when it was built.
    void useBase(const QString &base)
    {
        m_vault->get()->writeSecureValue(QStringLiteral("api_base_url"), base);
    }
    QJsonObject echoed(const ApiResult &result) { return result.response.json; }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        QVERIFY2(m_otherPort.start(), qPrintable(m_otherPort.lastError));
    }

    // Qt Test calls this before every data row, not just before every function. A token, base
    // address or time-out set in one row therefore cannot leak into the next.
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        // open() returns an error text, so empty means success. The vault is opened before the
        // client is built on it.
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_client = std::make_unique<ApiClient>(m_vault->get());
    }

    void cleanup()
    {
        m_client.reset();
        m_vault.reset();
        m_standin.clearFaults();
    }

    // ---- base address and request ----

    void baseUrlFromSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: the cloud's default address
        QTest::addRow("spaces and two trailing slashes") << "  https://cloud.example/solvanta/api//  "
                                                         << "https://cloud.example/solvanta/api";
        QTest::addRow("only spaces") << "   "
                                     << "";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("loopback stand-in") << "http://127.0.0.1:8977/solvanta/api/"
                                           << "http://127.0.0.1:8977/solvanta/api";
    }
    void baseUrlFromSetting()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        useBase(stored);
        QCOMPARE(m_client->baseUrl(), expected.isEmpty() ? defaultServiceUrl(ServiceParty::Cloud) : expected);
    }

    void setBaseUrlStoresTrimmed_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::addRow("trimmed, slashes removed") << " https://cloud.example/api// "
                                                  << "https://cloud.example/api";
        QTest::addRow("empty restores the default") << "  "
                                                    << "";
    }
    void setBaseUrlStoresTrimmed()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        useBase(QStringLiteral("https://before.example/api"));
        m_client->setBaseUrl(given);
        // The vault is checked as well as baseUrl(), because baseUrl() also trims when reading and
        // would hide untidy text that had been stored.
        QCOMPARE(m_vault->get()->readSecureValue(QStringLiteral("api_base_url")), stored);
        QCOMPARE(m_client->baseUrl(), stored.isEmpty() ? defaultServiceUrl(ServiceParty::Cloud) : stored);
    }

    // A client may be built without a vault. It then has nowhere to keep an address, so
    // setBaseUrl() has no effect and the default stays, and with no session to read it builds
    // requests without an Authorization header.
    void withoutVaultDefaultsAndSendsNoToken()
    {
        ApiClient client(nullptr);
        client.setBaseUrl(QStringLiteral("https://ignored.example"));
        QCOMPARE(client.baseUrl(), defaultServiceUrl(ServiceParty::Cloud));
        QVERIFY(!client.buildRequest(QStringLiteral("/x")).hasRawHeader("Authorization"));
    }

    void requestAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("expected");
        QTest::addRow("relative with slash")
            << "/sync/pull" << Query() << "https://cloud.example/api/sync/pull";
        // With or without its leading slash the path gives the same address: the join puts exactly
        // one slash between base and path.
        QTest::addRow("relative without slash")
            << "sync/pull" << Query() << "https://cloud.example/api/sync/pull";
        // The scheme is recognised in any letter case, and the address comes out with it in lower
        // case. The path's own "old=1" is replaced by the given query, not merged with it.
        QTest::addRow("absolute in capitals ignores the base, query replaced")
            << "HTTPS://relay.example/otp?old=1" << Query{{QStringLiteral("a"), QStringLiteral("1")}}
            << "https://relay.example/otp?a=1";
        // Query is a QMap, which is ordered by key, so "b" given before "a" still gives
        // "?a=1&b=2". The order in which a caller adds its parameters has no effect on the
        // address.
        QTest::addRow("query in key order")
            << "/sync/pull"
            << Query{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}}
            << "https://cloud.example/api/sync/pull?a=1&b=2";
    }
    void requestAddress()
    {
        QFETCH(QString, path);
        QFETCH(Query, query);
        QFETCH(QString, expected);
        // The base is stored with a trailing slash, so a plain joining of the two texts would show
        // up as "api//sync/pull".
        useBase(QStringLiteral("https://cloud.example/api/"));
        QCOMPARE(m_client->buildRequest(path, query).url(), QUrl(expected));
    }

    void requestOnTheWire_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addRow("GET") << "GET";
        QTest::addRow("POST") << "POST";
        QTest::addRow("PUT") << "PUT";
    }
    // Checks what the server received, not what buildRequest() prepared: the echo route sends the
    // request back as JSON, and the test reads method, headers, address and body from that answer.
    // This also covers whatever QNetworkAccessManager adds or changes on the way.
    void requestOnTheWire()
    {
        QFETCH(QString, verb);
        useBase(m_standin.root() + QStringLiteral("/_standin/echo/"));
        // The keys are given with "b" first, but QJsonObject keeps its keys sorted, so the compact
        // body is {"a":1,"b":"x y"}. The comparison of the body text further down relies on that
        // order.
        const QJsonObject body{{QStringLiteral("b"), QStringLiteral("x y")}, {QStringLiteral("a"), 1}};
        ApiResult result;
        if (verb == QLatin1String("GET"))
            result = apiGet(*m_client, QStringLiteral("sync/pull"),
                            Query{{QStringLiteral("b"), QStringLiteral("2")},
                                  {QStringLiteral("a"), QStringLiteral("1")}});
        else if (verb == QLatin1String("POST"))
            result = apiPost(*m_client, QStringLiteral("/sync/pull"), body);
        else
            result = waitForApi(
                [&](ApiCallback done) { m_client->put(QStringLiteral("/sync/pull"), body, done); });
        QVERIFY(result.finished);
        QVERIFY2(result.response.ok, qPrintable(result.response.error));
        const QJsonObject wire = result.response.json;
        QCOMPARE(wire.value(QStringLiteral("method")).toString(), verb);
        QCOMPARE(wire.value(QStringLiteral("version")).toString(), QStringLiteral("HTTP/1.1"));
        // The echo lists header names in lower case, so they are looked up that way here, whatever
        // spelling the client used.
        const QJsonObject headers = wire.value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("user-agent")).toString(),
                 QStringLiteral("SolvantaDesk-Desktop/1.7.9"));
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(),
                 QStringLiteral("application/json"));
        QCOMPARE(headers.value(QStringLiteral("accept")).toString(), QStringLiteral("application/json"));
        QCOMPARE(headers.value(QStringLiteral("x-app-version")).toString(), QStringLiteral("1.7.9"));
        QVERIFY(!headers.value(QStringLiteral("x-client-platform")).toString().isEmpty());
        // For GET the whole target is compared, because its parameters travel in the query. For
        // POST and PUT they travel in the body, so path and body are compared instead.
        if (verb == QLatin1String("GET")) {
            QCOMPARE(wire.value(QStringLiteral("target")).toString(),
                     QStringLiteral("/_standin/echo/sync/pull?a=1&b=2"));
        } else {
            QCOMPARE(wire.value(QStringLiteral("path")).toString(),
                     QStringLiteral("/_standin/echo/sync/pull"));
            QCOMPARE(wire.value(QStringLiteral("body")).toString(), QStringLiteral(R"({"a":1,"b":"x y"})"));
        }
    }

    // ---- the session token ----

    void tokenGoesOnlyToTheCloud_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("authorization"); // empty: no header at all
        QTest::addRow("cloud session, relative path") << "sdc_abc"
                                                      << "/x"
                                                      << "Bearer sdc_abc";
        QTest::addRow("sent as stored, inner space kept") << "sdc abc"
                                                          << "/x"
                                                          << "Bearer sdc abc";
        QTest::addRow("no session") << ""
                                    << "/x"
                                    << "";
        // In this row and the two after it a token is stored, yet no header may go out: these
        // sessions were not issued by the cloud. The client has to tell them apart by the token
        // text alone, as the test stores nothing else.
        QTest::addRow("demo session") << "offline-demo-session-1"
                                      << "/x"
                                      << "";
        QTest::addRow("offline owner session") << "local-owner-session-9f2"
                                               << "/x"
                                               << "";
        QTest::addRow("offline staff session") << "staff-local-session-77"
                                               << "/x"
                                               << "";
        QTest::addRow("absolute, the cloud's own origin") << "sdc_abc"
                                                          << "{root}/_standin/echo/relay"
                                                          << "Bearer sdc_abc";
        QTest::addRow("absolute, another host name") << "sdc_abc"
                                                     << "{localhost}/_standin/echo/relay"
                                                     << "";
        QTest::addRow("absolute, another port") << "sdc_abc"
                                                << "{other}/_standin/echo/relay"
                                                << "";
    }
    // Every row is sent and answered; only the header differs. The base ends in the echo route, so
    // "/x" lands there too, and the absolute rows name the echo route themselves. A call without
    // the token is thus a normal, successful call and not a refusal.
    void tokenGoesOnlyToTheCloud()
    {
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(QString, authorization);
        useBase(m_standin.root() + QStringLiteral("/_standin/echo"));
        m_vault->get()->setAuthToken(token);
        const ApiResult result = apiPost(*m_client, expand(path), QJsonObject{{QStringLiteral("k"), 1}});
        QVERIFY(result.finished);
        QVERIFY2(result.response.ok, qPrintable(result.response.error));
        const QJsonObject headers = result.response.json.value(QStringLiteral("headers")).toObject();
        // Presence and value are checked separately. value() gives an empty text for a missing
        // key, so the comparison after this one could not tell a missing header from an empty one.
        QCOMPARE(headers.contains(QStringLiteral("authorization")), !authorization.isEmpty());
        QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), authorization);
    }

    // ---- refusals before anything is sent ----

    void plainHttpToAnotherComputerIsNeverSent_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::addRow("http base on a remote name") << "http://cloud.example/solvanta/api"
                                                    << "/sync/pull" << true;
        QTest::addRow("http base on a LAN address") << "http://192.168.1.10:8977/solvanta/api"
                                                    << "/sync/pull" << true;
        QTest::addRow("absolute http path to a remote name")
            << "https://cloud.example/solvanta/api"
            << "http://relay.example/api/solvanta-desk/register-send-otp" << true;
        QTest::addRow("base without scheme") << "cloud.example/solvanta/api"
                                             << "/sync/pull" << true;
        // QNetworkAccessManager also handles file addresses, so the rule has to look at the scheme
        // and not only at whether the host is remote.
        QTest::addRow("file base") << "file:///etc"
                                   << "/passwd" << true;
        QTest::addRow("https remote is sent") << "https://cloud.example/solvanta/api"
                                              << "/sync/pull" << false;
        // Nothing is expected to listen on port 1, so this call is let through and then fails in
        // the ordinary way. The row shows that plain http is allowed when the host is this
        // computer.
        QTest::addRow("http on this computer is sent") << "http://localhost:1/solvanta/api"
                                                       << "/sync/pull" << false;
    }
    // Tells a refusal by the client from an attempt that failed. No row gets an answer, since the
    // names are not real servers and the sink drops what reaches it, so ok is false throughout;
    // the "Not sent: " prefix and the sink's count make the difference.
    void plainHttpToAnotherComputerIsNeverSent()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        useBase(base);
        m_vault->get()->setAuthToken(QStringLiteral("sdc_secret"));
        // Keeps the rows that are let through short if a connection gets stuck; the default would
        // be 20 seconds.
        m_client->setTransferTimeout(1000);
        ProxySink sink;
        bool calledInside = false;
        bool called = false;
        const ApiResult result = waitForApi([&](ApiCallback done) {
            m_client->post(path, QJsonObject(), [&, done](const ApiResponse &response) {
                called = true;
                done(response);
            });
            // Copies the flag as soon as post() returns. It can be true here only if the callback
            // ran inside post(). A refusal is known at once, which makes that an easy slip, and a
            // caller that sets up its state after post() would then be called too early.
            calledInside = called;
        });
        QVERIFY(result.finished);
        QVERIFY2(!calledInside, "the callback must come from the event loop, not from inside post()");
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.error.startsWith(QLatin1String("Not sent: ")), refused);
        if (refused) {
            QCOMPARE(result.response.httpStatus, 0);
            // With the proxy in place, a request to any of the remote names would have connected
            // to the sink. Zero connections shows that the refusal came before the network was
            // used, not after a failed attempt.
            QCOMPARE(sink.connections, 0);
        } else if (base.startsWith(QLatin1String("https"))) {
            QCOMPARE(sink.connections, 1); // the harness does see traffic that leaves
        }
    }

    // ---- answers and failures ----

    void answersAndTheirErrorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hasJson");
        const QString json = QStringLiteral("application/json");
        // QJsonObject sorts its keys, so "email" comes before "name" although the text has them
        // the other way round, and the first entry of its list wins: "Email taken", not "Name
        // missing" or "Too long".
        QTest::addRow("422: first message of the first field in key order")
            << 422
            << R"({"errors":{"name":["Name missing"],"email":["Email taken","Too long"]},"message":"m"})"
            << json << false << "Email taken" << true;
        // The field is there, but its first entry is the number 5. It is passed over and "message"
        // is used, so a person does not get to see a bare or empty value.
        QTest::addRow("errors entry that is not text falls to message")
            << 422 << R"({"errors":{"a":[5]},"message":"Check the form"})" << json << false
            << "Check the form" << true;
        QTest::addRow("400: errors as an array is not used")
            << 400 << R"({"errors":["x"],"message":"Bad input"})" << json << false << "Bad input" << true;
        QTest::addRow("500: error text beats message")
            << 500 << R"({"error":"Boom","message":"m"})" << json << false << "Boom" << true;
        QTest::addRow("500: error object falls to message")
            << 500 << R"({"error":{"code":1},"message":"Fallback"})" << json << false << "Fallback" << true;
        // "{}" is valid JSON but holds no text to show, so the error is built from host, status
        // and reason. The last column is false because the object is empty.
        QTest::addRow("404 JSON without a message")
            << 404 << "{}" << json << false << "{hostport} answered HTTP 404 (Not Found)." << false;
        QTest::addRow("502 HTML page")
            << 502 << "<html>bad gateway</html>"
            << "text/html" << false << "{hostport} answered HTTP 502 (Bad Gateway)." << false;
        // An answer without a body has nothing to parse, which must not be taken for broken JSON:
        // ok stays true and the error stays empty.
        QTest::addRow("204 without a body") << 204 << "" << json << true << "" << false;
        QTest::addRow("200 JSON array: ok, no object") << 200 << "[1,2]" << json << true << "" << false;
        // The status alone does not make a call a success. A network's sign-in page arrives with
        // 200, and without this rule it would pass for an empty answer from the cloud.
        QTest::addRow("200 page that is not JSON")
            << 200 << "<html>Sign in to the Wi-Fi</html>"
            << "text/html" << false << "{hostport} answered with something other than JSON." << false;
    }
    void answersAndTheirErrorTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(bool, hasJson);
        useBase(m_standin.root() + QStringLiteral("/_standin"));
        // The respond route answers with the status, body and type named in the query, so each row
        // decides the answer it gets.
        const ApiResult result = apiGet(*m_client, QStringLiteral("/respond"),
                                        Query{{QStringLiteral("status"), QString::number(status)},
                                              {QStringLiteral("body"), body},
                                              {QStringLiteral("type"), type}});
        QVERIFY(result.finished);
        QCOMPARE(result.response.ok, ok);
        QCOMPARE(result.response.httpStatus, status);
        QCOMPARE(result.response.error, expand(error));
        QCOMPARE(!result.response.json.isEmpty(), hasJson);
    }

    void unauthorizedIsSignalledBeforeTheCallback()
    {
        useBase(m_standin.partyUrl(QStringLiteral("cloud")));
        m_vault->get()->setAuthToken(QStringLiteral("sdc_not_a_session"));
        // The spy is attached before the call so that it sees the signal whenever it comes. It is
        // read twice: inside the callback, where a count of 1 proves the signal came first, and
        // after the call, where 1 proves it was not sent again.
        QSignalSpy spy(m_client.get(), &ApiClient::unauthorized);
        // Starts at -1 so that a callback that did not run can be told from one that ran before
        // the signal, which would leave 0.
        int seenInCallback = -1;
        const ApiResult result = waitForApi([&](ApiCallback done) {
            m_client->get(QStringLiteral("/sync/pull"), Query(), [&, done](const ApiResponse &response) {
                seenInCallback = int(spy.count());
                done(response);
            });
        });
        QVERIFY(result.finished);
        QCOMPARE(seenInCallback, 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 401);
        QCOMPARE(result.response.error, QStringLiteral("Unauthenticated."));
    }

    void slowAndHungServers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("error"); // empty: the call succeeds
        QTest::addRow("delay within the time-out") << "delay" << 300 << 5000 << "";
        // The 700 ms time-out is told as "1 second": the text gives whole seconds and does not
        // round this down to 0. The delay of 4000 ms is far enough away that a slow test computer
        // does not change the outcome.
        QTest::addRow("delay past the time-out")
            << "delay" << 4000 << 700 << "No answer from {hostport} within 1 second.";
        QTest::addRow("hang") << "hang" << 0 << 700 << "No answer from {hostport} within 1 second.";
    }
    void slowAndHungServers()
    {
        QFETCH(QString, mode);
        QFETCH(int, delayMs);
        QFETCH(int, timeoutMs);
        QFETCH(QString, error);
        const QString path = QStringLiteral("/gh-api/releases/latest");
        QVERIFY(m_standin.addFault(path, mode, delayMs));
        m_client->setTransferTimeout(timeoutMs);
        int calls = 0;
        const ApiResult result = waitForApi([&](ApiCallback done) {
            m_client->get(m_standin.root() + path, Query(), [&, done](const ApiResponse &response) {
                ++calls;
                done(response);
            });
        });
        QVERIFY(result.finished);
        QCOMPARE(result.response.ok, error.isEmpty());
        QCOMPARE(result.response.error, expand(error));
        if (!error.isEmpty()) QCOMPARE(result.response.httpStatus, 0);
        // Keeps the event loop running a little longer, so that a second callback close behind the
        // first would be counted. A call must end exactly once, also when the time-out stops it.
        QTest::qWait(200);
        QCOMPARE(calls, 1);
    }

    void droppedConnection()
    {
        const QString path = QStringLiteral("/gh-api/releases/latest");
        QVERIFY(m_standin.addFault(path, QStringLiteral("drop")));
        const ApiResult result = apiGet(*m_client, m_standin.root() + path);
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 0);
        QCOMPARE(result.response.error,
                 expand(QStringLiteral("{hostport} closed the connection without an answer.")));
        const QJsonArray rules =
            m_standin.call("GET", QStringLiteral("/_standin/faults")).json.value("faults").toArray();
        // At least one hit, not exactly one: QNetworkAccessManager may send a request again when
        // the connection closes without an answer. The check proves that the fault caused the
        // error, and not a request that failed to arrive.
        QVERIFY(rules.first().toObject().value(QStringLiteral("hits")).toInt() >= 1);
        // The stand-in itself carries on.
        QVERIFY(m_standin.isRunning());
        m_standin.clearFaults();
        // The same client asks the same path again once the fault is gone, so one dropped
        // connection must not leave it unable to make further calls.
        QVERIFY(apiGet(*m_client, m_standin.root() + path).response.ok);
    }

    void refusedConnection()
    {
        const int port = freeClosedPort();
        // The address is absolute, so the base setting plays no part. The expected text names host
        // and port and says "refused", which keeps this case apart from a connection that opened
        // and was then closed.
        const ApiResult result =
            apiGet(*m_client, QStringLiteral("http://127.0.0.1:%1/solvanta/api/sync/pull").arg(port));
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 0);
        QCOMPARE(result.response.error,
                 QStringLiteral("Could not connect to 127.0.0.1:%1: the connection was refused.").arg(port));
    }

    // ---- a hostile cloud ----

    void redirectElsewhereIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("shown"); // how the error names the new address
        QTest::addRow("302 to another port") << 302 << "port"
                                             << "http://127.0.0.1:{sinkport}/solvanta/api/stolen";
        QTest::addRow("307 to another port") << 307 << "port"
                                             << "http://127.0.0.1:{sinkport}/solvanta/api/stolen";
        // Here only the host address differs; the port is the same as that of the server that
        // redirects. The row would fail if the client compared ports alone.
        QTest::addRow("302 to 127.0.0.2") << 302 << "address"
                                          << "http://127.0.0.2:{port}/solvanta/api/stolen";
        QTest::addRow("308 to 127.0.0.2") << 308 << "address"
                                          << "http://127.0.0.2:{port}/solvanta/api/stolen";
        QTest::addRow("301 to another name of this computer")
            << 301 << "name"
            << "http://localhost:{port}/solvanta/api/stolen";
        // Only the scheme differs here. Moving from http to https counts as another address too,
        // even on the same host and port.
        QTest::addRow("302 to https on the same host and port")
            << 302 << "scheme"
            << "https://127.0.0.1:{port}/solvanta/api/stolen";
    }
    void redirectElsewhereIsNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(QString, where);
        QFETCH(QString, shown);
        // Captured by reference in the handler below, because the target contains the port of the
        // very server being built and so cannot be known yet. It is filled in before the first
        // request. Captured by value, it would stay empty and every answer would carry an empty
        // Location.
        QByteArray location;
        HostileServer hostile([&location, status](QTcpSocket *socket, const QByteArray &, HostileServer &) {
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
                          "\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        });
        const QByteArray ok =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
        HostileServer otherPort(HostileServer::fixed(ok));
        HostileServer otherAddress(HostileServer::fixed(ok), QHostAddress(QStringLiteral("127.0.0.2")),
                                   hostile.port());
        QVERIFY(hostile.listening && otherPort.listening && otherAddress.listening);
        const QString expanded = QString(shown)
                                     .replace(QLatin1String("{sinkport}"), QString::number(otherPort.port()))
                                     .replace(QLatin1String("{port}"), QString::number(hostile.port()));
        location = expanded.toLatin1();

        useBase(hostile.root() + QStringLiteral("/solvanta/api"));
        m_vault->get()->setAuthToken(QStringLiteral("sdc_secret"));
        // A POST with a body and a token, because that is what would be handed to the other
        // address if a 307 or 308 were followed.
        const ApiResult result = apiPost(*m_client, QStringLiteral("/sync/push"), QJsonObject{{"k", 1}});
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 0);
        QCOMPARE(
            result.response.error,
            QStringLiteral("Not followed: 127.0.0.1:%1 sent this call on to %2, another address. Check the "
                           "server address.")
                .arg(hostile.port())
                .arg(expanded));
        // The cloud itself had the token; nothing went anywhere else.
        QCOMPARE(hostile.requests.size(), 1);
        QVERIFY(hostile.requests.first().contains("Authorization: Bearer sdc_secret"));
        QTest::qWait(100);
        QCOMPARE(otherPort.connections + otherAddress.connections, 0);
        // The rows that redirect to "localhost" or to https keep hostile's own port, so following
        // them would come back to hostile itself. The other two servers would not notice; a second
        // connection here would.
        QCOMPARE(hostile.connections, 1);
    }

    void redirectOnTheSameAddressIsFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("method"); // of the followed request
        QTest::addColumn<bool>("bodyKept");
        QTest::addRow("307 keeps the POST and its body") << 307 << "POST" << true;
        QTest::addRow("308 keeps the POST and its body") << 308 << "POST" << true;
        QTest::addRow("303 continues as a GET") << 303 << "GET" << false;
    }
    void redirectOnTheSameAddressIsFollowed()
    {
        QFETCH(int, status);
        QFETCH(QString, method);
        QFETCH(bool, bodyKept);
        HostileServer cloud([status](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            // The spaces around the path match it as the complete target in the request line, so
            // only the first request gets the redirect. The request for "landed" gets the JSON
            // answer, which ends the chain.
            if (request.contains(" /solvanta/api/moved ")) {
                // The Location has no scheme or host, so the client has to resolve it against the
                // address it just called. That keeps it on the same origin and makes following it
                // allowed.
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Moved\r\nLocation: /solvanta/api/landed?x=1\r\nContent-Length: 0\r\n\r\n");
            } else {
                const QByteArray body = R"({"landed":true})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
            socket->disconnectFromHost();
        });
        useBase(cloud.root() + QStringLiteral("/solvanta/api"));
        m_vault->get()->setAuthToken(QStringLiteral("sdc_secret"));
        const ApiResult result = apiPost(*m_client, QStringLiteral("/moved"), QJsonObject{{"k", 7}});
        QVERIFY(result.finished);
        QVERIFY2(result.response.ok, qPrintable(result.response.error));
        QVERIFY(result.response.json.value(QStringLiteral("landed")).toBool());
        QCOMPARE(cloud.requests.size(), 2);
        const QByteArray followed = cloud.requests.at(1);
        QVERIFY(followed.startsWith(method.toLatin1() + " /solvanta/api/landed?x=1 HTTP/1.1\r\n"));
        // The token goes along on the second request, since the origin has not changed. Without it
        // a redirect inside the cloud would end in a 401.
        QVERIFY(followed.contains("Authorization: Bearer sdc_secret"));
        // The request is taken as raw bytes, so a kept body is its very end. After a 303 the
        // client switches to GET and the body must be gone.
        QCOMPARE(followed.endsWith(R"({"k":7})"), bodyKept);
    }

    void endlessRedirectsEnd()
    {
        HostileServer cloud(HostileServer::fixed(
            "HTTP/1.1 302 Found\r\nLocation: /solvanta/api/again\r\nContent-Length: 0\r\n\r\n"));
        useBase(cloud.root() + QStringLiteral("/solvanta/api"));
        const ApiResult result = apiGet(*m_client, QStringLiteral("/again"));
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.error,
                 QStringLiteral("Not followed: 127.0.0.1:%1 sent this call on more than 5 times.")
                     .arg(cloud.port()));
        // One original request plus five followed ones makes six. The sixth answer redirects
        // again, and that is the one the client gives up on.
        QCOMPARE(cloud.requests.size(), 6);
    }

    void oversizedAnswersAreNotRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("filler");
        QTest::addColumn<char>("fill");
        QTest::addColumn<qint64>("limit"); // 0: the default
        QTest::addColumn<QString>("error");
        const qint64 mb = 1024 * 1024;
        const QString body =
            QStringLiteral("The answer from {hostport} is larger than the %1 this call accepts, so "
                           "it was not read.");
        // 419430400 is 400 * 1024 * 1024. The size is known from the head here, so the client can
        // refuse without counting a single byte of the body.
        QTest::addRow("400 MB body, declared")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 419430400\r\n\r\n")
            << 400 * mb << ' ' << qint64(0) << body.arg(QStringLiteral("4 MB"));
        // With no length declared, the body lasts until the connection closes. The limit can only
        // work by counting the bytes as they come.
        QTest::addRow("400 MB body until the connection closes")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n") << 400 * mb << ' '
            << qint64(0) << body.arg(QStringLiteral("4 MB"));
        // The chunk size is hexadecimal: 10000000 is 268435456 bytes, or 256 MB. The single chunk
        // does not have to be complete before the limit takes effect.
        QTest::addRow("256 MB chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000\r\n") << 256 * mb
            << ' ' << qint64(0) << body.arg(QStringLiteral("4 MB"));
        // The header line does not end within the 50 MB, so the body limit would not apply yet.
        // The head has a limit of its own, with its own error text.
        QTest::addRow("50 MB header")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Filler: ") << 50 * mb << 'a' << qint64(0)
            << QStringLiteral(
                   "The answer from {hostport} has headers larger than 64 KB, so it was not read.");
        // 3000 bytes are far below the default of 4 MB but above the 2048 given with the call. The
        // row passes only if the call's own limit is the one applied, and the text must then say 2
        // KB.
        QTest::addRow("a route's own smaller limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 3000\r\n\r\n")
            << qint64(3000) << ' ' << qint64(2048) << body.arg(QStringLiteral("2 KB"));
    }
    void oversizedAnswersAreNotRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, filler);
        QFETCH(char, fill);
        QFETCH(qint64, limit);
        QFETCH(QString, error);
        HostileServer hostile(HostileServer::stream(head, filler, fill));
        const QString url = hostile.root() + QStringLiteral("/solvanta/api/sync/pull");
        const ApiResult result = waitForApi([&](ApiCallback done) {
            // With 0 the argument is left out altogether, so these rows test the default limit
            // itself and not a copy of its value.
            if (limit > 0)
                m_client->get(url, Query(), done, limit);
            else
                m_client->get(url, Query(), done);
        });
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 0);
        QCOMPARE(result.response.error,
                 QString(error).replace(QLatin1String("{hostport}"),
                                        QStringLiteral("127.0.0.1:%1").arg(hostile.port())));
        QVERIFY(result.response.json.isEmpty());
        // The client hung up long before the server was through.
        QTRY_COMPARE(hostile.closedByClient, 1);
        // The bound is well above the 4 MB limit because the system buffers data that the server
        // has written and the client has not read. The smaller fillers are left out, as they would
        // stay below 64 MB even if they were read to the end.
        if (filler > 64 * 1024 * 1024)
            QVERIFY2(hostile.written < 64 * 1024 * 1024, qPrintable(QString::number(hostile.written)));
    }

    void answerWithinARoutesLimitIsRead()
    {
        const QByteArray body = "{\"items\":\"" + QByteArray(3000, 'x') + "\"}";
        HostileServer cloud(
            HostileServer::fixed("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body));
        const ApiResult result = waitForApi([&](ApiCallback done) {
            // The limit is exactly the size of the body: 10 bytes before the filler, 3000 in it
            // and 2 after it make 3012. An answer that just reaches the limit is still accepted.
            m_client->get(cloud.root() + QStringLiteral("/solvanta/api/x"), Query(), done, body.size());
        });
        QVERIFY(result.finished);
        QVERIFY2(result.response.ok, qPrintable(result.response.error));
        QCOMPARE(result.response.json.value(QStringLiteral("items")).toString().size(), 3000);
    }

    void largeAnswerArrivesWholeOnTheGuiThread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        const QByteArray filler(3 * 1024 * 1024, 'x');
        QTest::addRow("a large object") << QByteArray("{\"items\":\"" + filler + "\",\"server_time\":\"t\"}") << true;
        QTest::addRow("a large page that is no JSON") << QByteArray("<html>" + filler + "</html>") << false;
    }
    // A large answer may be parsed away from the main thread, but callers touch their own objects
    // in the callback, so it has to run on the application's thread. The test records the thread
    // inside the callback and compares it afterwards.
    void largeAnswerArrivesWholeOnTheGuiThread()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        HostileServer cloud(
            HostileServer::fixed("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body));
        QThread *calledOn = nullptr;
        const ApiResult result = waitForApi([&](ApiCallback done) {
            m_client->get(
                cloud.root() + QStringLiteral("/solvanta/api/sync/pull"), Query(),
                [&calledOn, done](const ApiResponse &response) {
                    calledOn = QThread::currentThread();
                    done(response);
                },
                8 * 1024 * 1024);
        });
        QVERIFY(result.finished);
        QCOMPARE(calledOn, QCoreApplication::instance()->thread());
        QCOMPARE(result.response.ok, ok);
        QCOMPARE(result.response.httpStatus, 200);
        if (ok) {
            QCOMPARE(result.response.json.value(QStringLiteral("items")).toString().size(), 3 * 1024 * 1024);
            // server_time stands behind the 3 MB of filler, so finding it shows that the end of
            // the body arrived as well.
            QCOMPARE(result.response.json.value(QStringLiteral("server_time")).toString(), QStringLiteral("t"));
        } else {
            // The server declares application/json for this body too, so the decision rests on the
            // content and not on the header. The status stays 200 although ok is false.
            QVERIFY(result.response.json.isEmpty());
            QCOMPARE(result.response.error,
                     QStringLiteral("127.0.0.1:%1 answered with something other than JSON.").arg(cloud.port()));
        }
    }

    // A page asked for as such is taken as its bytes come, chunked or of
    // declared length: a large one comes as its shape, a small one parsed
    // whole as before, and one that is not JSON is told so.
    void pageIsTakenAsItArrives_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qsizetype>("rows"); // in `page`; -1: parsed whole into `json`
        QByteArray rows;
        // Builds 40000 objects, about 1.2 MB in all, with a comma before each one except the
        // first. The last letter of each name takes two bytes in UTF-8, so a cut between pieces
        // may fall in the middle of a character, and a reader that works piece by piece has to
        // cope with that.
        for (int i = 0; i < 40000; ++i)
            rows += (i ? ",{\"id\":\"p" : "{\"id\":\"p") + QByteArray::number(i) + "\",\"name\":\"Caf\xc3\xa9\"}";
        const QByteArray large = "{\"items\":[" + rows + "],\"server_time\":\"t\"}";
        const QByteArray small = "{\"items\":[{\"id\":\"p1\"}],\"server_time\":\"t\"}";
        const QByteArray html = "<html>" + QByteArray(2 * 1024 * 1024, 'x') + "</html>";
        QTest::addRow("a large page in chunks") << large << true << true << qsizetype(40000);
        QTest::addRow("a large page of declared length") << large << false << true << qsizetype(40000);
        // The small page goes through the same getPage() call but comes back parsed in json with
        // page left null. Callers of getPage() therefore have to handle both forms.
        QTest::addRow("a small page in chunks") << small << true << true << qsizetype(-1);
        QTest::addRow("a large page that is no JSON, in chunks") << html << true << false << qsizetype(-1);
    }
    void pageIsTakenAsItArrives()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, chunked);
        QFETCH(bool, ok);
        QFETCH(qsizetype, rows);
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (chunked) {
            answer += "Transfer-Encoding: chunked\r\n\r\n";
            // Cuts the body into pieces of 100000 bytes without regard to where a value or a
            // character ends. Each piece is preceded by its size in hexadecimal, so a full one
            // starts with "186a0"; the last may be shorter, and the chunk of size 0 ends the body.
            for (qsizetype at = 0; at < body.size(); at += 100000) {
                const QByteArray piece = body.mid(at, 100000);
                answer += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            answer += "0\r\n\r\n";
        } else {
            answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        HostileServer cloud(HostileServer::fixed(answer));
        const ApiResult result = waitForApi([&](ApiCallback done) {
            m_client->getPage(cloud.root() + QStringLiteral("/solvanta/api/sync/pull"), Query(), done,
                              8 * 1024 * 1024);
        });
        QVERIFY(result.finished);
        QCOMPARE(result.response.ok, ok);
        QCOMPARE(result.response.httpStatus, 200);
        if (!ok) {
            QVERIFY(!result.response.page);
            QCOMPARE(result.response.error,
                     QStringLiteral("127.0.0.1:%1 answered with something other than JSON.").arg(cloud.port()));
            return;
        }
        // server_time is read from json for both forms: a large page keeps its small top-level
        // values there, even though its rows are held in page.
        QCOMPARE(result.response.json.value(QStringLiteral("server_time")).toString(), QStringLiteral("t"));
        const QJsonObject whole = QJsonDocument::fromJson(body).object();
        if (rows < 0) {
            QVERIFY(!result.response.page);
            QCOMPARE(result.response.json, whole);
            return;
        }
        QVERIFY(result.response.page);
        QCOMPARE(result.response.page->count(QStringLiteral("items")), rows);
        // The rows are compared with what Qt makes of the whole body in one go. The count alone
        // would not show a damaged name or a lost value.
        QCOMPARE(result.response.page->parsed(), whole);
    }

    // A client destroyed while a page is still arriving lets go of it: the
    // worker that checks it as it comes ends, and nothing calls back.
    void destroyedClientLetsGoOfAPageArriving()
    {
        // Each drip is a complete chunk holding one space. JSON allows white space before a value,
        // so the check finds no error and no end, and the page stays unfinished for as long as the
        // client exists.
        HostileServer hostile(HostileServer::drip(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n \r\n",
            5));
        bool called = false;
        m_client->getPage(hostile.root() + QStringLiteral("/solvanta/api/sync/pull"), Query(),
                          [&called](const ApiResponse &) { called = true; }, 8 * 1024 * 1024);
        QTest::qWait(300);
        QVERIFY(QThreadPool::globalInstance()->activeThreadCount() > 0); // the worker waits for the rest
        m_client.reset();
        // waitForDone() returns false if a thread of the pool is still busy after 10 seconds. A
        // worker that went on waiting for bytes from the destroyed client would show up here.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        // Lets events that the worker may have queued run, so that a late callback would still be
        // noticed.
        QTest::qWait(100);
        QVERIFY(!called);
    }

    void drippedAnswerMeetsTheCallDeadline_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("drip");
        QTest::addRow("body one byte at a time")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n")
            << QByteArray(" ");
        // The head is empty, so the status line and headers are themselves dripped. The deadline
        // has to count from the start of the call and not from the first complete head.
        QTest::addRow("head one byte at a time")
            << QByteArray()
            << QByteArray("HTTP/1.1 200 OK\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    }
    void drippedAnswerMeetsTheCallDeadline()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, drip);
        // A byte comes far more often than the idle limit: only the deadline ends it.
        HostileServer hostile(HostileServer::drip(head, drip, 100));
        // Two separate limits, both in milliseconds. The time-out ends a call on which nothing
        // arrives and starts anew with each byte, while the deadline covers the call as a whole.
        // The expected text tells which of the two ended it.
        m_client->setTransferTimeout(1000);
        m_client->setCallDeadline(2000);
        const ApiResult result =
            apiGet(*m_client, hostile.root() + QStringLiteral("/solvanta/api/sync/pull"));
        QVERIFY(result.finished);
        QVERIFY(!result.response.ok);
        QCOMPARE(result.response.httpStatus, 0);
        QCOMPARE(
            result.response.error,
            QStringLiteral("127.0.0.1:%1 did not finish answering within 2 seconds, so the call was stopped.")
                .arg(hostile.port()));
        QTRY_COMPARE(hostile.closedByClient, 1);
    }

    // Pins the values that apply when a caller sets nothing: 20 seconds without data, 60 seconds
    // for a whole call and 4194304 bytes for an answer. Other tests shorten the times, so they
    // would not notice a changed default.
    void sensibleLimitsByDefault()
    {
        QCOMPARE(m_client->transferTimeout(), 20000);
        QCOMPARE(m_client->callDeadline(), 60000);
        QCOMPARE(ApiClient::kReplyLimitBytes, qint64(4 * 1024 * 1024));
    }

    void destroyedClientNeverCallsBack()
    {
        const QString path = QStringLiteral("/gh-api/releases/latest");
        QVERIFY(m_standin.addFault(path, QStringLiteral("hang")));
        bool called = false;
        m_client->get(m_standin.root() + path, Query(), [&called](const ApiResponse &) { called = true; });
        QTRY_VERIFY(m_standin.call("GET", QStringLiteral("/_standin/faults"))
                        .json.value("faults")
                        .toArray()
                        .first()
                        .toObject()
                        .value("hits")
                        .toInt() == 1);
        m_client.reset();
        // Destroying the client ends the open request. The wait gives the event loop time to
        // deliver anything left over from it, which must not reach the callback.
        QTest::qWait(300);
        QVERIFY(!called);
    }
};

// Creates a QCoreApplication and no GUI application, so the tests run without a display while
// sockets, timers and queued calls still have their event loop. The moc include has to come after
// the class, because Q_OBJECT is used in a source file here and not in a header.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
