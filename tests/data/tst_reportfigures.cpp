// The figures behind the business reports: the open register period (tender
// classes, split tenders, refunds, the closure number and the drawer), and
// the payables and receivables aging.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/analytics/ReportFigures.h"
#include "records/Accounting.h"
#include "records/Parties.h"
#include "records/ReportFigures.h"
#include "records/Products.h"
#include "records/StaffActivity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Wednesday 18 March 2026, 09:00 UTC (noon in Nairobi).
const QDateTime kNow = QDateTime(QDate(2026, 3, 18), QTime(9, 0), Qt::UTC);
// Counts on through the whole run and is not reset by init(). firstClosureOfTheDay() expects
// D-0002 and D-0003, so it has to stay the first test that calls document(); later tests should
// work from g_number and not from fixed numbers.
int g_number = 0;

// Gives a moment of 18 March in UTC: at(30) is 2026-03-18T00:30:00.000Z, which is 03:30 in
// Nairobi. Values below 540 lie before the fixed clock of 09:00 UTC.
QString at(int minutesAfterMidnightUtc)
{
    return QDateTime(QDate(2026, 3, 18), QTime(0, 0), Qt::UTC)
        .addSecs(60LL * minutesAfterMidnightUtc)
        .toString(Qt::ISODateWithMs);
}

// Builds a document without saving it, so a test can still add lines or a customer; save()
// supplies the tenant. The total includes 16% tax: a grand total of 116 splits into 100 and 16.
FinancialDocument document(const QString &type, const QString &status, double grand, const QString &method,
                           const QString &createdAt, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.doc_type = type;
    d.doc_number = QStringLiteral("D-%1").arg(++g_number, 4, 10, QLatin1Char('0'));
    d.status = status;
    d.grand_total = grand;
    d.subtotal = grand / 1.16;
    // Taken as the remainder, so that subtotal and tax add up to the grand total instead of being
    // rounded apart.
    d.tax_total = grand - d.subtotal;
    d.payment_method = method;
    d.created_at = createdAt;
    // Without entries the metadata stays an empty string and does not become an empty JSON object.
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

} // namespace

// Each test saves documents, bills or payments into a new vault whose clock stands still, asks the
// vault for one report, and compares it with sums worked out by hand. Tender sorting is the
// exception: it calls accumulateTenderAmount() directly. The register tests also check that the
// drawer's parts add up to the expected cash, so a new kind of cash movement has to appear in that
// sum as well.
class TestReportFigures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Report days are local days, and Nairobi is three hours ahead of UTC. Setting the zone
        // once, before the first vault opens, keeps the day limits the same on any machine;
        // tzset() makes the C library read the new value.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }
    void init()
    {
        m_fresh = std::make_unique<Vault>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // Has to follow open() and come before the test saves anything, as the register period and
        // the staff report are measured against this clock.
        vault()->setFixedNow(kNow);
    }
    void cleanup() { m_fresh.reset(); }

    void tenderWords_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("tender"); // 0 cash, 1 M-Pesa, 2 card, 3 bank, 4 no money (counted nowhere)
        QTest::newRow("M-Pesa") << "M-Pesa" << 1;
        QTest::newRow("Mobile Money") << "Mobile Money" << 1;
        // Holds words of two classes; the card wins over the bank.
        QTest::newRow("Bank Card") << "Bank Card" << 2;
        QTest::newRow("VISA") << "VISA" << 2;
        QTest::newRow("Mastercard") << "Mastercard" << 2;
        QTest::newRow("EFT") << "EFT" << 3;
        QTest::newRow("Bank Transfer") << "Bank Transfer" << 3;
        QTest::newRow("Cheque goes to bank") << "Cheque" << 3;
        QTest::newRow("Wallet: money already held") << "Wallet" << 4;
        QTest::newRow("a kept deposit drawn down") << "Deposit" << 4;
        QTest::newRow("goods traded in") << "Trade-In" << 4;
        QTest::newRow("a credit note set off") << "Credit Note" << 4;
        QTest::newRow("Credit: nothing paid") << "Credit" << 4;
        // Blanks around the word and its letter case make no difference.
        QTest::newRow("On Credit") << " on credit " << 4;
        // Here the mobile part decides and not the cash part, so this never reaches the drawer.
        QTest::newRow("Mobile Cash") << "Mobile Cash" << 1;
        // A document without a method is taken as cash.
        QTest::newRow("empty") << "" << 0;
    }
    void tenderWords()
    {
        QFETCH(QString, method);
        QFETCH(int, tender);
        ZReport z;
        // The result tells whether the method brought money in. For tender 4 it is false, and as
        // no index below equals 4, the four totals are all expected to stay at 0.
        QCOMPARE(accumulateTenderAmount(z, method, 10), tender != 4);
        const double got[4] = {z.cash_sales, z.mpesa_sales, z.card_sales, z.bank_sales};
        for (int i = 0; i < 4; ++i) QCOMPARE(got[i], i == tender ? 10.0 : 0.0);
    }

    void firstClosureOfTheDay()
    {
        // Yesterday's sale never enters the first closure.
        save(document("receipt", "paid", 500, "Cash", QStringLiteral("2026-03-17T08:00:00.000Z")));
        // A split sale goes to the tenders of its legs and not to one tender for the whole: 600 to
        // M-Pesa and 400 to cash make up the 1,000. The third leg is less than a cent.
        QJsonArray legs{QJsonObject{{"method", "M-Pesa"}, {"amount", 600}},
                        QJsonObject{{"method", "Cash"}, {"amount", 400}},
                        QJsonObject{{"method", "Card"}, {"amount", 0.004}}};
        save(document("receipt", "paid", 1000, "Split", at(30), QJsonObject{{"split_tenders", legs}}));
        save(document("invoice", "paid", 200, "Cheque", at(60)));
        // The next three add nothing. An open or part-paid invoice is no taking in this reading,
        // not even the 100 already paid on the partial one, and a quote is no sale even when
        // marked paid.
        save(document("invoice", "unpaid", 300, "Cash", at(61)));
        save(document("invoice", "partial", 300, "Cash", at(62), QJsonObject{{"amount_paid", 100}}));
        save(document("quote", "paid", 99, "Cash", at(63)));
        // A counted amount of -1 means that nobody counted the drawer; the count is then taken to
        // equal the expected cash and the variance is 0. The blanks around the cashier's name are
        // there to be trimmed.
        const ZFigures f = vault()->computeZFigures(QStringLiteral("  Amina "), QStringLiteral("n"), -1);
        const ZReport &z = f.report;
        QCOMPARE(z.z_seq, 1);
        QCOMPARE(z.z_number, QStringLiteral("Z-0001"));
        QCOMPARE(z.closed_by, QStringLiteral("Amina"));
        QCOMPARE(z.prev_grand_total, 0.0);
        QCOMPARE(z.tx_count, 2u);
        // The split receipt of 1,000 and the paid invoice of 200, which are also the two
        // transactions counted above.
        QCOMPARE(z.gross_sales, 1200.0);
        QCOMPARE(z.mpesa_sales, 600.0);
        QCOMPARE(z.cash_sales, 400.0);
        QCOMPARE(z.card_sales, 0.0); // the 0.004 leg is passed over
        QCOMPARE(z.bank_sales, 200.0);
        // D-0001 is yesterday's receipt, so the range starts at the second document made. It ends
        // at the paid invoice, as the ones after it are not counted.
        QCOMPARE(z.first_doc_no, QStringLiteral("D-0002"));
        QCOMPARE(z.last_doc_no, QStringLiteral("D-0003"));
        QCOMPARE(z.new_grand_total, 1200.0);
        QCOMPARE(z.counted_cash, z.expected_cash);
        QCOMPARE(z.variance_cash, 0.0);
        // The drawer rows add up to the expected cash.
        QCOMPARE(z.opening_float + z.cash_sales + f.drawerMovements + f.otherDrawerCash - f.cashRefunds, z.expected_cash);
        QVERIFY(f.unparsedDocuments.isEmpty());
    }

    void voidsAreNotSales_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("amountPaid");
        QTest::addColumn<double>("refund");
        // A voided receipt had been paid by its nature, so the full 250 counts as given back
        // without any amount_paid in the metadata.
        QTest::newRow("voided receipt") << "receipt" << "void" << 0.0 << 250.0;
        // For an invoice the refund follows what had been paid: 250 here, and nothing in the next
        // row, where the customer never paid.
        QTest::newRow("voided paid invoice") << "invoice" << "void" << 250.0 << 250.0;
        QTest::newRow("voided unpaid invoice") << "invoice" << "void" << 0.0 << 0.0;
        QTest::newRow("voided quote") << "quote" << "void" << 0.0 << 0.0;
        QTest::newRow("credit note") << "credit_note" << "paid" << 0.0 << 250.0;
        // Voiding a credit note takes the refund back out, so it counts on neither side.
        QTest::newRow("void credit note") << "credit_note" << "void" << 0.0 << 0.0;
    }
    void voidsAreNotSales()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(double, amountPaid);
        QFETCH(double, refund);
        QJsonObject meta;
        // The key is left out when nothing was paid, so the void rows at 0 test missing metadata
        // and not a stored zero.
        if (amountPaid > 0) meta.insert(QStringLiteral("amount_paid"), amountPaid);
        save(document(type, status, 250, "Cash", at(30), meta));
        const ZReport z = vault()->computeZReport(QString(), QString(), -1);
        QCOMPARE(z.gross_sales, 0.0);
        QCOMPARE(z.tx_count, 0u);
        QCOMPARE(z.cash_sales, 0.0);
        QCOMPARE(z.refunds_total, refund);
    }

    // A levy collected for a park on a receipt is the park's money: no
    // sale or refund in the register's reading, though its cash is in the
    // drawer, on a line of its own.
    void othersMoneyIsNoTaking_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("othersCash");
        QTest::addColumn<double>("refunds");
        // Of the 2,500 taken, 500 belongs to others. Sales and cash sales show 2,000, and the 500
        // stands beside them in othersCash.
        QTest::newRow("in cash") << "paid" << "Cash" << 2000.0 << 2000.0 << 500.0 << 0.0;
        // The levy came in by phone with the rest, so no part of it is in the drawer and
        // othersCash stays 0.
        QTest::newRow("by M-Pesa") << "paid" << "M-Pesa" << 2000.0 << 0.0 << 0.0 << 0.0;
        // The refund is 2,000 and not 2,500, because the levy was never part of the sales.
        QTest::newRow("voided") << "void" << "Cash" << 0.0 << 0.0 << 0.0 << 2000.0;
    }
    void othersMoneyIsNoTaking()
    {
        QFETCH(QString, status);
        QFETCH(QString, method);
        QFETCH(double, gross);
        QFETCH(double, cash);
        QFETCH(double, othersCash);
        QFETCH(double, refunds);
        save(document("receipt", status, 2500, method, at(30), QJsonObject{{"others_money", 500}}));
        const ZFigures f = vault()->computeZFigures(QString(), QString(), -1);
        const ZReport &z = f.report;
        QCOMPARE(z.gross_sales, gross);
        QCOMPARE(z.cash_sales, cash);
        QCOMPARE(z.mpesa_sales, method == QLatin1String("M-Pesa") ? gross : 0.0);
        QCOMPARE(f.othersCash, othersCash);
        QCOMPARE(z.refunds_total, refunds);
        QCOMPARE(f.otherDrawerCash, 0.0);
        // The levy needs its own term in this sum; without it the cash row would fall 500 short of
        // the expected cash.
        QCOMPARE(z.opening_float + z.cash_sales + f.othersCash + f.drawerMovements + f.otherDrawerCash -
                     f.cashRefunds,
                 z.expected_cash);
    }

    void timeThatDoesNotParseIsLeftOut()
    {
        // A receipt whose time cannot be read is not guessed into the period. Its 70 stays out of
        // the sales, and its number is reported so that someone can look it up.
        save(document("receipt", "paid", 70, "Cash", QStringLiteral("sometime today")));
        save(document("receipt", "paid", 30, "Cash", at(40)));
        const ZFigures f = vault()->computeZFigures(QString(), QString(), 10);
        QCOMPARE(f.report.gross_sales, 30.0);
        // Two documents were made in this test and g_number stands at the second, so one less is
        // the unreadable receipt.
        QCOMPARE(f.unparsedDocuments, QStringList{QStringLiteral("D-%1").arg(g_number - 1, 4, 10, QLatin1Char('0'))});
        // Unlike -1, a count of 10 is kept as given, and the variance is counted less expected:
        // negative when the drawer is short.
        QCOMPARE(f.report.counted_cash, 10.0);
        QCOMPARE(f.report.variance_cash, 10.0 - f.report.expected_cash);
    }

    // Closures form a chain: each takes the next number, starts where the last one ended and
    // carries its grand total on, here 100 + 40 = 140.
    void secondClosureChains()
    {
        save(document("receipt", "paid", 100, "Cash", at(30)));
        ZReport first = vault()->computeZReport(QString(), QString(), -1);
        // The first closure has to be saved before the next is computed, as the second reads its
        // number, total and start from it.
        QVERIFY(vault()->saveZReport(first, true));
        QCOMPARE(first.z_number, QStringLiteral("Z-0001"));
        // The clock moves on an hour so that the second sale, a minute after the first closure,
        // falls inside the new period and not in the future.
        vault()->setFixedNow(kNow.addSecs(3600));
        save(document("receipt", "paid", 40, "Card", kNow.addSecs(60).toString(Qt::ISODateWithMs)));
        const ZReport next = vault()->computeZReport(QString(), QString(), -1);
        QCOMPARE(next.z_number, QStringLiteral("Z-0002"));
        QCOMPARE(next.prev_grand_total, 100.0);
        QCOMPARE(next.gross_sales, 40.0);
        QCOMPARE(next.new_grand_total, 140.0);
        QCOMPARE(next.period_start, first.period_end);
    }

    void payablesAging_data()
    {
        QTest::addColumn<int>("daysPastDue");
        QTest::addColumn<int>("bucket"); // 0 current, 1 days 1-30, 2 days 31+
        // A bill is still current on its due date and becomes overdue the day after.
        QTest::newRow("due today") << 0 << 0;
        QTest::newRow("due tomorrow") << -1 << 0;
        QTest::newRow("1 day") << 1 << 1;
        QTest::newRow("30 days") << 30 << 1;
        QTest::newRow("31 days") << 31 << 2;
        QTest::newRow("61 days") << 61 << 2;
    }
    void payablesAging()
    {
        QFETCH(int, daysPastDue);
        QFETCH(int, bucket);
        const QDate today(2026, 3, 18);
        ExpenseBill bill;
        bill.vendor_name = QStringLiteral("  Kamau Supplies ");
        bill.status = QStringLiteral("partial");
        bill.total_amount = 1000;
        bill.amount_paid = 400;
        // The bill is 90 days old in every row while its due date varies. Aging by the bill's own
        // date would put all the rows into the last bucket.
        bill.expense_date = today.addDays(-90).toString(Qt::ISODate);
        // Past days are subtracted, so -1 gives a due date of tomorrow.
        bill.due_date = today.addDays(-daysPastDue).toString(Qt::ISODate);
        QString error;
        QVERIFY2(vault()->saveExpenseBill(bill, false, &error), qPrintable(error));
        ExpenseBill voided = bill;
        // The copy must not carry the id of the first bill, since it is meant as a second, void
        // bill beside it. The single row and its unchanged sums below show that it is left out.
        voided.id.clear();
        voided.status = QStringLiteral("void");
        QVERIFY2(vault()->saveExpenseBill(voided, false, &error), qPrintable(error));
        const PayablesAging aging = vault()->computePayablesAging(QString(), today);
        QCOMPARE(aging.rows.size(), size_t(1));
        const PayablesAgingRow &row = aging.rows.front();
        QCOMPARE(row.payee, QStringLiteral("Kamau Supplies"));
        QCOMPARE(row.billed, 1000.0);
        QCOMPARE(row.paid, 400.0);
        const double buckets[3] = {row.current, row.days1to30, row.days31plus};
        // The open 1,000 - 400 = 600 stands undivided in one bucket, and the other two must be 0.
        for (int i = 0; i < 3; ++i) QCOMPARE(buckets[i], i == bucket ? 600.0 : 0.0);
        QCOMPARE(aging.totalOpen, 600.0);
        QCOMPARE(aging.totalOverdue, bucket == 0 ? 0.0 : 600.0);
    }

    void receivablesAging_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("bucket"); // 0: 0-30, 1: 31-60, 2: 61+
        // Receivables age from the day of the invoice and not from a due date, so the first 30
        // days count as not overdue.
        QTest::newRow("today") << 0 << 0;
        QTest::newRow("1 day") << 1 << 0;
        QTest::newRow("30 days") << 30 << 0;
        QTest::newRow("31 days") << 31 << 1;
        QTest::newRow("60 days") << 60 << 1;
        QTest::newRow("61 days") << 61 << 2;
    }
    void receivablesAging()
    {
        QFETCH(int, age);
        QFETCH(int, bucket);
        const QDate today(2026, 3, 18);
        // Ten in the morning in Nairobi is 07:00 UTC on the same date, so turning the time into
        // UTC cannot move the document to another day and shift its age by one.
        const QString created = QDateTime(today.addDays(-age), QTime(10, 0)).toUTC().toString(Qt::ISODateWithMs);
        FinancialDocument invoice = document("invoice", "partial", 1000, "Cash", created, QJsonObject{{"amount_paid", 400}});
        invoice.customer_name = QStringLiteral("Wanjiku Stores");
        save(invoice);
        // The paid receipt raises billed and settled alike: 1,000 + 250 billed, 400 + 250 settled.
        // The 600 still open comes from the invoice alone.
        FinancialDocument receipt = document("receipt", "paid", 250, "Cash", created);
        receipt.customer_name = QStringLiteral("Wanjiku Stores");
        save(receipt);
        // The void invoice and the quote name no customer; were they counted, a second row would
        // appear.
        save(document("invoice", "void", 900, "Cash", created));
        save(document("quote", "draft", 900, "Cash", created));
        const ReceivablesAging aging = vault()->computeReceivablesAging(QString(), today);
        QCOMPARE(aging.rows.size(), size_t(1));
        const ReceivablesAgingRow &row = aging.rows.front();
        QCOMPARE(row.customer, QStringLiteral("Wanjiku Stores"));
        QCOMPARE(row.billed, 1250.0);
        QCOMPARE(row.settled, 650.0);
        const double buckets[3] = {row.days0to30, row.days31to60, row.days61plus};
        for (int i = 0; i < 3; ++i) QCOMPARE(buckets[i], i == bucket ? 600.0 : 0.0);
        QCOMPARE(aging.outstanding, 600.0);
        QCOMPARE(aging.overdue, bucket == 0 ? 0.0 : 600.0);
    }

    // A customer's row is their balance: a return credited to the account
    // pays the oldest charge first, a debit note is charged like an invoice.
    void agingIsTheCustomersBalance_data()
    {
        QTest::addColumn<double>("credit");   // a credit note to the account
        QTest::addColumn<double>("debit");    // a debit note of today
        QTest::addColumn<double>("older");    // left of the 45-day-old invoice of 1,000
        QTest::addColumn<double>("recent");   // left of the 5-day-old invoice of 500, and the debit note
        QTest::newRow("no return") << 0.0 << 0.0 << 1000.0 << 500.0;
        QTest::newRow("a return pays the oldest first") << 300.0 << 0.0 << 700.0 << 500.0;
        // The return of 1,200 clears the 1,000 of the old invoice, and the remaining 200 comes off
        // the recent one: 500 - 200 = 300.
        QTest::newRow("a return above the oldest") << 1200.0 << 0.0 << 0.0 << 300.0;
        // The debit note is dated today, so its 116 joins the recent 500, while the return of 300
        // still goes to the older invoice.
        QTest::newRow("a debit note is charged") << 300.0 << 116.0 << 700.0 << 616.0;
    }
    void agingIsTheCustomersBalance()
    {
        QFETCH(double, credit);
        QFETCH(double, debit);
        const QDate today(2026, 3, 18);
        Customer c;
        c.id = QStringLiteral("c-wanjiku");
        c.tenant_id = vault()->currentTenantId();
        c.name = QStringLiteral("Wanjiku Stores");
        QVERIFY(vault()->saveCustomer(c, false));
        // Ties a document to the customer by name and by the id in the metadata, which has to
        // match c.id. It replaces metadata set earlier, so amounts such as amount_paid cannot be
        // passed through document() here.
        const auto onAccount = [&](FinancialDocument d) {
            d.customer_name = c.name;
            d.metadata = QStringLiteral("{\"customer_id\":\"c-wanjiku\"}");
            save(d);
        };
        const auto daysAgo = [&](int days) {
            return QDateTime(today.addDays(-days), QTime(10, 0)).toUTC().toString(Qt::ISODateWithMs);
        };
        onAccount(document("invoice", "sent", 1000, "Credit", daysAgo(45)));
        onAccount(document("invoice", "sent", 500, "Credit", daysAgo(5)));
        // A zero in the table means no document at all, not a document over 0.
        if (credit > 0) onAccount(document("credit_note", "paid", credit, "Credit", daysAgo(1)));
        if (debit > 0) onAccount(document("debit_note", "sent", debit, "Credit", daysAgo(0)));
        const ReceivablesAging aging = vault()->computeReceivablesAging(QString(), today);
        QCOMPARE(aging.rows.size(), size_t(1));
        const ReceivablesAgingRow &row = aging.rows.front();
        // QTEST compares with the named column of the current row, which is why older and recent
        // are not fetched above.
        QTEST(row.days31to60, "older");
        QTEST(row.days0to30, "recent");
        QCOMPARE(row.days61plus, 0.0);
        // The aging and the customer's own balance are worked out by separate calls and have to
        // agree; a change to how one treats returns or debit notes must reach the other.
        QCOMPARE(row.balance(), vault()->customerBalanceDue(c.tenant_id, c));
        QCOMPARE(aging.outstanding, row.balance());
    }

    // An invoice without a customer name is not dropped from the aging; it is gathered under one
    // fixed name.
    void walkInCustomers()
    {
        save(document("invoice", "unpaid", 80, "Cash", at(10)));
        const ReceivablesAging aging = vault()->computeReceivablesAging(QString(), QDate(2026, 3, 18));
        QCOMPARE(aging.rows.size(), size_t(1));
        QCOMPARE(aging.rows.front().customer, QStringLiteral("Walk-in / Cash Customers"));
        QCOMPARE(aging.outstanding, 80.0);
    }

    void journalAndCostOfSales()
    {
        InventoryItem item;
        item.id = QStringLiteral("p-cement");
        item.tenant_id = vault()->currentTenantId();
        item.name = QStringLiteral("Cement 50kg");
        item.unit_price = 100;
        item.cost_price = 40;
        QString error;
        QVERIFY2(vault()->saveInventoryItem(item, false, &error), qPrintable(error));
        // Two at 100 less 10% are 180 net, and 16% tax brings that to 208.80, the grand total
        // given to the receipts below.
        auto line = [](const QString &id, const QString &name) {
            DocumentLineItem l;
            l.item_id = id;
            l.name = name;
            l.qty = 2;
            l.unit_price = 100;
            l.discount_percent = 10;
            l.tax_rate = 16;
            return l;
        };
        FinancialDocument known = document("receipt", "paid", 208.8, "Cash", at(30));
        known.line_items = {line(QStringLiteral("p-cement"), QStringLiteral("Cement 50kg"))};
        save(known);
        FinancialDocument unknown = document("receipt", "paid", 208.8, "Cash", at(31));
        // With no item id there is no cost price to look up, yet the sale counts in full as
        // revenue.
        unknown.line_items = {line(QString(), QStringLiteral("Sand lorry"))};
        save(unknown);
        FinancialDocument voided = document("receipt", "void", 500, "Cash", at(32));
        voided.line_items = {line(QStringLiteral("p-cement"), QStringLiteral("Cement 50kg"))};
        save(voided);
        save(document("credit_note", "void", 116, "Cash", at(33)));
        save(document("credit_note", "paid", 58, "Cash", at(34)));
        save(document("invoice", "partial", 1000, "Cash", at(35), QJsonObject{{"amount_paid", 400}}));

        const QDate day(2026, 3, 18);
        // The same day as start and end covers that whole day, as both limits belong to the range.
        const ProfitAndLoss pl = vault()->computeProfitAndLoss(QString(), day, day);
        // The cement's cost; a line of no product (the sand) has no cost.
        QCOMPARE(pl.cogs, 80.0);
        // The two receipts at 180 net each, 360 together. The part-paid invoice is not in this
        // figure.
        QCOMPARE(pl.posRevenue, 2 * (208.8 / 1.16));
        QCOMPARE(pl.returns, 50.0); // the void credit note gives nothing back

        const SalesJournal j = vault()->computeSalesJournal(QString(), day, day);
        // The sales and the refund; the voids are no part of the register.
        QCOMPARE(j.rows.size(), size_t(4));
        QCOMPARE(j.count, 3); // the two receipts and the invoice sold on credit
        // The two receipts. The invoice is counted as a sale but has 1,000 - 400 = 600 open.
        QCOMPARE(j.settledCount, 2);
        QCOMPARE(j.openReceivables, 600.0);
        QStringList statuses;
        double gross = 0;
        for (const SalesJournalRow &r : j.rows) {
            statuses << r.statusText;
            gross += r.grandTotal;
        }
        // Newest first, by the minutes given above: the invoice at 35, the credit note at 34, then
        // the receipts at 31 and 30.
        QCOMPARE(statuses, QStringList({"PARTIAL", "REFUND", "PAID", "PAID"}));
        // Sums of doubles can differ in their last digits, so amounts are compared as whole cents.
        // The gross is 417.60 + 1,000 - 58 = 1,359.60, with the refund entering its row as a
        // negative amount.
        QCOMPARE(qRound(gross * 100), qRound(j.gross * 100));
        QCOMPARE(qRound(j.gross * 100), qRound((208.8 + 208.8 + 1000 - 58) * 100));
        // Each product at its share of the revenue net of tax; the sales
        // written without lines (the invoice, less the refund) stand in a row
        // of their own, so the products add up to the register's net.
        QCOMPARE(j.products.size(), size_t(3));
        QCOMPARE(j.products.front().name, QStringLiteral("Sales without item lines"));
        // 942 with tax is 812.07 net, the largest of the three product rows; the cement and the
        // sand have 180 each.
        QCOMPARE(qRound(j.products.front().revenue * 100), qRound((1000 - 58) / 1.16 * 100));
        double products = 0;
        for (const ProductSalesLine &p : j.products) {
            products += p.revenue;
            if (p.name != QLatin1String("Cement 50kg")) continue;
            QCOMPARE(qRound(p.revenue * 100), 18000);
            QCOMPARE(p.units, 2.0);
        }
        // 812.07 + 180 + 180 = 1,172.07, which is the gross of 1,359.60 without its 16% tax.
        QCOMPARE(qRound(products * 100), qRound(j.net * 100));
    }

    void payrollCountsWhenPaid()
    {
        // Every payment is for February and has the same amounts, so only its status and the time
        // it was paid can decide whether it counts.
        auto pay = [this](const QString &status, const QString &paidAt) {
            PayrollPayment p;
            p.id = VaultCore::newUuid();
            p.tenant_id = vault()->currentTenantId();
            p.staff_name = QStringLiteral("Achieng");
            p.pay_period = QStringLiteral("2026-02");
            p.basic_salary = 30000;
            p.deductions = 5000;
            p.net_pay = 25000;
            p.status = status;
            p.paid_at = paidAt;
            QVERIFY(vault()->savePayrollPayment(p, false));
        };
        pay(QStringLiteral("paid"), at(120));
        pay(QStringLiteral("draft"), QString());
        // Paid, but in February, so it belongs to an earlier day than the one reported.
        pay(QStringLiteral("paid"), QStringLiteral("2026-02-27T09:00:00.000Z"));
        const QDate day(2026, 3, 18);
        // The business bears the basic salary of 30,000; the staff register below shows the 25,000
        // handed over after deductions.
        QCOMPARE(vault()->computeProfitAndLoss(QString(), day, day).payroll, 30000.0);
        const StaffRegister reg = vault()->computeStaffRegister(QString(), day, day, kNow);
        QCOMPARE(reg.payments.size(), size_t(1));
        QCOMPARE(reg.netPay, 25000.0);
    }

    // Both ends of a shift belong to it: the sales at minutes 60 and 180 count, those at 59 and
    // 181 do not. The amounts double from one document to the next, so a total shows which ones
    // were counted: 60 can only be 20 + 40.
    void shiftWindowEnds()
    {
        const QDateTime in = QDateTime::fromString(at(60), Qt::ISODateWithMs);
        const QDateTime out = QDateTime::fromString(at(180), Qt::ISODateWithMs);
        save(document("receipt", "paid", 10, "Cheque", at(59)));
        save(document("receipt", "paid", 20, "Cheque", at(60)));
        save(document("receipt", "paid", 40, "M-PESA", at(180)));
        save(document("receipt", "void", 80, "Cash", at(100)));
        save(document("quote", "paid", 160, "Cash", at(100)));
        save(document("receipt", "paid", 320, "Cash", at(181)));
        const ShiftSales s = vault()->computeShiftSales(QString(), in, out);
        QCOMPARE(s.count, 2);
        QCOMPARE(s.gross, 60.0);
        QCOMPARE(s.tenders.bank_sales, 20.0);
        QCOMPARE(s.tenders.mpesa_sales, 40.0);
        QCOMPARE(s.tenders.cash_sales, 0.0);
    }

    // A payment on a customer's account (here their opening debt) settles
    // what they owe: the X counts it with the other cash received on
    // account, never among the sales, their count or any tender's takings.
    void paymentOnAccountIsACollection_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("onAccountCash"); // in the drawer, beside the sales
        QTest::newRow("in cash") << "Cash" << 400.0;
        QTest::newRow("by M-Pesa") << "M-Pesa" << 0.0;
    }
    void paymentOnAccountIsACollection()
    {
        QFETCH(QString, method);
        QFETCH(double, onAccountCash);
        save(document("receipt", "paid", 500, "Cash", at(30)));
        Customer c;
        c.id = QStringLiteral("c-debt");
        c.tenant_id = vault()->currentTenantId();
        c.name = QStringLiteral("Wanjiru");
        // The debt is set on the customer and has no invoice behind it, so the payment has no
        // document to settle.
        c.opening_debt = 1000;
        QVERIFY(vault()->saveCustomer(c, false));
        QString error;
        QVERIFY2(vault()->recordDebtPayment(vault()->currentTenantId(), c, method, {}, 400, &error), qPrintable(error));
        const ZFigures f = vault()->computeZFigures(QString(), QString(), -1);
        const ZReport &z = f.report;
        QCOMPARE(z.tx_count, 1u);
        QCOMPARE(z.gross_sales, 500.0);
        QCOMPARE(z.cash_sales, 500.0);
        QCOMPARE(z.mpesa_sales, 0.0);
        QCOMPARE(z.refunds_total, 0.0);
        QCOMPARE(f.otherDrawerCash, onAccountCash);
        // Nothing is counted as opening float here: the drawer should hold the sale's 500, and 900
        // once the 400 on account comes in as cash.
        QCOMPARE(z.expected_cash, 500.0 + onAccountCash);
        QCOMPARE(z.opening_float + z.cash_sales + f.drawerMovements + f.otherDrawerCash - f.cashRefunds, z.expected_cash);
    }

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    // Takes a copy, so the tenant is set on that copy and the caller's document stays as it was. A
    // failed check marks the test as failed but returns from this helper only; the calling test
    // runs on.
    void save(FinancialDocument d)
    {
        d.tenant_id = vault()->currentTenantId();
        QString error;
        QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
    }
    // Holds the vault from init() to cleanup(); vault() lends out a pointer into it and may not be
    // called outside that span.
    std::unique_ptr<Vault> m_fresh;
};

QTEST_MAIN(TestReportFigures)
#include "tst_reportfigures.moc"
