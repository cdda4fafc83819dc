// The statutory fiscal queue sent through the fiscal service, against the
// local stand-in as the middleware on 127.0.0.1: a live entry keeps the code,
// number and link the middleware returned (looked up at the middleware
// itself); a queued entry stays queued through every kind of failure and is
// marked only once the middleware confirms; one refused invoice of three
// stays queued while the two others go; a sale queued by its number is
// stamped, so its reprint carries the code and the QR the regime gave.
#include "FreshVault.h"
#include "PdfText.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/EscPosReceipt.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Both sides use this key: init hands it to the middleware and useProfile stores it in the fiscal
// profile, which lets the middleware judge the signature it receives.
constexpr char kKey[] = "CMC-7f3a9c21-standin";

} // namespace

// One middleware process serves the whole class, while each test gets a new vault and manager. A
// test stores a profile with useProfile, puts entries in the vault with queue, sends them with
// transmit or transmitQueue, and then reads the result from two sides: the vault through stored
// and the middleware through middlewareState or its verify address.
class TestFiscalQueue : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    // The vault is declared before the manager, so members go in the right order even without
    // cleanup: the manager, which keeps a plain pointer to the vault, is destroyed first.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<FiscalDeviceManager> m_fiscal;

    // Valid only between init and cleanup, because the vault pointer is null outside them.
    VaultDatabase *vault() const { return m_fresh->get(); }
    QString tenant() const { return vault()->currentTenantId(); }

    // Tests pass only the settings they want to change. A failed comparison in here records the
    // failure and leaves this helper, not the test that called it.
    void middleware(const QJsonObject &settings)
    {
        QCOMPARE(m_standin.call("POST", QStringLiteral("/_standin/fiscal"), settings).status, 200);
    }
    // Each call asks the process anew, so a value kept from an earlier call can be compared with a
    // later one to see whether anything was sent in between.
    QJsonObject middlewareState() const { return m_standin.call("GET", QStringLiteral("/_standin/fiscal")).json; }

    void useProfile(bool sandbox, const QString &regime = QStringLiteral("kra_vscu"))
    {
        FiscalDeviceConfig c;
        c.enabled = true;
        c.profile_key = regime;
        c.environment = sandbox ? QStringLiteral("sandbox") : QStringLiteral("production");
        c.taxpayer_pin = QStringLiteral("P051234567X");
        c.signing_key = QLatin1String(kKey);
        // The endpoint is worked out from the fiscal address kept in the vault, so init must have
        // seeded the vault before a profile is built.
        c.endpoint_url = fiscalRegimeEndpoint(vault(), findFiscalRegime(regime));
        QVERIFY(m_fiscal->saveConfig(c));
    }

    // Signing fills in the entry's id and queue number, which callers need to find it again. The
    // amounts are fixed at 10000 plus 1600 tax, so an entry with no stored document behind it is
    // sent with a total of 11600. A signing error is only printed, and the entry is returned as it
    // stands.
    StatutoryFiscalQueueEntry queue(const QString &invoice, bool offline = true)
    {
        StatutoryFiscalQueueEntry e;
        e.invoice_doc_number = invoice;
        e.customer_name = QStringLiteral("Baraka Hardware Ltd");
        e.taxable_amount = 10000;
        e.vat_amount = 1600;
        QString error;
        if (!vault()->signStatutoryFiscalInvoice(tenant(), e, offline, &error)) qWarning("%s", qPrintable(error));
        return e;
    }

    // Loads the queue from the vault on each call, so it shows what the manager has written since,
    // unlike the copy that queue returned. An id that is not found gives a default entry.
    StatutoryFiscalQueueEntry stored(const QString &id) const
    {
        for (const StatutoryFiscalQueueEntry &e : vault()->loadStatutoryFiscalQueue(tenant()))
            if (e.id == id) return e;
        return {};
    }

    // Turns the callback into a return value: the event loop runs until the callback has filled
    // the optional or 15 seconds have passed. After a timeout the optional is empty, so callers
    // check it before they look inside.
    std::optional<FiscalSignResult> transmit(const StatutoryFiscalQueueEntry &e, bool fromQueue)
    {
        std::optional<FiscalSignResult> got;
        m_fiscal->transmitFiscalQueueEntry(e, fromQueue, [&got](const FiscalSignResult &r) { got = r; });
        QTest::qWaitFor([&got] { return got.has_value(); }, 15000);
        return got;
    }

    // The same waiting for a whole run of the queue. The outcome counts the entries tried and the
    // entries confirmed, and keeps the text of the first refusal.
    std::optional<FiscalQueueOutcome> transmitQueue()
    {
        std::optional<FiscalQueueOutcome> got;
        m_fiscal->transmitFiscalQueue([&got](const FiscalQueueOutcome &o) { got = o; });
        QTest::qWaitFor([&got] { return got.has_value(); }, 15000);
        return got;
    }

private slots:
    // Runs once for the class. The process outlives the single tests, so init has to undo what the
    // previous test set in it.
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        m_standin.clearFaults();
        // Names all four settings on purpose: a refused invoice number or a failing mode from the
        // test before would otherwise still apply.
        middleware({{"mode", "ok"}, {"variant", "auto"}, {"signing_key", kKey}, {"refuse_invoice", ""}});
        m_fiscal = std::make_unique<FiscalDeviceManager>(vault(), nullptr, nullptr);
        // A middleware that does not answer is given up after 400 ms, far inside the 15 seconds
        // the helpers wait.
        m_fiscal->setIdleTimeoutForTests(400);
    }
    void cleanup()
    {
        // The manager goes first because it points into the vault.
        m_fiscal.reset();
        m_fresh.reset();
    }

    // The rows stand for the two reply shapes the program reads: the code and number as keys of
    // the reply itself, and the same inside a data object.
    void liveSigningKeepsWhatTheServiceReturned_data()
    {
        QTest::addColumn<QString>("regime");
        QTest::addRow("KRA keys at the top") << "kra_vscu";
        QTest::addRow("nested data") << "rw_rra_ebm";
    }
    void liveSigningKeepsWhatTheServiceReturned()
    {
        QFETCH(QString, regime);
        useProfile(false, regime);
        // Even when signed as online, the entry starts as offline_queued. Only a reply that
        // carries a code moves it on.
        const StatutoryFiscalQueueEntry e = queue(QStringLiteral("INV-202612-0042"), false);
        QCOMPARE(stored(e.id).status, QStringLiteral("offline_queued")); // until the service answers
        const auto result = transmit(e, false);
        QVERIFY(result);
        QVERIFY2(result->success, qPrintable(result->message));

        const StatutoryFiscalQueueEntry after = stored(e.id);
        QCOMPARE(after.status, QStringLiteral("transmitted_verified"));
        // The callback's result and the stored entry must agree in all three values. The lookup
        // below then shows that they came from the middleware and were not made up locally.
        QCOMPARE(after.fiscal_control_code, result->controlCode);
        QCOMPARE(after.fiscal_invoice_number, result->invoiceNumber);
        QCOMPARE(after.fiscal_qr_code_url, result->qrCodeUrl);
        // A direct signing is no retry, so the counter stays at 0. The same entry sent from the
        // queue would end at 1.
        QCOMPARE(after.retry_attempts, 0);
        // The hash made when the entry was signed locally must survive the reply, which only adds
        // the service's own values.
        QCOMPARE(after.control_unit_signature_hash, e.control_unit_signature_hash);

        // The middleware itself knows that code, for this invoice, and was
        // sent the entry's own figures.
        const auto lookup = m_standin.call(
            "GET", QStringLiteral("/fiscal-mw/verify?code=") + QUrl::toPercentEncoding(after.fiscal_control_code));
        // The code is percent-encoded for the query, so characters such as a plus sign or a slash
        // reach the lookup unchanged.
        QCOMPARE(lookup.status, 200);
        QCOMPARE(lookup.json.value("invoice_number").toString(), QStringLiteral("INV-202612-0042"));
        QCOMPARE(lookup.json.value("receipt_number").toString(), after.fiscal_invoice_number);
        const QJsonObject body = middlewareState().value("last_body").toObject();
        // No document with this number is in the vault, so the figures come from the entry: 10000
        // + 1600 = 11600.
        QCOMPARE(body.value("grandTotal").toDouble(), 11600.0);
        QCOMPARE(body.value("totalTaxAmount").toDouble(), 1600.0);
        QCOMPARE(middlewareState().value("last_signature").toString(), QStringLiteral("ok"));
    }

    // The sandbox rows matter as much as the live ones: in sandbox too, a queued entry must not be
    // marked by a local test stamp when the middleware is down or refuses.
    void queuedUntilTheServiceConfirms_data()
    {
        QTest::addColumn<QJsonObject>("failing");
        QTest::addColumn<bool>("sandbox");
        QTest::addRow("middleware down") << QJsonObject{{"mode", "down"}} << false;
        QTest::addRow("down in sandbox") << QJsonObject{{"mode", "down"}} << true;
        QTest::addRow("HTTP 500") << QJsonObject{{"mode", "error"}} << false;
        QTest::addRow("refused") << QJsonObject{{"mode", "refuse"}} << true;
        // The mode stays ok from init, so the HTTP answer is a success. It still counts as a
        // failure because the reply holds no control code.
        QTest::addRow("2xx without a code") << QJsonObject{{"variant", "nocode"}} << false;
    }
    void queuedUntilTheServiceConfirms()
    {
        QFETCH(QJsonObject, failing);
        QFETCH(bool, sandbox);
        useProfile(sandbox);
        const StatutoryFiscalQueueEntry e = queue(QStringLiteral("INV-202612-0043"));
        middleware(failing);
        auto outcome = transmitQueue();
        QVERIFY(outcome);
        // An entry counts as sent once it was tried, whatever came of it, so a failed run reads 1
        // sent and 0 confirmed.
        QCOMPARE(outcome->sent, 1);
        QCOMPARE(outcome->confirmed, 0);
        // The refusal names the entry by its queue number, followed by a colon and the reason. The
        // reason differs by row, so only the start is compared.
        QVERIFY2(outcome->firstRefusal.startsWith(e.fiscal_queue_number + QStringLiteral(": ")),
                 qPrintable(outcome->firstRefusal));
        StatutoryFiscalQueueEntry after = stored(e.id);
        QCOMPARE(after.status, QStringLiteral("offline_queued"));
        // A failed attempt does not raise the counter and leaves no code behind, so the entry
        // looks as it did before the run.
        QCOMPARE(after.retry_attempts, 0);
        QVERIFY(after.fiscal_control_code.isEmpty());

        // Sets back both settings, because the rows differ in which of the two they changed.
        middleware({{"mode", "ok"}, {"variant", "auto"}});
        outcome = transmitQueue();
        QVERIFY(outcome);
        QCOMPARE(outcome->sent, 1);
        QCOMPARE(outcome->confirmed, 1);
        after = stored(e.id);
        QCOMPARE(after.status, QStringLiteral("transmitted_verified"));
        // Only the confirming send raises the counter: two runs have tried this entry, yet it
        // reads 1.
        QCOMPARE(after.retry_attempts, 1);
        const auto lookup = m_standin.call(
            "GET", QStringLiteral("/fiscal-mw/verify?code=") + QUrl::toPercentEncoding(after.fiscal_control_code));
        QCOMPARE(lookup.json.value("invoice_number").toString(), e.invoice_doc_number);

        // Nothing is left to send: nothing goes out and nothing changes.
        const int requests = middlewareState().value("requests").toInt();
        outcome = transmitQueue();
        QVERIFY(outcome);
        QCOMPARE(outcome->sent, 0);
        QCOMPARE(middlewareState().value("requests").toInt(), requests);
        QCOMPARE(stored(e.id).retry_attempts, 1);
    }

    void oneRefusedOfThreeStaysQueued()
    {
        useProfile(false);
        const StatutoryFiscalQueueEntry first = queue(QStringLiteral("INV-202612-0051"));
        const StatutoryFiscalQueueEntry refused = queue(QStringLiteral("INV-202612-0052"));
        const StatutoryFiscalQueueEntry third = queue(QStringLiteral("INV-202612-0053"));
        // Only this one number is refused. The mode remains ok, so the entries before and after it
        // can pass.
        middleware({{"refuse_invoice", "INV-202612-0052"}});
        const auto outcome = transmitQueue();
        QVERIFY(outcome);
        // Three tried and two confirmed shows that a refusal in the middle does not end the run.
        QCOMPARE(outcome->sent, 3);
        QCOMPARE(outcome->confirmed, 2);
        // The full text is built from the queue number, the HTTP status and the reason the
        // middleware gave, so the shop can see which entry to look at and why.
        QCOMPARE(outcome->firstRefusal,
                 refused.fiscal_queue_number +
                     QStringLiteral(": The fiscal device refused the document (HTTP 400). The invoice was rejected "
                                    "by the tax authority."));
        QCOMPARE(stored(refused.id).status, QStringLiteral("offline_queued"));
        QCOMPARE(stored(refused.id).retry_attempts, 0);
        for (const StatutoryFiscalQueueEntry &sent : {first, third}) {
            QCOMPARE(stored(sent.id).status, QStringLiteral("transmitted_verified"));
            QCOMPARE(stored(sent.id).retry_attempts, 1);
            QVERIFY(!stored(sent.id).fiscal_control_code.isEmpty());
        }
        // Different codes show that each entry was stamped from its own reply.
        QVERIFY(stored(first.id).fiscal_control_code != stored(third.id).fiscal_control_code);
    }

    // A void document queued by its number is never signed.
    void voidDocumentIsNotSent()
    {
        useProfile(false);
        FinancialDocument voided;
        voided.id = VaultDatabase::newUuid();
        voided.local_uuid = voided.id;
        voided.tenant_id = tenant();
        voided.doc_type = QStringLiteral("invoice");
        voided.doc_number = QStringLiteral("INV-202612-0061");
        voided.status = QStringLiteral("void");
        voided.subtotal = 1000;
        voided.tax_total = 160;
        voided.grand_total = 1160;
        QString error;
        // The document must be stored before the run: the queue entry carries nothing but its
        // number, and the void status is found through that number.
        QVERIFY2(vault()->saveDocument(voided, false, &error), qPrintable(error));
        const StatutoryFiscalQueueEntry e = queue(voided.doc_number);
        // Read after the entry is queued and before the run, so an equal count afterwards proves
        // that the refusal was made locally, without asking the middleware.
        const int requests = middlewareState().value("requests").toInt();
        const auto outcome = transmitQueue();
        QVERIFY(outcome);
        QCOMPARE(outcome->confirmed, 0);
        QCOMPARE(outcome->firstRefusal, e.fiscal_queue_number +
                                            QStringLiteral(": INV-202612-0061 is void: it is not sent for fiscal signing."));
        QCOMPARE(middlewareState().value("requests").toInt(), requests);
        QCOMPARE(stored(e.id).status, QStringLiteral("offline_queued"));
    }

    // A sale queued by its receipt number while the middleware was out is
    // signed as the stored sale when the queue goes: its reprint carries the
    // code and the regime's QR, read back by pdftotext and ZBar.
    void saleSignedThroughTheQueuePrintsOnReprint()
    {
        useProfile(false);
        FinancialDocument sale;
        sale.id = VaultDatabase::newUuid();
        sale.local_uuid = sale.id;
        sale.tenant_id = tenant();
        sale.doc_type = QStringLiteral("receipt");
        sale.doc_number = QStringLiteral("RCP-202612-0042");
        sale.status = QStringLiteral("paid");
        sale.payment_method = QStringLiteral("M-Pesa");
        sale.currency = QStringLiteral("KES");
        // The figures fit the line below: 2 at 250 is 500, 16 % of it is 80, together 580.
        sale.subtotal = 500;
        sale.tax_total = 80;
        sale.grand_total = 580;
        DocumentLineItem line;
        line.name = QStringLiteral("Sugar 2kg");
        line.unit_price = 250;
        line.qty = 2;
        line.tax_rate = 16;
        sale.line_items = {line};
        QString error;
        QVERIFY2(vault()->saveDocument(sale, false, &error), qPrintable(error));
        // The helper writes its fixed 10000 and 1600 into this entry too, although the sale is for
        // 580. That makes the total in the request tell where the figures came from.
        const StatutoryFiscalQueueEntry e = queue(sale.doc_number);
        const auto outcome = transmitQueue();
        QVERIFY(outcome);
        QCOMPARE(outcome->confirmed, 1);
        const StatutoryFiscalQueueEntry after = stored(e.id);
        // 580 and not 11600: with a stored document under the entry's number, the request is built
        // from the document.
        QCOMPARE(middlewareState().value("last_body").toObject().value("grandTotal").toDouble(), 580.0);

        FinancialDocument reprint;
        // Read again from the vault, because the local sale was never touched by the run and
        // carries no stamp.
        QVERIFY(vault()->findDocument(tenant(), sale.id, &reprint));
        const QJsonObject meta = QJsonDocument::fromJson(reprint.metadata.toUtf8()).object();
        // The three values are kept twice, in the queue entry and in the sale's metadata. Printing
        // reads the metadata, so both have to agree.
        QCOMPARE(meta.value("kra_control_code").toString(), after.fiscal_control_code);
        QCOMPARE(meta.value("kra_invoice_number").toString(), after.fiscal_invoice_number);
        QCOMPARE(meta.value("kra_qr_code_url").toString(), after.fiscal_qr_code_url);
        // The link leads to the local middleware, which shows that the reply's own link was kept
        // and not one built by the program from the code.
        QVERIFY(after.fiscal_qr_code_url.startsWith(QStringLiteral("http://127.0.0.1:")));

        const QByteArray escpos =
            buildEscPosReceipt(reprint, vault()->loadTenantProfile(), QString(), false, false, true, false);
        // The printer's bytes are searched directly: the code and the link both have to be in them
        // as plain text.
        QVERIFY(escpos.contains(after.fiscal_control_code.toUtf8()));
        QVERIFY(escpos.contains(after.fiscal_qr_code_url.toUtf8()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("reprint.pdf"));
        QVERIFY2(saveDocumentPdf(reprint, vault()->loadTenantProfile(), QString(), true, pdf, false,
                                 QStringLiteral("80mm"), &error),
                 qPrintable(error));
        // From here on the PDF itself is read, so a stamp that is in the metadata but missing from
        // the page would be noticed.
        QVERIFY2(pdfText(pdf).contains(after.fiscal_control_code), qPrintable(pdfText(pdf)));
        QVERIFY2(pdfQrCodes(pdf, 1, 300).contains(after.fiscal_qr_code_url), qPrintable(pdfQrCodes(pdf, 1, 300).join('|')));
    }
};

QTEST_MAIN(TestFiscalQueue)
#include "tst_fiscalqueue.moc"
