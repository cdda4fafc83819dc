// The dashboard snapshot: takings by local day and month from sales only, the
// invoices of the month, what customers still owe, the newest documents, low
// stock and pending sync.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/BusinessFigures.h"
#include "records/LedgerAccounts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <iterator>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Tuesday 3 March 2026, noon in Nairobi (UTC+3).
const QDateTime kNow = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);

// Not reset between tests, so numbers are unique over the whole run. Tests should therefore take a
// number from the document they built rather than expect a fixed "D-1".
int g_number = 0;

// Builds a document without saving it; the tenant is filled in by TestDashboard::save(). The
// subtotal equals the grand total, so there is no tax unless the caller sets some.
FinancialDocument document(const QString &type, const QString &status, const QString &createdAt,
                           const QJsonObject &meta = {}, double grand = 100)
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.doc_type = type;
    d.doc_number = QStringLiteral("D-%1").arg(++g_number);
    d.status = status;
    d.grand_total = grand;
    d.subtotal = grand;
    d.created_at = createdAt;
    // Without meta the field keeps its default. The compact form matters, as
    // newestEightOfEveryKind() compares the text exactly.
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

} // namespace

// Each test saves records in a new vault whose clock stands at kNow, then compares a snapshot with
// figures worked out by hand. Today, the month and the seven charted days all follow from that
// moment, so moving kNow means reworking the dates and chart points in the rows.
class TestDashboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noDocuments();
    void oneDocument_data();
    void oneDocument();
    void newestEightOfEveryKind();
    void paymentsMoveTheFigures();
    void lowStockAndPendingSync();
    void emptyTenantIsAllDefaults();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    // Takes a copy, so setting the tenant does not touch the caller's document. With enqueue true
    // the document also counts as pending sync. A failed check returns from this helper only,
    // though the test is still marked as failed.
    void save(FinancialDocument d, bool enqueue = false)
    {
        d.tenant_id = tenant();
        QString error;
        QVERIFY2(vault()->saveDocument(d, enqueue, &error), qPrintable(error));
    }
    std::unique_ptr<Vault> m_fresh;
};

void TestDashboard::initTestCase()
{
    // Day and month limits are local, so without a fixed zone the results would depend on the
    // machine. tzset() makes the C library read the new value, and this has to happen before any
    // test converts a time.
    qputenv("TZ", "Africa/Nairobi");
    tzset();
}

void TestDashboard::init()
{
    m_fresh = std::make_unique<Vault>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The clock belongs to the vault, and each test has a new one, so it is set here and not in
    // initTestCase().
    vault()->setFixedNow(kNow);
}

void TestDashboard::cleanup()
{
    m_fresh.reset();
}

void TestDashboard::noDocuments()
{
    const DashboardSnapshot s = vault()->dashboardSnapshot(tenant());
    QCOMPARE(s.today_revenue, 0.0);
    QCOMPARE(s.month_revenue, 0.0);
    QCOMPARE(s.month_invoice_count, 0);
    QCOMPARE(s.outstanding_amount, 0.0);
    QVERIFY(s.recent_documents.empty());
    QStringList days;
    for (const DailyRevenuePoint &p : s.revenue_last_7_days) {
        days << p.day;
        QCOMPARE(p.revenue, 0.0);
    }
    // Days without sales still get a point. The order is oldest first, from Wednesday 25 February
    // to today, Tuesday 3 March.
    QCOMPARE(days, QStringList({"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"}));
}

// Each row is one document and what it alone should add to the figures. The amount is 100
// throughout, so any other number comes from the status, the metadata or the date.
void TestDashboard::oneDocument_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QJsonObject>("meta");
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("month");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<double>("outstanding");
    QTest::addColumn<int>("chartPoint"); // index of the point that takes the document; -1 none

    // 09:00 in Nairobi, three hours before the fixed clock. Rows using it land on chart point 6,
    // which is today.
    const QString morning = QStringLiteral("2026-03-03T06:00:00.000Z");
    const QJsonObject none;
    QTest::addRow("paid receipt today") << "receipt"
                                        << "paid" << morning << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    QTest::addRow("paid invoice today") << "invoice"
                                        << "paid" << morning << none << 100.0 << 100.0 << 1 << 0.0 << 6;
    QTest::addRow("draft receipt is a sale") << "receipt"
                                             << "draft" << morning << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    QTest::addRow("paid debit note is a sale")
        << "debit_note"
        << "paid" << morning << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    // Sales only: void documents and the papers that are not sales never count.
    QTest::addRow("void receipt") << "receipt"
                                  << "void" << morning << none << 0.0 << 0.0 << 0 << 0.0 << -1;
    // addRow() formats its name like printf, which gives each type a row name of its own.
    for (const char *type : {"grn", "purchase_order", "quote", "proforma_invoice", "delivery_note",
                             "payment_voucher", "financial_statement"})
        QTest::addRow("paid %s", type) << type << "paid" << morning << none << 0.0 << 0.0 << 0 << 0.0 << -1;
    // The day's sales are the books': a credit note counts against them, a
    // deposit held is no sale, nor money paid into a wallet.
    QTest::addRow("credit note") << "credit_note"
                                 << "paid" << morning << none << -100.0 << -100.0 << 0 << 0.0 << 6;
    // Once void, a credit note no longer takes its 100 off the sales.
    QTest::addRow("void credit note") << "credit_note"
                                      << "void" << morning << none << 0.0 << 0.0 << 0 << 0.0 << -1;
    // The 60 held is taken out of the sale: 100 - 60 = 40.
    QTest::addRow("receipt holding a deposit")
        << "receipt"
        << "paid" << morning << QJsonObject{{"deposit_held", 60}} << 40.0 << 40.0 << 0 << 0.0 << 6;
    QTest::addRow("wallet top-up") << "receipt"
                                   << "paid" << morning << QJsonObject{{"wallet_deposit", true}} << 0.0 << 0.0 << 0
                                   << 0.0 << -1;
    QTest::addRow("void invoice still raised this month")
        << "invoice"
        << "void" << morning << none << 0.0 << 0.0 << 1 << 0.0 << -1;
    // Credit sales are sales of the day they were raised, and still owed,
    // unpaid ones included.
    QTest::addRow("unpaid credit sale") << "invoice"
                                        << "unpaid" << morning << none << 100.0 << 100.0 << 1 << 100.0 << 6;
    // The sale counts in full on the day it was raised, and the payment lowers only what is owed:
    // 100 - 40 = 60.
    QTest::addRow("partly paid invoice")
        << "invoice"
        << "partial" << morning << QJsonObject{{"amount_paid", 40}} << 100.0 << 100.0 << 1 << 60.0 << 6;
    QTest::addRow("sent invoice") << "invoice"
                                  << "sent" << morning << none << 100.0 << 100.0 << 1 << 100.0 << 6;
    // A draft invoice is treated like a sent one: it is a sale, it is counted, and it is owed in
    // full.
    QTest::addRow("draft invoice") << "invoice"
                                   << "draft" << morning << none << 100.0 << 100.0 << 1 << 100.0 << 6;
    // It adds to sales as an invoice would, but stays out of both the invoice count and the amount
    // owed.
    QTest::addRow("unpaid debit note is not an invoice")
        << "debit_note"
        << "unpaid" << morning << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    // A deferred_schedule_id in the metadata keeps the whole amount out of the sales figures,
    // though the receipt is still listed among the recent documents.
    QTest::addRow("deferred prepayment")
        << "receipt"
        << "paid" << morning << QJsonObject{{"deferred_schedule_id", "sched-7"}} << 0.0 << 0.0 << 0 << 0.0
        << -1;
    // 20:30 UTC is 23:30 on 28 February in Nairobi: outside March, but on the chart, where 25
    // February is point 0 and the 28th is point 3.
    QTest::addRow("23:30 local on the last day of last month")
        << "receipt"
        << "paid"
        << "2026-02-28T20:30:00.000Z" << none << 0.0 << 0.0 << 0 << 0.0 << 3;
    // One hour later it is 00:30 on 1 March, so the same UTC date now counts in the month and
    // moves to point 4.
    QTest::addRow("00:30 local on the first of the month")
        << "receipt"
        << "paid"
        << "2026-02-28T21:30:00.000Z" << none << 0.0 << 100.0 << 0 << 0.0 << 4;
    // The oldest day on the chart. The time has no milliseconds, a form that must be read as well.
    QTest::addRow("six days ago") << "receipt"
                                  << "paid"
                                  << "2026-02-25T08:00:00Z" << none << 0.0 << 0.0 << 0 << 0.0 << 0;
    // One day too old: the chart has no point for 24 February.
    QTest::addRow("seven days ago") << "receipt"
                                    << "paid"
                                    << "2026-02-24T08:00:00.000Z" << none << 0.0 << 0.0 << 0 << 0.0 << -1;
    // Counts in the month, since 4 March is in it, but is not today and has no point because the
    // chart ends today.
    QTest::addRow("tomorrow by a skewed clock")
        << "receipt"
        << "paid"
        << "2026-03-04T06:00:00.000Z" << none << 0.0 << 100.0 << 0 << 0.0 << -1;
    QTest::addRow("local time without an offset")
        << "receipt"
        << "paid"
        << "2026-03-03T01:00:00" << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    // 23:30 at +01:00 is 22:30 UTC, which is 01:30 on 3 March in Nairobi. The written date says
    // the 2nd, but the local day decides.
    QTest::addRow("offset that moves it to today")
        << "receipt"
        << "paid"
        << "2026-03-02T23:30:00+01:00" << none << 100.0 << 100.0 << 0 << 0.0 << 6;
    // Month 13 cannot be read, so the invoice belongs to no day or month and is missing from the
    // month's count. What is owed does not depend on the date, so the 100 stays.
    QTest::addRow("unreadable date counts only as owed")
        << "invoice"
        << "sent"
        << "2026-13-45T00:00:00Z" << none << 0.0 << 0.0 << 0 << 100.0 << -1;
}

void TestDashboard::oneDocument()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, createdAt);
    QFETCH(QJsonObject, meta);
    QFETCH(double, today);
    QFETCH(double, month);
    QFETCH(int, invoices);
    QFETCH(double, outstanding);
    QFETCH(int, chartPoint);
    save(document(type, status, createdAt, meta));

    const DashboardSnapshot s = vault()->dashboardSnapshot(tenant());
    QCOMPARE(s.today_revenue, today);
    QCOMPARE(s.month_revenue, month);
    QCOMPARE(s.month_invoice_count, invoices);
    QCOMPARE(s.outstanding_amount, outstanding);
    // Checked before the loop below, which indexes seven points without looking at the size.
    QCOMPARE(int(s.revenue_last_7_days.size()), 7);
    // What the document adds where it counts: its part of the sales.
    const double part = today != 0 ? today : month != 0 ? month : 100.0;
    // For a day before this month both figures are 0, so part falls back to the full 100; with a
    // deposit it is 40 and for a credit note -100. A chartPoint of -1 matches no index, so all
    // seven points must then be 0.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(s.revenue_last_7_days[std::size_t(i)].revenue, i == chartPoint ? part : 0.0);
    // The newest sales and credit notes: no purchase or other paper.
    const bool listed = QStringList{"receipt", "invoice", "debit_note", "credit_note"}.contains(type);
    // The type alone decides: void, deferred and wallet receipts are listed even though they add
    // nothing to the sales.
    QCOMPARE(int(s.recent_documents.size()), listed ? 1 : 0);

    // The overview page's share, read from the last seven days alone, charts the same.
    const DashboardSnapshot lists = vault()->dashboardLists(tenant());
    QCOMPARE(int(lists.revenue_last_7_days.size()), 7);
    for (int i = 0; i < 7; ++i) {
        // The labels must agree as well, so that both calls cover the same seven days in the same
        // order.
        QCOMPARE(lists.revenue_last_7_days[std::size_t(i)].day, s.revenue_last_7_days[std::size_t(i)].day);
        QCOMPARE(lists.revenue_last_7_days[std::size_t(i)].revenue, i == chartPoint ? part : 0.0);
    }
    QCOMPARE(int(lists.recent_documents.size()), listed ? 1 : 0);
}

void TestDashboard::newestEightOfEveryKind()
{
    // The newest eight sales and credit notes, deferred ones included; the
    // quotations, orders, goods received and delivery notes among them are
    // no sales.
    const char *types[] = {"receipt",     "quote",   "invoice",       "grn",        "receipt",    "credit_note",
                           "purchase_order", "receipt", "delivery_note", "debit_note", "invoice", "receipt",
                           "invoice"};
    const int count = int(std::size(types));
    QStringList newestFirst;
    // Documents are an hour apart: the first is 13 hours before kNow and the last one hour before.
    // They are saved oldest first, so prepending gives the newest-first order.
    for (int i = 0; i < count; ++i) {
        const QString type = QLatin1String(types[i]);
        FinancialDocument d = document(type, QStringLiteral("paid"),
                                       kNow.addSecs(-3600 * (count - i)).toString(Qt::ISODateWithMs),
                                       i == count - 1 ? QJsonObject{{"deferred_schedule_id", "s"}} : QJsonObject{});
        // save() works on a copy, but the number was set when the document was built, so it can be
        // used below.
        save(d);
        if (QStringList{"receipt", "invoice", "debit_note", "credit_note"}.contains(type)) newestFirst.prepend(d.doc_number);
    }
    const DashboardSnapshot s = vault()->dashboardSnapshot(tenant());
    QStringList listed;
    for (const FinancialDocument &d : s.recent_documents)
        listed << d.doc_number;
    // Nine of the thirteen qualify, so the oldest receipt drops off. Taking the newest eight first
    // and filtering afterwards would leave just six.
    QCOMPARE(listed, newestFirst.mid(0, 8));
    // The newest document is the deferred one, and its metadata has to come back with the list
    // unchanged.
    QCOMPARE(s.recent_documents.front().metadata, QStringLiteral("{\"deferred_schedule_id\":\"s\"}"));
}

void TestDashboard::paymentsMoveTheFigures()
{
    FinancialDocument invoice = document(QStringLiteral("invoice"), QStringLiteral("sent"),
                                         QStringLiteral("2026-03-03T06:00:00.000Z"), {}, 116);
    // The total of 116 includes this 16, which is why account 4000 is expected to end at 100.
    invoice.tax_total = 16;
    invoice.payment_method = QStringLiteral("Bank Transfer");
    save(invoice);
    QString error;
    // A part payment of 30 leaves 116 - 30 = 86 owed.
    QVERIFY2(vault()->applyDocumentPayment(tenant(), invoice.id, QStringLiteral("Bank Transfer"), QString(),
                                           30, &error),
             qPrintable(error));
    DashboardSnapshot s = vault()->dashboardSnapshot(tenant());
    QCOMPARE(s.outstanding_amount, 86.0);
    QCOMPARE(s.today_revenue, 116.0); // a sale when raised, as the books post it
    // Balances are looked up by account code; value() gives 0.0 for a code that is not there.
    QHash<QString, double> balance;
    for (const LedgerAccount &a : vault()->computeAccountBalances(tenant()))
        balance.insert(a.code, a.balance);
    // The 30 paid is on 1010 and the 86 still owed on 1100, together the invoice's 116.
    QCOMPARE(balance.value("1010"), 30.0);
    QCOMPARE(balance.value("1100"), 86.0);

    // The second payment settles the rest exactly, so 1100 goes to 0 and 1010 holds the full 116.
    // Today's revenue must not move, or the sale would be counted again when paid.
    QVERIFY2(vault()->applyDocumentPayment(tenant(), invoice.id, QStringLiteral("Bank Transfer"), QString(),
                                           86, &error),
             qPrintable(error));
    s = vault()->dashboardSnapshot(tenant());
    QCOMPARE(s.outstanding_amount, 0.0);
    QCOMPARE(s.today_revenue, 116.0);
    // Emptied first, so that a balance from the first payment cannot stand in for an account
    // missing the second time.
    balance.clear();
    for (const LedgerAccount &a : vault()->computeAccountBalances(tenant()))
        balance.insert(a.code, a.balance);
    QCOMPARE(balance.value("1010"), 116.0);
    QCOMPARE(balance.value("1100"), 0.0);
    QCOMPARE(balance.value("4000"), 100.0);
}

void TestDashboard::lowStockAndPendingSync()
{
    // Saves one item per call. A failed check returns from the lambda only, so the test goes on
    // but is marked as failed.
    const auto product = [this](const QString &name, double stock, double threshold, bool tracked,
                                bool active) {
        InventoryItem item;
        item.id = VaultCore::newUuid();
        item.tenant_id = tenant();
        item.name = name;
        item.stock_qty = stock;
        item.low_stock_threshold = threshold;
        item.track_inventory = tracked;
        item.is_active = active;
        QVERIFY(vault()->saveInventoryItem(item, false));
    };
    product(QStringLiteral("Honey"), 7, 15, true, true);
    // Stock equal to the threshold already counts as low.
    product(QStringLiteral("At threshold"), 5, 5, true, true);
    product(QStringLiteral("Plenty"), 50, 5, true, true);
    // Both this item and the next have no stock but must stay off the list, one because it is not
    // tracked, the other because it is not active.
    product(QStringLiteral("Service"), 0, 5, false, true);
    product(QStringLiteral("Retired"), 0, 5, true, false);
    // The true argument enqueues the receipt. The products were saved with false, so the two
    // receipts make up the pending count of 2.
    save(document(QStringLiteral("receipt"), QStringLiteral("paid"),
                  QStringLiteral("2026-03-03T06:00:00.000Z")),
         true);
    save(document(QStringLiteral("receipt"), QStringLiteral("paid"),
                  QStringLiteral("2026-03-03T07:00:00.000Z")),
         true);

    const DashboardSnapshot s = vault()->dashboardSnapshot(tenant());
    QStringList low;
    for (const InventoryItem &item : s.low_stock_items)
        low << item.name;
    // Honey was saved first, so the list does not follow the order of saving.
    QCOMPARE(low, QStringList({"At threshold", "Honey"}));
    QCOMPARE(s.low_stock_count, 2);
    QCOMPARE(s.pending_sync_count, 2);
    QCOMPARE(s.today_revenue, 200.0);
}

void TestDashboard::emptyTenantIsAllDefaults()
{
    // Saved under the vault's current tenant. If an empty id fell back to that tenant, this
    // receipt would show in the figures below.
    save(document(QStringLiteral("receipt"), QStringLiteral("paid"),
                  QStringLiteral("2026-03-03T06:00:00.000Z")),
         true);
    const DashboardSnapshot s = vault()->dashboardSnapshot(QString());
    QCOMPARE(s.today_revenue, 0.0);
    QCOMPARE(s.pending_sync_count, 0);
    QVERIFY(s.recent_documents.empty());
    QVERIFY(s.low_stock_items.empty());
    // The chart keeps its seven days ending today even when there is no tenant to read, so a
    // caller can count on the points being there.
    QCOMPARE(int(s.revenue_last_7_days.size()), 7);
    QCOMPARE(s.revenue_last_7_days.back().day, QStringLiteral("Tue"));
}

// Needs no display. The .moc file has to be included after the class, as its Q_OBJECT code refers
// to the class definition above.
QTEST_GUILESS_MAIN(TestDashboard)
#include "tst_dashboard.moc"
