// Delivery COD and insurance claim settlements, academy fees and banquet
// event orders.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/FinanceModules.h"
#include "records/SalesModules.h"
#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Also the ending of the storage keys for dispatches and claims, which the tests write and read
// directly.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Turns records into the JSON array text that the vault keeps under one key. With it a test can
// plant records in a chosen state, such as a claim already settled, without going through the
// calls that would normally lead there.
template <class T> QString compactList(const std::vector<T> &records)
{
    QJsonArray array;
    for (const T &r : records)
        array.append(writeRecord(r));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The fee owed is gross less bursary: 30000 and 5000 give 25000. No trainee code is set, so a test
// that wants one in the customer's name adds it.
AcademyFeeEnrollment enrolment(double gross, double bursary, double paid)
{
    AcademyFeeEnrollment e;
    e.student_name = QStringLiteral("Mary Atieno");
    e.course_or_cohort_name = QStringLiteral("Diploma in ICT");
    e.term_label = QStringLiteral("Term 2");
    e.gross_tuition_fee = gross;
    e.bursary_scholarship_amount = bursary;
    e.amount_paid = paid;
    return e;
}

// The total comes to guests x rate + add-ons, for example 100 x 20 + 500 = 2500. The client's name
// has spaces around it on purpose: bookingTotals expects them gone on the invoice.
BanquetEventOrder banquet(int pax, double rate, double addons, double deposit = 0)
{
    BanquetEventOrder o;
    o.client_or_org_name = QStringLiteral(" Safaricom PLC ");
    o.event_title = QStringLiteral("Annual Gala");
    o.hall_or_venue_name = QStringLiteral("Hall A");
    o.event_date = QStringLiteral("2026-12-12");
    o.pax_headcount = pax;
    o.rate_per_plate_or_pax = rate;
    o.venue_av_decor_addons = addons;
    o.deposit_paid = deposit;
    return o;
}

} // namespace

// Each settlement is checked on three sides that have to agree: the record itself, the document
// that carries the money, and, for several of them, the audit trail. A refused call must leave all
// of these as they were. Records are planted by the helpers or made through the vault, then loaded
// again after the call, so that the checks see what was stored and not just what was handed back.
class TestSettlements : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void codWithoutDocumentIssuesReceiptOnce();
    void codPaysLinkedInvoice();
    void codAboveInvoiceBalanceRefused();
    void unknownDispatchRefused();
    void recipientCodeChecked_data();
    void recipientCodeChecked();
    void insuranceClaim();
    void insuranceClaimRefusals();

    void enrolWorkedExample();
    void enrolRefusals_data();
    void enrolRefusals();
    void enrolPaymentBounds_data();
    void enrolPaymentBounds();
    void enrolNames();
    void instalments();
    void examClearance_data();
    void examClearance();
    void failedPaymentRollsBackEnrolment();

    void bookingTotals_data();
    void bookingTotals();
    void bookingRefusals_data();
    void bookingRefusals();
    void bookingDefaults();
    void bookingDepositAboveTotalRefused_data();
    void bookingDepositAboveTotalRefused();
    void settleBooking();

private:
    // Owned here and replaced by init(); vault() lends a pointer that ends with the test.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // The result of the search is not looked at: an id that is not found gives a default document.
    FinancialDocument stored(const QString &id)
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, id, &d);
        return d;
    }
    // Saves an open invoice and returns its id, for a dispatch or claim to point at. The number
    // borrows six characters of the id, which keeps invoices of one test apart.
    QString invoice(double total)
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTenant;
        d.doc_type = QStringLiteral("invoice");
        d.status = QStringLiteral("sent");
        d.doc_number = QStringLiteral("INV-T-") + d.id.left(6);
        d.grand_total = total;
        d.subtotal = total;
        d.currency = QStringLiteral("KES");
        // QVERIFY expands to a plain return, which does not compile in a function that returns a
        // value. The lambda gives it a void function to return from; a failure is recorded and the
        // helper carries on.
        [&] { QVERIFY(vault()->saveDocument(d, false)); }();
        return d.id;
    }
    // Writes the dispatch straight into storage and not through saveDeliveryDispatch, so no
    // recipient code is issued and the tests settle it with an empty one. The list is written
    // whole, so a second call in one test replaces the first dispatch.
    DeliveryDispatch dispatch(double cod, const QString &docId = QString(), const QString &rider = QString())
    {
        DeliveryDispatch d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTenant;
        d.dispatch_number = QStringLiteral("DSP-0003");
        d.doc_id = docId;
        d.customer_name = QStringLiteral("Kamau");
        d.rider_name = rider;
        d.cod_amount = cod;
        [&] {
            QVERIFY(vault()->writeSecureValue(QStringLiteral("delivery_dispatches_") + kTenant,
                                              compactList(std::vector<DeliveryDispatch>{d})));
        }();
        return d;
    }
    // Looks through 200 events at most, far more than one test writes. It is used to show that a
    // refused or repeated settlement leaves no further entry.
    int auditCount(const QString &type)
    {
        int n = 0;
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(kTenant, 200))
            if (e.event_type == type) ++n;
        return n;
    }
    // Gives the summary of the first event of that type in the vault's order, or an empty string
    // when there is none.
    QString lastAudit(const QString &type)
    {
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(kTenant, 200))
            if (e.event_type == type) return e.summary;
        return {};
    }
};

// Each test and each data row gets a new vault, so numbers such as EDU-FEE-0001 and counts of
// documents start afresh.
void TestSettlements::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestSettlements::cleanup()
{
    m_fresh.reset();
}

// With no document linked, settling issues a receipt and links it to the dispatch. That link and
// the collected flag are what a second settlement finds, and it must not take the money again.
void TestSettlements::codWithoutDocumentIssuesReceiptOnce()
{
    const DeliveryDispatch d = dispatch(2500);
    FinancialDocument receipt;
    QString error;
    // Method and rider are left open, so the receipt and the audit entry must say Cash and
    // Courier.
    QVERIFY2(vault()->settleDeliveryDispatch(kTenant, d.id, {}, QString(), {}, &receipt, &error),
             qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.grand_total, 2500.0);
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("COD Delivery Order (DSP-0003)"));
    QCOMPARE(receipt.notes, QStringLiteral("Cash-on-Delivery Settlement (DSP-0003 • Rider: Courier)"));
    DeliveryDispatch after = vault()->loadDeliveryDispatches(kTenant).front();
    QCOMPARE(after.status, QStringLiteral("delivered"));
    QVERIFY(after.cod_collected);
    // The new receipt becomes the dispatch's document, by id and by number.
    QCOMPARE(after.doc_id, receipt.id);
    QCOMPARE(after.doc_number, receipt.doc_number);
    QCOMPARE(lastAudit(QStringLiteral("cod_settlement")),
             QStringLiteral("DSP-0003 delivered & COD KES 2500.00 settled via Cash (Rider: Courier)"));

    // Settling again succeeds and notes the new method on the dispatch, but adds neither a
    // document nor an audit entry.
    QVERIFY(vault()->settleDeliveryDispatch(kTenant, d.id, {}, QStringLiteral("M-Pesa"), {}, nullptr));
    QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), std::size_t(1));
    QCOMPARE(auditCount(QStringLiteral("cod_settlement")), 1);
    QCOMPARE(vault()->loadDeliveryDispatches(kTenant).front().payment_method, QStringLiteral("M-Pesa"));
}

// A linked invoice takes the money itself: 1200 of 3000 is entered on it as a part payment, and
// the document handed back is that invoice. A receipt on top would count the 1200 twice.
void TestSettlements::codPaysLinkedInvoice()
{
    const QString inv = invoice(3000);
    const DeliveryDispatch d = dispatch(1200, inv, QStringLiteral("Juma"));
    FinancialDocument paid;
    QVERIFY(vault()->settleDeliveryDispatch(kTenant, d.id, {}, QStringLiteral("M-Pesa"), QStringLiteral("QX1"),
                                            &paid));
    QCOMPARE(paid.id, inv);
    QCOMPARE(stored(inv).amountPaid(), 1200.0);
    QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("receipt")).size(), std::size_t(0));
}

// The courier brings 1200 for an invoice of 1000. The whole settlement is refused, delivery
// included, so the dispatch stays pending and can be settled later.
void TestSettlements::codAboveInvoiceBalanceRefused()
{
    const QString inv = invoice(1000);
    const DeliveryDispatch d = dispatch(1200, inv);
    QString error;
    QVERIFY(!vault()->settleDeliveryDispatch(kTenant, d.id, {}, QStringLiteral("Cash"), {}, nullptr, &error));
    // The message names what the invoice still takes, not what was brought.
    QVERIFY(error.contains(QStringLiteral("1000.00")));
    const DeliveryDispatch after = vault()->loadDeliveryDispatches(kTenant).front();
    QVERIFY(!after.cod_collected);
    QCOMPARE(after.status, QStringLiteral("pending"));
    QCOMPARE(stored(inv).amountPaid(), 0.0);
    QCOMPARE(auditCount(QStringLiteral("cod_settlement")), 0);
}

// A dispatch is on file, so an unknown id must fail by itself and not fall back on the one that
// exists.
void TestSettlements::unknownDispatchRefused()
{
    dispatch(100);
    QString error;
    QVERIFY(!vault()->settleDeliveryDispatch(kTenant, QStringLiteral("nope"), {}, {}, {}, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(vault()->loadDeliveryDispatches(kTenant).front().status, QStringLiteral("pending"));
}

void TestSettlements::recipientCodeChecked_data()
{
    QTest::addColumn<QString>("given"); // "*" stands for the code the dispatch was given
    QTest::addColumn<bool>("settles");
    QTest::newRow("the code") << QStringLiteral("*") << true;
    // Spaces around the code are forgiven, as they easily come along when it is typed in.
    QTest::newRow("the code with spaces") << QStringLiteral(" * ") << true;
    QTest::newRow("another code") << QStringLiteral("0000") << false;
    // A dispatch that was given a code cannot be settled by leaving the code out.
    QTest::newRow("no code") << QString() << false;
}

void TestSettlements::recipientCodeChecked()
{
    QFETCH(QString, given);
    QFETCH(bool, settles);
    DeliveryDispatch d;
    d.customer_name = QStringLiteral("Amina");
    d.cod_amount = 800;
    d.currency = QStringLiteral("KES");
    QString code, error;
    // The code is handed out here through its own argument, and this is where the test gets hold
    // of it.
    QVERIFY2(vault()->saveDeliveryDispatch(kTenant, d, &code, &error), qPrintable(error));
    QCOMPARE(code.size(), 4);
    given.replace(QLatin1Char('*'), code); // codes run from 1000 to 9999: "0000" is never one
    // Read after the save, so the comparison covers just the attempt to settle. The stored text
    // must be the same to the last character after a wrong code.
    const QString before = vault()->readSecureValue(QStringLiteral("delivery_dispatches_") + kTenant);
    QCOMPARE(vault()->settleDeliveryDispatch(kTenant, d.id, given, QStringLiteral("Cash"), {}, nullptr, &error),
             settles);
    if (settles) {
        QCOMPARE(vault()->loadDeliveryDispatches(kTenant).front().status, QStringLiteral("delivered"));
        QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("receipt")).size(), std::size_t(1));
    } else {
        QCOMPARE(error, QStringLiteral("The recipient code does not match this delivery; it was not settled."));
        QCOMPARE(vault()->readSecureValue(QStringLiteral("delivery_dispatches_") + kTenant), before);
        QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
        QCOMPARE(auditCount(QStringLiteral("cod_settlement")), 0);
    }
}

// The panel owes the bill less the client's share, 10000 - 2000 = 8000, which is exactly what the
// linked invoice is for, so settling pays it in full. The second claim has no invoice and must
// settle all the same.
void TestSettlements::insuranceClaim()
{
    const QString inv = invoice(8000);
    InsuranceSplitClaim c;
    c.id = QStringLiteral("claim-1");
    c.claim_number = QStringLiteral("INS-0001");
    c.insurer_panel_name = QStringLiteral("SHA");
    c.gross_bill_amount = 10000;
    c.client_copay_amount = 2000;
    c.panel_invoice_id = inv;
    c.currency = QStringLiteral("KES");
    // Copied before anything is settled, then given its own id and number. Its link is cleared, so
    // no document is touched for it.
    InsuranceSplitClaim bare = c;
    bare.id = QStringLiteral("claim-2");
    bare.claim_number = QStringLiteral("INS-0002");
    bare.panel_invoice_id.clear();
    // Both claims go in with one write, since a second write under the same key would replace the
    // first.
    QVERIFY(vault()->writeSecureValue(QStringLiteral("insurance_split_claims_") + kTenant,
                                      compactList(std::vector<InsuranceSplitClaim>{c, bare})));
    QString error;
    QVERIFY2(vault()->settleInsuranceSplitClaim(kTenant, c.id, QString(), QString(), &error),
             qPrintable(error));
    QCOMPARE(stored(inv).status, QStringLiteral("paid"));
    // No method was named; for a panel that means Bank Transfer, where a delivery falls back on
    // Cash.
    QCOMPARE(stored(inv).payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(lastAudit(QStringLiteral("insurance_claim_settled")),
             QStringLiteral("Settled Panel Claim INS-0001 (SHA · KES 8000.00)"));
    QVERIFY(vault()->settleInsuranceSplitClaim(kTenant, bare.id, QString(), QStringLiteral("EFT-9"), &error));
    const auto claims = vault()->loadInsuranceSplitClaims(kTenant);
    QCOMPARE(claims[0].status, QStringLiteral("settled"));
    // Without a reference the claim's own number is used; one that is given, like EFT-9 below, is
    // kept.
    QCOMPARE(claims[0].settlement_ref, QStringLiteral("INS-0001"));
    QCOMPARE(claims[1].settlement_ref, QStringLiteral("EFT-9"));
}

// A settled claim refuses to be settled again, unlike a dispatch, where the repeat is accepted
// quietly. The claim is planted as settled, so no earlier call can blur the result.
void TestSettlements::insuranceClaimRefusals()
{
    InsuranceSplitClaim c;
    c.id = QStringLiteral("claim-1");
    c.claim_number = QStringLiteral("INS-0001");
    c.status = QStringLiteral("settled");
    QVERIFY(vault()->writeSecureValue(QStringLiteral("insurance_split_claims_") + kTenant,
                                      compactList(std::vector<InsuranceSplitClaim>{c})));
    const QString before = vault()->readSecureValue(QStringLiteral("insurance_split_claims_") + kTenant);
    QString error;
    QVERIFY(!vault()->settleInsuranceSplitClaim(kTenant, c.id, {}, {}, &error));
    QCOMPARE(error, QStringLiteral("This insurance panel claim is already settled."));
    QVERIFY(!vault()->settleInsuranceSplitClaim(kTenant, QStringLiteral("x"), {}, {}, &error));
    QCOMPARE(error, QStringLiteral("Insurance split claim not found."));
    QCOMPARE(vault()->readSecureValue(QStringLiteral("insurance_split_claims_") + kTenant), before);
}

// 30000 less 5000 leaves a net fee of 25000. With 10000 paid at once the invoice is partial, not
// sent and not paid.
void TestSettlements::enrolWorkedExample()
{
    AcademyFeeEnrollment e = enrolment(30000, 5000, 10000);
    FinancialDocument inv;
    QString error;
    QVERIFY2(vault()->enrollAcademyTrainee(kTenant, e, QString(), &inv, &error), qPrintable(error));
    QCOMPARE(e.enrollment_number, QStringLiteral("EDU-FEE-0001"));
    // The caller's record is filled in by the call, with its number, the invoice it belongs to and
    // what was really taken.
    QCOMPARE(e.amount_paid, 10000.0);
    QCOMPARE(inv.grand_total, 25000.0);
    QCOMPARE(inv.status, QStringLiteral("partial"));
    QCOMPARE(inv.amountPaid(), 10000.0);
    QCOMPARE(inv.payment_method, QStringLiteral("M-Pesa"));
    // The invoice is for the net fee alone, so the gross fee and the bursary can be read from the
    // notes and nowhere else in the amounts.
    QVERIFY(inv.notes.contains(
        QStringLiteral("Gross Tuition KES 30000.00 less Bursary/Scholarship KES 5000.00")));
    QCOMPARE(inv.line_items.size(), 1);
    QCOMPARE(inv.line_items.front().name, QStringLiteral("Diploma in ICT (Term 2 Net Tuition)"));
    // The single line has to come to the invoice's total; a line at the gross fee would not.
    QCOMPARE(inv.line_items.front().lineTotal(), inv.grand_total);
    QCOMPARE(e.invoice_doc_number, inv.doc_number);
    QCOMPARE(vault()->loadAcademyFeeEnrollments(kTenant).front().id, e.id);
}

void TestSettlements::enrolRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("bursary");
    QTest::addColumn<QString>("message");
    // Shared by two rows, because a fee too small and a bursary too large are answered with the
    // same sentence.
    const QString fees =
        QStringLiteral("Gross tuition must be positive and bursary/scholarship cannot exceed gross tuition.");
    QTest::newRow("no name") << QStringLiteral(" ") << 100.0 << 0.0
                             << QStringLiteral("Enter student/trainee name and course or cohort name.");
    // Half a cent is not yet a positive fee.
    QTest::newRow("no fee") << QStringLiteral("Mary") << 0.005 << 0.0 << fees;
    // Two cents above the gross fee is too much. The row "bursary within a cent" in
    // enrolPaymentBounds_data shows the other side of this limit.
    QTest::newRow("bursary above gross") << QStringLiteral("Mary") << 30000.0 << 30000.02 << fees;
}

void TestSettlements::enrolRefusals()
{
    QFETCH(QString, name);
    QFETCH(double, gross);
    QFETCH(double, bursary);
    AcademyFeeEnrollment e = enrolment(gross, bursary, 0);
    e.student_name = name;
    QString error;
    QVERIFY(!vault()->enrollAcademyTrainee(kTenant, e, {}, nullptr, &error));
    // Compares with the column of that name in the current row.
    QTEST(error, "message");
    QVERIFY(vault()->loadAcademyFeeEnrollments(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
}

void TestSettlements::enrolPaymentBounds_data()
{
    QTest::addColumn<double>("bursary");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("storedPaid");
    QTest::addColumn<bool>("invoiced");
    QTest::addColumn<QString>("message"); // empty: enrolled
    // The bursary is half a cent above the fee, which passes as rounding. Nothing is left to pay,
    // so the trainee is enrolled without an invoice.
    QTest::newRow("bursary within a cent") << 30000.005 << 0.0 << 0.0 << false << QString();
    QTest::newRow("payment of the whole fee") << 0.0 << 30000.0 << 30000.0 << true << QString();
    QTest::newRow("payment above the fee")
        << 0.0 << 40000.0 << 0.0 << false
        << QStringLiteral("The payment of KES 40000.00 is more than the net fee of KES 30000.00; nothing was "
                          "recorded.");
    // The limit is the net fee, 30000 - 5000 = 25000, and one cent above it is already refused.
    QTest::newRow("payment above the fee after bursary")
        << 5000.0 << 25000.01 << 0.0 << false
        << QStringLiteral("The payment of KES 25000.01 is more than the net fee of KES 25000.00; nothing was "
                          "recorded.");
    // Infinity gets its own answer and is not reported as an amount above the fee.
    QTest::newRow("payment of infinity") << 0.0 << std::numeric_limits<double>::infinity() << 0.0 << false
                                         << QStringLiteral("The payment must be a number.");
    // A negative payment is taken as none: 0 is stored, and the invoice for the full fee is still
    // made.
    QTest::newRow("negative payment") << 0.0 << -50.0 << 0.0 << true << QString();
}

void TestSettlements::enrolPaymentBounds()
{
    QFETCH(double, bursary);
    QFETCH(double, paid);
    QFETCH(QString, message);
    AcademyFeeEnrollment e = enrolment(30000, bursary, paid);
    QString error;
    QCOMPARE(vault()->enrollAcademyTrainee(kTenant, e, QStringLiteral("Cash"), nullptr, &error),
             message.isEmpty());
    // Compared for accepted rows too, where the message must have stayed empty.
    QCOMPARE(error, message);
    if (!message.isEmpty()) {
        // Refused whole: no enrolment, no invoice.
        QVERIFY(vault()->loadAcademyFeeEnrollments(kTenant).empty());
        QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
        return;
    }
    QTEST(e.amount_paid, "storedPaid");
    QFETCH(bool, invoiced);
    QCOMPARE(!e.invoice_id.isEmpty(), invoiced);
    // What the enrolment says was paid and what the invoice says must be one figure.
    if (invoiced) QCOMPARE(stored(e.invoice_id).amountPaid(), e.amount_paid);
}

// A trainee code is trimmed and put in brackets behind the name; without one there must be no
// empty brackets. A blank term becomes Term 1.
void TestSettlements::enrolNames()
{
    AcademyFeeEnrollment e = enrolment(1000, 0, 0);
    e.trainee_code = QStringLiteral("  TR-7 ");
    e.term_label = QStringLiteral(" ");
    FinancialDocument inv;
    QVERIFY(vault()->enrollAcademyTrainee(kTenant, e, {}, &inv));
    QCOMPARE(inv.customer_name, QStringLiteral("Mary Atieno [TR-7]"));
    QCOMPARE(e.term_label, QStringLiteral("Term 1"));
    AcademyFeeEnrollment second = enrolment(1000, 0, 0);
    QVERIFY(vault()->enrollAcademyTrainee(kTenant, second, {}, &inv));
    QCOMPARE(inv.customer_name, QStringLiteral("Mary Atieno"));
    QCOMPARE(second.enrollment_number, QStringLiteral("EDU-FEE-0002"));
}

// Net fee 25000 with 10000 paid leaves 15000. The refused attempts come first and must not change
// that, or the exact 15000 that follows would no longer fit.
void TestSettlements::instalments()
{
    AcademyFeeEnrollment e = enrolment(30000, 5000, 10000);
    QVERIFY(vault()->enrollAcademyTrainee(kTenant, e, {}));
    QString error;
    QVERIFY(!vault()->collectAcademyFeeInstallment(kTenant, e.id, {}, {}, &error, 20000));
    QCOMPARE(error, QStringLiteral("The instalment of KES 20000.00 is more than the outstanding fee of KES "
                                   "15000.00; nothing was recorded."));
    QCOMPARE(stored(e.invoice_id).amountPaid(), 10000.0);
    // An amount of 0 has its own message, as has an unknown enrolment; neither is mistaken for a
    // fee already settled.
    QVERIFY(!vault()->collectAcademyFeeInstallment(kTenant, e.id, {}, {}, &error, 0));
    QCOMPARE(error, QStringLiteral("Fee installment amount must be greater than zero."));
    QVERIFY(!vault()->collectAcademyFeeInstallment(kTenant, QStringLiteral("x"), {}, {}, &error, 10));
    QCOMPARE(error, QStringLiteral("Academy fee enrollment not found."));
    QVERIFY2(vault()->collectAcademyFeeInstallment(kTenant, e.id, {}, {}, &error, 15000), qPrintable(error));
    QCOMPARE(stored(e.invoice_id).status, QStringLiteral("paid"));
    QCOMPARE(vault()->loadAcademyFeeEnrollments(kTenant).front().amount_paid, 25000.0);
    // After the last payment even 1 is refused, and the message says that the fee is paid, not
    // that the amount is too high.
    QVERIFY(!vault()->collectAcademyFeeInstallment(kTenant, e.id, {}, {}, &error, 1));
    QCOMPARE(error, QStringLiteral("This trainee's term fee is already paid in full."));
}

// The fee is 25000, so 19998 is 79.992 % and 19990 is 79.96 %. Being 0.008 points short of 80 is
// forgiven, 0.04 is not; rounding to one decimal would wrongly clear both.
void TestSettlements::examClearance_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("79.992 % clears at 80") << 19998.0 << true;
    QTest::newRow("79.96 % does not") << 19990.0 << false;
}

void TestSettlements::examClearance()
{
    QFETCH(double, paid);
    AcademyFeeEnrollment e = enrolment(25000, 0, 10000);
    QVERIFY(vault()->enrollAcademyTrainee(kTenant, e, {}));
    bool cleared = false;
    QString error;
    // 10000 was paid at enrolment, so an instalment of 9998 or 9990 brings the sum to the row's
    // figure. Clearance is judged on the whole sum and not on the instalment.
    QVERIFY2(vault()->collectAcademyFeeInstallment(kTenant, e.id, {}, {}, &error, paid - 10000, &cleared),
             qPrintable(error));
    QTEST(cleared, "cleared");
    // The audit entry has to tell the same story as the flag handed back to the caller.
    QVERIFY(
        lastAudit(QStringLiteral("academy_fee_installment"))
            .endsWith(cleared ? QStringLiteral("Exam Cleared: YES)") : QStringLiteral("Exam Cleared: NO)")));
}

// Enrolling with a payment first files the invoice and then enters the payment on it. The failure
// is placed in the second step, so the invoice is already written and has to be taken back with
// the rest.
void TestSettlements::failedPaymentRollsBackEnrolment()
{
    {
        RawVaultFile raw(dbPath());
        // The trigger stops updates and lets inserts through; that is what moves the failure from
        // the invoice to its payment.
        QVERIFY(raw.exec("CREATE TRIGGER fail_pay BEFORE UPDATE ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    AcademyFeeEnrollment e = enrolment(30000, 0, 5000);
    QString error;
    QVERIFY(!vault()->enrollAcademyTrainee(kTenant, e, {}, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // The caller's record must not keep a number that belongs to no stored enrolment.
    QVERIFY(e.enrollment_number.isEmpty());
    QVERIFY(vault()->loadAcademyFeeEnrollments(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
    QCOMPARE(auditCount(QStringLiteral("academy_fee_enrolled")), 0);
}

void TestSettlements::bookingTotals_data()
{
    QTest::addColumn<int>("pax");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("addons");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("storedPax");
    QTest::newRow("guests and a package") << 100 << 20.0 << 500.0 << 2500.0 << 2 << 100;
    // With no guests the booking counts one, so 1 x 2000 is charged and 1 is stored. Without
    // add-ons there is no second line.
    QTest::newRow("no guests counts one") << 0 << 2000.0 << 0.0 << 2000.0 << 1 << 1;
    // The guests' line is there even at a rate of 0, which is why this row has two lines: 50 x 0 +
    // 5000.
    QTest::newRow("package only") << 50 << 0.0 << 5000.0 << 5000.0 << 2 << 50;
}

void TestSettlements::bookingTotals()
{
    QFETCH(int, pax);
    QFETCH(double, rate);
    QFETCH(double, addons);
    BanquetEventOrder o = banquet(pax, rate, addons);
    FinancialDocument inv;
    QString error;
    QVERIFY2(vault()->bookBanquetEventOrder(kTenant, o, {}, &inv, &error), qPrintable(error));
    QTEST(inv.grand_total, "total");
    QTEST(int(inv.line_items.size()), "lines");
    QTEST(o.pax_headcount, "storedPax");
    // Added up from the lines, so that the total cannot drift from what the invoice lists. The
    // as_const keeps the loop from detaching the shared list.
    double sum = 0;
    for (const DocumentLineItem &l : std::as_const(inv.line_items))
        sum += l.lineTotal();
    QCOMPARE(sum, inv.grand_total);
    QCOMPARE(inv.customer_name, QStringLiteral("Safaricom PLC"));
    // The line for the guests comes first, ahead of the add-ons.
    QCOMPARE(inv.line_items.front().unit, QStringLiteral("PAX"));
}

void TestSettlements::bookingRefusals_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("message");
    QTest::newRow("no client") << QStringLiteral(" ") << 100.0
                               << QStringLiteral(
                                      "Enter event client/organization name and banquet/conference title.");
    // 10 guests at 0 with no add-ons come to 0. A rate of 0 by itself is fine, as the row "package
    // only" shows.
    QTest::newRow("nothing to charge")
        << QStringLiteral("Acme") << 0.0
        << QStringLiteral("Banquet event total (PAX x Rate + Add-ons) must be greater than zero.");
}

void TestSettlements::bookingRefusals()
{
    QFETCH(QString, client);
    QFETCH(double, rate);
    BanquetEventOrder o = banquet(10, rate, 0);
    o.client_or_org_name = client;
    QString error;
    QVERIFY(!vault()->bookBanquetEventOrder(kTenant, o, {}, nullptr, &error));
    QTEST(error, "message");
    QVERIFY(vault()->loadBanquetEventOrders(kTenant).empty());
}

// The first order is 10 x 100 = 1000 with a deposit of the same amount, which is allowed and pays
// the invoice at once.
void TestSettlements::bookingDefaults()
{
    BanquetEventOrder o = banquet(10, 100, 0, 1000);
    o.event_date.clear();
    FinancialDocument inv;
    QVERIFY(vault()->bookBanquetEventOrder(kTenant, o, {}, &inv));
    QCOMPARE(o.beo_number, QStringLiteral("EVT-BEO-0001"));
    QCOMPARE(o.deposit_paid, 1000.0);
    QCOMPARE(inv.status, QStringLiteral("paid"));
    // A missing date becomes 14 days from today by the vault's clock, written in ISO form.
    QCOMPARE(o.event_date, vault()->clock().today().addDays(14).toString(Qt::ISODate));
    // A negative deposit is taken as 0 and not refused, so the invoice is sent with nothing paid
    // on it.
    BanquetEventOrder negative = banquet(10, 100, 0, -5);
    QVERIFY(vault()->bookBanquetEventOrder(kTenant, negative, {}, &inv));
    QCOMPARE(negative.deposit_paid, 0.0);
    QCOMPARE(inv.status, QStringLiteral("sent"));
}

// A deposit above the event total is refused with the total in the message;
// nothing is booked or invoiced.
void TestSettlements::bookingDepositAboveTotalRefused_data()
{
    // The total is 10 x 100 = 1000 in each row; the deposit alone changes.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("message");
    QTest::newRow("five times the total")
        << 5000.0
        << QStringLiteral("The deposit of KES 5000.00 is more than the event total of KES 1000.00; nothing was "
                          "booked.");
    QTest::newRow("one unit above")
        << 1001.0
        << QStringLiteral("The deposit of KES 1001.00 is more than the event total of KES 1000.00; nothing was "
                          "booked.");
    // Any comparison with NaN is false, so a check for an amount above the total would let it
    // pass. It needs a check and a message of its own.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                  << QStringLiteral("The deposit must be a number.");
}

void TestSettlements::bookingDepositAboveTotalRefused()
{
    QFETCH(double, deposit);
    BanquetEventOrder o = banquet(10, 100, 0, deposit);
    QString error;
    QVERIFY(!vault()->bookBanquetEventOrder(kTenant, o, {}, nullptr, &error));
    QTEST(error, "message");
    QVERIFY(vault()->loadBanquetEventOrders(kTenant).empty());
    // The invoice must be absent as well as the order; one without the other would leave a debt
    // for an event that was not booked.
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
}

// The total is 100 x 20 + 500 = 2500 with 1000 paid. Settling takes no amount: it pays whatever is
// open, here 1500, and completes the order.
void TestSettlements::settleBooking()
{
    BanquetEventOrder o = banquet(100, 20, 500, 1000);
    QVERIFY(vault()->bookBanquetEventOrder(kTenant, o, {}));
    QCOMPARE(stored(o.invoice_id).amountPaid(), 1000.0);
    QString error;
    QVERIFY2(vault()->settleBanquetEventOrder(kTenant, o.id, {}, &error), qPrintable(error));
    QCOMPARE(stored(o.invoice_id).status, QStringLiteral("paid"));
    const BanquetEventOrder after = vault()->loadBanquetEventOrders(kTenant).front();
    // After settling, the field holds all that was paid, 1000 + 1500, and no longer just the
    // deposit.
    QCOMPARE(after.deposit_paid, 2500.0);
    QCOMPARE(after.status, QStringLiteral("completed"));
    QVERIFY(!vault()->settleBanquetEventOrder(kTenant, QStringLiteral("x"), {}, &error));
    QCOMPARE(error, QStringLiteral("Banquet Event Order not found."));
}

// A main function without a GUI. The moc output follows it since the test class, with its
// Q_OBJECT, is defined in this source file.
QTEST_GUILESS_MAIN(TestSettlements)
#include "tst_settlements.moc"
