// Workshop job cards and recurring invoice schedules.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// An empty item id makes a free line named "misc" that points at no product. Tax is a percentage
// and defaults to none, so callers that check totals with tax must pass it.
DocumentLineItem part(const QString &itemId, double qty, double price, double tax = 0,
                      const QString &variantId = QString())
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.variant_id = variantId;
    l.name = itemId.isEmpty() ? QStringLiteral("misc") : itemId;
    l.qty = qty;
    l.unit_price = price;
    l.discount_percent = 0;
    l.tax_rate = tax;
    return l;
}

// The default card comes to 3356: labour of 1500 without tax, plus two screens at 800 with 16% tax
// (1600 + 256). The billing checks rest on these figures, so changing a default here changes their
// expected totals. No status, id or job number is set; the tests read those after saving.
ServiceJobCard card(double labour = 1500, double deposit = 0)
{
    ServiceJobCard c;
    c.customer_name = QStringLiteral("Otieno");
    c.customer_phone = QStringLiteral("0722000111");
    c.asset_description = QStringLiteral("Samsung A14");
    c.serial_or_plate = QStringLiteral("IMEI-1");
    c.labour_charge = labour;
    c.deposit_paid = deposit;
    c.parts_used = {part(QStringLiteral("screen"), 2, 800, 16)};
    return c;
}

// Text that is not a JSON object gives an empty object, so a lookup yields an empty value and the
// comparison in the test fails there.
QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

} // namespace

// Each test drives a real vault database through its public calls, then reads the records back to
// see what was stored. The card tests save a job card and collect it, which issues a document and
// closes the card. The schedule tests save a schedule and run it for a chosen date, which issues
// an invoice and moves the next date on. Qt Test calls init and cleanup around each data row too,
// so numbering starts over and no row sees another's records.
class TestServiceDesks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cardRefusals_data();
    void cardRefusals();
    void cardNumberingAndReplace();
    void billing_data();
    void billing();
    void smallLabourAddsNoLine();
    void billedOnce_data();
    void billedOnce();
    void closedCardStaysClosed_data();
    void closedCardStaysClosed();
    void partsFromStock_data();
    void partsFromStock();
    void partsOfVariantProductRefused();
    void failedBillLeavesCardOpen();

    void scheduleRefusals();
    void runAcrossMonthEnds_data();
    void runAcrossMonthEnds();
    void weeklyCatchesUpOnePeriodPerRun();
    void notDueOrInactive();
    void invoiceFromSchedule();
    void scheduledGoodsLeaveTheShelf_data();
    void scheduledGoodsLeaveTheShelf();
    void deleteSchedule();
    void unsavedRunLeavesNoInvoice();

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // The path lets a test open the same database file beside the vault and plant a trigger that
    // makes a write fail.
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // The price is fixed at 800 and the name equals the id; the tests that use this helper look at
    // stock, not at money.
    void product(const QString &id, double stock, bool tracked = true,
                 const QList<ProductVariant> &variants = {})
    {
        InventoryItem i;
        i.id = id;
        i.tenant_id = kTenant;
        i.name = id;
        i.stock_qty = stock;
        i.unit_price = 800;
        i.track_inventory = tracked;
        i.variants = variants;
        QVERIFY(vault()->saveInventoryItem(i, false));
    }
    // A missing product gives -1, which cannot be mistaken for a shelf that has run down to 0.
    double stock(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i.stock_qty;
        return -1;
    }
    // The default schedule bills one free line of 10000 with 16% tax, so it moves no stock. The
    // returned copy is the one the save worked on, so it carries the id and schedule number that
    // the tests use later.
    RecurringSchedule schedule(const QString &date, const QString &frequency = QStringLiteral("monthly"))
    {
        RecurringSchedule s;
        s.customer_name = QStringLiteral("Acme Ltd");
        s.frequency = frequency;
        s.next_run_date = date;
        s.items = {part(QString(), 1, 10000, 16)};
        // QVERIFY leaves its function with a bare return, which does not compile in a function
        // that returns a schedule. The lambda returns void and so gives the macro a place to
        // stand.
        [&] { QVERIFY(vault()->saveRecurringSchedule(kTenant, s)); }();
        return s;
    }
    // Reads the stored state afresh, since a run changes the vault's record and not the copy a
    // test holds. An unknown id gives a default schedule, whose fields then fail the comparisons.
    RecurringSchedule storedSchedule(const QString &id)
    {
        for (const RecurringSchedule &s : vault()->loadRecurringSchedules(kTenant))
            if (s.id == id) return s;
        return {};
    }
};

void TestServiceDesks::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // open() returns the error text, so an empty string means success.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestServiceDesks::cleanup()
{
    m_fresh.reset();
}

void TestServiceDesks::cardRefusals_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("asset");
    // The names are blanks, not empty strings, so a check for emptiness without trimming would let
    // these rows through.
    QTest::newRow("no customer") << QStringLiteral("  ") << QStringLiteral("Laptop");
    QTest::newRow("no asset") << QStringLiteral("Otieno") << QStringLiteral(" ");
}

void TestServiceDesks::cardRefusals()
{
    ServiceJobCard c = card();
    QFETCH(QString, customer);
    QFETCH(QString, asset);
    c.customer_name = customer;
    c.asset_description = asset;
    QString error;
    QVERIFY(!vault()->saveServiceJobCard(kTenant, c, false, &error));
    QVERIFY(!error.isEmpty());
    // A refusal must also leave nothing behind, not merely return false.
    QVERIFY(vault()->loadServiceJobCards(kTenant).empty());
}

void TestServiceDesks::cardNumberingAndReplace()
{
    std::vector<ServiceJobCard> saved;
    for (int i = 0; i < 5; ++i) {
        ServiceJobCard c = card();
        // Saving writes the id and job number back into c; the copy pushed next relies on that, so
        // the push must follow the save.
        QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
        saved.push_back(c);
    }
    QCOMPARE(saved.back().job_number, QStringLiteral("JOB-0005"));
    // The second card saved already has an id, so saving it again replaces the stored card: the
    // count stays five and the number stays JOB-0002.
    ServiceJobCard edit = saved[1];
    edit.status = QStringLiteral("repairing");
    QVERIFY(vault()->saveServiceJobCard(kTenant, edit, false));
    const auto cards = vault()->loadServiceJobCards(kTenant);
    QCOMPARE(cards.size(), std::size_t(5));
    QCOMPARE(cards[0].job_number, QStringLiteral("JOB-0005")); // newest first
    // Newest first puts cards 5, 4, 3, 2 and 1 at indexes 0 to 4, so the second card stays at
    // index 3. An edit does not move it to the front.
    QCOMPARE(cards[3].id, edit.id);
    QCOMPARE(cards[3].status, QStringLiteral("repairing"));
    QCOMPARE(cards[3].job_number, QStringLiteral("JOB-0002"));
}

void TestServiceDesks::billing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("storedMethod");
    QTest::addColumn<double>("paid");
    QTest::newRow("cash") << QStringLiteral("Cash") << 0.0 << "receipt"
                          << "paid"
                          << "Cash" << 3356.0;
    // A blank method is billed as cash: it gives a paid receipt, and "Cash" is what gets stored.
    QTest::newRow("blank method") << QString() << 0.0 << "receipt"
                                  << "paid"
                                  << "Cash" << 3356.0;
    // The lower-case phrase "on credit" also counts as credit and is stored as typed. The 1000
    // deposit is the amount paid, which makes the invoice partial.
    QTest::newRow("credit with deposit") << QStringLiteral("on credit") << 1000.0 << "invoice"
                                         << "partial"
                                         << "on credit" << 1000.0;
    QTest::newRow("credit without deposit") << QStringLiteral("Credit") << 0.0 << "invoice"
                                            << "unpaid"
                                            << "Credit" << 0.0;
    // The deposit of 5000 exceeds the bill of 3356, so the paid amount stops at 3356 and the
    // invoice is paid.
    QTest::newRow("credit, deposit covers all") << QStringLiteral("Credit") << 5000.0 << "invoice"
                                                << "paid"
                                                << "Credit" << 3356.0;
}

void TestServiceDesks::billing()
{
    QFETCH(QString, method);
    QFETCH(double, deposit);
    ServiceJobCard c = card(1500, deposit);
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    FinancialDocument doc;
    QString error;
    QVERIFY2(vault()->collectServiceJobCard(kTenant, c.id, method, &doc, &error), qPrintable(error));
    QTEST(doc.doc_type, "type");
    QTEST(doc.status, "status");
    QTEST(doc.payment_method, "storedMethod");
    // Labour of 1500 and parts of 1600 make 3100. Tax falls on the parts alone, 16% of 1600 being
    // 256, for a total of 3356.
    QCOMPARE(doc.subtotal, 3100.0);
    QCOMPARE(doc.tax_total, 256.0);
    QCOMPARE(doc.grand_total, 3356.0);
    QCOMPARE(doc.line_items.size(), 2);
    // The labour line comes first, before the parts, and names the asset and the job number.
    QCOMPARE(doc.line_items[0].name,
             QStringLiteral("Workshop / Service Labour — Samsung A14 (%1)").arg(c.job_number));
    FinancialDocument stored;
    // The document is read back by id, so the paid amount and metadata are checked as stored, not
    // as returned by the call.
    QVERIFY(vault()->findDocument(kTenant, doc.id, &stored));
    QTEST(stored.amountPaid(), "paid");
    QCOMPARE(metaOf(stored).value(QLatin1String("job_number")).toString(), c.job_number);
    if (doc.doc_type == QLatin1String("receipt") && deposit > 0)
        QCOMPARE(metaOf(stored).value(QLatin1String("amount_collected")).toDouble(), 3356.0 - deposit);
    // Collecting must change the card as well: it is closed and carries the number of the document
    // that billed it.
    const ServiceJobCard after = vault()->loadServiceJobCards(kTenant).front();
    QCOMPARE(after.status, QStringLiteral("collected"));
    QCOMPARE(after.invoice_doc_number, doc.doc_number);
}

void TestServiceDesks::smallLabourAddsNoLine()
{
    // Labour of half a cent is too small to bill, so the document holds the screens alone: 1600 +
    // 256 = 1856.
    ServiceJobCard c = card(0.005);
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    FinancialDocument doc;
    QVERIFY(vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), &doc));
    QCOMPARE(doc.line_items.size(), 1);
    QCOMPARE(doc.grand_total, 1856.0);
}

void TestServiceDesks::billedOnce_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("collected") << QStringLiteral("collected");
    QTest::newRow("cancelled") << QStringLiteral("cancelled");
}

void TestServiceDesks::billedOnce()
{
    QFETCH(QString, status);
    ServiceJobCard c = card();
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    if (status == QLatin1String("collected")) {
        QVERIFY(vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), nullptr));
    } else {
        // A card is cancelled by an ordinary save with the new status. c has its id from the first
        // save, so this replaces the card and adds no second one.
        c.status = status;
        QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    }
    // The count is taken after the card is closed. The collected row already has its one document
    // by then, and the refused attempt must not add another.
    const auto before = vault()->listDocuments(kTenant, QString()).size();
    QString error;
    QVERIFY(!vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), nullptr, &error));
    QVERIFY(error.contains(c.job_number));
    QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), before);
    // An unknown id gets its own message, distinct from the refusal of a closed card, which names
    // the job number.
    QVERIFY(!vault()->collectServiceJobCard(kTenant, QStringLiteral("nope"), QStringLiteral("Cash"), nullptr,
                                            &error));
    QCOMPARE(error, QStringLiteral("The job card was not found."));
}

void TestServiceDesks::closedCardStaysClosed_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("copyStatus");
    QTest::newRow("collected, earlier copy received") << QStringLiteral("collected") << QStringLiteral("received");
    QTest::newRow("collected, earlier copy in progress") << QStringLiteral("collected") << QStringLiteral("in_progress");
    QTest::newRow("cancelled, earlier copy received") << QStringLiteral("cancelled") << QStringLiteral("received");
    // The copy claims a closed status too, but the stored one wins: a cancelled card cannot become
    // collected through a plain save.
    QTest::newRow("cancelled, copy says collected") << QStringLiteral("cancelled") << QStringLiteral("collected");
}

// Saving an earlier copy of a closed card (a second window, a stale form)
// keeps it closed: collecting it afterwards bills nothing a second time.
void TestServiceDesks::closedCardStaysClosed()
{
    QFETCH(QString, status);
    QFETCH(QString, copyStatus);
    ServiceJobCard c = card();
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    // The copy is taken after the first save, so it has the card's id, and before the closing, so
    // it knows nothing of the bill.
    ServiceJobCard earlier = c;
    QString billed;
    if (status == QLatin1String("collected")) {
        FinancialDocument doc;
        QVERIFY(vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), &doc));
        billed = doc.doc_number;
    } else {
        c.status = status;
        QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    }
    earlier.status = copyStatus;
    // The stale copy has no document number. Were it stored as it is, the link from the card to
    // its bill would be lost.
    earlier.invoice_doc_number.clear();
    earlier.diagnosis_notes = QStringLiteral("Edited later");
    QVERIFY(vault()->saveServiceJobCard(kTenant, earlier, false));
    // The save also corrects the caller's copy, putting the stored status back into it, so a
    // window that keeps using the copy sees the card closed.
    QCOMPARE(earlier.status, status);
    const auto cards = vault()->loadServiceJobCards(kTenant);
    QCOMPARE(cards.size(), std::size_t(1));
    QCOMPARE(cards.front().status, status);
    // For a cancelled card billed was never filled, so this expects the card to have no document
    // number.
    QCOMPARE(cards.front().invoice_doc_number, billed);
    // Closing a card freezes its status and bill link, not its notes: an edit to the diagnosis
    // still goes through.
    QCOMPARE(cards.front().diagnosis_notes, QStringLiteral("Edited later"));
    const auto before = vault()->listDocuments(kTenant, QString()).size();
    QString error;
    QVERIFY(!vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), nullptr, &error));
    QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), before);
}

void TestServiceDesks::partsFromStock_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<double>("qty");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("after");
    QTest::newRow("taken") << QStringLiteral("p") << 2.0 << true << 3.0;
    // Seven are taken from five: the save succeeds and the stock stops at 0 instead of going to
    // -2.
    QTest::newRow("never below zero") << QStringLiteral("p") << 7.0 << true << 0.0;
    // A line without an item id belongs to no product, so the five on the shelf stay.
    QTest::newRow("no item id") << QString() << 2.0 << true << 5.0;
    QTest::newRow("no quantity") << QStringLiteral("p") << 0.0 << true << 5.0;
    QTest::newRow("untracked") << QStringLiteral("p") << 2.0 << false << 5.0;
}

void TestServiceDesks::partsFromStock()
{
    QFETCH(QString, itemId);
    QFETCH(double, qty);
    QFETCH(bool, tracked);
    product(QStringLiteral("p"), 5, tracked);
    ServiceJobCard c = card();
    c.parts_used = {part(itemId, qty, 100)};
    // Passing true makes the save take the parts from stock. The billing tests pass false, which
    // is why their "screen" needs no product.
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, true));
    QTEST(stock(QStringLiteral("p")), "after");
}

void TestServiceDesks::partsOfVariantProductRefused()
{
    ProductVariant v;
    v.id = QStringLiteral("v1");
    v.name = QStringLiteral("Black");
    v.stock_qty = 4;
    // The product has a variant with stock of its own, so a part that names only the product does
    // not say which stock to take from.
    product(QStringLiteral("case"), 4, true, {v});
    ServiceJobCard c = card();
    c.parts_used = {part(QStringLiteral("case"), 1, 100)};
    QString error;
    QVERIFY(!vault()->saveServiceJobCard(kTenant, c, true, &error));
    QVERIFY(!error.isEmpty());
    // The card and its stock movement stand or fall together: when the part is refused, no card is
    // stored either.
    QVERIFY(vault()->loadServiceJobCards(kTenant).empty());
    c.parts_used = {part(QStringLiteral("case"), 1, 100, 0, QStringLiteral("v1"))};
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, true, &error));
    // With the variant named, one is taken from its four, leaving 3.
    QCOMPARE(vault()->listInventoryItems(kTenant, false).front().variants.front().stock_qty, 3.0);
}

void TestServiceDesks::failedBillLeavesCardOpen()
{
    ServiceJobCard c = card();
    QVERIFY(vault()->saveServiceJobCard(kTenant, c, false));
    {
        // The trigger makes any insert into documents abort, so billing fails at the database and
        // not at an earlier check. The inner block ends the raw handle's life before the vault is
        // used again.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!vault()->collectServiceJobCard(kTenant, c.id, QStringLiteral("Cash"), nullptr, &error));
    QVERIFY(!error.isEmpty());
    // The card keeps its earlier status when the document cannot be written. Otherwise it would be
    // closed without a bill and could not be collected again.
    QCOMPARE(vault()->loadServiceJobCards(kTenant).front().status, QStringLiteral("received"));
}

void TestServiceDesks::scheduleRefusals()
{
    RecurringSchedule s;
    s.customer_name = QStringLiteral("Acme");
    QString error;
    // The customer is given but there are no lines, so the missing lines are what is refused here.
    QVERIFY(!vault()->saveRecurringSchedule(kTenant, s, &error));
    s.items = {part(QString(), 1, 10)};
    // Now the lines are present and the customer is blank, so each refusal is checked on its own.
    s.customer_name = QStringLiteral(" ");
    QVERIFY(!vault()->saveRecurringSchedule(kTenant, s, &error));
    QVERIFY(vault()->loadRecurringSchedules(kTenant).empty());
}

void TestServiceDesks::runAcrossMonthEnds_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    // Each step starts from the stored date, not from the first one. 31 January is cut to 28
    // February, and the next step gives 28 March, not 31 March.
    QTest::newRow("monthly from 31 January") << "monthly"
                                             << "2025-01-31"
                                             << "2025-02-28"
                                             << "2025-03-28";
    QTest::newRow("monthly in a leap year") << "monthly"
                                            << "2024-01-31"
                                            << "2024-02-29"
                                            << "2024-03-29";
    // 2025 has no 29 February, so the date falls back to the 28th and stays there.
    QTest::newRow("annual from 29 February") << "annual"
                                             << "2024-02-29"
                                             << "2025-02-28"
                                             << "2026-02-28";
    // Three months from 30 November is cut to 28 February, and three more give 28 May.
    QTest::newRow("quarterly from 30 November") << "quarterly"
                                                << "2025-11-30"
                                                << "2026-02-28"
                                                << "2026-05-28";
    QTest::newRow("weekly across a year end") << "weekly"
                                              << "2025-12-29"
                                              << "2026-01-05"
                                              << "2026-01-12";
    // Frequencies are matched by exact case. "Weekly" is not "weekly", so the schedule steps by a
    // month: 15 January, then 15 February.
    QTest::newRow("capital Weekly is monthly") << "Weekly"
                                               << "2025-01-15"
                                               << "2025-02-15"
                                               << "2025-03-15";
}

void TestServiceDesks::runAcrossMonthEnds()
{
    QFETCH(QString, frequency);
    QFETCH(QString, start);
    const RecurringSchedule s = schedule(start, frequency);
    const QDate first = QDate::fromString(start, Qt::ISODate);
    // The run is made on the start date itself, so a schedule is due on its day and not only after
    // it.
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, first), 1);
    QTEST(storedSchedule(s.id).next_run_date, "second");
    // Two years on, most of these schedules are many periods behind, yet a run issues one invoice
    // and moves the date by one period.
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, first.addYears(2)), 1);
    QTEST(storedSchedule(s.id).next_run_date, "third");
    QCOMPARE(storedSchedule(s.id).generated_count, 2);
}

void TestServiceDesks::weeklyCatchesUpOnePeriodPerRun()
{
    const QDate today(2026, 3, 25);
    // Starting 21 days back leaves four dates due: 4, 11, 18 and 25 March, the last being today.
    const RecurringSchedule s = schedule(today.addDays(-21).toString(Qt::ISODate), QStringLiteral("weekly"));
    for (int run = 1; run <= 4; ++run) {
        QStringList numbers;
        QCOMPARE(vault()->runDueRecurringSchedules(kTenant, today, &numbers), 1);
        QCOMPARE(numbers.size(), 1);
        // After run 1 the next date is 11 March, and after run 4 it is 1 April, which is past
        // today. That is why the fifth run below issues nothing.
        QCOMPARE(storedSchedule(s.id).next_run_date, today.addDays(-21 + 7 * run).toString(Qt::ISODate));
        QCOMPARE(storedSchedule(s.id).last_generated_doc_number, numbers.front());
    }
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, today), 0);
    QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("invoice")).size(), std::size_t(4));
}

void TestServiceDesks::notDueOrInactive()
{
    const QDate today(2026, 3, 25);
    schedule(today.addDays(1).toString(Qt::ISODate));
    // The helper saves it active and long overdue; the second save switches it off under the same
    // id, so being inactive is the one thing that holds it back.
    RecurringSchedule off = schedule(QStringLiteral("2020-01-01"));
    off.is_active = false;
    QVERIFY(vault()->saveRecurringSchedule(kTenant, off));
    // A date that cannot be read counts as not due, and the run still ends normally.
    schedule(QStringLiteral("not a date"));
    const QString key = QStringLiteral("recurring_schedules_") + kTenant;
    // The stored text is kept for comparison: a run with nothing due must not rewrite the list or
    // report a change, not merely issue no invoice.
    const QString before = vault()->readSecureValue(key);
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, today), 0);
    QCOMPARE(vault()->readSecureValue(key), before);
    QCOMPARE(changed.count(), 0);
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
}

void TestServiceDesks::scheduledGoodsLeaveTheShelf_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("keptCost"); // the unit cost the schedule's line kept from its setup
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("cogs");
    QTest::newRow("stocked goods") << true << 0.0 << 98.0 << 200.0;
    // The cost kept at setup is 120, which would give 240 for two. The expected 200 comes from the
    // product's present cost of 100.
    QTest::newRow("a cost kept from the setup") << true << 120.0 << 98.0 << 200.0;
    // Goods that keep no stock stay at 100 and move no cost of goods, though the invoice itself is
    // still issued.
    QTest::newRow("goods that keep no stock") << false << 0.0 << 100.0 << 0.0;
}

// An invoice issued by its schedule sells its goods as any invoice does: they
// leave the shelf once, and cost of goods moves by what they cost now.
void TestServiceDesks::scheduledGoodsLeaveTheShelf()
{
    QFETCH(bool, tracked);
    QFETCH(double, keptCost);
    QFETCH(double, stockAfter);
    QFETCH(double, cogs);
    vault()->ensureDefaultChartOfAccounts(kTenant);
    InventoryItem rice;
    rice.id = QStringLiteral("rice");
    rice.tenant_id = kTenant;
    rice.name = QStringLiteral("Rice");
    rice.stock_qty = 100;
    rice.cost_price = 100;
    rice.unit_price = 120;
    rice.track_inventory = tracked;
    QVERIFY(vault()->saveInventoryItem(rice, false));
    RecurringSchedule s;
    s.customer_name = QStringLiteral("Acme Ltd");
    // No frequency is set here; the run for 1 February further down finds the schedule due again.
    s.next_run_date = QStringLiteral("2026-01-01");
    DocumentLineItem line = part(rice.id, 2, 120);
    // This plants the old cost in the line, which the run must pass over for the product's own.
    line.unit_cost = keptCost;
    s.items = {line};
    QVERIFY(vault()->saveRecurringSchedule(kTenant, s));
    // Taken after the goods and the schedule are saved, so the difference between the snapshots
    // comes from the run alone.
    const test::BooksSnapshot before = test::BooksSnapshot::take(*vault(), kTenant);
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, QDate(2026, 1, 1)), 1);
    QCOMPARE(stock(rice.id), stockAfter);
    const test::BooksSnapshot after = test::BooksSnapshot::take(*vault(), kTenant);
    QCOMPARE(after.cogs - before.cogs, cogs);
    // Two at 120 without tax make 240, the full invoice, in the untracked row as well.
    QCOMPARE(after.balance(QStringLiteral("1100")), 240.0);
    const QStringList faults = test::booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    // A second run of the next period takes the next invoice's goods, never
    // this one's again.
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, QDate(2026, 2, 1)), 1);
    // The second invoice takes two more, 98 to 96. Taking the first invoice's goods again would
    // leave 94.
    QCOMPARE(stock(rice.id), tracked ? 96.0 : 100.0);
}

void TestServiceDesks::invoiceFromSchedule()
{
    // This schedule uses up the first number and is not due until May, so the one under test is
    // REC-SCH-0002 and is the only one to run in January.
    schedule(QStringLiteral("2026-05-01"));
    RecurringSchedule s = schedule(QStringLiteral("2026-01-01"), QStringLiteral("annual"));
    QCOMPARE(s.schedule_number, QStringLiteral("REC-SCH-0002"));
    QStringList numbers;
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, QDate(2026, 1, 1), &numbers), 1);
    FinancialDocument inv = vault()->listDocuments(kTenant, QStringLiteral("invoice")).front();
    QCOMPARE(inv.doc_number, numbers.front());
    // The note carries the schedule's number and its frequency in capitals, though the frequency
    // is stored in lower case.
    QCOMPARE(inv.notes, QStringLiteral("Recurring Retainer Invoice (REC-SCH-0002 • ANNUAL)"));
    QCOMPARE(inv.status, QStringLiteral("sent"));
    QCOMPARE(inv.payment_method, QStringLiteral("On Credit"));
    QCOMPARE(inv.subtotal, 10000.0);
    // 16% of 10000 is 1600, for a total of 11600.
    QCOMPARE(inv.tax_total, 1600.0);
    QCOMPARE(inv.grand_total, 11600.0);
}

void TestServiceDesks::deleteSchedule()
{
    const RecurringSchedule s = schedule(QStringLiteral("2026-05-01"));
    const QString key = QStringLiteral("recurring_schedules_") + kTenant;
    const QString before = vault()->readSecureValue(key);
    // Deleting an unknown id returns false and leaves the stored text as it was.
    QVERIFY(!vault()->deleteRecurringSchedule(kTenant, QStringLiteral("unknown")));
    QCOMPARE(vault()->readSecureValue(key), before);
    QVERIFY(vault()->deleteRecurringSchedule(kTenant, s.id));
    QVERIFY(vault()->loadRecurringSchedules(kTenant).empty());
}

void TestServiceDesks::unsavedRunLeavesNoInvoice()
{
    // The schedule must be saved before the trigger is planted, so that the failure strikes the
    // run and not the setup.
    const RecurringSchedule s = schedule(QStringLiteral("2026-01-01"));
    {
        RawVaultFile raw(dbPath());
        // The trigger aborts updates of secure_kv, where the schedules are kept, so the run cannot
        // store the new date.
        QVERIFY(raw.exec("CREATE TRIGGER fail_kv BEFORE UPDATE ON secure_kv "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QCOMPARE(vault()->runDueRecurringSchedules(kTenant, QDate(2026, 1, 1), nullptr, &error), 0);
    QVERIFY(!error.isEmpty());
    // The invoice and the new date go in together or not at all. An invoice left behind with the
    // old date would be issued a second time by the next run.
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
    QCOMPARE(storedSchedule(s.id).next_run_date, QStringLiteral("2026-01-01"));
}

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found. The guiless main runs the tests without a display.
QTEST_GUILESS_MAIN(TestServiceDesks)
#include "tst_servicedesks.moc"
