// The one place outside addresses come from: vault setting, else the build's
// address, else the party's own host; and the rule that plain http stays on
// this computer.
#include "FreshVault.h"
#include "services/ServiceAddress.h"
#include "vault/VaultCore.h"

#include <QUrl>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

// The data tables hand their cells to the tests through Qt's metatype system, which is how
// addColumn and QFETCH can carry a ServiceParty. The macro has to stand at global scope, outside
// any namespace, with the type's full name.
Q_DECLARE_METATYPE(solvanta::ServiceParty)

class TestServiceAddress : public QObject {
    Q_OBJECT
private slots:
    // The keys are written out as literals, so a renamed key, which would leave an address already
    // stored under the old one unread, fails here. Cloud is the exception to the "service_url:"
    // prefix.
    void partiesAndTheirSettingKeys_data()
    {
        QTest::addColumn<ServiceParty>("party");
        QTest::addColumn<QString>("key");
        QTest::addRow("cloud keeps its own key") << ServiceParty::Cloud << "api_base_url";
        QTest::addRow("cloud web") << ServiceParty::CloudWeb << "service_url:cloud_web";
        QTest::addRow("mspace") << ServiceParty::Mspace << "service_url:mspace";
        QTest::addRow("whatsapp") << ServiceParty::WhatsApp << "service_url:whatsapp";
        QTest::addRow("paystack") << ServiceParty::Paystack << "service_url:paystack";
        QTest::addRow("daraja sandbox") << ServiceParty::DarajaSandbox << "service_url:daraja_sandbox";
        QTest::addRow("daraja live") << ServiceParty::DarajaLive << "service_url:daraja_live";
        QTest::addRow("fiscal") << ServiceParty::Fiscal << "service_url:fiscal";
        QTest::addRow("release api") << ServiceParty::ReleaseApi << "service_url:release_api";
        QTest::addRow("release download") << ServiceParty::ReleaseDownload << "service_url:release_download";
    }
    void partiesAndTheirSettingKeys()
    {
        QFETCH(ServiceParty, party);
        QFETCH(QString, key);
        QCOMPARE(serviceSettingKey(party), key);
        // Every built-in address is usable as it stands: a full address the
        // outside-address rule accepts, with no trailing "/".
        const QString builtIn = builtInServiceUrl(party);
        // An empty refusal means accepted; on failure the address itself is printed.
        QVERIFY2(outsideAddressRefusal(QUrl(builtIn)).isEmpty(), qPrintable(builtIn));
        QVERIFY(!builtIn.endsWith(QLatin1Char('/')));
        // With no vault there is no setting to read, so the default must come back. The comparison
        // is with defaultServiceUrl, not builtIn, so the test does not assume that the two are
        // equal.
        QCOMPARE(serviceBaseUrl(nullptr, party), defaultServiceUrl(party));
    }

    // Only the scheme and the path are pinned; the host between them may change without breaking
    // this test.
    void builtInCloudIsHttpsEndingInItsApiPath()
    {
        const QString cloud = builtInServiceUrl(ServiceParty::Cloud);
        QVERIFY(cloud.startsWith(QLatin1String("https://")));
        QVERIFY(cloud.endsWith(QLatin1String("/solvanta/api")));
    }

    void storedSettingWinsTrimmed_data()
    {
        QTest::addColumn<ServiceParty>("party");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: the default address
        // Order matters here: the outer spaces must go before the slashes, since "//  " does not
        // end in a slash until then. Both slashes go, not just one.
        QTest::addRow("spaces and two slashes")
            << ServiceParty::Cloud << "  https://cloud.example/solvanta/api//  "
            << "https://cloud.example/solvanta/api";
        QTest::addRow("only spaces falls back") << ServiceParty::Cloud << "   "
                                                << "";
        QTest::addRow("empty falls back") << ServiceParty::Mspace << ""
                                          << "";
        QTest::addRow("gateway override") << ServiceParty::Paystack << "http://127.0.0.1:8977/paystack/"
                                          << "http://127.0.0.1:8977/paystack";
        // This value is not blank as stored and becomes empty only once its slashes are stripped,
        // so emptiness has to be judged after all the trimming.
        QTest::addRow("only slashes falls back") << ServiceParty::ReleaseApi << "///"
                                                 << "";
    }
    void storedSettingWinsTrimmed()
    {
        QFETCH(ServiceParty, party);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Each row opens its own vault, so a setting stored by one row cannot reach the next.
        FreshVault<VaultCore> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->writeSecureValue(serviceSettingKey(party), stored);
        QCOMPARE(serviceBaseUrl(fresh.get(), party),
                 expected.isEmpty() ? defaultServiceUrl(party) : expected);
        // Other parties keep their own addresses.
        const ServiceParty other =
            party == ServiceParty::WhatsApp ? ServiceParty::Fiscal : ServiceParty::WhatsApp;
        // Catches a lookup that ignores the party's key: the address just stored must not show up
        // for a party that has no setting.
        QCOMPARE(serviceBaseUrl(fresh.get(), other), defaultServiceUrl(other));
    }

    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::addRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::addRow("top of 127/8") << "127.255.255.254" << true;
        QTest::addRow("::1") << "::1" << true;
        QTest::addRow("localhost any case, trailing dot") << "LocalHost." << true;
        QTest::addRow("128.0.0.1") << "128.0.0.1" << false;
        QTest::addRow("private LAN") << "192.168.1.10" << false;
        // This row and the next fail if the host is matched by its beginning instead of as a
        // whole.
        QTest::addRow("name that starts like localhost") << "localhost.example.com" << false;
        QTest::addRow("name that embeds 127.0.0.1") << "127.0.0.1.example.com" << false;
        QTest::addRow("empty") << "" << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(isLoopbackHost(host), loopback);
    }

    void plainHttpOnlyOnThisComputer_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("https anywhere") << "https://cloud.example/solvanta/api" << true;
        // QUrl lower-cases the scheme when parsing, so capitals make no difference to the rule.
        QTest::addRow("HTTPS in capitals") << "HTTPS://cloud.example/x" << true;
        QTest::addRow("http on 127.0.0.1") << "http://127.0.0.1:8977/solvanta/api" << true;
        // A URL needs brackets around an IPv6 host, but QUrl::host() returns it without them, as
        // "::1".
        QTest::addRow("http on ::1") << "http://[::1]:8977/x" << true;
        QTest::addRow("http on localhost") << "http://localhost:8977/x" << true;
        QTest::addRow("http to a remote name") << "http://cloud.example/solvanta/api" << false;
        QTest::addRow("http to a LAN address") << "http://192.168.1.10/api" << false;
        QTest::addRow("http to a look-alike name") << "http://127.0.0.1.example.com/api" << false;
        QTest::addRow("file scheme") << "file:///etc/passwd" << false;
        // The host is loopback and still refused: the exemption for this computer covers http, not
        // other schemes.
        QTest::addRow("ftp scheme") << "ftp://127.0.0.1/x" << false;
        // Without a scheme QUrl reads the whole text as a relative path, so there is no host to
        // judge either.
        QTest::addRow("no scheme") << "cloud.example/solvanta/api" << false;
        QTest::addRow("empty") << "" << false;
    }
    void plainHttpOnlyOnThisComputer()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        const QString refusal = outsideAddressRefusal(QUrl(url));
        QCOMPARE(refusal.isEmpty(), allowed);
        if (!allowed)
            QVERIFY2(refusal.startsWith(QLatin1String("Not sent: ")) &&
                         refusal.contains(QLatin1String("https://")),
                     qPrintable(refusal));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServiceAddress)
#include "tst_serviceaddress.moc"
