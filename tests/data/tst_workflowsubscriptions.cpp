// The monthly-billed accounts and the desk-paid trips: franchise royalty and
// levy on reported sales billed once a month in one transaction, and charter
// manifests cleared against their seats, with their exact figures.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/BookRules.h"
#include "records/industry/FranchiseRoyaltyContract.h"
#include "records/industry/IspFiberSubscriber.h"
#include "records/industry/SafariVesselTourManifest.h"
#include "records/industry/WaterKioskShiftLog.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds an unsaved contract. The number, status and id are left unset because enrolment writes
// them back into the object it is given, so a test reads them from its own variable after
// enrolling.
FranchiseRoyaltyContract contract(const QString &branch, double gross, double royalty, double levy)
{
    FranchiseRoyaltyContract c;
    c.franchisee_branch_name = branch;
    c.reported_monthly_gross_sales = gross;
    // Both rates are in percent, not fractions: 5 on sales of 1,200,000 makes a royalty of 60,000.
    c.royalty_percent = royalty;
    c.marketing_levy_percent = levy;
    c.currency = QStringLiteral("KES");
    return c;
}

// Seats and passengers are separate arguments so that a test can fill a vessel exactly or go one
// over. The fixed rate makes the expected total pax × 14500 + levy, for example 7 × 14500 + 18000
// = 119,500.
SafariVesselTourManifest manifest(int seats, int pax, double levy)
{
    SafariVesselTourManifest m;
    m.vessel_or_cruiser_name = QStringLiteral("MV Lamu Star");
    m.lead_guest_or_group_name = QStringLiteral("Mr Odhiambo");
    m.seat_capacity = seats;
    m.pax_booked_count = pax;
    m.rate_per_pax = 14500;
    // This is the levy for the whole trip and is not multiplied by the passengers.
    m.park_conservation_levy_total = levy;
    m.currency = QStringLiteral("KES");
    return m;
}

// First half of the key the contract list is stored under; the tenant is appended to it. Tests
// read the raw text through this key to prove that a failed or empty run left the list alone.
const char *kContracts = "franchise_royalty_contracts_";

// Builds an unsaved subscriber whose tariff and router deposit decide the activation total. Serial
// and plan are fixed because the receipt notes, line names and audit texts are compared word for
// word.
IspFiberSubscriber subscriber(const QString &name, double tariff, double deposit)
{
    IspFiberSubscriber s;
    s.subscriber_name = name;
    s.ont_router_serial = QStringLiteral("HW-GPON-88412");
    s.plan_title_and_mbps = QStringLiteral("Home Fiber 40 Mbps");
    s.monthly_plan_tariff = tariff;
    s.cpe_router_deposit_held = deposit;
    s.currency = QStringLiteral("KES");
    return s;
}

const char *kSubscribers = "isp_fiber_subscribers_";

// Counts invoices only. Activation receipts have another document type, so enrolling fibre
// subscribers does not move this number.
int invoiceCount(VaultDatabase &vault)
{
    return int(vault.listDocuments(kTenant, QStringLiteral("invoice")).size());
}

// A second run after a month was billed: what it reports, and when it bills
// nothing, that nothing was written or broadcast.
template <class Run>
void checkSecondRun(VaultDatabase &vault, const char *prefix, Run run, bool accepted, int billed, int invoicesBefore)
{
    // Created after the first billing, so it counts the signals of the second run alone.
    QSignalSpy changed(&vault, &VaultDatabase::dataChanged);
    const QString stored = vault.readSecureValue(QString::fromUtf8(prefix) + kTenant);
    // Starting at -1 tells a count that was set to 0 from one that was never written.
    int count = -1;
    double total = -1;
    QString error;
    // Accepted and billed are separate outcomes: a month already billed returns true with a count
    // of 0, while a malformed month returns false.
    QCOMPARE(run(&count, &total, &error), accepted);
    QCOMPARE(count, billed);
    // With two invoices from the first run, this expects 2 when nothing is billed and 4 when the
    // next month is.
    QCOMPARE(invoiceCount(vault), invoicesBefore + billed);
    if (!accepted) QCOMPARE(error, QStringLiteral("Choose the month to bill as yyyy-MM (for example 2026-05)."));
    // Covers both ways of billing nothing, the refused month and the accepted one that had nothing
    // due.
    if (billed == 0) {
        QCOMPARE(total, 0.0);
        QCOMPARE(changed.count(), 0);
        // Comparing the stored text itself also catches a changed billing month or a list
        // rewritten in another form.
        QCOMPARE(vault.readSecureValue(QString::fromUtf8(prefix) + kTenant), stored);
    } else {
        // One signal for the whole month, although two invoices were written.
        QCOMPARE(changed.count(), 1);
    }
}

} // namespace

// Qt Test calls each private slot as a test and pairs it with the slot of the same name plus
// _data, running the test once per row. Each run opens its own vault as a local, so no test
// depends on another, and first numbers such as FRN-ROY-0001 can be expected exactly.
class TestWorkflowSubscriptions : public QObject {
    Q_OBJECT

private slots:
    void royaltyAndLevyInvoice_data();
    void royaltyAndLevyInvoice();
    void enrolmentRefusals_data();
    void enrolmentRefusals();
    void monthBilledOnce_data();
    void monthBilledOnce();
    void onlyActiveContractsAreBilled();
    void faultOnLastInvoiceLeavesNone();

    void fibreActivationReceipt_data();
    void fibreActivationReceipt();
    void fibreMonthBilledOnce_data();
    void fibreMonthBilledOnce();
    void fibreSuspensionAndReconnection();
    void fibreUnknownSubscriberIsRefused_data();
    void fibreUnknownSubscriberIsRefused();
    void fibreFaultOnLastInvoiceLeavesNone();

    void manifestReceipt_data();
    void manifestReceipt();
    void overbookedManifestStoresNothing();
    void failedReceiptLeavesNoManifest();

    void kioskShiftReconciled_data();
    void kioskShiftReconciled();
    void kioskMeterBound_data();
    void kioskMeterBound();
    void failedKioskReceiptRecordsNoShift();
};

// ---- franchise royalties ----

void TestWorkflowSubscriptions::royaltyAndLevyInvoice_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("royalty");
    QTest::addColumn<double>("levy");
    // The line names in invoice order, royalty before levy; a part that comes to nothing has no
    // entry.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("total");
    // 1,200,000 × 5% = 60,000 and × 1.5% = 18,000, together 78,000.
    QTest::newRow("royalty and levy")
        << 1200000.0 << 5.0 << 1.5
        << QStringList{QStringLiteral("Java House — Franchise Brand Royalty (5.0% of Gross Sales · 2026-05)"),
                       QStringLiteral("Java House — National Marketing Fund Levy (1.5% · 2026-05)")}
        << 78000.0;
    // A zero royalty leaves no empty line on the invoice: 100,000 × 2% = 2,000 is all there is.
    QTest::newRow("levy only") << 100000.0 << 0.0 << 2.0
                               << QStringList{QStringLiteral("Java House — National Marketing Fund Levy (2.0% · 2026-05)")}
                               << 2000.0;
    // The royalty is taken as 0 and not set off against the levy: the total is 100,000 × 10% =
    // 10,000, where subtracting would give 5,000.
    QTest::newRow("a negative royalty counts as none")
        << 100000.0 << -5.0 << 10.0 << QStringList{QStringLiteral("Java House — National Marketing Fund Levy (10.0% · 2026-05)")}
        << 10000.0;
}

void TestWorkflowSubscriptions::royaltyAndLevyInvoice()
{
    QFETCH(double, gross);
    QFETCH(double, royalty);
    QFETCH(double, levy);
    QFETCH(QStringList, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Not const, because enrolment fills in the number and status checked below.
    FranchiseRoyaltyContract c = contract(QStringLiteral("Java House"), gross, royalty, levy);
    QString error;
    QVERIFY2(fresh->enrollFranchiseRoyaltyContract(kTenant, c, &error), qPrintable(error));
    QCOMPARE(c.franchise_contract_number, QStringLiteral("FRN-ROY-0001"));
    QCOMPARE(c.status, QStringLiteral("active"));
    int count = -1;
    double billed = -1;
    QVERIFY2(fresh->billFranchiseRoyalties(kTenant, QStringLiteral("2026-05"), &count, &billed, &error), qPrintable(error));
    QCOMPARE(count, 1);
    QCOMPARE(billed, total);
    const std::vector<FinancialDocument> invoices = fresh->listDocuments(kTenant, QStringLiteral("invoice"));
    QCOMPARE(invoices.size(), size_t(1));
    const FinancialDocument &inv = invoices.front();
    QCOMPARE(inv.status, QStringLiteral("sent"));
    QCOMPARE(inv.customer_name, QStringLiteral("Java House"));
    QCOMPARE(inv.grand_total, total);
    // Royalty and levy are billed without tax, so the grand total equals the bare percentages.
    QCOMPARE(inv.tax_total, 0.0);
    // The sales figure is printed with two decimals and no grouping, for example 1200000.00.
    QCOMPARE(inv.notes, QStringLiteral("Franchise Royalty & Brand Levy Settlement 2026-05 — FRN-ROY-0001 (Gross Sales KES %1)")
                            .arg(gross, 0, 'f', 2));
    QStringList names;
    for (const DocumentLineItem &line : inv.line_items) {
        names << line.name;
        QCOMPARE(line.unit, QStringLiteral("mo"));
    }
    // Comparing the lists whole checks the number of lines and their order as well as the wording.
    QCOMPARE(names, lines);
    // Loaded back from the vault: the month stored here is what stops a second billing, and the
    // number links the contract to its latest invoice.
    const FranchiseRoyaltyContract stored = fresh->loadFranchiseRoyaltyContracts(kTenant).front();
    QCOMPARE(stored.last_billed_year_month, QStringLiteral("2026-05"));
    QCOMPARE(stored.last_invoice_doc_number, inv.doc_number);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Generated 1 Franchise Royalty invoice(s) for 2026-05"));
}

void TestWorkflowSubscriptions::enrolmentRefusals_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("royalty");
    QTest::addColumn<double>("levy");
    // Blanks alone do not count as a name.
    QTest::newRow("blank branch") << QStringLiteral("   ") << 1000.0 << 5.0 << 1.0;
    // The floor lies above one cent: 0.01 is refused here, while onlyActiveContractsAreBilled
    // enrols a contract with sales of 0.5.
    QTest::newRow("no sales") << QStringLiteral("Westlands") << 0.01 << 5.0 << 1.0;
    // -2 and 2 add up to zero and the contract is refused, whereas the -5 and 10 of the invoice
    // test add up to 5 and are enrolled.
    QTest::newRow("rates that cancel out") << QStringLiteral("Westlands") << 1000.0 << -2.0 << 2.0;
}

void TestWorkflowSubscriptions::enrolmentRefusals()
{
    QFETCH(QString, branch);
    QFETCH(double, gross);
    QFETCH(double, royalty);
    QFETCH(double, levy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FranchiseRoyaltyContract c = contract(branch, gross, royalty, levy);
    QString error;
    QVERIFY(!fresh->enrollFranchiseRoyaltyContract(kTenant, c, &error));
    // All the refusals share one message, so the rows differ only in what triggers it.
    QCOMPARE(error, QStringLiteral("Enter franchisee branch name, reported monthly gross sales, and royalty/marketing % rates."));
    // A refusal must leave no trace, neither a contract in the list nor an audit event.
    QCOMPARE(storedList(*fresh, kContracts).size(), 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("franchise_contract_enrolled")), 0);
}

void TestWorkflowSubscriptions::monthBilledOnce_data()
{
    // The second run after a billed 2026-05: a month already billed, an earlier
    // one or a malformed one bills nothing; the next month bills again.
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("billed");
    QTest::newRow("the same month") << QStringLiteral("2026-05") << true << 0;
    // Blanks around the month are accepted, and the padded text still counts as the month already
    // billed.
    QTest::newRow("the same month padded") << QStringLiteral(" 2026-05 ") << true << 0;
    QTest::newRow("an earlier month") << QStringLiteral("2026-04") << true << 0;
    // The year counts too: month 12 is greater than 5, yet 2025-12 lies before 2026-05 and bills
    // nothing.
    QTest::newRow("last year") << QStringLiteral("2025-12") << true << 0;
    // The zero matters for order as well as form: compared as text, 2026-5 sorts after 2026-05 and
    // even after 2026-12.
    QTest::newRow("without a leading zero") << QStringLiteral("2026-5") << false << 0;
    // The shape is right but the month does not exist, so checking for digits and a dash would not
    // be enough.
    QTest::newRow("month 13") << QStringLiteral("2026-13") << false << 0;
    QTest::newRow("a whole date") << QStringLiteral("2026-06-01") << false << 0;
    // The only row that bills: both contracts are due again, and their stored month moves on to
    // 2026-06.
    QTest::newRow("the next month") << QStringLiteral("2026-06") << true << 2;
}

void TestWorkflowSubscriptions::monthBilledOnce()
{
    QFETCH(QString, month);
    QFETCH(bool, accepted);
    QFETCH(int, billed);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FranchiseRoyaltyContract a = contract(QStringLiteral("Westlands"), 1200000, 5, 1.5);
    FranchiseRoyaltyContract b = contract(QStringLiteral("Kilimani"), 800000, 4, 1);
    QString error;
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, a, &error));
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, b, &error));
    int count = -1;
    double total = -1;
    QVERIFY2(fresh->billFranchiseRoyalties(kTenant, QStringLiteral("2026-05"), &count, &total, &error), qPrintable(error));
    QCOMPARE(count, 2);
    // Westlands owes 60,000 + 18,000 = 78,000, and Kilimani 800,000 × 4% + 800,000 × 1% = 40,000.
    QCOMPARE(total, 78000.0 + 40000.0);

    checkSecondRun(
        *fresh, kContracts,
        [&](int *n, double *sum, QString *why) { return fresh->billFranchiseRoyalties(kTenant, month, n, sum, why); },
        accepted, billed, 2);
    // A failed check in the helper returned only from the helper; without this line the test would
    // run on and report follow-up failures.
    if (QTest::currentTestFailed()) return;
    // Only when something was billed does the stored month equal the row's month. In the other
    // rows it stays at 2026-05, while the row holds an earlier, padded or malformed month.
    if (billed > 0)
        for (const FranchiseRoyaltyContract &c : fresh->loadFranchiseRoyaltyContracts(kTenant))
            QCOMPARE(c.last_billed_year_month, month);
}

// Enrols three contracts of which one can be billed: the second has its stored status altered, and
// the third owes less than a cent.
void TestWorkflowSubscriptions::onlyActiveContractsAreBilled()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FranchiseRoyaltyContract active = contract(QStringLiteral("Westlands"), 1200000, 5, 1.5);
    FranchiseRoyaltyContract capital = contract(QStringLiteral("Karen"), 1200000, 5, 1.5);
    // 0.5 × 1% = 0.005, under a cent, so this contract passes enrolment but gets no invoice.
    FranchiseRoyaltyContract tiny = contract(QStringLiteral("Ruaka"), 0.5, 1, 0);
    QString error;
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, active, &error));
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, capital, &error));
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, tiny, &error));
    // Another desk wrote the status in its own letter case.
    QJsonArray list = storedList(*fresh, kContracts);
    // QJsonArray::at and toObject give copies, so the changed object has to be put back with
    // replace or the edit would be lost.
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list.at(i).toObject();
        // The status is matched exactly: "Active" is not "active", so Karen is passed over. Its id
        // is known here because enrolment wrote it into the caller's object.
        if (o.value(QLatin1String("id")).toString() == capital.id) o.insert(QStringLiteral("status"), QStringLiteral("Active"));
        list.replace(i, o);
    }
    // Written straight to the stored key, past the enrolment method, which would set the status to
    // "active" itself.
    fresh->writeSecureValue(QString::fromUtf8(kContracts) + kTenant,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    int count = -1;
    double total = -1;
    QVERIFY2(fresh->billFranchiseRoyalties(kTenant, QStringLiteral("2026-05"), &count, &total, &error), qPrintable(error));
    QCOMPARE(count, 1);
    // Karen has the same sales and rates as Westlands, so billing it as well would show as
    // 156,000.
    QCOMPARE(total, 78000.0);
    QCOMPARE(fresh->listDocuments(kTenant, QStringLiteral("invoice")).front().customer_name, QStringLiteral("Westlands"));
}

// Lets the first invoice succeed and the last one fail, which shows whether the month is undone as
// a whole. A fault on the first invoice would prove nothing about those already written.
void TestWorkflowSubscriptions::faultOnLastInvoiceLeavesNone()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // 300,000 × (5% + 1%) = 18,000, the total the trigger below waits for; Westlands comes to
    // 78,000 and gets through.
    FranchiseRoyaltyContract last = contract(QStringLiteral("Kilimani"), 300000, 5, 1);
    FranchiseRoyaltyContract first = contract(QStringLiteral("Westlands"), 1200000, 5, 1.5);
    QString error;
    // Newest first: Westlands is invoiced first, Kilimani last.
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, last, &error));
    QVERIFY(fresh->enrollFranchiseRoyaltyContract(kTenant, first, &error));
    // Taken after both enrolments, so that any difference later can only come from the billing.
    const QString stored = fresh->readSecureValue(QString::fromUtf8(kContracts) + kTenant);
    // RAISE(ABORT) undoes just the failing statement in SQLite and leaves the transaction open.
    // The Westlands invoice therefore disappears only if the billing method rolls back itself. The
    // trigger is temporary and belongs to this connection.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_last BEFORE INSERT ON main.documents "
                        "WHEN NEW.grand_total = 18000 BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    int count = -1;
    double total = -1;
    QVERIFY(!fresh->billFranchiseRoyalties(kTenant, QStringLiteral("2026-05"), &count, &total, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue a franchise royalty invoice; nothing was billed."));
    // The results are reset on failure: a caller must not see the one invoice and 78,000 reached
    // before the fault.
    QCOMPARE(count, 0);
    QCOMPARE(total, 0.0);
    QCOMPARE(invoiceCount(*fresh), 0);
    // If Westlands kept 2026-05 as its billed month, the repeat below would pass it over and its
    // invoice would be lost.
    QCOMPARE(fresh->readSecureValue(QString::fromUtf8(kContracts) + kTenant), stored);
    QCOMPARE(auditCount(*fresh, QStringLiteral("franchise_royalties_billed")), 0);

    // Once the fault is gone the whole month is billed.
    QVERIFY(fresh->exec("DROP TRIGGER fault_last;"));
    QVERIFY2(fresh->billFranchiseRoyalties(kTenant, QStringLiteral("2026-05"), &count, &total, &error), qPrintable(error));
    QCOMPARE(count, 2);
    QCOMPARE(total, 78000.0 + 18000.0);
}

// ---- fibre subscribers ----

void TestWorkflowSubscriptions::fibreActivationReceipt_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    // First month 4500 plus deposit 3000.
    QTest::newRow("month and router deposit") << 3000.0 << 2 << 7500.0;
    // A cent gets no line of its own and no held-deposit entry, but it does count in the total.
    QTest::newRow("a cent of deposit is no line") << 0.01 << 1 << 4500.01;
    QTest::newRow("no router deposit") << 0.0 << 1 << 4500.0;
}

void TestWorkflowSubscriptions::fibreActivationReceipt()
{
    QFETCH(double, deposit);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    IspFiberSubscriber s = subscriber(QStringLiteral("Wambui"), 4500, deposit);
    // Set on purpose to show that enrolment ignores the status passed in and puts a new subscriber
    // online.
    s.status = QStringLiteral("suspended_nonpayment");
    FinancialDocument receipt;
    QString error;
    // The empty payment method falls back to M-Pesa, as checked on the receipt below.
    QVERIFY2(fresh->enrollIspFiberSubscriber(kTenant, s, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(s.subscriber_number, QStringLiteral("ISP-FBR-0001"));
    QCOMPARE(s.status, QStringLiteral("active_online"));
    QCOMPARE(s.initial_deposit_receipt_doc, receipt.doc_number);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.line_items.size(), lines);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("ISP-FBR-0001 — Home Fiber 40 Mbps (Initial Month)"));
    // Sums such as 4500.01 have no exact binary form, hence a tolerance instead of an exact
    // comparison.
    QVERIFY(std::abs(receipt.grand_total - total) < 1e-9);
    QCOMPARE(receipt.notes, QStringLiteral("FTTH Activation ISP-FBR-0001 (Home Fiber 40 Mbps · ONT HW-GPON-88412)"));
    // The router deposit is held for the subscriber, on its own untaxed line.
    const std::vector<FinancialDocument> stored = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    QCOMPARE(int(stored.size()), 1);
    const QJsonObject meta = metadataOf(stored.front());
    // One line means no deposit worth holding, for the 0.01 row as well as the 0 row, and then the
    // key must be absent rather than present with zero.
    if (lines == 1) {
        QVERIFY(!meta.contains(QLatin1String(kDepositHeldKey)));
    } else {
        QCOMPARE(meta.value(QLatin1String(kDepositHeldKey)), QJsonValue(deposit));
        QCOMPARE(stored.front().line_items.at(1).tax_rate, 0.0);
        QCOMPARE(stored.front().line_items.at(1).lineTotal(), deposit);
    }
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Enrolled ISP-FBR-0001 (Wambui · ONT HW-GPON-88412)"));
    // Activation does not mark a month as billed, so the monthly run can still bill the month of
    // joining; fibreMonthBilledOnce relies on this.
    QVERIFY(fresh->loadIspFiberSubscribers(kTenant).front().last_billed_year_month.isEmpty());
}

void TestWorkflowSubscriptions::fibreMonthBilledOnce_data()
{
    // After 2026-05 was billed to both subscribers online.
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("billed");
    QTest::newRow("the same month") << QStringLiteral("2026-05") << true << 0;
    QTest::newRow("an earlier month") << QStringLiteral("2026-04") << true << 0;
    QTest::newRow("without a leading zero") << QStringLiteral("2026-5") << false << 0;
    QTest::newRow("words") << QStringLiteral("May 2026") << false << 0;
    QTest::newRow("the next month") << QStringLiteral("2026-06") << true << 2;
}

void TestWorkflowSubscriptions::fibreMonthBilledOnce()
{
    QFETCH(QString, month);
    QFETCH(bool, accepted);
    QFETCH(int, billed);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    IspFiberSubscriber a = subscriber(QStringLiteral("Wambui"), 4500, 0);
    IspFiberSubscriber b = subscriber(QStringLiteral("Kamau"), 2999, 0);
    // A tariff of one cent is refused at enrolment, so two subscribers remain and every count of 2
    // below holds.
    IspFiberSubscriber free = subscriber(QStringLiteral("Staff line"), 0.01, 0);
    QString error;
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, a, QString(), nullptr, &error));
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, b, QString(), nullptr, &error));
    QVERIFY(!fresh->enrollIspFiberSubscriber(kTenant, free, QString(), nullptr, &error));
    int count = -1;
    double total = -1;
    // The month a subscriber joins is billed too: the activation paid an initial month.
    QVERIFY2(fresh->updateIspFiberSubscribers(kTenant, QStringLiteral(" 2026-05 "), QString(), false, &count, &total, &error),
             qPrintable(error));
    QCOMPARE(count, 2);
    // 4500 + 2999; the refused line adds nothing.
    QCOMPARE(total, 7499.0);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Updated ISP FTTH ledger (billed=2)"));
    const std::vector<FinancialDocument> invoices = fresh->listDocuments(kTenant, QStringLiteral("invoice"));
    QCOMPARE(invoices.size(), size_t(2));
    // These checks hold for either invoice, so the order in which they are listed does not matter.
    for (const FinancialDocument &inv : invoices) {
        QCOMPARE(inv.status, QStringLiteral("sent"));
        QCOMPARE(inv.line_items.size(), 1);
        QVERIFY(inv.line_items.front().name.endsWith(QStringLiteral("— Home Fiber 40 Mbps (2026-05)")));
    }

    checkSecondRun(
        *fresh, kSubscribers,
        [&](int *n, double *sum, QString *why) {
            // With an empty id no subscriber is singled out, so the false flag changes no status
            // and the call is a plain billing run.
            return fresh->updateIspFiberSubscribers(kTenant, month, QString(), false, n, sum, why);
        },
        accepted, billed, 2);
}

void TestWorkflowSubscriptions::fibreSuspensionAndReconnection()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    IspFiberSubscriber a = subscriber(QStringLiteral("Wambui"), 4500, 0);
    IspFiberSubscriber b = subscriber(QStringLiteral("Kamau"), 3000, 0);
    QString error;
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, a, QString(), nullptr, &error));
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, b, QString(), nullptr, &error));
    // Loads the ledger anew on each call, so it shows what was stored and not the local objects,
    // which later updates do not receive. An unknown id gives an empty string, which matches
    // neither status.
    const auto statusOf = [&](const QString &id) {
        for (const IspFiberSubscriber &s : fresh->loadIspFiberSubscribers(kTenant))
            if (s.id == id) return s.status;
        return QString();
    };

    // Suspended without a month: only the status changes, and it is written.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    int count = -1;
    // The total pointer may be null. The empty month means no billing is asked for, so the count
    // is 0, yet the call succeeds and still signals once for the status change.
    QVERIFY2(fresh->updateIspFiberSubscribers(kTenant, QString(), a.id, true, &count, nullptr, &error), qPrintable(error));
    QCOMPARE(count, 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(statusOf(a.id), QStringLiteral("suspended_nonpayment"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Updated ISP FTTH ledger (billed=0)"));

    // The month's run passes the suspended subscriber over.
    double total = -1;
    // The false flag comes without an id, so it does not put Wambui back online: only Kamau's 3000
    // is billed.
    QVERIFY(fresh->updateIspFiberSubscribers(kTenant, QStringLiteral("2026-05"), QString(), false, &count, &total, &error));
    QCOMPARE(count, 1);
    QCOMPARE(total, 3000.0);

    // Reconnected in a call that names the month: billed for it at once.
    QVERIFY(fresh->updateIspFiberSubscribers(kTenant, QStringLiteral("2026-05"), a.id, false, &count, &total, &error));
    QCOMPARE(statusOf(a.id), QStringLiteral("active_online"));
    QCOMPARE(count, 1);
    QCOMPARE(total, 4500.0);
    // One invoice from the month's run and one from the reconnection.
    QCOMPARE(invoiceCount(*fresh), 2);
}

void TestWorkflowSubscriptions::fibreUnknownSubscriberIsRefused_data()
{
    QTest::addColumn<QString>("id"); // "*" stands for the listed subscriber's id padded with blanks
    QTest::newRow("no such subscriber") << QStringLiteral("no-such-subscriber");
    QTest::newRow("the id with blanks around it") << QStringLiteral("*");
}

void TestWorkflowSubscriptions::fibreUnknownSubscriberIsRefused()
{
    QFETCH(QString, id);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    IspFiberSubscriber a = subscriber(QStringLiteral("Wambui"), 4500, 0);
    QString error;
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, a, QString(), nullptr, &error));
    const QString stored = fresh->readSecureValue(QString::fromUtf8(kSubscribers) + kTenant);
    // The real id with a blank on each side must fail too: ids are matched exactly, although
    // blanks around a month are tolerated.
    const QString asked = id == QLatin1String("*") ? QStringLiteral(" %1 ").arg(a.id) : id;
    int count = -1;
    // Not even the month named with it is billed: the desk reports the failure whole.
    QVERIFY(!fresh->updateIspFiberSubscribers(kTenant, QStringLiteral("2026-05"), asked, true, &count, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Fibre subscriber not found."));
    QCOMPARE(count, 0);
    // Unchanged text shows that neither the suspension nor the billing month reached the ledger.
    QCOMPARE(fresh->readSecureValue(QString::fromUtf8(kSubscribers) + kTenant), stored);
    QCOMPARE(invoiceCount(*fresh), 0);
}

void TestWorkflowSubscriptions::fibreFaultOnLastInvoiceLeavesNone()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Enrolled first so as to be invoiced last; the fault then strikes after Wambui's 4500 has
    // been written.
    IspFiberSubscriber last = subscriber(QStringLiteral("Kamau"), 2999, 0);
    IspFiberSubscriber first = subscriber(QStringLiteral("Wambui"), 4500, 0);
    QString error;
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, last, QString(), nullptr, &error));
    QVERIFY(fresh->enrollIspFiberSubscriber(kTenant, first, QString(), nullptr, &error));
    const QString stored = fresh->readSecureValue(QString::fromUtf8(kSubscribers) + kTenant);
    // Matches Kamau's tariff of 2999 and only invoices, and is created after the enrolments so
    // that his activation receipt for the same amount goes through.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_last BEFORE INSERT ON main.documents "
                        "WHEN NEW.doc_type = 'invoice' AND NEW.grand_total = 2999 "
                        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    int count = -1;
    QVERIFY(!fresh->updateIspFiberSubscribers(kTenant, QStringLiteral("2026-05"), QString(), false, &count, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue an FTTH monthly invoice; nothing was billed."));
    QCOMPARE(count, 0);
    QCOMPARE(invoiceCount(*fresh), 0);
    QCOMPARE(fresh->readSecureValue(QString::fromUtf8(kSubscribers) + kTenant), stored);
}

// ---- tour manifests ----

void TestWorkflowSubscriptions::manifestReceipt_data()
{
    QTest::addColumn<int>("pax");
    QTest::addColumn<double>("levy");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("paidBy");
    // All 7 seats taken is still allowed, and 101,500 + 18,000 = 119,500. The empty method becomes
    // M-Pesa; the plain literal fits the QString column because Qt Test converts it.
    QTest::newRow("a full boat with its park levy") << 7 << 18000.0 << QString() << 2 << 7 * 14500.0 + 18000.0 << "M-Pesa";
    // 6 × 14500 = 87,000 plus the cent. A method that is given is kept as it stands, blanks
    // included.
    QTest::newRow("a cent of levy has no line but counts") << 6 << 0.01 << QStringLiteral(" Card ") << 1 << 6 * 14500.0 + 0.01
                                                            << " Card ";
}

void TestWorkflowSubscriptions::manifestReceipt()
{
    QFETCH(int, pax);
    QFETCH(double, levy);
    QFETCH(QString, method);
    QFETCH(int, lines);
    QFETCH(double, total);
    QFETCH(QString, paidBy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SafariVesselTourManifest m = manifest(7, pax, levy);
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordSafariVesselTourManifest(kTenant, m, method, &receipt, &error), qPrintable(error));
    QCOMPARE(m.manifest_number, QStringLiteral("SAF-MNF-0001"));
    QCOMPARE(m.status, QStringLiteral("manifest_cleared_departed"));
    QCOMPARE(m.receipt_doc_number, receipt.doc_number);
    QCOMPARE(receipt.payment_method, paidBy);
    QCOMPARE(receipt.customer_name, QStringLiteral("Mr Odhiambo"));
    QCOMPARE(receipt.line_items.size(), lines);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("SAF-MNF-0001 — Excursion / Charter Seats (MV Lamu Star)"));
    // The first line carries the passengers booked as its quantity, not the seats available.
    QCOMPARE(receipt.line_items.front().qty, double(pax));
    QVERIFY(std::abs(receipt.grand_total - total) < 1e-9);
    QCOMPARE(receipt.notes, QStringLiteral("Safari / Boat Charter Manifest SAF-MNF-0001 (MV Lamu Star · %1/7 seats)").arg(pax));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Cleared SAF-MNF-0001 (MV Lamu Star · %1/7 pax)").arg(pax));
    // Checks the stored manifest, not just the caller's object, so the link to the receipt
    // survives a reload.
    QCOMPARE(fresh->loadSafariVesselTourManifests(kTenant).front().receipt_doc_number, receipt.doc_number);
}

void TestWorkflowSubscriptions::overbookedManifestStoresNothing()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // One passenger over the limit, the closest case to the full vessel that manifestReceipt
    // accepts.
    SafariVesselTourManifest m = manifest(7, 8, 18000);
    QString error;
    QVERIFY(!fresh->recordSafariVesselTourManifest(kTenant, m, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Manifest Capacity Gate Blocked: Booked passengers exceed licensed vessel/cruiser seat capacity."));
    // The capacity check comes before numbering, so the refusal leaves the caller's object without
    // a number.
    QVERIFY(m.manifest_number.isEmpty());
    QCOMPARE(storedList(*fresh, "safari_vessel_tour_manifests_").size(), 0);
    QCOMPARE(postingsOf(*fresh).documents, 0);
}

void TestWorkflowSubscriptions::failedReceiptLeavesNoManifest()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Blocks writes to the documents table, so the manifest is valid and fails only when its
    // receipt is issued.
    QVERIFY(fresh->failWritesTo("documents"));
    SafariVesselTourManifest m = manifest(7, 6, 18000);
    QString error;
    QVERIFY(!fresh->recordSafariVesselTourManifest(kTenant, m, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue safari/charter manifest receipt."));
    // The number is already in the caller's object when the receipt fails, so a filled number does
    // not prove that the manifest was stored; the return value does.
    QCOMPARE(m.manifest_number, QStringLiteral("SAF-MNF-0001"));
    QCOMPARE(storedList(*fresh, "safari_vessel_tour_manifests_").size(), 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("safari_manifest_cleared")), 0);
}

// ---- water kiosk shifts ----

namespace {

// The rates are fixed so that only readings, bowser volume and money vary. A cubic metre is 50
// cans of 20 litres, so water through the taps brings 50 × 5 = 250 per m³ against 180 from a
// bowser.
WaterKioskShiftLog kioskShift(double opening, double closing, double bowser, double remitted)
{
    WaterKioskShiftLog s;
    s.kiosk_or_tap_name = QStringLiteral("Kiosk #1 Community Tap");
    s.opening_meter_cubic_m = opening;
    s.closing_meter_cubic_m = closing;
    s.kiosk_20l_rate = 5;
    s.bowser_bulk_cubic_m = bowser;
    s.bowser_bulk_rate_per_cubic_m = 180;
    s.cash_and_mpesa_remitted = remitted;
    return s;
}

} // namespace

// 30 m³ with 10 to bowsers: 20 × 50 cans × 5 + 10 × 180 = 6800 expected.
void TestWorkflowSubscriptions::kioskShiftReconciled_data()
{
    QTest::addColumn<double>("bowser");
    QTest::addColumn<double>("remitted");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("receipted");
    QTest::addColumn<QString>("severity");
    QTest::newRow("handed in in full") << 10.0 << 6800.0 << 6800.0 << 6800.0 << "info";
    // A shortfall of exactly 50 is still tolerated; the next row, at 50.01, is the first to raise
    // a warning.
    QTest::newRow("short by exactly fifty") << 10.0 << 6750.0 << 6800.0 << 6750.0 << "info";
    QTest::newRow("short by a cent more") << 10.0 << 6749.99 << 6800.0 << 6749.99 << "warning";
    // Only a shortfall warns. The receipt shows the 9000 handed in, not the 6800 expected.
    QTest::newRow("a surplus") << 10.0 << 9000.0 << 6800.0 << 9000.0 << "info";
    // A remittance of 0 is read as not entered and replaced by the expected 6800, so it raises no
    // shortfall warning.
    QTest::newRow("nothing handed in is taken as expected") << 10.0 << 0.0 << 6800.0 << 6800.0 << "info";
    // 40 × 180 = 7200. The tap volume stops at zero; counted as 30 - 40 = -10 m³ it would take off
    // 2500 and leave 4700.
    QTest::newRow("more to bowsers than metered") << 40.0 << 0.0 << 7200.0 << 7200.0 << "info";
    // The volume counts as 0, so all 30 m³ go through the taps: 30 × 250 = 7500.
    QTest::newRow("a negative bowser volume is none") << -5.0 << 7500.0 << 7500.0 << 7500.0 << "info";
}

void TestWorkflowSubscriptions::kioskShiftReconciled()
{
    QFETCH(double, bowser);
    QFETCH(double, remitted);
    QFETCH(double, expected);
    QFETCH(double, receipted);
    QFETCH(QString, severity);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The readings are 30 m³ apart in every row, which is why the notes below can hold a fixed
    // 30.0.
    WaterKioskShiftLog s = kioskShift(1200, 1230, bowser, remitted);
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordWaterKioskShiftLog(kTenant, s, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(s.shift_log_number, QStringLiteral("WTR-KSK-0001"));
    // The amount is written back into the caller's object: in the rows that pass 0 it now holds
    // the expected takings.
    QCOMPARE(s.cash_and_mpesa_remitted, receipted);
    QCOMPARE(s.bowser_bulk_cubic_m, bowser); // stored as passed
    QCOMPARE(receipt.grand_total, receipted);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Kiosk #1 Community Tap"));
    QCOMPARE(receipt.notes, QStringLiteral("Water Kiosk & Bowser Shift WTR-KSK-0001 (30.0 m³ total)"));
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("WTR-KSK-0001 — 20L Kiosk Taps & Bowser Water Shift"));
    QCOMPARE(s.receipt_doc_number, receipt.doc_number);
    // Fetched once so that type, severity and summary are checked on the same event.
    const SecurityAuditEvent audit = newestAudit(*fresh);
    QCOMPARE(audit.event_type, QStringLiteral("water_kiosk_shift_reconciled"));
    QCOMPARE(audit.severity, severity);
    QCOMPARE(audit.summary, QStringLiteral("Reconciled WTR-KSK-0001 (30.0 m³ · Expected KES %1 · Remitted KES %2)")
                                .arg(expected, 0, 'f', 2)
                                .arg(receipted, 0, 'f', 2));
}

void TestWorkflowSubscriptions::kioskMeterBound_data()
{
    QTest::addColumn<double>("closing");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("the same reading") << 1200.0 << false;
    QTest::newRow("below the opening") << 1190.0 << false;
    // Being above the opening is not enough: 0.004 counts as no movement, while the 0.01 of the
    // next row is recorded.
    QTest::newRow("under half a cent on") << 1200.004 << false;
    QTest::newRow("a litre on") << 1200.01 << true;
}

void TestWorkflowSubscriptions::kioskMeterBound()
{
    QFETCH(double, closing);
    QFETCH(bool, recorded);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // With no bowser volume and no money passed, the closing reading alone decides whether the
    // shift is recorded.
    WaterKioskShiftLog s = kioskShift(1200, closing, 0, 0);
    QString error;
    QCOMPARE(fresh->recordWaterKioskShiftLog(kTenant, s, QString(), nullptr, &error), recorded);
    QCOMPARE(int(fresh->loadWaterKioskShiftLogs(kTenant).size()), recorded ? 1 : 0);
    if (!recorded) QCOMPARE(error, QStringLiteral("Closing borehole meter (m³) must exceed opening meter."));
}

// The takings are receipted with the shift or neither is kept: a shift
// stored without its receipt would show money handed in that no document holds.
void TestWorkflowSubscriptions::failedKioskReceiptRecordsNoShift()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo("documents"));
    // A shift that reconciles in full, the same figures as the first row above, so the blocked
    // receipt is the only reason to fail.
    WaterKioskShiftLog s = kioskShift(1200, 1230, 10, 6800);
    QString error;
    QVERIFY(!fresh->recordWaterKioskShiftLog(kTenant, s, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue the water kiosk shift receipt; the shift was not recorded."));
    QVERIFY(fresh->loadWaterKioskShiftLogs(kTenant).empty());
    // The audit trail must not report a reconciliation for a shift that was not kept.
    QCOMPARE(auditCount(*fresh, QStringLiteral("water_kiosk_shift_reconciled")), 0);
}

// Supplies a main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowSubscriptions)
#include "tst_workflowsubscriptions.moc"
