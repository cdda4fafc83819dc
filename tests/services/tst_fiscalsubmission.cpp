// Signed submissions against the local stand-in as the fiscal middleware, on
// 127.0.0.1: the middleware checks every signature with the key it holds and
// watches for that key on the wire; replies at the top level and nested in
// "data"; a 2xx without a control code; refusals (HTTP 400, 401, 500), a hang
// and a dropped connection in sandbox and live; the stamp merged into what is
// stored by then, a store that fails, and a signed document sent only once.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/fiscal/FiscalDeviceManager.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kKey[] = "CMC-7f3a9c21-standin";

QJsonObject metaOf(VaultDatabase *vault, const QString &id)
{
    FinancialDocument d;
    if (!vault->findDocument(vault->currentTenantId(), id, &d)) return {};
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

} // namespace

class TestFiscalSubmission : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<FiscalDeviceManager> m_fiscal;

    VaultDatabase *vault() const { return m_fresh->get(); }

    void middleware(const QJsonObject &settings)
    {
        QCOMPARE(m_standin.call("POST", QStringLiteral("/_standin/fiscal"), settings).status, 200);
    }
    QJsonObject middlewareState() const { return m_standin.call("GET", QStringLiteral("/_standin/fiscal")).json; }

    FiscalDeviceConfig profile(bool sandbox, const QString &regime = QStringLiteral("kra_vscu"))
    {
        FiscalDeviceConfig c;
        c.enabled = true;
        c.profile_key = regime;
        c.environment = sandbox ? QStringLiteral("sandbox") : QStringLiteral("production");
        c.taxpayer_pin = QStringLiteral("p051234567x");
        c.branch_code = QStringLiteral("001");
        c.signing_key = QLatin1String(kKey);
        // The regime's endpoint as this vault reaches it: on the stand-in.
        c.endpoint_url = fiscalRegimeEndpoint(vault(), findFiscalRegime(regime));
        return c;
    }

    FinancialDocument saved(const QString &number, const QString &kind = QStringLiteral("invoice"))
    {
        FinancialDocument d;
        d.id = VaultDatabase::newUuid();
        d.local_uuid = d.id;
        d.tenant_id = vault()->currentTenantId();
        d.doc_type = kind;
        d.doc_number = number;
        d.status = QStringLiteral("paid");
        d.payment_method = QStringLiteral("M-Pesa");
        d.subtotal = 1000;
        d.tax_total = 160;
        d.grand_total = 1160;
        DocumentLineItem l;
        l.item_id = QStringLiteral("p-kettle");
        l.name = QStringLiteral("Electric Kettle");
        l.unit_price = 1000;
        d.line_items = {l};
        d.metadata = QStringLiteral(R"j({"customer_id":"c-amina"})j");
        QString error;
        if (!vault()->saveDocument(d, false, &error)) qWarning("%s", qPrintable(error));
        return d;
    }

    // Runs the event loop until the callback has run (or the time is up).
    std::optional<FiscalSignResult> sign(const FinancialDocument &doc, bool manual = false, int timeoutMs = 15000)
    {
        std::optional<FiscalSignResult> got;
        m_fiscal->signDocument(doc, QStringLiteral("a123456789z"), manual,
                               [&got](const FiscalSignResult &r) { got = r; });
        QTest::qWaitFor([&got] { return got.has_value(); }, timeoutMs);
        return got;
    }

private slots:
    void initTestCase()
    {
        FaultVfs::install(); // before any vault opens, so every connection passes through it
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
    }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        m_standin.clearFaults();
        middleware({{"mode", "ok"}, {"variant", "auto"}, {"signing_key", kKey}});
        m_fiscal = std::make_unique<FiscalDeviceManager>(vault(), nullptr, nullptr);
        m_fiscal->setIdleTimeoutForTests(400);
    }
    void cleanup()
    {
        FaultVfs::install().disarm();
        m_fiscal.reset();
        m_fresh.reset();
    }

    void signedReplyIsStamped_data()
    {
        QTest::addColumn<QString>("regime");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("authority");
        QTest::addRow("KRA keys at the top") << "kra_vscu" << "kra" << "Kenya (KRA)";
        QTest::addRow("nested data") << "rw_rra_ebm" << "nested" << "Rwanda (RRA)";
        QTest::addRow("an authority's API") << "sa_zatca" << "nested" << "Saudi Arabia";
    }
    void signedReplyIsStamped()
    {
        QFETCH(QString, regime);
        QFETCH(QString, variant);
        QFETCH(QString, authority);
        middleware({{"variant", variant}});
        QVERIFY(m_fiscal->saveConfig(profile(false, regime)));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0101"));
        const auto result = sign(doc);
        QVERIFY(result);
        QVERIFY2(result->success, qPrintable(result->message));
        QCOMPARE(result->authority, authority);
        QCOMPARE(result->message, QStringLiteral("Signed live via ") + findFiscalRegime(regime).title);
        QVERIFY(result->controlCode.startsWith(regime.left(3).toUpper() + QLatin1Char('-')));

        const QJsonObject meta = metaOf(vault(), doc.id);
        QCOMPARE(meta.value("kra_control_code").toString(), result->controlCode);
        QCOMPARE(meta.value("kra_invoice_number").toString(), result->invoiceNumber);
        QCOMPARE(meta.value("kra_qr_code_url").toString(), result->qrCodeUrl);
        QCOMPARE(meta.value("fiscal_regime").toString(), authority);
        QCOMPARE(meta.value("fiscal_profile").toString(), regime);
        QCOMPARE(meta.value("seller_tax_id").toString(), QStringLiteral("P051234567X"));
        QVERIFY(QDateTime::fromString(meta.value("signed_at").toString(), Qt::ISODate).isValid());
        QCOMPARE(meta.value("customer_id").toString(), QStringLiteral("c-amina"));
        QVERIFY(!meta.contains("fiscal_sandbox_code"));

        // The middleware knows the code, checked the signature with its own
        // key, and never saw the key itself.
        const auto lookup = m_standin.call(
            "GET", QStringLiteral("/fiscal-mw/verify?code=") + QUrl::toPercentEncoding(result->controlCode));
        QCOMPARE(lookup.status, 200);
        QCOMPARE(lookup.json.value("invoice_number").toString(), doc.doc_number);
        const QJsonObject state = middlewareState();
        QCOMPARE(state.value("last_signature").toString(), QStringLiteral("ok"));
        QCOMPARE(state.value("key_seen").toBool(), false);
    }

    // With no key entered, a sandbox signs with a key of this installation,
    // which a middleware given that key accepts.
    void sandboxSignsWithItsOwnKey()
    {
        middleware({{"signing_key", QString::fromLatin1(fiscalSandboxKey(vault()->deviceId()))}});
        FiscalDeviceConfig c = profile(true);
        c.signing_key.clear();
        QVERIFY(m_fiscal->saveConfig(c));
        const auto result = sign(saved(QStringLiteral("INV-202605-0102")));
        QVERIFY(result);
        QVERIFY2(result->success, qPrintable(result->message));
        QCOMPARE(middlewareState().value("last_signature").toString(), QStringLiteral("ok"));
        QCOMPARE(middlewareState().value("key_seen").toBool(), false);
    }

    void answersThatAreNotSignatures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("testStamp");
        const QString unreachable = QStringLiteral(
            "Fiscal device/endpoint unreachable (%1). Switch to Sandbox to test locally or check your ETR connection.");
        const QString noCode = QStringLiteral("The fiscal device answered without a control code.");
        const QString refused400 =
            QStringLiteral("The fiscal device refused the document (HTTP 400). The seller PIN is not registered.");
        const QString refused500 =
            QStringLiteral("The fiscal device refused the document (HTTP 500). The fiscal device is not responding.");
        const QString badSignature = QStringLiteral(
            "The fiscal device refused the document (HTTP 401). The signature does not match the invoice.");
        const QString testOnly = QStringLiteral("Sandbox test only — not signed.");
        for (bool sandbox : {false, true}) {
            const char *env = sandbox ? "sandbox" : "live";
            QTest::addRow("2xx without a code, %s", env) << "ok" << "nocode" << "" << kKey << sandbox << noCode << false;
            QTest::addRow("HTTP 400, %s", env) << "refuse" << "auto" << "" << kKey << sandbox << refused400 << false;
            QTest::addRow("HTTP 500, %s", env) << "error" << "auto" << "" << kKey << sandbox << refused500 << false;
            QTest::addRow("wrong key, %s", env) << "ok" << "auto" << "" << "CMC-other" << sandbox << badSignature
                                                << false;
            QTest::addRow("dropped connection, %s", env) << "down" << "auto" << "" << kKey << sandbox
                                                         << (sandbox ? testOnly : unreachable) << sandbox;
            QTest::addRow("hang, %s", env) << "ok" << "auto" << "hang" << kKey << sandbox
                                           << (sandbox ? testOnly : unreachable) << sandbox;
        }
    }
    void answersThatAreNotSignatures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, variant);
        QFETCH(QString, fault);
        QFETCH(QString, key);
        QFETCH(bool, sandbox);
        QFETCH(QString, message);
        QFETCH(bool, testStamp);
        middleware({{"mode", mode}, {"variant", variant}});
        if (!fault.isEmpty()) QVERIFY(m_standin.addFault(QStringLiteral("/fiscal-mw/*"), fault));
        FiscalDeviceConfig c = profile(sandbox);
        c.signing_key = key;
        QVERIFY(m_fiscal->saveConfig(c));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0103"));
        const auto result = sign(doc);
        m_standin.clearFaults();
        QVERIFY(result);
        QVERIFY(!result->success);
        QCOMPARE(result->message, message.contains(QLatin1String("%1")) ? message.arg(c.endpoint_url) : message);
        QCOMPARE(result->authority, QStringLiteral("Kenya (KRA)"));
        QVERIFY(result->controlCode.isEmpty());
        const QJsonObject meta = metaOf(vault(), doc.id);
        QVERIFY(!meta.contains("kra_control_code"));
        QVERIFY(!meta.contains("kra_invoice_number"));
        QCOMPARE(meta.contains("fiscal_sandbox_code"), testStamp);
        if (testStamp) {
            QVERIFY(meta.value("fiscal_sandbox_code").toString().startsWith(QLatin1String("KRA-")));
            QCOMPARE(meta.value("fiscal_sandbox_invoice").toString(), QStringLiteral("SBX-001-INV-202605-0103"));
        }
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("message");
        QTest::addRow("signing off") << false << "invoice" << true << false << kKey << ""
                                     << "Enable KRA ETR / Fiscal Signing in Settings -> KRA ETR & Global Tax first.";
        QTest::addRow("automatic quote") << true << "quote" << false << false << kKey << ""
                                         << "Document type is excluded from automatic fiscal signing by your privacy "
                                            "rules.";
        QTest::addRow("live without a key") << true << "invoice" << true << false << "  " << ""
                                            << "Enter the CMC / signing key in Settings -> KRA & Tax.";
        QTest::addRow("not a web address") << true << "invoice" << true << false << kKey << "ftp://127.0.0.1/x"
                                           << "Configure a valid Fiscal Endpoint URL in Settings.";
        QTest::addRow("plain http off the shop's network")
            << true << "invoice" << true << true << kKey << "http://203.0.113.9/etims"
            << "Configure a valid Fiscal Endpoint URL in Settings. Plain http:// is used only on this computer or the "
               "shop's own network; enter the https:// address of 203.0.113.9.";
    }
    void refusedBeforeSending()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, kind);
        QFETCH(bool, manual);
        QFETCH(bool, sandbox);
        QFETCH(QString, key);
        QFETCH(QString, endpoint);
        QFETCH(QString, message);
        FiscalDeviceConfig c = profile(sandbox);
        c.enabled = enabled;
        c.signing_key = key;
        if (!endpoint.isEmpty()) c.endpoint_url = endpoint;
        QVERIFY(m_fiscal->saveConfig(c));
        const int before = middlewareState().value("requests").toInt();
        bool ranAtOnce = false;
        FiscalSignResult got;
        m_fiscal->signDocument(saved(QStringLiteral("QUO-202605-0001"), kind), QString(), manual,
                               [&](const FiscalSignResult &r) {
                                   ranAtOnce = true;
                                   got = r;
                               });
        QVERIFY(ranAtOnce);
        QVERIFY(!got.success);
        QCOMPARE(got.message, message);
        QTest::qWait(50);
        QCOMPARE(middlewareState().value("requests").toInt(), before);
    }

    // A manual request passes over the kind rules (never over the switch).
    void manualRequestSignsAQuote()
    {
        QVERIFY(m_fiscal->saveConfig(profile(false)));
        const auto result = sign(saved(QStringLiteral("QUO-202605-0002"), QStringLiteral("quote")), true);
        QVERIFY(result);
        QVERIFY2(result->success, qPrintable(result->message));
    }

    void changesMadeMeanwhileSurvive()
    {
        QVERIFY(m_fiscal->saveConfig(profile(false)));
        QVERIFY(m_standin.addFault(QStringLiteral("/fiscal-mw/*"), QStringLiteral("delay"), 300));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0104"));
        std::optional<FiscalSignResult> got;
        m_fiscal->signDocument(doc, QString(), false, [&got](const FiscalSignResult &r) { got = r; });
        // A payment is recorded while the device is working.
        QVERIFY(vault()->mergeDocumentMetadata(doc.id, {{"payment_reference", "QWE12RT45Y"}}));
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
        QVERIFY2(got->success, qPrintable(got->message));
        const QJsonObject meta = metaOf(vault(), doc.id);
        QCOMPARE(meta.value("payment_reference").toString(), QStringLiteral("QWE12RT45Y"));
        QCOMPARE(meta.value("customer_id").toString(), QStringLiteral("c-amina"));
        QCOMPARE(meta.value("kra_control_code").toString(), got->controlCode);
    }

    void failedStoreKeepsTheCode_data()
    {
        QTest::addColumn<bool>("closeVault");
        QTest::addRow("disk full") << false;
        QTest::addRow("vault closed") << true;
    }
    void failedStoreKeepsTheCode()
    {
        QFETCH(bool, closeVault);
        QVERIFY(m_fiscal->saveConfig(profile(false)));
        QVERIFY(m_standin.addFault(QStringLiteral("/fiscal-mw/*"), QStringLiteral("delay"), 300));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0105"));
        std::optional<FiscalSignResult> got;
        m_fiscal->signDocument(doc, QString(), false, [&got](const FiscalSignResult &r) { got = r; });
        if (closeVault)
            vault()->close();
        else
            FaultVfs::install().arm(FaultVfs::Write, 1, SQLITE_FULL);
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
        FaultVfs::install().disarm();
        QVERIFY(!got->success);
        QVERIFY(!got->controlCode.isEmpty());
        QVERIFY2(got->message.contains(got->controlCode) && got->message.contains(got->invoiceNumber),
                 qPrintable(got->message));
        if (closeVault) QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(!metaOf(vault(), doc.id).contains("kra_control_code"));
        if (!closeVault) {
            bool audited = false;
            for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(vault()->currentTenantId(), 50))
                audited = audited || (e.event_type == QLatin1String("fiscal_stamp_unsaved") &&
                                      e.summary.contains(got->controlCode) && e.summary.contains(got->invoiceNumber));
            QVERIFY(audited);
        }
    }

    void signedDocumentIsSentOnce()
    {
        QVERIFY(m_fiscal->saveConfig(profile(false)));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0106"));
        // Two presses before the answer: the second is not sent.
        std::optional<FiscalSignResult> first, second;
        m_fiscal->signDocument(doc, QString(), true, [&first](const FiscalSignResult &r) { first = r; });
        m_fiscal->signDocument(doc, QString(), true, [&second](const FiscalSignResult &r) { second = r; });
        QVERIFY(second && !second->success);
        QVERIFY(QTest::qWaitFor([&] { return first.has_value(); }, 10000));
        QVERIFY2(first->success, qPrintable(first->message));
        const int requests = middlewareState().value("requests").toInt();
        // The caller's copy predates the stamp; the stored document has it.
        const auto again = sign(doc, true);
        QVERIFY(again && !again->success);
        QCOMPARE(again->message, QStringLiteral("Already signed: control code %1, fiscal invoice %2.")
                                     .arg(first->controlCode, first->invoiceNumber));
        QCOMPARE(middlewareState().value("requests").toInt(), requests);
    }

    void destroyingTheManagerDropsTheSubmission()
    {
        QVERIFY(m_fiscal->saveConfig(profile(true)));
        QVERIFY(m_standin.addFault(QStringLiteral("/fiscal-mw/*"), QStringLiteral("hang")));
        const FinancialDocument doc = saved(QStringLiteral("INV-202605-0107"));
        bool called = false;
        m_fiscal->signDocument(doc, QString(), false, [&called](const FiscalSignResult &) { called = true; });
        QTest::qWait(100);
        m_fiscal.reset();
        QTest::qWait(700);
        m_standin.clearFaults();
        QVERIFY(!called);
        QVERIFY(!metaOf(vault(), doc.id).contains("fiscal_sandbox_code"));
    }
};

QTEST_MAIN(TestFiscalSubmission)
#include "tst_fiscalsubmission.moc"
