// The LAN host as the signed-in window runs it (on loopback in tests): a
// phone's first request raises the notice, its capture reaches the window,
// sign-out stops the host, and a host switched off opens no port. The window
// is the one the program builds (createSessionWindow: the real pages, the
// process's cloud client and sync engine, a cloud stand-in on a free port).
#include "../services/LanTestKit.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "StandinProcess.h"

#include "services/lan/LanClusterBeacon.h"
#include "shell/mainwindow/ShellServices.h"

using namespace solvanta;
using namespace solvanta::test;

class TestLanHostInWindow : public QObject {
    Q_OBJECT

private slots:
    void phoneReachesTheWindow()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        ProcessCloud cloud(fresh.get());
        const std::unique_ptr<MainWindow> window = openSessionWindow(fresh.get(), cloud);
        QVERIFY(window);
        MainWindow &w = *window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.services()->syncEngine());
        QCOMPARE(w.services()->syncEngine(), cloud.sync.get());
        LanSyncServer *server = w.services()->lanServer();
        QVERIFY(server && server->isListening());
        QVERIFY(thisProcessListensOn(server->port()));
        QVERIFY(w.services()->lanBeacon());
        // The beacon announces this business on the port the window's server
        // holds, in the six members its listeners read.
        const QJsonObject announced = QJsonDocument::fromJson(w.services()->lanBeacon()->announcement()).object();
        QCOMPARE(announced.value(QStringLiteral("magic")).toString(), QStringLiteral("SOLVANTA_SERVER_V1"));
        QCOMPARE(announced.value(QStringLiteral("company_name")).toString(), QStringLiteral("Acme Traders"));
        QCOMPARE(announced.value(QStringLiteral("port")).toInt(), int(server->port()));
        QCOMPARE(announced.value(QStringLiteral("version")).toString(), QStringLiteral("1.7.9"));
        QCOMPARE(announced.keys(), (QStringList{QStringLiteral("company_name"), QStringLiteral("host_name"),
                                                QStringLiteral("ip"), QStringLiteral("magic"),
                                                QStringLiteral("port"), QStringLiteral("version")}));
        const QString token = fresh->monitorPairingToken();

        const QByteArray display = "X-Monitor-Key: " + lanScopedKey(token, LanKeyScope::Display).toUtf8();
        QCOMPARE(exchange(server->port(), {request("GET", "/api/lan/queue", {}, {display})}).status, 200);
        QCOMPARE(toastText(&w),
                 QStringLiteral("Device Connected via LAN|Syncing live business data directly with "
                                "127.0.0.1 over local Wi-Fi."));

        const QByteArray capture = "X-Monitor-Key: " + lanScopedKey(token, LanKeyScope::Capture).toUtf8();
        const RawReply sent = exchange(
            server->port(), {request("POST", "/api/lan/capture",
                                     R"({"capture_type":"plate","raw_text":"kba 123c"})", {capture})});
        QCOMPARE(sent.status, 200);
        QCOMPARE(toastText(&w),
                 QStringLiteral("Smart Capture Received (PLATE)|KBA 123C — copied to clipboard & ready "
                                "to autofill."));
        // The notice comes once a session.
        QCOMPARE(exchange(server->port(), {request("GET", "/api/lan/queue", {}, {display})}).status, 200);
        QVERIFY(!toastText(&w).startsWith(QLatin1String("Device Connected")));

        const quint16 port = server->port();
        w.services()->stopForSignOut();
        QVERIFY(!server->isListening());
        // The port itself is given up (another test's host may take it at once).
        QVERIFY(!thisProcessListensOn(port));
        // Nor does the beacon announce a port no longer held.
        QVERIFY(w.services()->lanBeacon());
        QVERIFY(w.services()->lanBeacon()->announcement().isEmpty());
    }

    void switchedOffOpensNothing()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        fresh->writeSecureValue(QStringLiteral("lan_host_server_enabled"), QStringLiteral("false"));
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        ProcessCloud cloud(fresh.get());
        const std::unique_ptr<MainWindow> w = openSessionWindow(fresh.get(), cloud);
        QVERIFY(w);
        QVERIFY(!w->services()->lanServer());
        QVERIFY(!w->services()->lanBeacon());
    }
};

QTEST_MAIN(TestLanHostInWindow)
#include "tst_lanhostinwindow.moc"
