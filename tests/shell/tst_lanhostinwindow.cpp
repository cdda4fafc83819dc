// The LAN host as the signed-in window runs it (on loopback in tests): a
// phone's first request raises the notice, its capture reaches the window,
// sign-out stops the host, and a host switched off opens no port.
#include "../services/LanTestKit.h"
#include "ShellTestKit.h"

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
        auto log = std::make_shared<PageLog>();
        MainWindow w(fresh.get(), nullptr, testShellSetup(log));
        w.show();
        LanSyncServer *server = w.services()->lanServer();
        QVERIFY(server && server->isListening());
        QVERIFY(w.services()->lanBeacon());
        // The beacon names the port the window's server holds.
        QCOMPARE(QJsonDocument::fromJson(w.services()->lanBeacon()->announcement()).object().value(QStringLiteral("port")).toInt(),
                 int(server->port()));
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
        QVERIFY(!exchange(port, {request("GET", "/ping")}, 500).answered);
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
        auto log = std::make_shared<PageLog>();
        MainWindow w(fresh.get(), nullptr, testShellSetup(log));
        QVERIFY(!w.services()->lanServer());
        QVERIFY(!w.services()->lanBeacon());
    }
};

QTEST_MAIN(TestLanHostInWindow)
#include "tst_lanhostinwindow.moc"
