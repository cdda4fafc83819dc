// The payments and messaging gateway against the local stand-in on
// 127.0.0.1: each provider's key check, prompt and status check, SMS, balance,
// WhatsApp and e-mail, the cloud copy and the customers' replies; each also
// with a party that hangs, refuses the connection or drops it after the
// request. Answers the stand-in would never give come from a hostile
// loopback server.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "HostileServer.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "records/CustomerMessages.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "services/messaging/MessageTemplates.h"
#include "services/payments/IntegrationGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Carries the three arguments of a message callback as one value, because waitFor handles
// callbacks that take a single argument. The tests read reference when ok is true and error when
// it is false.
struct Sent {
    bool ok = false;
    QString reference;
    QString error;
};

// The result of one callback, and how often it came.
template <class R> struct Waited {
    // A count rather than a flag, so a comparison with 1 catches both a callback that never came
    // (0) and one that came twice (2).
    int calls = 0;
    // The braces value-initialise R, so after a time-out an int result reads 0 and a struct shows
    // its member defaults. A test that expects a failure should therefore also compare calls with
    // 1, or a missing callback could pass for a refusal.
    R value{};
};

// Runs the event loop until the operation started by `start` called back
// (and a little longer, so that a second call would be seen).
template <class R, class Start> Waited<R> waitFor(Start start, int timeoutMs = 20000)
{
    // The state lives on the heap and the callback shares its ownership. If the wait times out,
    // waitFor returns while the operation may still be running, and a late callback then writes
    // into memory that is still alive.
    auto state = std::make_shared<Waited<R>>();
    QEventLoop loop;
    // QPointer turns null when the loop is destroyed at the end of this function, so a callback
    // arriving later skips quit() instead of touching a dead object.
    QPointer<QEventLoop> guard(&loop);
    start([state, guard](const R &value) {
        ++state->calls;
        state->value = value;
        if (guard) guard->quit();
    });
    // Some operations call back before start() returns, for instance when a key is malformed.
    // Their quit() came before the loop ran and has no effect on a later exec(), so entering the
    // loop then would sit out the whole time-out.
    if (state->calls == 0) {
        // The loop is the timer's context object, so the timer dies with it once the callback has
        // come. An operation that stays silent ends after 20 s by default with calls at 0, rather
        // than blocking the run.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Events keep being processed here for another 30 ms, and a second callback in that time
    // raises calls to 2. Each wait costs at least these 30 ms.
    QTest::qWait(30);
    return *state;
}

// Adapts waitFor to message callbacks: the caller's start gets a function of three arguments,
// which packs them into a Sent and passes that on. Capturing start by reference is sound, as
// waitFor invokes it before it returns.
template <class Start> Waited<Sent> waitForMessage(Start start, int timeoutMs = 20000)
{
    return waitFor<Sent>(
        [&](std::function<void(const Sent &)> done) {
            // done is captured by value because the gateway may keep this callback beyond the
            // present call; a reference would dangle by the time the answer arrives.
            start([done](bool ok, const QString &reference, const QString &error) { done(Sent{ok, reference, error}); });
        },
        timeoutMs);
}

// Builds a complete HTTP reply for a test server. The length is taken from the bytes before
// decoding, so a body of two bytes gives Content-Length: 2. Callers turn the string back with
// toUtf8(), which restores the same bytes as long as the body was valid UTF-8.
QString answer(int status, const QByteArray &body)
{
    // Both arg() calls work on the header text alone, and the body is appended afterwards. A body
    // containing something like %1 is therefore left untouched.
    return QString::fromLatin1("HTTP/1.1 %1 X\r\nContent-Type: application/json\r\nContent-Length: %2\r\n"
                               "Connection: close\r\n\r\n")
               .arg(status)
               .arg(body.size()) +
           QString::fromUtf8(body);
}

// A port on this computer where nothing listens.
int closedPort()
{
    // Listening on port 0 lets the system pick a free port. The number has to be read before
    // close(), since serverPort() gives 0 for a server that is not listening; after the close a
    // connection to that port is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

enum class Fault { Hang, Refused, Drop };

} // namespace

class TestIntegrationGateway : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys; // the stand-in's published test credentials
    // Vault, API client and gateway are declared in the order in which they depend on each other.
    // Members are destroyed in reverse, so the gateway goes before the two objects it was given
    // pointers to.
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;
    QString m_cloudTenant;
    int m_owners = 0;

    VaultDatabase *vault() const { return m_vault->get(); }
    IntegrationGateway &gateway() const { return *m_gateway; }
    // A missing party or name yields an empty string, since Qt turns an absent JSON value into an
    // empty object or text. A mistyped name therefore shows up as an empty key and not as a crash.
    QString key(const char *party, const char *name) const
    {
        return m_keys.value(QLatin1String(party)).toObject().value(QLatin1String(name)).toString();
    }

    // The full qualification is needed: inside the class the bare name finds this member first,
    // which hides the free function of the same name.
    void useStandinKeys() { solvanta::test::useStandinKeys(gateway(), m_keys); }
    DarajaConfig darajaKeys(bool sandbox) const { return standinDaraja(gateway(), m_keys, sandbox); }

    // A verified cloud owner whose session the vault now holds.
    void signIn()
    {
        // The old session is removed first, so the vault holds none while the new owner signs up;
        // the new token is stored only once it is known to be non-empty.
        vault()->setAuthToken(QString());
        const QString token = signUpCloudOwner(m_standin, *m_api,
                                               QStringLiteral("owner%1@gateway.example").arg(++m_owners), &m_cloudTenant);
        // QVERIFY returns from this helper, not from the test that called it. On a failed sign-up
        // the test is marked as failed, but its remaining steps still run, with the vault signed
        // out.
        QVERIFY(!token.isEmpty());
        vault()->setAuthToken(token);
    }

    // Moves a party by rewriting its address setting in the vault. The gateway picks the change up
    // for its next request, which the Paystack retry test relies on to move the address between
    // two attempts. The vault is new for each row, so nothing has to be put back.
    void pointAt(ServiceParty party, const QString &url) { vault()->writeSecureValue(serviceSettingKey(party), url); }

    // Sends a prompt and waits for its result, but hands back the value alone. Tests that must
    // know how often or how early the callback came call promptCustomerMpesa themselves.
    MpesaChargeResult prompt(const QString &phone, double amount = 250)
    {
        return waitFor<MpesaChargeResult>([&](ChargeCallback done) {
                   gateway().promptCustomerMpesa(amount, QStringLiteral("KES"), phone, QString(),
                                                 QStringLiteral("POS Checkout — Test"), done);
               })
            .value;
    }
    // The check of a prompt as prompt() charges it: 250 in shillings.
    Waited<MpesaVerifyResult> check(const QString &reference)
    {
        // Serves all three providers despite the method's name, as the gateway routes by the
        // reference. The amount is fixed at 250, so a charge of another amount has to be checked
        // by calling the gateway directly, or its answer would not match.
        return waitFor<MpesaVerifyResult>([&](StatusCallback done) {
            gateway().verifyPaystackTransaction(reference, 250, QStringLiteral("KES"), done);
        });
    }
    // The managed provider works through a cloud session, so choosing it signs in as well. Tests
    // that want it signed out, or with a token of their own, call setMpesaStkProvider directly.
    void chooseProvider(const QString &provider)
    {
        gateway().setMpesaStkProvider(provider);
        if (provider == QLatin1String("solvanta_managed")) signIn();
    }

    QJsonArray requestsTo(const QString &pathPart) const
    {
        QJsonArray found;
        for (const QJsonValue &r : m_standin.requests())
            if (r.toObject().value(QStringLiteral("path")).toString().contains(pathPart)) found.append(r);
        return found;
    }

private slots:
    // Runs once before all tests; if a check in it fails, Qt Test skips the others. Looking at one
    // known credential catches a failed fetch here, where it would otherwise surface later as many
    // puzzling refusals with empty keys.
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
        QVERIFY(!key("paystack", "secret_key").isEmpty());
    }

    // Runs before each row of each test, so no setting, session or fault carries over from the row
    // before.
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_standin.seedVault(vault());
        m_api = std::make_unique<ApiClient>(vault());
        // Both clients give up after 1500 ms, and the delays in the tests are chosen around that
        // number: an answer held for 2500 ms comes too late, one held for 400 ms is still in time.
        // Changing it means looking at those delays too.
        m_api->setTransferTimeout(1500);
        m_gateway = std::make_unique<IntegrationGateway>(vault(), m_api.get());
        m_gateway->setTransferTimeoutCap(1500);
        // Pretends that the desktop opened the link, so no browser or mail program starts during a
        // run. Tests that care about the link install an opener of their own.
        m_gateway->setLinkOpener([](const QUrl &) { return true; });
        m_standin.clearFaults();
        useStandinKeys();
        // Comes last, so that requests made during the set-up do not count in tests that expect
        // the log to be empty.
        m_standin.clearRequests();
    }

    // Qt Test also runs this after a failed test, so a fault set just before a failure cannot
    // reach the next row.
    void cleanup()
    {
        m_standin.clearFaults();
        // The gateway goes first because it was built on both other objects, then the API client,
        // which was built on the vault. Another order would leave one of them with a dangling
        // pointer.
        m_gateway.reset();
        m_api.reset();
        m_vault.reset();
    }

    // --- settings ---

    void settingsDefaults()
    {
        // Rebuilt without an API client to show that reading and saving settings needs the vault
        // alone.
        m_gateway = std::make_unique<IntegrationGateway>(vault(), nullptr);
        vault()->writeSecureValue(QStringLiteral("integration_paystack"), QString());
        // With its record emptied, Paystack reads as enabled but neither verified nor keyed.
        // Enabled by itself therefore does not mean that it can be used.
        const PaystackConfig paystack = gateway().loadPaystackConfig();
        QVERIFY(paystack.enabled);
        QVERIFY(!paystack.verified);
        QVERIFY(paystack.secret_key.isEmpty());

        // Every tender off is stored and read with cash on.
        PosPaymentMethods none;
        // The chain sets all eight tenders to false, the one case in which saving changes what it
        // was given: cash is switched back on, so a shop cannot end up without any way to be paid.
        none.cash = none.mpesa_stk = none.mpesa_manual = none.card = none.bank_transfer = none.credit = none.wallet =
            none.split_tender = false;
        gateway().savePosPaymentMethods(none);
        QVERIFY(gateway().loadPosPaymentMethods().cash);
        // Reads the raw record, because loading alone could not tell whether cash was switched on
        // when it was saved or only when it was read back.
        QVERIFY(QJsonDocument::fromJson(vault()->readSecureValue(QStringLiteral("pos_payment_methods")).toUtf8())
                    .object()
                    .value(QStringLiteral("cash"))
                    .toBool());
        // A missing or ill-typed key keeps its default.
        vault()->writeSecureValue(QStringLiteral("pos_payment_methods"), QStringLiteral("{\"card\":\"yes\",\"cash\":false}"));
        // Three rules in one record: the text "yes" is not a boolean, so card keeps its default of
        // true; mpesa_stk is absent and keeps its default of false; cash is a real false and is
        // taken as it stands. Forcing cash on thus belongs to saving, not to loading.
        const PosPaymentMethods read = gateway().loadPosPaymentMethods();
        QVERIFY(read.card);
        QVERIFY(!read.mpesa_stk);
        QVERIFY(!read.cash);

        // Without a stored e-mail record the sender is the business.
        TenantProfile tenant = vault()->loadTenantProfile();
        // The address is put in the business profile while the e-mail record is empty, so it can
        // reach from_email only through the fallback.
        tenant.email = QStringLiteral("shop@gateway.example");
        vault()->saveTenantProfile(tenant);
        vault()->writeSecureValue(QStringLiteral("integration_email"), QString());
        const EmailConfig mail = gateway().loadEmailConfig();
        QCOMPARE(mail.from_email, tenant.email);
        QCOMPARE(mail.provider, QStringLiteral("cloud_or_mspace"));
        QVERIFY(mail.api_endpoint.endsWith(QStringLiteral("/v1/email/send")));
    }

    // Blanks and capitals are forgiven, whereas an unknown or empty word falls back to Paystack.
    // So "  DARAJA " becomes "daraja", but "mpesa" becomes "paystack".
    void providerChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("provider");
        QTest::addRow("daraja in capitals with blanks") << "  DARAJA " << "daraja";
        QTest::addRow("managed in mixed case") << "Solvanta_Managed" << "solvanta_managed";
        QTest::addRow("unknown word") << "mpesa" << "paystack";
        QTest::addRow("empty") << "" << "paystack";
    }
    void providerChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, provider);
        // Writing straight to the vault bypasses the setter, so the first comparison shows that
        // reading tidies the word. The second passes the same raw word to the setter and looks at
        // the vault, which shows that writing tidies it as well.
        vault()->writeSecureValue(QStringLiteral("mpesa_stk_provider"), stored);
        QCOMPARE(gateway().mpesaStkProvider(), provider);
        gateway().setMpesaStkProvider(stored);
        QCOMPARE(vault()->readSecureValue(QStringLiteral("mpesa_stk_provider")), provider);
    }

    // A verification holds for exactly the keys that were checked.
    void editingVoidsVerification_data()
    {
        QTest::addColumn<QString>("field");
        // Each name serves both as row title and as data: the first word selects the provider, the
        // ending selects the field. Two Paystack and seven Daraja fields give nine rows. A field
        // added to a fingerprint needs a row here and a branch in the test below.
        for (const char *f : {"paystack public_key", "paystack secret_key", "daraja is_sandbox", "daraja consumer_key",
                              "daraja consumer_secret", "daraja shortcode", "daraja passkey", "daraja transaction_type",
                              "daraja callback_url"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // Each row goes through one cycle: check the stored keys, save them with the verification,
    // change a single field, save again. The edited record still claims to be verified with the
    // old hash, so only the comparison of fingerprints can expose it.
    void editingVoidsVerification()
    {
        QFETCH(QString, field);
        const bool paystack = field.startsWith(QLatin1String("paystack"));
        if (paystack) {
            gateway().setMpesaStkProvider(QStringLiteral("paystack"));
            const PaystackConfig tested = gateway().loadPaystackConfig();
            const auto result = waitFor<GatewayVerifyResult>(
                [&](VerifyCallback done) { gateway().verifyPaystackKeys(tested, done); });
            QVERIFY2(result.value.verified, qPrintable(result.value.message));
            PaystackConfig saved = tested;
            saved.verified = true;
            // The check stores nothing itself; the caller has to copy its hash and summary into
            // the record. The hash ties the verified flag to the keys that were tested, and the
            // saved pair is what makes the provider count as activated below.
            saved.verified_hash = result.value.verifiedHash;
            saved.verified_summary = result.value.summary;
            gateway().savePaystackConfig(saved);
            QVERIFY(gateway().isMpesaStkActivated());
            PaystackConfig edited = gateway().loadPaystackConfig();
            // The new public key still has a valid test prefix, so it is not its format that voids
            // the verification but the mere fact that it differs.
            if (field.endsWith(QLatin1String("public_key"))) edited.public_key = QStringLiteral("pk_test_other0000000000");
            else edited.secret_key += QLatin1Char('x');
            QVERIFY(!gateway().isPaystackVerifiedForKeys(edited));
            gateway().savePaystackConfig(edited);
            // Saving drops the flag, the hash and the summary together. A summary left behind
            // would go on describing keys that are no longer stored.
            const PaystackConfig stored = gateway().loadPaystackConfig();
            QVERIFY(!stored.verified);
            QVERIFY(stored.verified_hash.isEmpty());
            QVERIFY(stored.verified_summary.isEmpty());
        } else {
            gateway().setMpesaStkProvider(QStringLiteral("daraja"));
            const DarajaConfig tested = gateway().loadDarajaConfig();
            const auto result = waitFor<GatewayVerifyResult>(
                [&](VerifyCallback done) { gateway().verifyDarajaCredentials(tested, done); });
            QVERIFY2(result.value.verified, qPrintable(result.value.message));
            DarajaConfig saved = tested;
            saved.verified = true;
            saved.verified_hash = result.value.verifiedHash;
            saved.verified_summary = result.value.summary;
            gateway().saveDarajaConfig(saved);
            QVERIFY(gateway().isMpesaStkActivated());
            DarajaConfig edited = gateway().loadDarajaConfig();
            // Each change gives another plausible value rather than a broken one: the other
            // environment, one more character, another short code or the other transaction type.
            // The last else is the callback URL.
            if (field.endsWith(QLatin1String("is_sandbox"))) edited.is_sandbox = !edited.is_sandbox;
            else if (field.endsWith(QLatin1String("consumer_key"))) edited.consumer_key += QLatin1Char('x');
            else if (field.endsWith(QLatin1String("consumer_secret"))) edited.consumer_secret += QLatin1Char('x');
            else if (field.endsWith(QLatin1String("shortcode"))) edited.shortcode = QStringLiteral("600999");
            else if (field.endsWith(QLatin1String("passkey"))) edited.passkey += QLatin1Char('x');
            else if (field.endsWith(QLatin1String("transaction_type")))
                edited.transaction_type = QStringLiteral("CustomerBuyGoodsOnline");
            else edited.callback_url = QStringLiteral("https://shop.example/mpesa");
            QVERIFY(!gateway().isDarajaVerifiedForKeys(edited));
            gateway().saveDarajaConfig(edited);
            QVERIFY(!gateway().loadDarajaConfig().verified);
        }
        // Holds for both branches: activation was true after the first save and has to be gone
        // after the edit, for whichever provider is chosen.
        QVERIFY(!gateway().isMpesaStkActivated());
    }

    // A verification made with a blank callback URL or type survives the
    // defaults the save fills in.
    void darajaVerificationSurvivesDefaults()
    {
        // The hash is made while the callback is empty and the type is two blanks, yet the save
        // stores the default URL and CustomerPayBillOnline. The fingerprint therefore has to treat
        // a blank and its default as equal, or each such save would void the check just made.
        DarajaConfig tested = gateway().loadDarajaConfig();
        tested.callback_url.clear();
        tested.transaction_type = QStringLiteral("  ");
        const auto result =
            waitFor<GatewayVerifyResult>([&](VerifyCallback done) { gateway().verifyDarajaCredentials(tested, done); });
        QVERIFY2(result.value.verified, qPrintable(result.value.message));
        tested.verified = true;
        tested.verified_hash = result.value.verifiedHash;
        gateway().saveDarajaConfig(tested);
        const DarajaConfig stored = gateway().loadDarajaConfig();
        QCOMPARE(stored.callback_url, IntegrationGateway::defaultMpesaCallbackUrl());
        QCOMPARE(stored.transaction_type, QStringLiteral("CustomerPayBillOnline"));
        QVERIFY(gateway().isDarajaVerifiedForKeys(stored));
    }

    void managedVerificationNeedsCloudSession()
    {
        gateway().setMpesaStkProvider(QStringLiteral("solvanta_managed"));
        // The summary is passed with blanks around it and read back without them.
        gateway().setManagedMpesaVerified(true, QStringLiteral(" Verified · Shop Wallet "));
        QCOMPARE(gateway().managedMpesaSummary(), QStringLiteral("Verified · Shop Wallet"));
        // A token of a local owner session is not a cloud session. The stored flag is still set,
        // but it does not count until a cloud token is present, as the step after this one shows.
        vault()->setAuthToken(QStringLiteral("local-owner-session-u-owner"));
        QVERIFY(!gateway().isManagedMpesaVerified());
        vault()->setAuthToken(QStringLiteral("sdc_cloud_token"));
        QVERIFY(gateway().isMpesaStkActivated());
        // The flag is compared exactly: "TRUE" in capitals counts as not verified, so an
        // unexpected value in the vault errs on the side of off.
        vault()->writeSecureValue(QStringLiteral("mpesa_managed_verified"), QStringLiteral("TRUE"));
        QVERIFY(!gateway().isManagedMpesaVerified());
        // Withdrawing the verification empties the summary, even though a text is passed along
        // with it.
        gateway().setManagedMpesaVerified(false, QStringLiteral("kept?"));
        QVERIFY(gateway().managedMpesaSummary().isEmpty());
    }

    // --- key checks ---

    void keyChecks_data()
    {
        QTest::addColumn<QString>("provider");
        // Names what the test alters before the check, with an empty text for unchanged keys. What
        // it means depends on the provider: a wrong secret, production in place of the sandbox, a
        // session state or a disabled service.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("text"); // the summary when verified, else the message
        QTest::addRow("paystack test keys") << "paystack" << "" << true << "Verified · Paystack API connected (Test Mode)";
        QTest::addRow("paystack wrong secret") << "paystack" << "secret" << false << "Invalid key";
        QTest::addRow("daraja sandbox") << "daraja" << "" << true
                                        << "Verified · Safaricom Daraja OAuth active (Safaricom Sandbox · ShortCode 174379)";
        QTest::addRow("daraja production") << "daraja" << "live" << true
                                           << "Verified · Safaricom Daraja OAuth active (Safaricom Production · ShortCode 174379)";
        QTest::addRow("daraja wrong secret") << "daraja" << "secret" << false << "Invalid Authentication passed";
        QTest::addRow("managed signed out") << "solvanta_managed" << "signed out" << false
                                            << "Sign in to your Solvanta Desk cloud account while online to verify "
                                               "Managed M-Pesa Payments.";
        QTest::addRow("managed local session") << "solvanta_managed" << "local" << false
                                               << "Sign in to your Solvanta Desk cloud account while online to verify "
                                                  "Managed M-Pesa Payments.";
        QTest::addRow("managed enabled") << "solvanta_managed" << "" << true
                                         << "Verified · Solvanta Managed M-Pesa -> Shop Wallet (1.5% fee)";
        QTest::addRow("managed disabled") << "solvanta_managed" << "disabled" << false
                                          << "Solvanta Managed Payments is not enabled on the server. Configure "
                                             "Paystack or Daraja instead.";
    }
    void keyChecks()
    {
        QFETCH(QString, provider);
        QFETCH(QString, change);
        QFETCH(bool, verified);
        QFETCH(QString, text);
        Waited<GatewayVerifyResult> result;
        if (provider == QLatin1String("paystack")) {
            PaystackConfig keys = gateway().loadPaystackConfig();
            // The wrong secret keeps the sk_test_ prefix and enough length, so it passes the local
            // format check and the refusal has to come from Paystack itself.
            if (change == QLatin1String("secret")) keys.secret_key = QStringLiteral("sk_test_wrongwrongwrong000");
            result = waitFor<GatewayVerifyResult>([&](VerifyCallback done) { gateway().verifyPaystackKeys(keys, done); });
            // The fingerprint belongs to the keys handed in and comes back for the refused row
            // too. Callers therefore have to look at verified and must not take a filled hash as
            // success.
            QCOMPARE(result.value.verifiedHash, paystackKeyFingerprint(keys));
            QCOMPARE(result.value.modeLabel, QStringLiteral("Test Mode"));
        } else if (provider == QLatin1String("daraja")) {
            // Every row but "live" uses the sandbox. Both environments carry the same short code,
            // so the two summaries differ only in the environment they name.
            DarajaConfig keys = darajaKeys(change != QLatin1String("live"));
            if (change == QLatin1String("secret")) keys.consumer_secret = QStringLiteral("not-the-secret");
            result = waitFor<GatewayVerifyResult>(
                [&](VerifyCallback done) { gateway().verifyDarajaCredentials(keys, done); });
            QCOMPARE(result.value.verifiedHash, darajaKeyFingerprint(keys));
        } else {
            if (change == QLatin1String("local"))
                vault()->setAuthToken(QStringLiteral("local-owner-session-u-owner"));
            else if (change != QLatin1String("signed out"))
                signIn();
            // Payments are switched off for the tenant that signIn() has just created, so this has
            // to follow the sign-in.
            if (change == QLatin1String("disabled"))
                m_standin.call("POST", QStringLiteral("/_standin/tenants/%1/managed-payments").arg(m_cloudTenant),
                               QJsonObject{{QStringLiteral("enabled"), false}});
            result = waitFor<GatewayVerifyResult>([&](VerifyCallback done) { gateway().verifyManagedMpesaGateway(done); });
            // The mode label stays empty when no cloud session let the question be asked. The
            // disabled row has one, because there the server did answer.
            QCOMPARE(result.value.modeLabel.isEmpty(), change == QLatin1String("signed out") || change == QLatin1String("local"));
        }
        QCOMPARE(result.calls, 1);
        QCOMPARE(result.value.provider, provider);
        QCOMPARE(result.value.verified, verified);
        QCOMPARE(verified ? result.value.summary : result.value.message, text);
        // A check stores nothing.
        QVERIFY(!gateway().loadPaystackConfig().verified);
        QVERIFY(!gateway().loadDarajaConfig().verified);
    }

    // A malformed key is refused at once, and nothing leaves the machine.
    void malformedKeysSendNothing_data()
    {
        // The rows cover the format checks that need no network. Each message is compared word for
        // word, as it is the only guidance the shop gets about which field to correct.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addRow("live secret, test public")
            << "paystack" << "secret" << "sk_live_0123456789abcdef"
            << "Paystack key mismatch: you mixed a Live key with a Test key. Both keys must be Live or both Test.";
        // The prefix of 8 characters and 7 digits make 15, which is too short. A key with the
        // right prefix but too few characters gets the same message as one with a wrong prefix.
        QTest::addRow("secret of 15") << "paystack" << "secret" << "sk_test_0123456"
                                      << "Paystack Secret Key must start with 'sk_live_' or 'sk_test_' (check your "
                                         "Paystack Dashboard -> API Keys).";
        QTest::addRow("no secret") << "paystack" << "secret" << "  "
                                   << "Enter your Paystack Secret Key (sk_live_... or sk_test_...) first.";
        QTest::addRow("public without prefix") << "paystack" << "public" << "pub_123"
                                               << "Paystack Public Key must start with 'pk_live_' or 'pk_test_'.";
        // Four and nine digits lie just outside the allowed range of five to eight; the row with a
        // letter has a fitting length of six and fails on its content alone.
        QTest::addRow("short code of four") << "daraja" << "shortcode" << "1743"
                                            << "Business ShortCode (Paybill / Till / Store Number) must be 5 to 8 digits.";
        QTest::addRow("short code of nine") << "daraja" << "shortcode" << "174379123"
                                            << "Business ShortCode (Paybill / Till / Store Number) must be 5 to 8 digits.";
        QTest::addRow("short code with a letter") << "daraja" << "shortcode" << "17437A"
                                                  << "Business ShortCode (Paybill / Till / Store Number) must be 5 to 8 "
                                                     "digits.";
        QTest::addRow("passkey of nine") << "daraja" << "passkey" << "123456789"
                                         << "Enter your valid Lipa na M-Pesa Online Passkey from Safaricom Daraja.";
        QTest::addRow("callback of another scheme")
            << "daraja" << "callback" << "ftp://shop.example/cb"
            << QStringLiteral("Callback URL must start with https:// (e.g. %1).").arg(IntegrationGateway::defaultMpesaCallbackUrl());
        QTest::addRow("no consumer secret") << "daraja" << "secret" << ""
                                            << "Enter both your Safaricom Daraja Consumer Key and Consumer Secret.";
    }
    void malformedKeysSendNothing()
    {
        QFETCH(QString, provider);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        int calls = 0;
        GatewayVerifyResult result;
        // Captures the locals by reference and is handed straight to the gateway without waitFor.
        // The count is read right after the call with no event loop run in between, which proves
        // that the refusal is synchronous.
        const auto done = [&](const GatewayVerifyResult &r) {
            ++calls;
            result = r;
        };
        if (provider == QLatin1String("paystack")) {
            // The parenthesised choice in the next statement yields the member itself and not a
            // copy, so the assignment replaces either the secret or the public key within keys.
            PaystackConfig keys = gateway().loadPaystackConfig();
            (field == QLatin1String("secret") ? keys.secret_key : keys.public_key) = value;
            gateway().verifyPaystackKeys(keys, done);
        } else {
            DarajaConfig keys = gateway().loadDarajaConfig();
            if (field == QLatin1String("shortcode")) keys.shortcode = value;
            else if (field == QLatin1String("passkey")) keys.passkey = value;
            else if (field == QLatin1String("callback")) keys.callback_url = value;
            else keys.consumer_secret = value;
            gateway().verifyDarajaCredentials(keys, done);
        }
        // Reported before the call returned.
        QCOMPARE(calls, 1);
        QVERIFY(!result.verified);
        QCOMPARE(result.message, message);
        QVERIFY(result.modeLabel.isEmpty());
        // A request goes out only when the event loop runs. Without this pause an unwanted one
        // would not yet be in the log, and the count of 0 would prove nothing.
        QTest::qWait(50);
        QCOMPARE(m_standin.requests().size(), 0);
    }

    // --- prompts and checks ---

    void promptsSettle_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("outcome");
        for (const char *provider : {"daraja", "paystack", "solvanta_managed"}) {
            QTest::addRow("%s paid on the second check", provider) << provider << "0712 345 678" << "paid";
            QTest::addRow("%s cancelled", provider) << provider << "0712 340 000" << "cancelled";
            QTest::addRow("%s prompt refused", provider) << provider << "0712 342 222" << "refused";
            QTest::addRow("%s never settles", provider) << provider << "+254 712 341 111" << "pending";
        }
    }
    void promptsSettle()
    {
        QFETCH(QString, provider);
        QFETCH(QString, phone);
        QFETCH(QString, outcome);
        chooseProvider(provider);
        const MpesaChargeResult sent = prompt(phone);
        // A refused prompt leaves nothing to check later, so the row ends here once the refusal is
        // known to give a reason.
        if (outcome == QLatin1String("refused")) {
            QVERIFY(!sent.success);
            QVERIFY(!sent.message.isEmpty());
            return;
        }
        QVERIFY2(sent.success, qPrintable(sent.message));
        // Success means only that the prompt reached the customer's phone. It is not a payment;
        // completed stays false until a later check finds the money.
        QVERIFY(!sent.completed);
        QVERIFY(!sent.reference.isEmpty());
        QVERIFY(!sent.displayText.isEmpty());
        // The form of the reference matters beyond its looks: a later check goes by the prefix to
        // find the provider that issued it.
        if (provider == QLatin1String("daraja")) QVERIFY(sent.reference.startsWith(QLatin1String("ws_CO_")));
        if (provider == QLatin1String("paystack")) QVERIFY(sent.reference.startsWith(QLatin1String("SD-MP-")));

        const Waited<MpesaVerifyResult> first = check(sent.reference);
        QCOMPARE(first.calls, 1);
        // All three checks run for every outcome before anything is judged. Paid needs two of
        // them, pending looks at all three, and cancelled is already settled by the first.
        const Waited<MpesaVerifyResult> second = check(sent.reference);
        const Waited<MpesaVerifyResult> third = check(sent.reference);
        if (outcome == QLatin1String("paid")) {
            QVERIFY(!first.value.paid && !first.value.failed);
            QVERIFY2(second.value.paid, qPrintable(second.value.message));
            QVERIFY(!second.value.failed);
            QVERIFY(!second.value.receiptNumber.isEmpty());
            // The payer's receipt SMS names what the gateway reported.
            bool named = false;
            // Looks through the whole mailbox for the receipt number, so it does not matter which
            // message holds it or what else has been sent.
            for (const QJsonValue &m : m_standin.mailbox())
                named = named || m.toObject().value(QStringLiteral("body")).toString().contains(second.value.receiptNumber);
            QVERIFY(named);
        } else if (outcome == QLatin1String("cancelled")) {
            QVERIFY(first.value.failed);
            QVERIFY(!first.value.paid);
        } else {
            // A prompt without an answer is neither paid nor failed, however often it is asked
            // about. Both flags being false is how pending is expressed.
            for (const auto &c : {first, second, third}) {
                QVERIFY(!c.value.paid);
                QVERIFY(!c.value.failed);
            }
        }
    }

    void promptRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addRow("nine digits") << "daraja" << "712 345 67" << "Enter a valid customer M-Pesa phone number (e.g. 0712 345 678).";
        QTest::addRow("daraja without passkey") << "daraja-nopasskey" << "0712345678"
                                                << "Configure and verify your Safaricom Daraja credentials in Settings -> "
                                                   "Payments & SMS first.";
        QTest::addRow("managed signed out") << "solvanta_managed" << "0712345678"
                                            << "Connect to the internet (signed in) for Solvanta Managed M-Pesa STK Push, "
                                               "or use M-Pesa Manual.";
        QTest::addRow("paystack without secret") << "paystack-nosecret" << "0712345678"
                                                 << "Configure and verify your Paystack Secret Key in Settings -> Payments "
                                                    "& SMS first (or switch to Daraja / Solvanta Managed).";
    }
    void promptRefusedBeforeSending()
    {
        QFETCH(QString, provider);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        // Two names in the table are not providers but a provider with one credential removed. The
        // missing piece is arranged first and the name is then replaced by the real one, before it
        // is handed to the gateway.
        if (provider == QLatin1String("daraja-nopasskey")) {
            DarajaConfig keys = gateway().loadDarajaConfig();
            keys.passkey.clear();
            gateway().saveDarajaConfig(keys);
            provider = QStringLiteral("daraja");
        } else if (provider == QLatin1String("paystack-nosecret")) {
            gateway().savePaystackConfig(PaystackConfig());
            provider = QStringLiteral("paystack");
        }
        // The provider is set directly and not through chooseProvider, which would sign in and
        // spoil the row for the managed provider without a session.
        gateway().setMpesaStkProvider(provider);
        int calls = 0;
        MpesaChargeResult result;
        gateway().promptCustomerMpesa(100, QStringLiteral("KES"), phone, QString(), QString(),
                                      [&](const MpesaChargeResult &r) {
                                          ++calls;
                                          result = r;
                                      });
        // Read with no wait in between, so the callback must have run inside promptCustomerMpesa.
        // A cashier learns of a missing setting immediately.
        QCOMPARE(calls, 1);
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        QTest::qWait(50);
        QCOMPARE(m_standin.requests().size(), 0);
    }

    // Which provider checks a reference follows the reference, not only the setting.
    void checkGoesToTheReferencesProvider_data()
    {
        // An empty path means that nothing may be sent, and an empty message means that the text
        // is not compared.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // A ws_CO_ reference goes to Daraja whatever is chosen, and a WLT- reference goes to the
        // cloud. A Paystack reference goes to the cloud when no secret is stored but a session
        // exists. This lets a prompt be checked after the shop has changed its provider.
        QTest::addRow("daraja id while paystack is chosen") << "paystack" << true << false << "ws_CO_1234" << "/stkpushquery/"
                                                            << "";
        QTest::addRow("wallet reference, signed out") << "paystack" << true << false << "WLT-1234" << ""
                                                      << "Offline — unable to poll M-Pesa status right now.";
        QTest::addRow("wallet reference, signed in") << "paystack" << true << true << "WLT-1234" << "/payments/verify" << "";
        QTest::addRow("paystack reference without a secret") << "paystack" << false << true << "SD-MP-1-ABC"
                                                             << "/payments/verify" << "";
        QTest::addRow("blank reference") << "paystack" << true << true << "  " << ""
                                         << "Missing transaction reference.";
    }
    void checkGoesToTheReferencesProvider()
    {
        QFETCH(QString, provider);
        QFETCH(bool, secret);
        QFETCH(bool, signedIn);
        QFETCH(QString, reference);
        QFETCH(QString, path);
        QFETCH(QString, message);
        gateway().setMpesaStkProvider(provider);
        if (!secret) gateway().savePaystackConfig(PaystackConfig());
        if (signedIn) signIn();
        m_standin.clearRequests();
        const Waited<MpesaVerifyResult> result = check(reference);
        QCOMPARE(result.calls, 1);
        // None of these references is known to the party asked. An unknown one stays open and does
        // not count as failed, for the money may still have moved.
        QVERIFY(!result.value.paid);
        QVERIFY(!result.value.failed);
        if (!message.isEmpty()) QCOMPARE(result.value.message, message);
        if (path.isEmpty())
            QCOMPARE(m_standin.requests().size(), 0);
        else
            QVERIFY(!requestsTo(path).isEmpty());
    }

    // Daraja's token is kept until shortly before it runs out.
    void darajaKeepsItsToken()
    {
        chooseProvider(QStringLiteral("daraja"));
        const MpesaChargeResult sent = prompt(QStringLiteral("0712345678"));
        QVERIFY2(sent.success, qPrintable(sent.message));
        check(sent.reference);
        check(sent.reference);
        // One prompt and two checks are three calls that each need a token, yet the token was
        // fetched once. Fetching it anew for each call would show 3 here.
        QCOMPARE(requestsTo(QStringLiteral("/oauth/v1/generate")).size(), 1);
        // A body signed with the shop's passkey, the amount in whole shillings.
        const QJsonObject push =
            QJsonDocument::fromJson(requestsTo(QStringLiteral("/stkpush/v1/processrequest"))
                                        .first()
                                        .toObject()
                                        .value(QStringLiteral("body"))
                                        .toString()
                                        .toUtf8())
                .object();
        // The prompt was for 250 to 0712345678: the amount goes out as a JSON number, and the
        // leading 0 of the phone number gives way to 254, which makes 254712345678.
        QCOMPARE(push.value(QStringLiteral("Amount")).toInt(), 250);
        QCOMPARE(push.value(QStringLiteral("PartyA")).toString(), QStringLiteral("254712345678"));
        // prompt() describes the charge with a longer text that contains a dash. What reaches
        // Daraja is its first 13 characters, the closing blank included.
        QCOMPARE(push.value(QStringLiteral("TransactionDesc")).toString(), QStringLiteral("POS Checkout "));
        QVERIFY(push.value(QStringLiteral("AccountReference")).toString().startsWith(QLatin1String("SD")));
        QCOMPARE(push.value(QStringLiteral("AccountReference")).toString().size(), 10);
    }

    // Daraja takes whole shillings and Paystack takes hundredths, so the same 250.5 is sent as 251
    // to the one and as 25050 to the other.
    void chargeAmounts_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("sent");
        // An amount below one shilling is raised to 1, so that no charge of zero is sent.
        QTest::addRow("daraja below one") << "daraja" << 0.4 << qint64(1);
        QTest::addRow("daraja a fraction up") << "daraja" << 250.5 << qint64(251);
        QTest::addRow("daraja whole") << "daraja" << 300.0 << qint64(300);
        // In binary floating point this product comes out a trace above 300. Simply rounding up
        // would charge 301, so the gateway has to ignore such noise while still raising 250.5 to
        // 251.
        QTest::addRow("daraja float noise") << "daraja" << (0.1 + 0.2) * 1000 << qint64(300);
        QTest::addRow("paystack cents") << "paystack" << 250.5 << qint64(25050);
        // 0.125 is exact in binary, so 12.5 cents is a true half and has to become 13.
        QTest::addRow("paystack half cent up") << "paystack" << 0.125 << qint64(13);
    }
    void chargeAmounts()
    {
        QFETCH(QString, provider);
        QFETCH(double, amount);
        QFETCH(qint64, sent);
        chooseProvider(provider);
        const MpesaChargeResult result = prompt(QStringLiteral("0712345678"), amount);
        QVERIFY2(result.success, qPrintable(result.message));
        // The path and the field name differ by provider, "Amount" at Daraja and "amount" at
        // Paystack. The path for Daraja leaves out its token request, whose body holds no amount.
        const QString path = provider == QLatin1String("daraja") ? QStringLiteral("/stkpush/") : QStringLiteral("/paystack/charge");
        const QJsonObject body =
            QJsonDocument::fromJson(requestsTo(path).last().toObject().value(QStringLiteral("body")).toString().toUtf8())
                .object();
        // toInteger() gives 0 for a text, so an amount sent as a quoted number would fail as well
        // as a wrong one.
        QCOMPARE(body.value(provider == QLatin1String("daraja") ? QStringLiteral("Amount") : QStringLiteral("amount"))
                     .toInteger(),
                 sent);
    }

    // --- faults: hang, refusal, drop ---

    void faults_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("fault");
        // Fifteen operations times three faults make 45 rows. The test picks its steps from the
        // words in these names, by first word, ending or contained word, so a new name has to
        // follow the same pattern or it lands in the wrong branch.
        const QStringList operations{
            "sms", "balance", "whatsapp", "email", "cloud email", "paystack key check", "daraja key check",
            "managed key check", "daraja prompt", "paystack prompt", "managed prompt", "daraja check",
            "paystack check", "managed check", "feedback pull"};
        for (const QString &op : operations)
            for (const auto &[name, fault] : {std::pair{"hang", Fault::Hang}, std::pair{"refused", Fault::Refused},
                                              std::pair{"drop", Fault::Drop}})
                QTest::addRow("%s %s", qPrintable(op), name) << op << int(fault);
    }
    void faults()
    {
        QFETCH(QString, operation);
        QFETCH(int, fault);
        const bool cloud = operation.startsWith(QLatin1String("managed")) || operation == QLatin1String("cloud email") ||
                           operation == QLatin1String("feedback pull");
        // The session is needed before the fault is set, because signing up uses the same cloud
        // address that the fault will block.
        if (cloud) signIn();
        if (operation == QLatin1String("cloud email")) {
            EmailConfig mail = gateway().loadEmailConfig();
            // With a key the mail goes to the mail service directly. Removing it, while a cloud
            // session exists, sends it through the cloud's relay, which is what this operation
            // means to test.
            mail.api_key.clear();
            gateway().saveEmailConfig(mail);
        }
        // A reference to check, made while the party still answers.
        QString reference;
        // Leaves out the key checks, whose names also end in "check". The first word of the name
        // is the provider, except that "managed" stands for solvanta_managed.
        if (operation.endsWith(QLatin1String(" check")) && !operation.contains(QLatin1String("key"))) {
            chooseProvider(operation.section(QLatin1Char(' '), 0, 0) == QLatin1String("managed")
                               ? QStringLiteral("solvanta_managed")
                               : operation.section(QLatin1Char(' '), 0, 0));
            const MpesaChargeResult sent = prompt(QStringLiteral("0712345678"));
            QVERIFY2(sent.success, qPrintable(sent.message));
            reference = sent.reference;
        } else if (operation.endsWith(QLatin1String(" prompt"))) {
            // Only the provider is chosen here. The prompt itself has to wait until the fault is
            // in place, since it is the operation under test.
            chooseProvider(operation.startsWith(QLatin1String("managed")) ? QStringLiteral("solvanta_managed")
                                                                           : operation.section(QLatin1Char(' '), 0, 0));
        }
        // The party's prefix on the stand-in, and its address setting.
        QString prefix;
        ServiceParty party = ServiceParty::Cloud;
        if (cloud) {
            prefix = QStringLiteral("/solvanta/api/*");
        } else if (operation == QLatin1String("sms") || operation == QLatin1String("balance") ||
                   operation == QLatin1String("email")) {
            prefix = QStringLiteral("/mspace/*");
            party = ServiceParty::Mspace;
        } else if (operation == QLatin1String("whatsapp")) {
            prefix = QStringLiteral("/whatsapp/*");
            party = ServiceParty::WhatsApp;
        } else if (operation.startsWith(QLatin1String("paystack"))) {
            prefix = QStringLiteral("/paystack/*");
            party = ServiceParty::Paystack;
        } else {
            // What remains are the Daraja operations. They run against the sandbox, so both the
            // fault and the address setting are the sandbox's.
            prefix = QStringLiteral("/daraja-sandbox/*");
            party = ServiceParty::DarajaSandbox;
        }
        if (fault == int(Fault::Refused)) {
            const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
            pointAt(party, cloud ? nowhere + QStringLiteral("/solvanta/api") : nowhere);
            if (operation == QLatin1String("email")) {
                EmailConfig mail = gateway().loadEmailConfig();
                mail.api_endpoint = nowhere + QStringLiteral("/v1/email/send");
                gateway().saveEmailConfig(mail);
            }
        } else {
            // The prefix ends in a star and no number of uses is given, so the fault covers the
            // party as a whole, for Daraja the token request as well as the call that follows it.
            QVERIFY(m_standin.addFault(prefix, fault == int(Fault::Hang) ? QStringLiteral("hang") : QStringLiteral("drop")));
        }

        // Started after the set-up, so sign-in and the earlier prompt do not count towards the
        // time limit at the end.
        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        // settled is set by the status checks alone. For the other operations it stays false, and
        // the common check below passes trivially.
        bool succeeded = false, settled = false;
        QString text;
        if (operation == QLatin1String("sms") || operation == QLatin1String("balance") ||
            operation == QLatin1String("whatsapp") || operation.contains(QLatin1String("email"))) {
            // Both kinds of e-mail end in the same sendEmail call; whether the mail goes direct or
            // through the relay was decided by the record and session prepared above.
            const Waited<Sent> r = waitForMessage([&](MessageCallback done) {
                if (operation == QLatin1String("sms")) gateway().sendSms(QStringLiteral("0712345678"), QStringLiteral("Hi"), done);
                else if (operation == QLatin1String("balance")) gateway().checkMspaceSmsBalance(done);
                else if (operation == QLatin1String("whatsapp"))
                    gateway().sendWhatsApp(QStringLiteral("0712345678"), QStringLiteral("Hi"), true, done);
                else gateway().sendEmail(QStringLiteral("ann@example.com"), QStringLiteral("S"), QStringLiteral("B"), done);
            });
            calls = r.calls;
            succeeded = r.value.ok;
            text = r.value.error;
        } else if (operation.contains(QLatin1String("key check"))) {
            const auto r = waitFor<GatewayVerifyResult>([&](VerifyCallback done) {
                if (operation.startsWith(QLatin1String("paystack")))
                    gateway().verifyPaystackKeys(gateway().loadPaystackConfig(), done);
                else if (operation.startsWith(QLatin1String("daraja")))
                    gateway().verifyDarajaCredentials(gateway().loadDarajaConfig(), done);
                else gateway().verifyManagedMpesaGateway(done);
            });
            calls = r.calls;
            succeeded = r.value.verified;
            text = r.value.message;
        } else if (operation.endsWith(QLatin1String(" prompt"))) {
            const auto r = waitFor<MpesaChargeResult>([&](ChargeCallback done) {
                gateway().promptCustomerMpesa(250, QStringLiteral("KES"), QStringLiteral("0712345678"), QString(),
                                              QString(), done);
            });
            calls = r.calls;
            succeeded = r.value.success;
            text = r.value.message;
        } else if (operation == QLatin1String("feedback pull")) {
            // The pull reports only how many replies it filed, so a failure looks like 0. The
            // fixed text merely satisfies the common check that a failure is explained.
            const auto r = waitFor<int>([&](CountCallback done) { gateway().pullInboundFeedbackFromCloud(done); });
            calls = r.calls;
            succeeded = r.value > 0;
            text = QStringLiteral("count 0");
        } else {
            // For a status check, ok tells whether an answer came at all, while paid and failed
            // tell what it said. They are kept apart so that a lost connection cannot be read as a
            // decision about the money.
            const Waited<MpesaVerifyResult> r = check(reference);
            calls = r.calls;
            succeeded = r.value.ok;
            settled = r.value.paid || r.value.failed;
        }
        QCOMPARE(calls, 1);
        QVERIFY(!succeeded);
        // No answer settles a payment either way: the cashier checks again.
        QVERIFY(!settled);
        // Status checks are exempt from giving a reason. Key checks, whose names end the same way,
        // are not.
        if (!operation.endsWith(QLatin1String(" check")) || operation.contains(QLatin1String("key")))
            QVERIFY2(!text.trimmed().isEmpty(), "a failure says why");
        // A hang ends by the shortened time-out, not the operation's own.
        QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
    }

    // --- Paystack: a second charge only when the first never left ---

    void paystackRetriesOnlyAnUnopenedConnection()
    {
        chooseProvider(QStringLiteral("paystack"));
        // Kept before the address is overwritten, so the observer can put it back between the two
        // attempts.
        const QString standinBase = serviceBaseUrl(vault(), ServiceParty::Paystack);
        pointAt(ServiceParty::Paystack, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        QStringList references;
        gateway().setRequestObserver([&](const QByteArray &, const QNetworkRequest &request, const QByteArray &body) {
            if (!request.url().path().endsWith(QLatin1String("/charge"))) return;
            references << QJsonDocument::fromJson(body).object().value(QStringLiteral("reference")).toString();
            // The first attempt is refused; the retry finds Paystack answering.
            pointAt(ServiceParty::Paystack, standinBase);
        });
        const MpesaChargeResult retried = prompt(QStringLiteral("0712345678"));
        QVERIFY2(retried.success, qPrintable(retried.message));
        QCOMPARE(references.size(), 2);
        // The retry goes out under a new reference, and the result has to carry that one. The
        // first names a charge Paystack has never seen, so checking by it would find nothing.
        QVERIFY(references[0] != references[1]);
        QCOMPARE(retried.reference, references[1]);
        QCOMPARE(requestsTo(QStringLiteral("/paystack/charge")).size(), 1);

        // Both attempts refused: the connection error is named, still no third.
        references.clear();
        // Replaces the first observer with one that leaves the address alone; otherwise the retry
        // would again be rescued.
        gateway().setRequestObserver([&](const QByteArray &, const QNetworkRequest &request, const QByteArray &body) {
            if (request.url().path().endsWith(QLatin1String("/charge")))
                references << QJsonDocument::fromJson(body).object().value(QStringLiteral("reference")).toString();
        });
        pointAt(ServiceParty::Paystack, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        const MpesaChargeResult refused = prompt(QStringLiteral("0712345678"));
        QVERIFY(!refused.success);
        QCOMPARE(references.size(), 2);
        QVERIFY2(refused.message.startsWith(QLatin1String("Network error connecting to Paystack: Connection refused")),
                 qPrintable(refused.message));
    }

    void paystackSilenceIsNotRetried_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addRow("dropped after the request") << "drop";
        QTest::addRow("answer too late") << "delay";
    }
    void paystackSilenceIsNotRetried()
    {
        QFETCH(QString, mode);
        chooseProvider(QStringLiteral("paystack"));
        // The delay of 2500 ms outlasts the time-out of 1500 ms, so the gateway gives up while the
        // charge is still being handled. In either mode it cannot tell whether the customer was
        // charged, which is why it must not send again.
        QVERIFY(m_standin.addFault(QStringLiteral("/paystack/charge"), mode, mode == QLatin1String("delay") ? 2500 : 0, 1));
        const MpesaChargeResult silent = prompt(QStringLiteral("0712345678"));
        QVERIFY(!silent.success);
        QCOMPARE(silent.message,
                 QStringLiteral("No answer from Paystack — check the customer's phone before sending again."));
        QVERIFY(silent.reference.startsWith(QLatin1String("SD-MP-")));
        // The gateway has already waited 1500 ms, and another 1500 ms make 3000, past the 2500 ms
        // of the delay. By then the late answer is out and a mistaken second charge would be in
        // the log. A drop has nothing to wait for beyond a moment.
        QTest::qWait(mode == QLatin1String("delay") ? 1500 : 100);
        QCOMPARE(requestsTo(QStringLiteral("/paystack/charge")).size(), 1);
        // The attempt's reference stays checkable: a charge that did reach
        // Paystack is found by it.
        const Waited<MpesaVerifyResult> first = check(silent.reference);
        QCOMPARE(first.calls, 1);
        QVERIFY(!first.value.failed);
        // The delayed charge did reach Paystack, so it settles on the second check like any other
        // for this number. The dropped one was not carried out and stays open, but it is not
        // reported as failed either.
        if (mode == QLatin1String("delay")) {
            QVERIFY(check(silent.reference).value.paid);
        } else {
            QVERIFY(!first.value.paid);
        }
    }

    // Daraja and the managed gateway: a prompt that got no answer is sent
    // once, and the cashier is told to look at the phone before sending again.
    void promptSilenceIsNotRetried_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        // The paths are complete, without a star, so the fault meets the prompt alone. Daraja's
        // token request still succeeds, and the silence is that of a prompt which may have reached
        // the phone.
        for (const char *mode : {"drop", "delay"}) {
            QTest::addRow("daraja %s", mode) << "daraja" << "/daraja-sandbox/mpesa/stkpush/v1/processrequest" << mode;
            QTest::addRow("managed %s", mode) << "solvanta_managed" << "/solvanta/api/payments/initiate" << mode;
        }
    }
    void promptSilenceIsNotRetried()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(QString, mode);
        chooseProvider(provider);
        QVERIFY(m_standin.addFault(path, mode, mode == QLatin1String("delay") ? 2500 : 0, 1));
        const MpesaChargeResult silent = prompt(QStringLiteral("0712345678"));
        QVERIFY(!silent.success);
        // Both providers give the same advice, held in one shared constant, because the cashier's
        // next step is the same: look at the phone first.
        QCOMPARE(silent.message, QString::fromUtf8(kMpesaPromptSilenceText));
        QTest::qWait(mode == QLatin1String("delay") ? 1500 : 100);
        // Counts requests at the prompt's own path; a second one could put a second prompt on the
        // customer's phone.
        QCOMPARE(requestsTo(path).size(), 1);
    }

    // --- answers the stand-in never gives ---

    // Paid and failed only on a 2xx answer that says so.
    void errorAnswersNeverSettle_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expect"); // 0 pending, 1 paid, 2 failed
        QTest::addRow("daraja 500 still processing")
            << "daraja" << 500 << QByteArray(R"({"errorCode":"500.001.1001","errorMessage":"The transaction is being processed"})") << 0;
        // Error statuses do not settle anything, whatever the body says: code 0 under a 500 is not
        // paid, and 1032 under a 400 is not cancelled. The same codes under a 200 settle the
        // prompt in the rows below.
        QTest::addRow("daraja 500 with a result code") << "daraja" << 500 << QByteArray(R"({"ResultCode":"0"})") << 0;
        QTest::addRow("daraja 400 cancelled code") << "daraja" << 400 << QByteArray(R"({"ResultCode":"1032"})") << 0;
        // A null converts to 0 if read carelessly, and 0 means paid. A result code has to be
        // really present, as a number or as a text, before it counts.
        QTest::addRow("daraja 200 null result") << "daraja" << 200 << QByteArray(R"({"ResultCode":null})") << 0;
        QTest::addRow("daraja 200 number zero") << "daraja" << 200 << QByteArray(R"({"ResultCode":0,"CheckoutRequestID":"ws_CO_19122026"})") << 1;
        QTest::addRow("daraja 200 text 1032") << "daraja" << 200 << QByteArray(R"({"ResultCode":"1032","ResultDesc":"Request cancelled by user","CheckoutRequestID":"ws_CO_19122026"})") << 2;
        QTest::addRow("paystack 400 success") << "paystack" << 400
                                              << QByteArray(R"({"status":true,"data":{"status":"success"}})") << 0;
        // Paystack's outer status says whether the request worked, the inner one how the charge
        // stands. A false outside overrules a success inside.
        QTest::addRow("paystack 200 root false") << "paystack" << 200
                                                 << QByteArray(R"({"status":false,"data":{"status":"success"}})") << 0;
        QTest::addRow("paystack 200 abandoned") << "paystack" << 200
                                                << QByteArray(R"({"status":true,"data":{"status":"abandoned"}})") << 2;
        QTest::addRow("paystack not json") << "paystack" << 200 << QByteArray("<html>portal</html>") << 0;
        QTest::addRow("managed 500 paid") << "solvanta_managed" << 500 << QByteArray(R"({"status":"paid"})") << 0;
        // Status words are compared without regard to capitals or blanks, so "CLEARED " counts as
        // cleared. The row also names the charge fully, without which it would not be paid.
        QTest::addRow("managed 200 cleared in capitals") << "solvanta_managed" << 200 << QByteArray(R"({"status":"CLEARED ","provider_ref":"WLT-42","amount":250,"currency":"KES"})") << 1;
        QTest::addRow("managed 200 cancelled") << "solvanta_managed" << 200 << QByteArray(R"({"status":"cancelled"})") << 2;
        // Paid means paid: an answer that says paid and also says otherwise is asked again.
        QTest::addRow("daraja 200 zero beside an error code")
            << "daraja" << 200 << QByteArray("{\"ResultCode\":\"0\",\"errorCode\":\"400.002.02\"}") << 0;
        QTest::addRow("daraja 200 zero beside a refused request")
            << "daraja" << 200 << QByteArray("{\"ResultCode\":0,\"ResponseCode\":\"1\"}") << 0;
        QTest::addRow("daraja 200 zero beside an accepted request")
            << "daraja" << 200 << QByteArray("{\"ResultCode\":0,\"ResponseCode\":\"0\",\"CheckoutRequestID\":\"ws_CO_19122026\"}") << 1;
        QTest::addRow("managed 200 paid but no success")
            << "solvanta_managed" << 200
            << QByteArray("{\"status\":\"paid\",\"success\":false,\"error\":\"Declined\"}") << 0;
        QTest::addRow("managed 200 paid beside an error")
            << "solvanta_managed" << 200 << QByteArray("{\"status\":\"paid\",\"error\":\"Duplicate\"}") << 0;
        QTest::addRow("managed 200 paid and a success")
            << "solvanta_managed" << 200
            << QByteArray("{\"status\":\"paid\",\"success\":true,\"provider_ref\":\"WLT-42\",\"amount\":250,\"currency\":\"KES\"}") << 1;
        QTest::addRow("paystack 200 success of another reference")
            << "paystack" << 200
            << QByteArray("{\"status\":true,\"data\":{\"status\":\"success\",\"reference\":\"SD-MP-9-OTHER\"}}")
            << 0;
        // The check asks about 250 shillings, which Paystack states as 25000 hundredths. The row
        // without an amount further down differs only in that and is not paid.
        QTest::addRow("paystack 200 success of this reference")
            << "paystack" << 200
            << QByteArray("{\"status\":true,\"data\":{\"status\":\"success\",\"reference\":\"SD-MP-1-ABCDEF\","
                          "\"amount\":25000,\"currency\":\"KES\"}}")
            << 1;
        // A success that does not state this charge is not a payment.
        QTest::addRow("paystack 200 success of this reference, no amount")
            << "paystack" << 200
            << QByteArray("{\"status\":true,\"data\":{\"status\":\"success\",\"reference\":\"SD-MP-1-ABCDEF\"}}")
            << 0;
    }
    void errorAnswersNeverSettle()
    {
        QFETCH(QString, provider);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expect);
        // Daraja's token comes from the stand-in; only the status answer is hostile.
        const QByteArray token = answer(200, R"({"access_token":"tok","expires_in":"3599"})").toUtf8();
        const QByteArray reply = answer(status, body).toUtf8();
        // One server plays both parts and tells them apart by the path in the raw request: a path
        // with /oauth/ gets the token, anything else gets the row's answer. The connection is
        // closed after each reply, as the header announces.
        HostileServer server([&](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            socket->write(request.contains("/oauth/") ? token : reply);
            socket->disconnectFromHost();
        });
        QVERIFY(server.listening);
        QString reference;
        if (provider == QLatin1String("daraja")) {
            gateway().setMpesaStkProvider(provider);
            pointAt(ServiceParty::DarajaSandbox, server.root());
            // Each branch picks a reference whose prefix leads the check to the party it has just
            // moved to the test server. Several rows name this very reference in their bodies, so
            // the two have to be changed together.
            reference = QStringLiteral("ws_CO_19122026");
        } else if (provider == QLatin1String("paystack")) {
            gateway().setMpesaStkProvider(provider);
            pointAt(ServiceParty::Paystack, server.root());
            reference = QStringLiteral("SD-MP-1-ABCDEF");
        } else {
            gateway().setMpesaStkProvider(provider);
            // A ready token is stored in place of a real sign-up: the gateway needs a token of the
            // cloud kind to ask at all, and the test server does not check it.
            vault()->setAuthToken(QStringLiteral("sdc_cloud_token"));
            pointAt(ServiceParty::Cloud, server.root());
            reference = QStringLiteral("WLT-42");
        }
        const Waited<MpesaVerifyResult> r = check(reference);
        QCOMPARE(r.calls, 1);
        // Comparing both flags in every row also catches an answer that sets both at once, or sets
        // one where the row expects neither.
        QCOMPARE(r.value.paid, expect == 1);
        QCOMPARE(r.value.failed, expect == 2);
        // Applies to pending and failed rows too, so callers can rely on a filled receipt number,
        // but must not take it as a sign of payment.
        QVERIFY(!r.value.receiptNumber.isEmpty());
    }

    // A Paystack success counts as paid only with a number of subunits equal
    // to the charge: another amount, an amount written as text, none at all,
    // or a charge whose amount is not known is not confirmed, and never paid.
    void paystackPaidOnlyForTheAmountAsked_data()
    {
        // An asked amount of -1 means that the charge's amount is not known; then even a plausible
        // answer cannot be matched. 250.5 has to meet 25050, while 2505 would need 250500.
        QTest::addColumn<double>("asked");
        QTest::addColumn<QString>("amount"); // the answer's "amount" as JSON; empty: none
        QTest::addColumn<bool>("paid");
        QTest::addRow("the amount asked") << 250.5 << "25050" << true;
        QTest::addRow("another amount") << 2505.0 << "25050" << false;
        QTest::addRow("amount not known") << -1.0 << "25050" << false;
        QTest::addRow("the amount as text") << 250.5 << "\"25050\"" << false;
        QTest::addRow("a text of one shilling for a hundred") << 100.0 << "\"1\"" << false;
        QTest::addRow("no amount") << 250.5 << "" << false;
        QTest::addRow("a null amount") << 250.5 << "null" << false;
        // 25050.4 would round to the right number. Rounding is refused, because an amount that is
        // not a whole number of subunits does not state this charge.
        QTest::addRow("a part of a subunit more") << 250.5 << "25050.4" << false;
    }
    void paystackPaidOnlyForTheAmountAsked()
    {
        QFETCH(double, asked);
        QFETCH(QString, amount);
        QFETCH(bool, paid);
        // The leading comma belongs to the inserted piece, so leaving the amount out still yields
        // valid JSON. The amount is pasted in as written, which is how a text, a null or a
        // fraction gets into the answer.
        const QString field = amount.isEmpty() ? QString() : QStringLiteral(",\"amount\":") + amount;
        HostileServer server(HostileServer::fixed(
            answer(200, QStringLiteral("{\"status\":true,\"data\":{\"status\":\"success\",\"reference\":\"SD-MP-1-ABCDEF\","
                                       "\"currency\":\"KES\"%1}}")
                            .arg(field)
                            .toUtf8())
                .toUtf8()));
        QVERIFY(server.listening);
        gateway().setMpesaStkProvider(QStringLiteral("paystack"));
        pointAt(ServiceParty::Paystack, server.root());
        // Uses the form of the call without a currency. The answer says KES, which fits because
        // such a charge counts as being in shillings.
        const auto r = waitFor<MpesaVerifyResult>([&](StatusCallback done) {
            gateway().verifyPaystackTransaction(QStringLiteral("SD-MP-1-ABCDEF"), asked, done);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.value.paid, paid);
        // Each of these answers claims success, so what is not paid has to be marked as
        // unconfirmed. That differs from pending: Paystack did report a payment, only not provably
        // this one.
        QCOMPARE(r.value.unconfirmed, !paid);
        QVERIFY(!r.value.failed);
        if (!paid) QVERIFY2(r.value.message.endsWith(QStringLiteral("not confirmed — check with the customer.")),
                            qPrintable(r.value.message));
    }

    // A Paystack success in another currency than the charge's, or in none
    // stated, is not this payment; a charge sent without a currency is in
    // shillings.
    void paystackPaidOnlyInTheCurrencyAsked_data()
    {
        // The amount fits in every row, 250.5 asked and 25050 answered, so the currency alone
        // decides. The answered value is a piece of JSON with its own quotation marks, which
        // allows a null as well.
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("why"); // in the message when not paid
        QTest::addRow("same currency") << "KES" << "\"KES\"" << true << "";
        // Capitals and blanks do not count on either side: "kes" matches " KES".
        QTest::addRow("same currency, other case") << "kes" << "\" KES\"" << true << "";
        QTest::addRow("naira for shillings") << "KES" << "\"NGN\"" << false << "another charge";
        QTest::addRow("shillings for dollars") << "USD" << "\"KES\"" << false << "another charge";
        QTest::addRow("currency not in the answer") << "KES" << "null" << false << "without the amount and currency";
        QTest::addRow("charge sent without a currency") << "" << "\"KES\"" << true << "";
        QTest::addRow("naira for a charge sent without a currency") << "" << "\"NGN\"" << false << "another charge";
    }
    void paystackPaidOnlyInTheCurrencyAsked()
    {
        QFETCH(QString, asked);
        QFETCH(QString, answered);
        QFETCH(bool, paid);
        QFETCH(QString, why);
        HostileServer server(HostileServer::fixed(
            answer(200, QStringLiteral("{\"status\":true,\"data\":{\"status\":\"success\",\"amount\":25050,"
                                       "\"reference\":\"SD-MP-1-ABCDEF\",\"currency\":%1}}")
                            .arg(answered)
                            .toUtf8())
                .toUtf8()));
        QVERIFY(server.listening);
        gateway().setMpesaStkProvider(QStringLiteral("paystack"));
        pointAt(ServiceParty::Paystack, server.root());
        const auto r = waitFor<MpesaVerifyResult>([&](StatusCallback done) {
            gateway().verifyPaystackTransaction(QStringLiteral("SD-MP-1-ABCDEF"), 250.5, asked, done);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.value.paid, paid);
        QCOMPARE(r.value.unconfirmed, !paid);
        QVERIFY(!r.value.failed);
        // Two reasons are kept apart here: a currency that differs points to another charge, while
        // one that is absent means that the answer says too little.
        if (!paid) QVERIFY2(r.value.message.contains(why), qPrintable(r.value.message));
    }

    // Paystack's "success", in the charge's own answer or in its
    // verification, is paid only when it names this charge: its reference,
    // its amount as a number of subunits, its currency. "@REF" stands for the
    // reference the charge went with.
    void paystackPaidOnlyForThisCharge_data()
    {
        QTest::addColumn<bool>("chargeAnswer"); // the charge's own answer; else the verification
        QTest::addColumn<QString>("data");      // besides "status":"success"
        QTest::addColumn<bool>("paid");
        // One table serves both ways a success can arrive, so the charge's own answer and the
        // later verification are held to the same rules. Ten entries run through both give twenty
        // rows.
        const struct {
            const char *name;
            const char *data;
            bool paid;
        } rows[] = {
            {"this charge", R"("reference":"@REF","amount":25000,"currency":"KES")", true},
            {"another reference", R"("reference":"SD-OTHER-CART","amount":25000,"currency":"KES")", false},
            {"no reference", R"("amount":25000,"currency":"KES")", false},
            {"another currency", R"("reference":"@REF","amount":25000,"currency":"NGN")", false},
            {"no currency", R"("reference":"@REF","amount":25000)", false},
            {"the amount as text", R"("reference":"@REF","amount":"25000","currency":"KES")", false},
            {"a text of one", R"("reference":"@REF","amount":"1","currency":"NGN")", false},
            {"no amount", R"("reference":"@REF","currency":"KES")", false},
            {"a wrong amount", R"("reference":"@REF","amount":100,"currency":"KES")", false},
            {"the amount in shillings", R"("reference":"@REF","amount":250,"currency":"KES")", false},
        };
        for (bool charge : {true, false})
            for (const auto &row : rows)
                QTest::addRow("%s: %s", charge ? "charge" : "verify", row.name)
                    << charge << QString::fromUtf8(row.data) << row.paid;
    }
    void paystackPaidOnlyForThisCharge()
    {
        QFETCH(bool, chargeAnswer);
        QFETCH(QString, data);
        QFETCH(bool, paid);
        // Shared between the server's handler and the checks below. A charge makes up its own
        // reference, so the test can learn it only from the request itself.
        QString sentReference;
        HostileServer server([&](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            // The headers end at an empty line, and the body begins four bytes after the start of
            // that mark.
            const qsizetype head = request.indexOf("\r\n\r\n");
            // A POST is the charge and carries the reference in its JSON body. A GET is the
            // verification, and the reference is the last part of its path: "GET
            // /transaction/verify/SD-MP-1-ABCDEF HTTP/1.1" gives SD-MP-1-ABCDEF.
            if (request.startsWith("POST"))
                sentReference = QJsonDocument::fromJson(request.mid(head + 4)).object().value(QStringLiteral("reference")).toString();
            else // "GET …/transaction/verify/<reference> HTTP/1.1"
                sentReference = QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1).split('/').last());
            // Works on a copy, since the row's data is shared with the handler by reference. Rows
            // without the mark pass through unchanged.
            QString fields = data;
            fields.replace(QStringLiteral("@REF"), sentReference);
            socket->write(answer(200, QStringLiteral(R"({"status":true,"data":{"status":"success",%1}})").arg(fields).toUtf8())
                              .toUtf8());
            socket->disconnectFromHost();
        });
        QVERIFY(server.listening);
        gateway().setMpesaStkProvider(QStringLiteral("paystack"));
        pointAt(ServiceParty::Paystack, server.root());
        if (chargeAnswer) {
            const MpesaChargeResult r = prompt(QStringLiteral("0712345678"), 250);
            QVERIFY2(r.success, qPrintable(r.message));
            // The prompt counts as sent in every row; only completed and unconfirmed depend on the
            // match. The sale must not be closed on such an answer, but it must not be shown as
            // failed either, as that would invite a second charge.
            QCOMPARE(r.completed, paid);
            QCOMPARE(r.unconfirmed, !paid);
            // Checked later by the reference it went with, never by one the answer names.
            QVERIFY(sentReference.startsWith(QLatin1String("SD-MP-")));
            QCOMPARE(r.reference, sentReference);
            if (!paid) QVERIFY2(r.message.endsWith(QStringLiteral("not confirmed — check with the customer.")),
                                qPrintable(r.message));
        } else {
            const Waited<MpesaVerifyResult> r = check(QStringLiteral("SD-MP-1-ABCDEF"));
            // Confirms that the verification asked for the reference it was given, so the row's
            // outcome rests on the answer and not on a wrong question.
            QCOMPARE(sentReference, QStringLiteral("SD-MP-1-ABCDEF"));
            QCOMPARE(r.calls, 1);
            QCOMPARE(r.value.paid, paid);
            QCOMPARE(r.value.unconfirmed, !paid);
            QVERIFY(!r.value.failed);
            if (!paid) QVERIFY2(r.value.message.endsWith(QStringLiteral("not confirmed — check with the customer.")),
                                qPrintable(r.value.message));
        }
        // An answer that does not match is not a reason to ask or to charge again by itself; the
        // next step is left to the caller.
        QCOMPARE(server.requests.size(), 1);
    }

    // Daraja's status answer settles only the prompt whose CheckoutRequestID
    // it names: another prompt's result, or one naming none, neither pays
    // nor cancels this one.
    void darajaPaidOnlyForThisPrompt_data()
    {
        // The two kinds of foreign result differ: another prompt's payment is reported as
        // unconfirmed, since money did move somewhere, while another prompt's cancellation leaves
        // this one simply pending.
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("expect"); // 0 pending, 1 paid, 2 failed, 3 not confirmed
        QTest::addRow("this prompt paid") << R"({"ResultCode":"0","CheckoutRequestID":"ws_CO_19122026"})" << 1;
        QTest::addRow("this prompt, blanks around") << R"({"ResultCode":0,"CheckoutRequestID":" ws_CO_19122026 "})" << 1;
        QTest::addRow("another prompt paid") << R"({"ResultCode":"0","CheckoutRequestID":"ws_CO_OTHER"})" << 3;
        QTest::addRow("no prompt named") << R"({"ResultCode":"0"})" << 3;
        QTest::addRow("an empty prompt named") << R"({"ResultCode":"0","CheckoutRequestID":""})" << 3;
        // Blanks around the identifier are tolerated, but a number in its place is not taken as an
        // identifier.
        QTest::addRow("the prompt as a number") << R"({"ResultCode":"0","CheckoutRequestID":19122026})" << 3;
        QTest::addRow("this prompt cancelled") << R"({"ResultCode":"1032","CheckoutRequestID":"ws_CO_19122026"})" << 2;
        QTest::addRow("another prompt cancelled") << R"({"ResultCode":"1032","CheckoutRequestID":"ws_CO_OTHER"})" << 0;
    }
    void darajaPaidOnlyForThisPrompt()
    {
        QFETCH(QString, body);
        QFETCH(int, expect);
        const QByteArray token = answer(200, R"({"access_token":"tok","expires_in":"3599"})").toUtf8();
        const QByteArray reply = answer(200, body.toUtf8()).toUtf8();
        HostileServer server([&](QTcpSocket *socket, const QByteArray &request, HostileServer &) {
            socket->write(request.contains("/oauth/") ? token : reply);
            socket->disconnectFromHost();
        });
        QVERIFY(server.listening);
        gateway().setMpesaStkProvider(QStringLiteral("daraja"));
        pointAt(ServiceParty::DarajaSandbox, server.root());
        const Waited<MpesaVerifyResult> r = check(QStringLiteral("ws_CO_19122026"));
        QCOMPARE(r.calls, 1);
        // The three flags are compared with one expected value, so no more than one of them may be
        // set; pending is the row with none.
        QCOMPARE(r.value.paid, expect == 1);
        QCOMPARE(r.value.failed, expect == 2);
        QCOMPARE(r.value.unconfirmed, expect == 3);
        if (expect == 3) QVERIFY2(r.value.message.endsWith(QStringLiteral("not confirmed — check with the customer.")),
                                  qPrintable(r.value.message));
    }

    // The managed gateway's verification pays only the charge it names: its
    // reference, its amount (in major units, as the charge was sent) as a
    // number, its currency.
    void managedPaidOnlyForThisCharge_data()
    {
        // Here the amount is in whole currency units, so 250 and 250.0 are right while 25000 is a
        // mismatch, the reverse of Paystack. The charge may be named by provider_ref or by
        // reference.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("paid");
        QTest::addRow("this charge") << R"({"status":"cleared","provider_ref":"WLT-42","amount":250,"currency":"KES"})" << true;
        QTest::addRow("this charge by its reference")
            << R"({"status":"paid","reference":"WLT-42","amount":250.0,"currency":"kes"})" << true;
        QTest::addRow("another reference")
            << R"({"status":"cleared","provider_ref":"WLT-99","amount":250,"currency":"KES"})" << false;
        QTest::addRow("no reference") << R"({"status":"cleared","amount":250,"currency":"KES"})" << false;
        QTest::addRow("another currency")
            << R"({"status":"cleared","provider_ref":"WLT-42","amount":250,"currency":"NGN"})" << false;
        QTest::addRow("no currency") << R"({"status":"cleared","provider_ref":"WLT-42","amount":250})" << false;
        QTest::addRow("the amount as text")
            << R"({"status":"cleared","provider_ref":"WLT-42","amount":"250","currency":"KES"})" << false;
        QTest::addRow("no amount") << R"({"status":"cleared","provider_ref":"WLT-42","currency":"KES"})" << false;
        QTest::addRow("a wrong amount")
            << R"({"status":"cleared","provider_ref":"WLT-42","amount":1,"currency":"KES"})" << false;
        QTest::addRow("the amount in cents")
            << R"({"status":"cleared","provider_ref":"WLT-42","amount":25000,"currency":"KES"})" << false;
        // 250.004 would become 250.00 if it were first rounded to cents; it is refused, as it is
        // not the amount that was charged.
        QTest::addRow("a part of a cent more")
            << R"({"status":"cleared","provider_ref":"WLT-42","amount":250.004,"currency":"KES"})" << false;
    }
    void managedPaidOnlyForThisCharge()
    {
        QFETCH(QString, body);
        QFETCH(bool, paid);
        HostileServer server(HostileServer::fixed(answer(200, body.toUtf8()).toUtf8()));
        QVERIFY(server.listening);
        gateway().setMpesaStkProvider(QStringLiteral("solvanta_managed"));
        vault()->setAuthToken(QStringLiteral("sdc_cloud_token"));
        pointAt(ServiceParty::Cloud, server.root());
        const Waited<MpesaVerifyResult> r = check(QStringLiteral("WLT-42"));
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.value.paid, paid);
        QCOMPARE(r.value.unconfirmed, !paid);
        QVERIFY(!r.value.failed);
        if (!paid) QVERIFY2(r.value.message.endsWith(QStringLiteral("not confirmed — check with the customer.")),
                            qPrintable(r.value.message));
    }

    // Sent means sent: a 2xx answer that says otherwise is a failure.
    void sentMeansSent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // Holds the expected reference when the row succeeds and the expected error when it fails.
        QTest::addColumn<QString>("text");
        QTest::addRow("sms 200 with an error") << "sms" << 200 << QByteArray(R"({"error":"Insufficient SMS balance."})")
                                               << false << "Insufficient SMS balance.";
        // The two channels differ in what a 200 proves. An SMS answer that cannot be read but
        // reports no error counts as sent, with "Sent" for want of an id; WhatsApp has to return a
        // message id, or the message counts as not sent.
        QTest::addRow("sms 200 not json") << "sms" << 200 << QByteArray("queued") << true << "Sent";
        QTest::addRow("sms 200 empty message list") << "sms" << 200 << QByteArray(R"({"message":[],"messageId":"M1"})") << true << "M1";
        // When the party gives both an error and a message, the error wins; with neither, the
        // status code is named so that the text is not empty.
        QTest::addRow("sms failure prefers error") << "sms" << 422 << QByteArray(R"({"error":"E","message":"M"})") << false << "E";
        QTest::addRow("sms failure without body") << "sms" << 503 << QByteArray() << false << "MSpace SMS request failed (HTTP 503)";
        QTest::addRow("whatsapp 200 without id") << "whatsapp" << 200 << QByteArray(R"({"messages":[]})") << false
                                                 << "WhatsApp did not confirm the message (no message id in its answer).";
        QTest::addRow("whatsapp 401 message") << "whatsapp" << 401 << QByteArray(R"({"error":{"message":"Token expired"}})")
                                              << false << "Token expired";
        QTest::addRow("email 200 with an error") << "email" << 200 << QByteArray(R"({"error":"Sender not verified"})") << false
                                                 << "Sender not verified";
        // The body is 500 characters long and the message keeps 180, so an error page from a
        // server cannot flood the screen.
        QTest::addRow("email failure cut at 180") << "email" << 500 << QByteArray(500, 'x') << false << QString(180, QLatin1Char('x'));
        // The balance may come as a number or as a text and under either name. A fraction is
        // rounded to whole units, 120.6 to 121.
        QTest::addRow("balance rounded") << "balance" << 200 << QByteArray(R"({"balance":120.6})") << true << "121 SMS units";
        QTest::addRow("balance as text") << "balance" << 200 << QByteArray(R"({"smsBalance":"57"})") << true << "57 SMS units";
    }
    void sentMeansSent()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        HostileServer server(HostileServer::fixed(answer(status, body).toUtf8()));
        pointAt(operation == QLatin1String("whatsapp") ? ServiceParty::WhatsApp : ServiceParty::Mspace, server.root());
        if (operation == QLatin1String("email")) {
            // Mail goes to the address in its own record, so that has to be moved too; the Mspace
            // setting covers only SMS and balance.
            EmailConfig mail = gateway().loadEmailConfig();
            mail.api_endpoint = server.root() + QStringLiteral("/v1/email/send");
            gateway().saveEmailConfig(mail);
        }
        const Waited<Sent> r = waitForMessage([&](MessageCallback done) {
            if (operation == QLatin1String("sms")) gateway().sendSms(QStringLiteral("0712345678"), QStringLiteral("Hi"), done);
            else if (operation == QLatin1String("balance")) gateway().checkMspaceSmsBalance(done);
            else if (operation == QLatin1String("whatsapp"))
                gateway().sendWhatsApp(QStringLiteral("0712345678"), QStringLiteral("Hi"), false, done);
            else gateway().sendEmail(QStringLiteral(" ann@example.com "), QStringLiteral("S"), QStringLiteral("B"), done);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.value.ok, ok);
        QCOMPARE(ok ? r.value.reference : r.value.error, text);
    }

    // Links handed to the desktop are opened, never sent.
    void linksAreOpenedNotSent_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addRow("whatsapp opened") << "whatsapp" << true;
        QTest::addRow("whatsapp no handler") << "whatsapp" << false;
        QTest::addRow("mail opened") << "email" << true;
        QTest::addRow("mail no handler") << "email" << false;
    }
    void linksAreOpenedNotSent()
    {
        QFETCH(QString, channel);
        QFETCH(bool, desktopOpens);
        // Without a WhatsApp link and without a mail key the gateway cannot send by itself. With
        // no cloud session to relay the mail either, handing a link to the desktop is what
        // remains.
        gateway().saveWhatsAppConfig(WhatsAppConfig());
        EmailConfig mail = gateway().loadEmailConfig();
        mail.api_key.clear();
        gateway().saveEmailConfig(mail);
        QList<QUrl> opened;
        // Records each link and answers as the desktop would. The recorded list lets the test see
        // a link that was offered even when nothing opened it.
        gateway().setLinkOpener([&](const QUrl &url) {
            opened << url;
            return desktopOpens;
        });
        const Waited<Sent> r = waitForMessage([&](MessageCallback done) {
            if (channel == QLatin1String("whatsapp"))
                gateway().sendWhatsApp(QStringLiteral("0712 345 678"), QStringLiteral("Your invoice & receipt"), true, done);
            else gateway().sendEmail(QStringLiteral("ann@example.com"), QStringLiteral("Invoice 7"), QStringLiteral("Hello & bye"), done);
        });
        QCOMPARE(r.calls, 1);
        // The desktop is asked once, whether or not it accepts; a refusal is reported as a failure
        // and not tried again.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(r.value.ok, desktopOpens);
        if (desktopOpens)
            QCOMPARE(r.value.reference,
                     channel == QLatin1String("whatsapp") ? QStringLiteral("Opened in WhatsApp") : QStringLiteral("Opened in Mail App"));
        else
            QVERIFY(!r.value.error.isEmpty());
        // The texts contain an ampersand on purpose. Left unescaped it would end the query value,
        // and "Your invoice & receipt" would arrive as "Your invoice ".
        const QUrlQuery query(opened.first());
        if (channel == QLatin1String("whatsapp")) {
            QCOMPARE(opened.first().path(), QStringLiteral("/254712345678"));
            QCOMPARE(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), QStringLiteral("Your invoice & receipt"));
        } else {
            QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
            QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("Hello & bye"));
        }
        QCOMPARE(m_standin.requests().size(), 0);
    }

    // Keys go only over https, or plain http on this computer.
    void unsafeAddressesGetNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addRow("paystack over http") << "paystack";
        QTest::addRow("daraja over http") << "daraja";
        QTest::addRow("sms over http") << "sms";
        QTest::addRow("email endpoint over http") << "email";
    }
    void unsafeAddressesGetNothing()
    {
        QFETCH(QString, operation);
        int sent = 0;
        gateway().setRequestObserver([&](const QByteArray &, const QNetworkRequest &, const QByteArray &) { ++sent; });
        const QString plain = QStringLiteral("http://payments.example.com");
        QString text;
        // Starts as true, so a branch that failed to record its result would fail the check below
        // instead of passing unnoticed.
        bool succeeded = true;
        if (operation == QLatin1String("paystack")) {
            pointAt(ServiceParty::Paystack, plain);
            const auto r = waitFor<GatewayVerifyResult>(
                [&](VerifyCallback done) { gateway().verifyPaystackKeys(gateway().loadPaystackConfig(), done); });
            succeeded = r.value.verified;
            text = r.value.message;
        } else if (operation == QLatin1String("daraja")) {
            chooseProvider(QStringLiteral("daraja"));
            pointAt(ServiceParty::DarajaSandbox, plain);
            // The prompt would begin with a token request that carries the consumer key and
            // secret. The count of 0 shows that the address is refused before even that step.
            const MpesaChargeResult r = prompt(QStringLiteral("0712345678"));
            succeeded = r.success;
            text = r.message;
        } else {
            if (operation == QLatin1String("sms")) {
                pointAt(ServiceParty::Mspace, plain);
            } else {
                EmailConfig mail = gateway().loadEmailConfig();
                mail.api_endpoint = plain + QStringLiteral("/v1/email/send");
                gateway().saveEmailConfig(mail);
            }
            const Waited<Sent> r = waitForMessage([&](MessageCallback done) {
                if (operation == QLatin1String("sms")) gateway().sendSms(QStringLiteral("0712345678"), QStringLiteral("Hi"), done);
                else gateway().sendEmail(QStringLiteral("ann@example.com"), QStringLiteral("S"), QStringLiteral("B"), done);
            });
            succeeded = r.value.ok;
            text = r.value.error;
        }
        QVERIFY(!succeeded);
        // The message names the host and the remedy, and it is the same for all four operations,
        // whether the address came from a party setting or from the mail record.
        QCOMPARE(text, QStringLiteral("Not sent: payments.example.com is reached over plain http://, which is "
                                      "allowed only on this computer. Use an https:// address."));
        QCOMPARE(sent, 0);
    }

    // A party's answer that repeats a key shows it masked.
    void answersNeverShowKeys()
    {
        const QString secret = key("paystack", "secret_key");
        // The server refuses the key and repeats it in full within its message, as an error text
        // shown to staff might then do as well.
        HostileServer server(HostileServer::fixed(
            answer(401, QJsonDocument(QJsonObject{{QStringLiteral("status"), false},
                                                  {QStringLiteral("message"), QStringLiteral("Key %1 is revoked").arg(secret)}})
                            .toJson(QJsonDocument::Compact))
                .toUtf8()));
        pointAt(ServiceParty::Paystack, server.root());
        const auto r = waitFor<GatewayVerifyResult>(
            [&](VerifyCallback done) { gateway().verifyPaystackKeys(gateway().loadPaystackConfig(), done); });
        QVERIFY(!r.value.verified);
        // The start of the party's message still gets through, so only the key is hidden and the
        // reason for the refusal is not lost.
        QVERIFY(r.value.message.startsWith(QLatin1String("Key ")));
        QVERIFY(!r.value.message.contains(secret));
    }

    // Every key goes only to its own party (and to the cloud's copy of the
    // verified keys); no log line carries one.
    void keysStayWithTheirParty()
    {
        // A Qt message handler is a plain function pointer, so the lambda may not capture
        // anything. Being static, the list can be reached from it without a capture.
        static QStringList logLines;
        logLines.clear();
        // Until the old handler is put back, log lines go to the list and not to the output. None
        // of this method's own assertions lies in between, because an early return would leave the
        // replacement installed for the tests that follow.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logLines << text; });
        signIn();
        EmailConfig mail = gateway().loadEmailConfig();
        // Given its own value so that it can be told apart from the Mspace SMS key; only then can
        // a mix-up between the two be noticed.
        mail.api_key = QStringLiteral("mail-key-only-for-mspace-mail");
        gateway().saveEmailConfig(mail);
        // Verified keys, so the cloud copy carries them.
        PaystackConfig paystack = gateway().loadPaystackConfig();
        // Both sets of keys are checked for real here, which also puts the key checks among the
        // requests that are examined later.
        const auto ps = waitFor<GatewayVerifyResult>([&](VerifyCallback d) { gateway().verifyPaystackKeys(paystack, d); });
        paystack.verified = true;
        paystack.verified_hash = ps.value.verifiedHash;
        gateway().savePaystackConfig(paystack);
        DarajaConfig daraja = gateway().loadDarajaConfig();
        const auto dj = waitFor<GatewayVerifyResult>([&](VerifyCallback d) { gateway().verifyDarajaCredentials(daraja, d); });
        daraja.verified = true;
        daraja.verified_hash = dj.value.verifiedHash;
        gateway().saveDarajaConfig(daraja);

        QStringList texts;
        const auto note = [&](bool, const QString &reference, const QString &error) { texts << reference << error; };
        waitForMessage([&](MessageCallback d) { gateway().sendSms(QStringLiteral("0712345678"), QStringLiteral("Hi"), d); });
        waitForMessage([&](MessageCallback d) { gateway().checkMspaceSmsBalance(d); });
        waitForMessage([&](MessageCallback d) { gateway().sendWhatsApp(QStringLiteral("0712345678"), QStringLiteral("Hi"), false, d); });
        waitForMessage([&](MessageCallback d) { gateway().sendEmail(QStringLiteral("ann@example.com"), QStringLiteral("S"), QStringLiteral("B"), d); });
        Q_UNUSED(note)
        for (const QString &provider : {QStringLiteral("daraja"), QStringLiteral("paystack"), QStringLiteral("solvanta_managed")}) {
            gateway().setMpesaStkProvider(provider);
            // Goes through all three providers with a prompt and a check each and keeps the texts
            // meant for the cashier, so that these too can be searched for keys.
            const MpesaChargeResult sent = prompt(QStringLiteral("0712345678"));
            texts << sent.message << sent.displayText;
            const MpesaVerifyResult checked = check(sent.reference).value;
            texts << checked.message;
        }
        gateway().syncIntegrationsToCloud();
        // The cloud copy reports no completion, so the test simply gives it time to arrive before
        // the log is read.
        QTest::qWait(500);
        qInstallMessageHandler(previous);

        struct Secret {
            QString value;
            QStringList parties; // path prefixes that may carry it
        };
        const QString dkey = key("daraja", "consumer_key"), dsecret = key("daraja", "consumer_secret");
        // Lists where each key may appear. Daraja receives its key and secret joined by a colon in
        // base64, as HTTP Basic sign-in has it, so the joined form is allowed at its token
        // address, whereas the plain ones may appear only in the cloud copy. The raw passkey may
        // not appear even in a prompt to Daraja.
        const QList<Secret> secrets{
            {key("mspace", "api_key"), {"/mspace/", "/solvanta/api/integrations"}},
            {mail.api_key, {"/mspace/v1/email/send"}},
            {key("whatsapp", "access_token"), {"/whatsapp/"}},
            {key("paystack", "secret_key"), {"/paystack/", "/solvanta/api/integrations"}},
            {dkey, {"/solvanta/api/integrations"}},
            {dsecret, {"/solvanta/api/integrations"}},
            {QString::fromLatin1((dkey + QLatin1Char(':') + dsecret).toUtf8().toBase64()), {"/daraja-sandbox/oauth/"}},
            {key("daraja", "passkey"), {"/solvanta/api/integrations"}},
            {vault()->authToken(), {"/solvanta/api/"}}};
        const QJsonArray requests = m_standin.requests();
        // Guards against a hollow success: with an empty log the loop below would find nothing
        // wrong.
        QVERIFY(requests.size() > 10);
        QStringList copies;
        for (const QJsonValue &value : requests) {
            const QJsonObject r = value.toObject();
            const QString path = r.value(QStringLiteral("path")).toString();
            // The whole logged request is searched as one text, so a key is found in whichever
            // part of the record it sits.
            const QString carried = QJsonDocument(r).toJson(QJsonDocument::Compact);
            for (const Secret &s : secrets) {
                // An empty or very short value would be found in nearly any text and would make
                // the search meaningless, so each secret has to have a usable length.
                QVERIFY(s.value.size() >= 8);
                if (!carried.contains(s.value)) continue;
                const bool allowed = std::any_of(s.parties.begin(), s.parties.end(),
                                                 [&](const QString &p) { return path.startsWith(p); });
                QVERIFY2(allowed, qPrintable(QStringLiteral("a key went to %1").arg(path)));
            }
            if (path == QLatin1String("/solvanta/api/integrations")) copies << r.value(QStringLiteral("body")).toString();
        }
        QCOMPARE(copies.size(), 3); // SMS, Paystack and Daraja, all verified
        for (const Secret &s : secrets) {
            // Logs and on-screen texts have no permitted place at all, unlike requests: not one of
            // the keys may appear in them.
            for (const QString &line : std::as_const(logLines)) QVERIFY2(!line.contains(s.value), qPrintable(line));
            for (const QString &t : std::as_const(texts)) QVERIFY2(!t.contains(s.value), qPrintable(t));
        }
    }

    void cloudCopyOnlyOfVerifiedKeys_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QStringList>("providers");
        // The word "cloud" asks for a real sign-up; any other text in this column is stored as the
        // token itself. The SMS account has no verification step, so it is copied in both cloud
        // rows, while Daraja's keys travel under the name "mpesa".
        QTest::addRow("cloud session, unverified keys") << "cloud" << false << QStringList{"mspace"};
        QTest::addRow("cloud session, verified keys") << "cloud" << true << QStringList{"mspace", "paystack", "mpesa"};
        QTest::addRow("local session") << "local-owner-session-u-owner" << true << QStringList{};
        QTest::addRow("signed out") << "" << true << QStringList{};
    }
    void cloudCopyOnlyOfVerifiedKeys()
    {
        QFETCH(QString, token);
        QFETCH(bool, verify);
        QFETCH(QStringList, providers);
        if (verify) {
            // The fingerprint is computed directly, without asking the party, which is enough for
            // the stored record to count as verified.
            PaystackConfig paystack = gateway().loadPaystackConfig();
            paystack.verified = true;
            paystack.verified_hash = paystackKeyFingerprint(paystack);
            gateway().savePaystackConfig(paystack);
            DarajaConfig daraja = gateway().loadDarajaConfig();
            daraja.verified = true;
            daraja.verified_hash = darajaKeyFingerprint(daraja);
            gateway().saveDarajaConfig(daraja);
        }
        if (token == QLatin1String("cloud")) signIn();
        else vault()->setAuthToken(token);
        // Drops the requests of the sign-up, so that what follows comes from the copying alone.
        m_standin.clearRequests();
        gateway().syncIntegrationsToCloud();
        // There is no callback to wait for. The rows that expect no copy need the pause as well,
        // or a wrongly sent one might go unnoticed.
        QTest::qWait(400);
        QStringList sent;
        for (const QJsonValue &r : requestsTo(QStringLiteral("/integrations")))
            sent << QJsonDocument::fromJson(r.toObject().value(QStringLiteral("body")).toString().toUtf8())
                        .object()
                        .value(QStringLiteral("provider"))
                        .toString();
        // The copies go out side by side and reach the cloud in any order.
        sent.sort();
        providers.sort();
        QCOMPARE(sent, providers);
    }

    // The customers' replies, filed at once; a reply answered here keeps its answer.
    void pulledRepliesKeepLocalAnswers()
    {
        // The second entry has no id and is skipped, since a reply without one could not be
        // recognised when it is delivered again. Three entries therefore count as 2.
        const QByteArray items = R"({"data":[
            {"id":"fb-1","customer_name":"Wanjiru","customer_phone":"254700000001","message":"Great service","rating":4,"channel":"whatsapp"},
            {"customer_name":"No id","message":"skipped"},
            {"id":"fb-2","message":"Where is my order?","rating":3.5}]})";
        HostileServer server(HostileServer::fixed(answer(200, items).toUtf8()));
        pointAt(ServiceParty::Cloud, server.root());
        vault()->setAuthToken(QStringLiteral("sdc_cloud_token"));
        QCOMPARE(waitFor<int>([&](CountCallback d) { gateway().pullInboundFeedbackFromCloud(d); }).value, 2);
        std::vector<CustomerFeedback> filed = vault()->listCustomerFeedback(vault()->currentTenantId());
        QCOMPARE(filed.size(), std::size_t(2));
        // Reads from the vault on each call, so it shows what is stored now and not an earlier
        // copy. An unknown id gives an empty record, which the comparisons that follow would
        // reject.
        const auto byId = [&](const QString &id) {
            for (const CustomerFeedback &f : vault()->listCustomerFeedback(vault()->currentTenantId()))
                if (f.id == id) return f;
            return CustomerFeedback();
        };
        CustomerFeedback second = byId(QStringLiteral("fb-2"));
        // This reply gave only an id, a message and a rating of 3.5, so the other fields show what
        // is filled in. The rating is not a whole number and falls back to 5; it is not rounded to
        // 4.
        QCOMPARE(second.customer_name, QStringLiteral("Customer Reply"));
        QCOMPARE(second.rating, 5);
        QCOMPARE(second.channel, QStringLiteral("sms"));
        QCOMPARE(second.sentiment, QStringLiteral("neutral"));
        QCOMPARE(second.direction, QStringLiteral("inbound"));

        CustomerFeedback answered = byId(QStringLiteral("fb-1"));
        answered.reply_text = QStringLiteral("Thank you, Wanjiru!");
        // The answer is written locally and is not known to the cloud, whose next delivery repeats
        // the reply without it.
        answered.replied_at = QStringLiteral("2026-12-19T09:00:00.000Z");
        QVERIFY(vault()->saveCustomerFeedback(answered));
        // The cloud hands the same reply over again.
        QCOMPARE(waitFor<int>([&](CountCallback d) { gateway().pullInboundFeedbackFromCloud(d); }).value, 2);
        // The repeated delivery counts 2 again, so the number tells how many replies were handled,
        // not how many are new. The answer and its time survive because the pull does not
        // overwrite them with the cloud's blanks.
        const CustomerFeedback kept = byId(QStringLiteral("fb-1"));
        QCOMPARE(kept.reply_text, answered.reply_text);
        QCOMPARE(kept.replied_at, answered.replied_at);
        QCOMPARE(kept.message, QStringLiteral("Great service"));
    }

    void pulledRepliesFromStandin()
    {
        signIn();
        // The replies are filed under the tenant of the owner just signed in, so the session and
        // the replies belong together.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_standin
                         .call("POST", QStringLiteral("/_standin/feedback"),
                               QJsonObject{{QStringLiteral("tenant_id"), m_cloudTenant},
                                           {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(i)},
                                           {QStringLiteral("message"), QStringLiteral("Reply %1").arg(i)}})
                         .status,
                     201);
        // Set up after the sign-in, so that only changes made by the pull are counted. Three
        // replies raise one signal and not three, which spares listeners two needless reloads.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QCOMPARE(waitFor<int>([&](CountCallback d) { gateway().pullInboundFeedbackFromCloud(d); }).value, 3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(vault()->listCustomerFeedback(vault()->currentTenantId()).size(), std::size_t(3));
        // Signed out: nothing asked, 0 at once.
        vault()->setAuthToken(QString());
        // Starts at -1, so that a 0 proves the callback ran; no event loop runs in between, hence
        // the answer is immediate.
        int count = -1;
        gateway().pullInboundFeedbackFromCloud([&](int n) { count = n; });
        QCOMPARE(count, 0);
    }

    // SMS through the stand-in lands in its mailbox; the country decides the number.
    void smsReachesTheMailbox_data()
    {
        // The same local number is dialled from two countries: the leading 0 is replaced by 254
        // for Kenya and by 255 for Tanzania.
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("recipient");
        QTest::addRow("kenya") << "KE" << "0712 345 678" << "254712345678";
        QTest::addRow("tanzania") << "TZ" << "0712 345 678" << "255712345678";
    }
    void smsReachesTheMailbox()
    {
        QFETCH(QString, country);
        QFETCH(QString, phone);
        QFETCH(QString, recipient);
        TenantProfile tenant = vault()->loadTenantProfile();
        // The country has to be stored in the profile before sending, because sendSms is given
        // nothing but the number as typed.
        tenant.country_code = country;
        vault()->saveTenantProfile(tenant);
        // The first name is the first word of the untidy full name, "Amina". The shop's name is
        // empty here, so the text falls back to "Our Store" and does not end in a gap.
        const QString text = renderMessageTemplate(QStringLiteral("Hi {FIRST_NAME}, thanks for shopping at {shop}!"),
                                                   QStringLiteral("  Amina   Otieno "), QString());
        QCOMPARE(text, QStringLiteral("Hi Amina, thanks for shopping at Our Store!"));
        const Waited<Sent> r = waitForMessage([&](MessageCallback d) { gateway().sendSms(phone, text, d); });
        QVERIFY2(r.value.ok, qPrintable(r.value.error));
        QVERIFY(r.value.reference.startsWith(QLatin1String("MS")));
        // Asking for the mailbox by the full international number checks the conversion: under a
        // wrong number the message would not be found. The last entry is the newest, and its body
        // only has to contain the text.
        const QJsonArray box = m_standin.mailbox(recipient);
        QVERIFY(!box.isEmpty());
        QVERIFY(box.last().toObject().value(QStringLiteral("body")).toString().contains(text));
        // Refused before the credentials are looked at.
        gateway().saveMspaceSmsConfig(MspaceSmsConfig());
        int calls = 0;
        // The SMS account has just been emptied, so two errors are possible here. Getting the one
        // about the number proves that the number is looked at first. The count is taken before
        // the checks, since a failed check would leave the lambda at once.
        gateway().sendSms(QStringLiteral("no digits"), text, [&](bool ok, const QString &, const QString &error) {
            ++calls;
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("Invalid customer phone number."));
        });
        QCOMPARE(calls, 1);
    }

    // A message that cannot go says so at once, naming each setting that is
    // missing and where it is entered, and nothing is sent.
    void unsetMessagingNamesTheSetting_data()
    {
        QTest::addColumn<QString>("operation");
        // Names the settings that are blanked for the row; an empty expected error marks the row
        // in which the operation should still work.
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QString>("error");
        const QString place = QStringLiteral(" in Settings -> Payments & SMS -> MSpace Bulk SMS.");
        // The message lists just what is missing: one name alone, two joined by "and", three with
        // a comma as well. Each form has a row of its own.
        QTest::addRow("sms, no account")
            << "sms" << QStringList{"username", "sender_id", "api_key"}
            << QStringLiteral("SMS not sent: enter your MSpace Username, Sender ID and API Key") + place;
        QTest::addRow("sms, no api key") << "sms" << QStringList{"api_key"}
                                         << QStringLiteral("SMS not sent: enter your MSpace API Key") + place;
        QTest::addRow("sms, no sender id")
            << "sms" << QStringList{"sender_id"}
            << QStringLiteral("SMS not sent: enter your MSpace Sender ID") + place;
        QTest::addRow("sms, blank user name and key")
            << "sms" << QStringList{"username", "api_key"}
            << QStringLiteral("SMS not sent: enter your MSpace Username and API Key") + place;
        // The balance belongs to the account and not to a sender, so a missing Sender ID must not
        // stop the question.
        QTest::addRow("balance, no sender id needed") << "balance" << QStringList{"sender_id"} << QString();
        QTest::addRow("balance, no api key")
            << "balance" << QStringList{"api_key"}
            << QStringLiteral("SMS balance not checked: enter your MSpace API Key") + place;
        QTest::addRow("whatsapp without its link")
            << "whatsapp" << QStringList{"phone_number_id"}
            << QStringLiteral(
                   "WhatsApp message not sent: enter the WhatsApp Phone Number ID and Access Token in "
                   "Settings -> Payments & SMS -> WhatsApp Business Integration.");
    }
    void unsetMessagingNamesTheSetting()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, cleared);
        QFETCH(QString, error);
        MspaceSmsConfig sms = gateway().loadMspaceSmsConfig();
        // A setting of blanks is as missing as an empty one.
        if (cleared.contains(QLatin1String("username"))) sms.username = QStringLiteral("   ");
        if (cleared.contains(QLatin1String("sender_id"))) sms.sender_id.clear();
        if (cleared.contains(QLatin1String("api_key"))) sms.api_key.clear();
        gateway().saveMspaceSmsConfig(sms);
        if (cleared.contains(QLatin1String("phone_number_id")))
            gateway().saveWhatsAppConfig(WhatsAppConfig());
        m_standin.clearRequests();
        int calls = 0;
        Sent result;
        // Stored as one named callback, so that all three operations report into the same count
        // and result without repeating the lambda.
        const MessageCallback done = [&](bool ok, const QString &reference, const QString &text) {
            ++calls;
            result = Sent{ok, reference, text};
        };
        if (operation == QLatin1String("sms"))
            gateway().sendSms(QStringLiteral("0712345678"), QStringLiteral("Hi"), done);
        else if (operation == QLatin1String("balance"))
            gateway().checkMspaceSmsBalance(done);
        else
            gateway().sendWhatsApp(QStringLiteral("0712345678"), QStringLiteral("Hi"), false, done);
        // Only this row sends a request, so it alone has to wait for an answer; the others are
        // judged right after the call.
        if (error.isEmpty()) {
            // Enough is set: the question goes out and is answered.
            QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
            QVERIFY2(result.ok, qPrintable(result.error));
            return;
        }
        QCOMPARE(calls, 1); // at once, before anything is sent
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        // Gives a request that was wrongly started the time to reach the log before it is counted.
        QTest::qWait(100);
        QCOMPARE(m_standin.requests().size(), 0);
    }

    void whatsAppAndMailThroughStandin()
    {
        const Waited<Sent> wa = waitForMessage(
            [&](MessageCallback d) { gateway().sendWhatsApp(QStringLiteral("0712345678"), QStringLiteral("Invoice ready"), true, d); });
        QVERIFY2(wa.value.ok, qPrintable(wa.value.error));
        QVERIFY(wa.value.reference.startsWith(QLatin1String("wamid.")));
        const Waited<Sent> mail = waitForMessage([&](MessageCallback d) {
            // The address is given with blanks around it, yet the mail is found in the mailbox
            // under the bare address, so it was tidied before sending.
            gateway().sendEmail(QStringLiteral(" ann@example.com "), QStringLiteral("Invoice 7"), QStringLiteral("<p>Hi</p>"), d);
        });
        QVERIFY2(mail.value.ok, qPrintable(mail.value.error));
        // The reference text tells which of the three routes a mail took: directly with a key,
        // through the cloud's relay, or handed to the mail program. The steps below go through
        // them in that order.
        QCOMPARE(mail.value.reference, QStringLiteral("Email Dispatched"));
        QVERIFY(!m_standin.mailbox(QStringLiteral("ann@example.com")).isEmpty());
        // Without a key, a cloud session sends through the cloud's relay.
        signIn();
        // The session has to be there before the key is removed and the mail sent: a key comes
        // first, then a cloud session, and the mail program is the last resort.
        EmailConfig config = gateway().loadEmailConfig();
        config.api_key.clear();
        gateway().saveEmailConfig(config);
        const Waited<Sent> relayed = waitForMessage([&](MessageCallback d) {
            gateway().sendEmail(QStringLiteral("bob@example.com"), QStringLiteral("Hi"), QStringLiteral("Body"), d);
        });
        QVERIFY2(relayed.value.ok, qPrintable(relayed.value.error));
        QCOMPARE(relayed.value.reference, QStringLiteral("Sent via Solvanta Cloud Mail"));
        // A local sign-in never uses the relay: the mail program opens instead.
        vault()->setAuthToken(QStringLiteral("local-owner-session-u-owner"));
        const Waited<Sent> local = waitForMessage([&](MessageCallback d) {
            gateway().sendEmail(QStringLiteral("bob@example.com"), QStringLiteral("Hi"), QStringLiteral("Body"), d);
        });
        QCOMPARE(local.value.reference, QStringLiteral("Opened in Mail App"));
    }

    // Once the gateway is gone (sign-out) nobody is called back.
    void goneGatewayCallsNoOne_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addRow("paystack") << "paystack";
        QTest::addRow("daraja") << "daraja";
        QTest::addRow("managed") << "solvanta_managed";
    }
    void goneGatewayCallsNoOne()
    {
        QFETCH(QString, provider);
        chooseProvider(provider);
        // Set after the provider is chosen, so the sign-up is not slowed down. 400 ms lies well
        // within the time-out of 1500 ms, so the answers really would arrive and be delivered if
        // the gateway still existed.
        for (const char *prefix : {"/paystack/*", "/daraja-sandbox/*", "/solvanta/api/*", "/mspace/*"})
            QVERIFY(m_standin.addFault(QLatin1String(prefix), QStringLiteral("delay"), 400));
        int calls = 0;
        gateway().promptCustomerMpesa(250, QStringLiteral("KES"), QStringLiteral("0712345678"), QString(), QString(),
                                      [&](const MpesaChargeResult &) { ++calls; });
        gateway().sendEmail(QStringLiteral("ann@example.com"), QStringLiteral("S"), QStringLiteral("B"),
                            [&](bool, const QString &, const QString &) { ++calls; });
        // Both operations are under way at this point, with callbacks that refer to the local
        // counter. Destroying the gateway has to cancel them, as in the program their receivers
        // may be gone along with it.
        m_gateway.reset();
        // Three times the delay, so answers that were on their way have come in before the count
        // is read.
        QTest::qWait(1200);
        QCOMPARE(calls, 0);
    }
};

// Supplies main() with an application object and runs the tests of the class. Since the class with
// Q_OBJECT is defined in a source file and not in a header, the generated meta-object code has to
// be included below it.
QTEST_MAIN(TestIntegrationGateway)
#include "tst_integrationgateway.moc"
