// The key figures' breakdowns: which documents and products each figure
// counts, its tiles from aggregate reads, its rows a page at a time with the
// filter, the analytics cards' all-time totals and the conversion that says
// whether a saved rate was found.
#include "FreshVault.h"
#include "MoneyCompare.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/analytics/FigureRows.h"
#include "data/analytics/KpiBreakdowns.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/BusinessFigures.h"
#include "records/DocumentArchive.h"
#include "records/KpiBreakdown.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Tuesday 3 March 2026, noon in Nairobi (UTC+3).
const QDateTime kNow = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);
// 09:00 in Nairobi, three hours before kNow, so a Doc left at its defaults falls in both today and
// this month.
const QString kMorning = QStringLiteral("2026-03-03T06:00:00.000Z");

// Runs on through the whole program and is not reset between tests, so no fixed document number
// may be expected; tests compare the numbers they collected.
int g_number = 0;

// The defaults make an untaxed cash receipt of 100, paid this morning. Tests change only the
// fields they are about, and often reuse one Doc for several saves, so a field set for one
// document carries over to the next.
struct Doc {
    QString type = QStringLiteral("receipt");
    QString status = QStringLiteral("paid");
    QString createdAt = kMorning;
    double grand = 100;
    double tax = 0;
    QString method = QStringLiteral("Cash");
    QString customer;
    QJsonObject meta;
};

// Turns a Doc into a record with a new id and number, so saving the same Doc twice gives two
// documents. The tenant is left unset and must be filled in by the caller before saving.
FinancialDocument make(const Doc &d)
{
    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.doc_type = d.type;
    doc.doc_number = QStringLiteral("D-%1").arg(++g_number, 4, 10, QLatin1Char('0'));
    doc.status = d.status;
    doc.grand_total = d.grand;
    doc.tax_total = d.tax;
    // The grand total includes the tax: 1160 with 160 of tax gives a subtotal of 1000.
    doc.subtotal = d.grand - d.tax;
    doc.payment_method = d.method;
    doc.customer_name = d.customer;
    doc.created_at = d.createdAt;
    // Without meta the metadata field stays as the record has it, not an empty JSON object.
    if (!d.meta.isEmpty()) doc.metadata = QString::fromUtf8(QJsonDocument(d.meta).toJson(QJsonDocument::Compact));
    return doc;
}

} // namespace

// Most tests write a few documents or items and then read the same figure by more than one road:
// the tiles, the rows behind them and the cards. A change to one of these rules has to be made in
// each road, or the comparisons here fail.
class TestKpiBreakdowns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void documentKinds_data();
    void documentKinds();
    void takingsConditionMatchesTheFigures();
    void salesTilesSplitCash();
    void unpaidTilesSumTheBalanceDue();
    void cardAndBreakdownAgree();
    void rowsArePagedNewestFirst();
    void filterFindsSealedCustomerNames();
    void lowStockTiles();
    void valuationTilesAndRows();
    void salesAndStockTotals();
    void conversionSaysWhetherARateWasFound();
    void taxedTakingsOnAnOlderVault();
    void taxedTilesFollowEveryWrite_data();
    void taxedTilesFollowEveryWrite();
    void heldAndOthersMoneyIsNoSale_data();
    void heldAndOthersMoneyIsNoSale();

private:
    // Usable only between init() and cleanup(). The pointer must be fetched again after
    // recreate(), which is why tests call this each time and do not keep it.
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    // QVERIFY2 returns from this helper only, not from the test that called it. A test that must
    // not go on after a failed save has to ask QTest::currentTestFailed() itself.
    void save(const Doc &d)
    {
        FinancialDocument doc = make(d);
        doc.tenant_id = tenant();
        QString error;
        QVERIFY2(vault()->saveDocument(doc, false, &error), qPrintable(error));
    }
    // The SKU is the first three letters of the name in capitals, "Salt 500g" giving "SAL", so a
    // filter text may match an item by its name or by its SKU. As in save(), a failure ends only
    // this helper.
    void saveItem(const QString &name, double stock, double threshold, double price, double cost,
                  bool tracked = true, bool active = true)
    {
        InventoryItem item;
        item.id = VaultCore::newUuid();
        item.tenant_id = tenant();
        item.name = name;
        item.sku = name.left(3).toUpper();
        item.stock_qty = stock;
        item.low_stock_threshold = threshold;
        item.unit_price = price;
        item.cost_price = cost;
        item.track_inventory = tracked;
        item.is_active = active;
        QString error;
        QVERIFY2(vault()->saveInventoryItem(item, false, &error), qPrintable(error));
    }
    // The taxed takings' tiles as a plain sum over every document, as the
    // figure is defined; their numbers newest first.
    KpiBreakdownFigures taxedTakingsByHand(QStringList *newestFirst = nullptr)
    {
        KpiBreakdownFigures f;
        std::vector<FinancialDocument> all = vault()->listDocuments(tenant(), QString());
        std::sort(all.begin(), all.end(),
                  [](const FinancialDocument &a, const FinancialDocument &b) { return a.created_at > b.created_at; });
        for (const FinancialDocument &doc : all) {
            // A receipt is a taking in any status but void; an invoice or debit note only once it
            // is paid. Metadata is not looked at, so this sum suits only tests whose documents
            // have none.
            const bool taking = (doc.doc_type == QLatin1String("receipt") || doc.doc_type == QLatin1String("invoice") ||
                                 doc.doc_type == QLatin1String("debit_note")) &&
                                doc.status != QLatin1String("void") &&
                                (doc.doc_type == QLatin1String("receipt") || doc.status == QLatin1String("paid"));
            // The threshold keeps rounding dust out: a tax of 0.00005 counts as untaxed.
            if (!taking || !(doc.tax_total > 0.0001)) continue;
            ++f.matching;
            f.total += doc.grand_total;
            f.tax += doc.tax_total;
            f.subtotal += doc.subtotal;
            // A blank method is cash. The plain search for "cash" is enough for the methods used
            // with this helper (Cash, M-Pesa, Card, Bank Transfer), but would also take "Mobile
            // Cash", which the tiles do not count as cash.
            if (doc.payment_method.trimmed().isEmpty() || doc.payment_method.toLower().contains(QLatin1String("cash")))
                f.cash += doc.grand_total;
            if (newestFirst) *newestFirst << doc.doc_number;
        }
        f.other = f.total - f.cash;
        return f;
    }
    std::unique_ptr<Vault> m_fresh;
};

void TestKpiBreakdowns::initTestCase()
{
    // The day and month borders are local ones, so the zone is set before any test works out a
    // date. tzset() makes the C library read the changed variable.
    qputenv("TZ", "Africa/Nairobi");
    tzset();
}

void TestKpiBreakdowns::init()
{
    m_fresh = std::make_unique<Vault>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Fixes what "today" and "this month" mean; without it the dated rows would fall out of their
    // figures as the real date moves on.
    vault()->setFixedNow(kNow);
}

void TestKpiBreakdowns::cleanup()
{
    m_fresh.reset();
}

// One document per row, each saved alone in its own vault, so a figure that counts it reads 1 and
// one that does not reads 0. The sales amount is compared only where today or the month counts the
// document, so it has no effect on rows such as the voids.
void TestKpiBreakdowns::documentKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<double>("tax");
    QTest::addColumn<QJsonObject>("meta");
    // Whether kinds 0 (today), 1 (month), 3 (unpaid), 4 (all paid), 5 (taxed) count it.
    QTest::addColumn<QList<bool>>("counts");
    // What it adds to today's and the month's sales when they count it: the
    // books' sales, a credit note's taken away and a deposit held left out.
    QTest::addColumn<double>("sales");

    const QJsonObject none;
    const QString lastMonth = QStringLiteral("2026-02-27T08:00:00.000Z");
    // In UTC this is still 2 March. Cutting days by the UTC date would put it in yesterday's
    // sales, though it was made half an hour into the local day.
    const QString earlierToday = QStringLiteral("2026-03-02T21:30:00.000Z"); // 00:30 local
    const QString yesterdayLate = QStringLiteral("2026-03-02T20:30:00.000Z"); // 23:30 local
    QTest::addRow("paid receipt today") << "receipt" << "paid" << kMorning << 0.0 << none
                                        << QList<bool>{true, true, false, true, false} << 100.0;
    QTest::addRow("taxed receipt today") << "receipt" << "paid" << kMorning << 16.0 << none
                                         << QList<bool>{true, true, false, true, true} << 100.0;
    QTest::addRow("draft receipt is still a sale") << "receipt" << "draft" << kMorning << 0.0 << none
                                                   << QList<bool>{true, true, false, true, false} << 100.0;
    // Voids are not sales.
    QTest::addRow("void receipt") << "receipt" << "void" << kMorning << 16.0 << none
                                  << QList<bool>{false, false, false, false, false} << 100.0;
    QTest::addRow("void invoice owes nothing") << "invoice" << "void" << kMorning << 16.0 << none
                                               << QList<bool>{false, false, false, false, false} << 100.0;
    // Paid and taxed but dated in February: the all-time figures count it, today and the month do
    // not.
    QTest::addRow("paid invoice last month") << "invoice" << "paid" << lastMonth << 16.0 << none
                                             << QList<bool>{false, false, false, true, true} << 100.0;
    QTest::addRow("paid quote is no sale") << "quote" << "paid" << kMorning << 16.0 << none
                                           << QList<bool>{false, false, false, false, false} << 100.0;
    // A deferred schedule id in the metadata takes the receipt out of all five figures, though it
    // is paid and dated today.
    QTest::addRow("deferred receipt") << "receipt" << "paid" << kMorning << 0.0
                                      << QJsonObject{{"deferred_schedule_id", "s-1"}}
                                      << QList<bool>{false, false, false, false, false} << 100.0;
    QTest::addRow("00:30 local today") << "receipt" << "paid" << earlierToday << 0.0 << none
                                       << QList<bool>{true, true, false, true, false} << 100.0;
    // The other side of local midnight: out of today, still in March.
    QTest::addRow("23:30 local yesterday") << "receipt" << "paid" << yesterdayLate << 0.0 << none
                                           << QList<bool>{false, true, false, true, false} << 100.0;
    // Unpaid means a balance due, whatever the open status.
    for (const char *status : {"draft", "sent", "partial", "unpaid"})
        QTest::addRow("%s invoice", status) << "invoice" << status << kMorning << 0.0 << none
                                            << QList<bool>{true, true, true, false, false} << 100.0;
    // 100 paid of 100 leaves nothing due, so it is not unpaid; the status is still "sent", so it
    // is no paid sale either. It does count in the day's sales, where an invoice need not be paid.
    QTest::addRow("sent invoice paid in full") << "invoice" << "sent" << kMorning << 0.0
                                               << QJsonObject{{"amount_paid", 100}}
                                               << QList<bool>{true, true, false, false, false} << 100.0;
    QTest::addRow("unpaid debit note is no invoice") << "debit_note" << "unpaid" << kMorning << 0.0 << none
                                                     << QList<bool>{true, true, false, false, false} << 100.0;
    // The day's sales are the books': net of credit notes, no purchase paper
    // whatever its status, no deposit held and no wallet top-up.
    QTest::addRow("a credit note counts against the day") << "credit_note" << "paid" << kMorning << 16.0 << none
                                                          << QList<bool>{true, true, false, false, false} << -100.0;
    QTest::addRow("void credit note") << "credit_note" << "void" << kMorning << 16.0 << none
                                      << QList<bool>{false, false, false, false, false} << 0.0;
    QTest::addRow("paid goods received note is no sale") << "grn" << "paid" << kMorning << 16.0 << none
                                                         << QList<bool>{false, false, false, false, false} << 0.0;
    QTest::addRow("paid purchase order is no sale") << "purchase_order" << "paid" << kMorning << 16.0 << none
                                                    << QList<bool>{false, false, false, false, false} << 0.0;
    QTest::addRow("payment voucher is no sale") << "payment_voucher" << "paid" << kMorning << 0.0 << none
                                                << QList<bool>{false, false, false, false, false} << 0.0;
    // The document is counted and listed, but only the part that was sold adds to the total: 100 -
    // 40 = 60.
    QTest::addRow("a deposit held is no sale") << "receipt" << "paid" << kMorning << 0.0
                                               << QJsonObject{{"deposit_held", 40}}
                                               << QList<bool>{true, true, false, true, false} << 60.0;
    // The whole credit note is a deposit going back, and a deposit was never in the sales. It is
    // listed as a document and takes nothing off: -100 + 100 = 0.
    QTest::addRow("a deposit handed back") << "credit_note" << "paid" << kMorning << 0.0
                                           << QJsonObject{{"deposit_returned", 100}}
                                           << QList<bool>{true, true, false, false, false} << 0.0;
    // Unlike a deposit held, this is dropped whole: no row, no count and no amount.
    QTest::addRow("a wallet top-up is no sale") << "receipt" << "paid" << kMorning << 0.0
                                                << QJsonObject{{"wallet_deposit", true}}
                                                << QList<bool>{false, false, false, false, false} << 0.0;
    // Money collected for someone else comes off as a deposit does: 100 - 30 = 70, with the row
    // still listed.
    QTest::addRow("a levy collected is no sale") << "receipt" << "paid" << kMorning << 0.0
                                                 << QJsonObject{{"others_money", 30}}
                                                 << QList<bool>{true, true, false, true, false} << 70.0;
}

void TestKpiBreakdowns::documentKinds()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, createdAt);
    QFETCH(double, tax);
    QFETCH(QJsonObject, meta);
    QFETCH(QList<bool>, counts);
    QFETCH(double, sales);
    Doc d;
    d.type = type;
    d.status = status;
    d.createdAt = createdAt;
    d.tax = tax;
    d.meta = meta;
    save(d);
    // The order must match the counts column, which is read by the same index.
    const int kinds[] = {kpi_kind::kTodaySales, kpi_kind::kMonthSales, kpi_kind::kUnpaidInvoices,
                         kpi_kind::kPaidSales, kpi_kind::kTaxCollected};
    for (int i = 0; i < 5; ++i) {
        const int expected = counts.at(i) ? 1 : 0;
        // The tile's count and the number of rows come from separate reads, so both are checked
        // against the same expectation.
        QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kinds[i]).matching, expected);
        QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kinds[i], QString(), 0, 200).size()), expected);
    }
    // The overview's cards total the same documents.
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    // When the document is not counted the card must be exactly zero, whatever the sales column
    // says.
    QCOMPARE(cards.todaySales, counts.at(0) ? sales : 0.0);
    QCOMPARE(cards.monthSales, counts.at(1) ? sales : 0.0);
    QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTodaySales).total, cards.todaySales);
    QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kMonthSales).total, cards.monthSales);
    QCOMPARE(vault()->dashboardSnapshot(tenant()).today_revenue, cards.todaySales);
    // The rule in SQL is the books' rule, word for word (a sale of an
    // earlier month is one, only not of this month).
    const FinancialDocument stored = vault()->listDocuments(tenant(), QString()).front();
    // bookSalesPart is not given a date, so a February sale would yield 100 against a month card
    // of 0. Both rows dated 2 March in UTC are within March locally too, so the plain text prefix
    // is enough.
    if (createdAt.startsWith(QLatin1String("2026-03")))
        QCOMPARE(bookSalesPart(type, status, meta.contains("deferred_schedule_id"),
                               meta.value("wallet_deposit").toBool(), stored.grand_total, unsoldPart(meta)),
                 counts.at(1) ? sales : 0.0);
    // Every row that counts as unpaid has no payment on it, so the balance is the full 100.
    QCOMPARE(cards.unpaidBalance, counts.at(2) ? 100.0 : 0.0);
    // A kind that is no figure counts nothing.
    for (int kind : {7, -1}) {
        QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kind).matching, 0);
        // A limit of 0 asks for all rows, as takingsConditionMatchesTheFigures uses it, so the
        // empty result here is due to the unknown kind and not to an empty page.
        QVERIFY(vault()->kpiBreakdownDocuments(tenant(), kind, QString(), 0, 0).empty());
    }
}

// The SQL the breakdowns sum with holds for exactly the documents the
// figures' own rule counts: every kind, status and deferral in one vault, and
// the documents listed as takings are those the rule picks.
void TestKpiBreakdowns::takingsConditionMatchesTheFigures()
{
    // Holds the numbers of the documents that countsAsTakings picks, built while saving; the list
    // read back from the database must be the same set.
    QSet<QString> expected;
    for (const char *type : {"receipt", "invoice", "debit_note", "quote", "credit_note", "grn"})
        for (const char *status : {"paid", "draft", "void", "sent", "PAID"})
            for (bool deferred : {false, true}) {
                Doc d;
                d.type = QString::fromLatin1(type);
                d.status = QString::fromLatin1(status);
                if (deferred) d.meta = QJsonObject{{"deferred_schedule_id", "s-9"}};
                FinancialDocument doc = make(d);
                doc.tenant_id = tenant();
                QVERIFY(vault()->saveDocument(doc, false));
                // Only the three fields that differ between these documents are filled: type,
                // status and deferral. If the rule comes to read another field, it must be set
                // here as well, or the comparison tests its default.
                DocumentFigureRow row;
                row.doc_type = doc.doc_type;
                row.status = doc.status;
                row.deferred = deferred;
                if (countsAsTakings(row)) expected.insert(doc.doc_number);
            }
    QSet<QString> listed;
    // Offset 0 and limit 0 read all the rows at once; 60 documents are saved here, 6 types x 5
    // statuses x 2.
    for (const FinancialDocument &doc : vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QString(), 0, 0))
        listed.insert(doc.doc_number);
    QCOMPARE(listed, expected);
    // A set hides repeats, so the count is compared too: a document counted twice would show up
    // only here.
    QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kPaidSales).matching, int(expected.size()));
}

void TestKpiBreakdowns::salesTilesSplitCash()
{
    Doc d;
    d.grand = 1160;
    d.tax = 160;
    d.method = QString();
    save(d); // no method: cash
    // Mobile money whatever its name says, as the ledger posts it.
    d.method = QStringLiteral("Mobile Cash");
    save(d);
    d.method = QStringLiteral("M-Pesa");
    // From here the sale is 500 without tax, so it must appear in the day's total but not among
    // the taxed takings.
    d.grand = 500;
    d.tax = 0;
    save(d);
    const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTodaySales);
    QCOMPARE(f.matching, 3);
    // 1160 + 1160 + 500 = 2820.
    QCOMPARE(f.total, 2820.0);
    QCOMPARE(f.tax, 320.0);
    // Only the sale without a method is cash. Looking for the word "cash" anywhere in the method
    // would take "Mobile Cash" as well and give 2320.
    QCOMPARE(f.cash, 1160.0);
    QCOMPARE(f.other, 1160.0 + 500.0);
    QCOMPARE(f.unsettled, 0.0);
    const KpiBreakdownFigures taxed = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTaxCollected);
    QCOMPARE(taxed.matching, 2);
    QCOMPARE(taxed.tax, 320.0);
    // Two taxed sales of 1160 - 160 = 1000 each; the untaxed 500 is left out of this figure
    // altogether.
    QCOMPARE(taxed.subtotal, 2000.0);
    QCOMPARE(taxed.total, 2320.0);
}

void TestKpiBreakdowns::unpaidTilesSumTheBalanceDue()
{
    Doc d;
    d.type = QStringLiteral("invoice");
    d.status = QStringLiteral("sent");
    d.customer = QStringLiteral("Amina Otieno");
    save(d);
    d.status = QStringLiteral("partial");
    // The same customer as before but for case and outer spaces, so the two invoices must count as
    // one customer.
    d.customer = QStringLiteral("  amina otieno ");
    d.meta = QJsonObject{{"amount_paid", 40}};
    save(d);
    d.status = QStringLiteral("draft");
    d.customer.clear();
    // The payment must be cleared, or the draft would inherit the 40 already paid from the invoice
    // before it.
    d.meta = {};
    save(d);
    const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kUnpaidInvoices);
    QCOMPARE(f.matching, 3);
    // What is still owed, not what was invoiced: 100 + (100 - 40) + 100 = 260.
    QCOMPARE(f.balanceDue, 260.0);
    QCOMPARE(f.sent, 1);
    // The partly paid invoice is counted here beside the real draft, so that sent and draft
    // together make up all three.
    QCOMPARE(f.draft, 2);
    // Two for three invoices: the customer written in two ways is one, and the invoice without a
    // name makes the other.
    QCOMPARE(f.customers, 2);
}

// The overview's cards read the same figures as their breakdowns, and a
// payment moves both.
void TestKpiBreakdowns::cardAndBreakdownAgree()
{
    Doc d;
    d.type = QStringLiteral("invoice");
    d.status = QStringLiteral("sent");
    d.grand = 250;
    save(d);
    // The row is read for its id, which save() does not hand back; the payment below needs it.
    const std::vector<FinancialDocument> open =
        vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kUnpaidInvoices, QString(), 0, 200);
    QCOMPARE(int(open.size()), 1);
    QCOMPARE(vault()->dashboardSnapshot(tenant()).outstanding_amount,
             vault()->kpiBreakdownFigures(tenant(), kpi_kind::kUnpaidInvoices).balanceDue);
    QCOMPARE(vault()->kpiCardTotals(tenant()).unpaidBalance, 250.0);
    QString error;
    // Pays the full 250, so the invoice must leave the unpaid figure completely.
    QVERIFY2(vault()->applyDocumentPayment(tenant(), open.front().id, QStringLiteral("Cash"), QString(), 250, &error),
             qPrintable(error));
    QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kUnpaidInvoices).matching, 0);
    const KpiBreakdownFigures today = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTodaySales);
    QCOMPARE(today.total, vault()->dashboardSnapshot(tenant()).today_revenue);
    // The invoice was already in the day's sales while it was only sent. Paying it must leave 250
    // and not count it a second time.
    QCOMPARE(today.total, 250.0);
    const KpiCardTotals cards = vault()->kpiCardTotals(tenant());
    QCOMPARE(cards.todaySales, 250.0);
    QCOMPARE(cards.monthSales, vault()->kpiBreakdownFigures(tenant(), kpi_kind::kMonthSales).total);
    QCOMPARE(cards.unpaidBalance, 0.0);
}

void TestKpiBreakdowns::rowsArePagedNewestFirst()
{
    for (int i = 0; i < 5; ++i) {
        Doc d;
        // Minutes 05:00 to 05:04 UTC, saved oldest first, so an answer in the order of saving
        // would come out the wrong way round.
        d.createdAt = QDateTime(QDate(2026, 3, 3), QTime(5, i), Qt::UTC).toString(Qt::ISODateWithMs);
        save(d);
    }
    // The last two arguments are the offset and the limit. Five rows in pages of two give 2, 2 and
    // 1.
    const auto first = vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QString(), 0, 2);
    const auto second = vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QString(), 2, 2);
    const auto rest = vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QString(), 4, 2);
    QCOMPARE(int(first.size()), 2);
    QCOMPARE(int(second.size()), 2);
    QCOMPARE(int(rest.size()), 1);
    QVERIFY(first[0].created_at > first[1].created_at);
    // Compares across the page border. With strictly falling times from page to page, no row can
    // come back on two pages.
    QVERIFY(first[1].created_at > second[0].created_at);
    QVERIFY(second[1].created_at > rest[0].created_at);

    // A row carries no line items; the document read by id has them.
    FinancialDocument withLine = make(Doc());
    withLine.tenant_id = tenant();
    DocumentLineItem line;
    line.name = QStringLiteral("Sugar 1kg");
    line.qty = 2;
    line.unit_price = 50;
    withLine.line_items = {line};
    QVERIFY(vault()->saveDocument(withLine, false));
    // The default Doc is from 06:00 UTC, later than the five above, so a page of one row holds
    // exactly this document.
    const auto newest = vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QString(), 0, 1);
    QCOMPARE(newest.front().id, withLine.id);
    // An empty list here means "not loaded", not "no lines". Code that needs the lines must read
    // the document by its id, as findDocument does below.
    QVERIFY(newest.front().line_items.isEmpty());
    FinancialDocument whole;
    QVERIFY(vault()->findDocument(tenant(), withLine.id, &whole));
    QCOMPARE(whole.line_items.size(), 1);
}

void TestKpiBreakdowns::filterFindsSealedCustomerNames()
{
    Doc d;
    d.customer = QStringLiteral("Wanjiru Kamau");
    save(d);
    d.customer = QStringLiteral("Peter Ochieng");
    d.method = QStringLiteral("M-Pesa");
    save(d);
    d.customer = QStringLiteral("Kamau Traders");
    d.method = QStringLiteral("Card");
    save(d);
    // The filter is trimmed and ignores case, and it matches anywhere in the name: here once as a
    // surname and once at the start of a business name.
    QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QStringLiteral(" KAMAU "), 0, 10).size()),
             2);
    // The same two matches with the first skipped, so one is left: paging works together with the
    // filter.
    QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QStringLiteral("kamau"), 1, 10).size()),
             1);
    // The payment method is searched as well as the customer, so part of "M-Pesa" finds the one
    // sale paid that way.
    const auto pesa = vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QStringLiteral("pesa"), 0, 10);
    QCOMPARE(int(pesa.size()), 1);
    QCOMPARE(pesa.front().customer_name, QStringLiteral("Peter Ochieng"));
    // Document numbers are searched too. Numbers are padded to four digits, so all of them begin
    // with "D-0" only while the running counter stays below 1000.
    QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QStringLiteral("d-0"), 0, 10).size()),
             3);
    QVERIFY(vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kPaidSales, QStringLiteral("nobody"), 0, 10).empty());
    // The tiles are over every matching record, whatever the filter.
    QCOMPARE(vault()->kpiBreakdownFigures(tenant(), kpi_kind::kPaidSales).matching, 3);
}

void TestKpiBreakdowns::lowStockTiles()
{
    // With a cost price of 0 the restock is still costed, at 65.00 against a selling price of 100,
    // so a missing cost does not make the reorder look free.
    saveItem(QStringLiteral("Sugar 1kg"), 3, 5, 100, 0);     // reorder 12 at 65.00
    saveItem(QStringLiteral("Salt 500g"), -2, 10, 40, 25);   // out of stock; reorder 22 at 25.00
    saveItem(QStringLiteral("Flour 2kg"), 50, 5, 180, 120);  // not low
    // Nothing in stock and a threshold of 5, yet not low: items whose stock is not tracked are
    // left out before the quantities are looked at.
    saveItem(QStringLiteral("Gift wrap"), 0, 5, 20, 10, false); // not tracked
    const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kLowStock);
    QCOMPARE(f.matching, 2);
    // Only the item at -2 counts: stock below zero is out of stock, while 3 left is merely low.
    QCOMPARE(f.outOfStock, 1);
    QCOMPARE(f.suggestedReorder, 34.0);
    // 12 x 65 + 22 x 25 = 780 + 550 = 1330, each item at its own cost.
    QCOMPARE(f.restockCost, 12 * 65.0 + 22 * 25.0);
    const auto rows = vault()->kpiBreakdownItems(tenant(), kpi_kind::kLowStock, QString(), 0, 200);
    QCOMPARE(int(rows.size()), 2);
    // Matches one of the two low items, by its name without regard to case or by the SKU that
    // saveItem made from it.
    QCOMPARE(int(vault()->kpiBreakdownItems(tenant(), kpi_kind::kLowStock, QStringLiteral("SAL"), 0, 200).size()), 1);
}

void TestKpiBreakdowns::valuationTilesAndRows()
{
    saveItem(QStringLiteral("Bread"), 10, 5, 60, 40);
    saveItem(QStringLiteral("Apples"), -4, 5, 30, 20); // adds nothing
    saveItem(QStringLiteral("Cement"), 2, 5, 900, 700, true, false); // inactive
    const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kStockValuation);
    // The item with negative stock is still a product and is counted and listed; the inactive one
    // is neither.
    QCOMPARE(f.matching, 2);
    // 10 x 40 = 400. Stock of -4 is taken as nothing; multiplied out it would lower the value by 4
    // x 20 = 80.
    QCOMPARE(f.costValue, 400.0);
    QCOMPARE(f.retailValue, 600.0);
    QCOMPARE(f.profit, 200.0);
    // The margin is the profit over the retail value, 200 / 600 = 33.33 percent, and not over the
    // cost, which would be 50. Rounding to tenths avoids comparing an endless fraction.
    QCOMPARE(qRound(f.marginPercent * 10), 333);
    const auto rows = vault()->kpiBreakdownItems(tenant(), kpi_kind::kStockValuation, QString(), 0, 200);
    QCOMPARE(int(rows.size()), 2);
    // Saved second but listed first, so the order comes from the name and not from the order of
    // saving.
    QCOMPARE(rows.front().name, QStringLiteral("Apples")); // name order
    QCOMPARE(int(vault()->kpiBreakdownItems(tenant(), kpi_kind::kStockValuation, QString(), 1, 200).size()), 1);
    QCOMPARE(int(vault()->kpiBreakdownItems(tenant(), kpi_kind::kStockValuation, QStringLiteral("brea"), 0, 9).size()),
             1);
}

void TestKpiBreakdowns::salesAndStockTotals()
{
    Doc d;
    d.tax = 16;
    d.grand = 116;
    save(d);
    d.status = QStringLiteral("void");
    save(d); // voids are not sales
    d.type = QStringLiteral("invoice");
    d.status = QStringLiteral("paid");
    // More than a year before the fixed clock: these totals have no date limit, so the invoice
    // must still count.
    d.createdAt = QStringLiteral("2025-01-01T08:00:00.000Z");
    save(d);
    saveItem(QStringLiteral("Dear stock"), 10, 5, 10, 30); // costs more than it sells for
    SalesAndStockTotals t = vault()->salesAndStockTotals(tenant());
    // The receipt and the old invoice, 2 x 116 = 232, with 2 x 16 = 32 of tax. The void one
    // between them adds nothing.
    QCOMPARE(t.paidSales, 232.0);
    QCOMPARE(t.taxCollected, 32.0);
    QCOMPARE(t.stockValue, 100.0);
    QCOMPARE(t.stockCost, 300.0);
    // Priced below cost: a loss, shown as one.
    QCOMPARE(t.potentialProfit, -200.0);
    // Two separate ways to the same totals; if one changes what it counts, the other has to
    // follow.
    QCOMPARE(t.paidSales, vault()->kpiBreakdownFigures(tenant(), kpi_kind::kPaidSales).total);
    QCOMPARE(t.taxCollected, vault()->kpiBreakdownFigures(tenant(), kpi_kind::kPaidSales).tax);
}

void TestKpiBreakdowns::conversionSaysWhetherARateWasFound()
{
    FxRate rate;
    rate.base_currency = QStringLiteral("KES");
    rate.target_currency = QStringLiteral("USD");
    rate.rate = 0.00775;
    // Only KES to USD is saved; the opposite direction below has to be worked out from it.
    QVERIFY(vault()->saveFxRate(rate));
    CurrencyConversion c = vault()->findCurrencyConversion(QStringLiteral("KES"), QStringLiteral("USD"), 10000);
    QVERIFY(c.found);
    // 10000 x 0.00775 = 77.50, compared as whole cents because the product need not be exact in
    // floating point.
    QCOMPARE(qRound(c.amount * 100), 7750);
    c = vault()->findCurrencyConversion(QStringLiteral("USD"), QStringLiteral("KES"), 77.5);
    QVERIFY(c.found);
    // The saved rate turned round: 77.5 / 0.00775 = 10000.00, which is 1000000 cents.
    QCOMPARE(qRound(c.amount * 100), 1000000);
    c = vault()->findCurrencyConversion(QStringLiteral("USD"), QStringLiteral("EUR"), 50);
    QVERIFY(!c.found);
    // Without a rate the amount comes back unconverted, which looks like a valid result. Callers
    // must look at found before showing it in the target currency.
    QCOMPARE(c.amount, 50.0);
    c = vault()->findCurrencyConversion(QStringLiteral("EUR"), QStringLiteral("EUR"), 50);
    // A currency to itself needs no saved rate, so this is found although no EUR rate exists.
    QVERIFY(c.found);
    // The old form still gives the amount unchanged for a pair without a rate.
    QCOMPARE(vault()->convertCurrency(QStringLiteral("USD"), QStringLiteral("EUR"), 50), 50.0);
}

// The tax breakdown reads its own index of taxed takings. A vault made before
// that index gets it when it opens, and the tiles and rows come out the same
// as a plain sum over the documents says.
void TestKpiBreakdowns::taxedTakingsOnAnOlderVault()
{
    Doc d;
    d.grand = 1160;
    d.tax = 160;
    save(d); // taxed, cash
    d.method = QStringLiteral("M-Pesa");
    // This date stays set for all the documents saved after it, so they share one creation time.
    d.createdAt = QStringLiteral("2026-02-10T08:00:00.000Z");
    save(d); // taxed, last month, not cash
    d.type = QStringLiteral("invoice");
    save(d); // taxed invoice, paid
    d.status = QStringLiteral("unpaid");
    save(d); // not a taking yet
    d.type = QStringLiteral("receipt");
    d.status = QStringLiteral("void");
    save(d); // void: no taking
    d.status = QStringLiteral("paid");
    d.tax = 0;
    d.grand = 500;
    save(d); // untaxed
    d.tax = 0.00005;
    save(d); // below the taxed threshold
    d.tax = 16;
    d.grand = 116;
    d.type = QStringLiteral("debit_note");
    save(d); // a taxed debit note, paid

    // Collects the numbers in the order the breakdown lists them, so the same read can be repeated
    // after the vault is reopened.
    auto rowsOf = [&] {
        QStringList numbers;
        for (const FinancialDocument &doc : vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kTaxCollected, {}, 0, 200))
            numbers << doc.doc_number;
        return numbers;
    };
    const KpiBreakdownFigures before = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTaxCollected);
    const QStringList rowsBefore = rowsOf();
    QStringList newestFirst;
    const KpiBreakdownFigures byHand = taxedTakingsByHand(&newestFirst);
    const int count = byHand.matching;
    const double total = byHand.total, tax = byHand.tax, subtotal = byHand.subtotal, cash = byHand.cash;
    // The cash receipt, the M-Pesa receipt, the paid invoice and the debit note. Their total is 3
    // x 1160 + 116 = 3596, of which 1160 is cash. Fixing the count here keeps the sum by hand from
    // agreeing with the tiles on a wrong number.
    QCOMPARE(count, 4);
    QCOMPARE(before.matching, count);
    QCOMPARE(before.total, total);
    QCOMPARE(before.tax, tax);
    QCOMPARE(before.subtotal, subtotal);
    QCOMPARE(before.cash, cash);
    QCOMPARE(before.other, total - cash);
    QCOMPARE(rowsBefore.size(), count);
    // Compared as sets: several documents have the same creation time, and the sort by hand need
    // not break such ties as the database does.
    QCOMPARE(QSet<QString>(rowsBefore.cbegin(), rowsBefore.cend()),
             QSet<QString>(newestFirst.cbegin(), newestFirst.cend()));

    const QString index = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                         "name = 'idx_docs_taxed_takings';");
    {
        // The probe lives in its own block, so it is gone before the vault is made again on the
        // same file. The index is first seen to exist, or dropping it would prove nothing.
        SqliteProbe probe(vault()->databasePath());
        QCOMPARE(probe.count(index), 1);
        QVERIFY(probe.exec(QStringLiteral("DROP INDEX idx_docs_taxed_takings;")));
    }
    // Opening the file again must bring the index back. The reopened vault needs its fixed clock
    // set again too.
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNow);
    {
        SqliteProbe probe(vault()->databasePath());
        QCOMPARE(probe.count(index), 1);
        // INDEXED BY makes SQLite refuse the query if the index cannot serve it, so a result at
        // all shows that it is usable. It gives 6 and not 4 because the unpaid invoice and the
        // void receipt are taxed as well; only the takings rule leaves them out.
        QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM documents INDEXED BY idx_docs_taxed_takings "
                                            "WHERE tax_total > 0.0001;")),
                 6);
    }
    const KpiBreakdownFigures after = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTaxCollected);
    QCOMPARE(after.matching, before.matching);
    QCOMPARE(after.total, before.total);
    QCOMPARE(after.tax, before.tax);
    QCOMPARE(after.subtotal, before.subtotal);
    QCOMPARE(after.cash, before.cash);
    // Here the order counts too: the rebuilt index must list the rows exactly as before, ties
    // included.
    QCOMPARE(rowsOf(), rowsBefore);
}

// The taxed takings' tiles come from running totals kept beside the
// documents; after every kind of write, and on a vault made before those
// totals existed, they equal a plain sum over the documents.
void TestKpiBreakdowns::taxedTilesFollowEveryWrite_data()
{
    // The change text picks the branch in the test, so the two must be spelled alike. matching is
    // the number of taxed takings after the change; before it there is one, the cash sale.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("matching");
    QTest::addRow("nothing") << "" << 1;
    QTest::addRow("a taxed sale") << "sale" << 2;
    QTest::addRow("a refund by credit note") << "refund" << 1;
    QTest::addRow("the sale voided") << "void" << 0;
    QTest::addRow("the taxed invoice paid") << "pay invoice" << 2;
    QTest::addRow("tax put on the untaxed sale") << "tax on" << 2;
    QTest::addRow("tax taken off the sale") << "tax off" << 0;
    QTest::addRow("the sale paid by another method") << "method" << 1;
    QTest::addRow("the sale deleted") << "delete" << 0;
    QTest::addRow("an older vault opened for the first time") << "older vault" << 1;
    QTest::addRow("an older vault, then a taxed sale") << "older vault, sale" << 2;
}

void TestKpiBreakdowns::taxedTilesFollowEveryWrite()
{
    QFETCH(QString, change);
    QFETCH(int, matching);

    // A taxed cash sale, a taxed invoice not yet paid and an untaxed sale.
    auto saved = [this](Doc d) {
        FinancialDocument doc = make(d);
        doc.tenant_id = tenant();
        // The check sits in an inner lambda because QVERIFY returns without a value, which a
        // lambda returning a document cannot do. A failure is noticed by currentTestFailed() once
        // all three are saved.
        [&] { QVERIFY(vault()->saveDocument(doc, false)); }();
        return doc;
    };
    Doc taxed;
    taxed.grand = 1160;
    taxed.tax = 160;
    FinancialDocument sale = saved(taxed);
    Doc invoice = taxed;
    invoice.type = QStringLiteral("invoice");
    invoice.status = QStringLiteral("sent");
    invoice.grand = 580;
    invoice.tax = 80;
    invoice.method = QStringLiteral("M-Pesa");
    const FinancialDocument open = saved(invoice);
    Doc untaxed;
    untaxed.grand = 500;
    FinancialDocument plain = saved(untaxed);
    if (QTest::currentTestFailed()) return;

    // The document keeps its id, so this rewrites a stored row: the totals must take off the old
    // amounts and put on the new ones.
    auto resave = [this](FinancialDocument doc) {
        QString error;
        QVERIFY2(vault()->saveDocument(doc, false, &error), qPrintable(error));
    };
    // As a build before the taxed totals left the file: without their table
    // and triggers, then opened by this one.
    auto openAsOlderVault = [this] {
        {
            // The triggers are dropped along with their table. One left behind would still try to
            // write to the missing table and make document writes fail.
            SqliteProbe probe(vault()->databasePath());
            QVERIFY(probe.exec(QStringLiteral("DROP TRIGGER taxed_document_totals_insert; "
                                              "DROP TRIGGER taxed_document_totals_delete; "
                                              "DROP TRIGGER taxed_document_totals_update_old; "
                                              "DROP TRIGGER taxed_document_totals_update_new; "
                                              "DROP TABLE taxed_document_totals;")));
        }
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        vault()->setFixedNow(kNow);
    };
    QString error;
    if (change == QLatin1String("sale") || change == QLatin1String("older vault, sale")) {
        // For the older vault the totals are first built from the documents already there and then
        // moved on by this new sale, so a sale missed or counted twice at the handover shows up.
        if (change != QLatin1String("sale")) openAsOlderVault();
        Doc more = taxed;
        // Amounts with cents: the totals must come to 1392.50 with 192.07 of tax, exactly equal to
        // the sum by hand.
        more.grand = 232.5;
        more.tax = 32.07;
        more.method = QStringLiteral("Card");
        saved(more);
    } else if (change == QLatin1String("refund")) {
        // A taxed credit note is no taking, so the count stays at 1 and the refund does not lower
        // these tiles.
        Doc note = taxed;
        note.type = QStringLiteral("credit_note");
        saved(note);
    } else if (change == QLatin1String("void")) {
        sale.status = QStringLiteral("void");
        resave(sale);
    } else if (change == QLatin1String("pay invoice")) {
        // Full payment turns the open invoice into a taking, so the totals have to follow a change
        // of status made by a payment and not only by a plain save.
        QVERIFY2(vault()->applyDocumentPayment(tenant(), open.id, QStringLiteral("Cash"), QString(), 580, &error),
                 qPrintable(error));
    } else if (change == QLatin1String("tax on")) {
        plain.tax_total = 68.97;
        // The subtotal is stored and not worked out on saving by this test's reckoning, so it is
        // set in step with the tax: 500 - 68.97 = 431.03.
        plain.subtotal = plain.grand_total - plain.tax_total;
        resave(plain);
    } else if (change == QLatin1String("tax off")) {
        sale.tax_total = 0;
        sale.subtotal = sale.grand_total;
        resave(sale);
    } else if (change == QLatin1String("method")) {
        // Count and total stay the same; the 1160 must move from cash to other.
        sale.payment_method = QStringLiteral("Bank Transfer");
        resave(sale);
    } else if (change == QLatin1String("delete")) {
        SqliteProbe probe(vault()->databasePath());
        // Deletes the row straight in the file, past the vault's own methods, so the totals can
        // only follow if the database itself keeps them.
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM documents WHERE id = '%1';").arg(sale.id)));
    } else if (change == QLatin1String("older vault")) {
        openAsOlderVault();
    }
    // The checks inside the lambdas leave only the lambda, so a failed change must stop the test
    // here, before its figures are compared.
    if (QTest::currentTestFailed()) return;

    const KpiBreakdownFigures byHand = taxedTakingsByHand();
    const KpiBreakdownFigures tiles = vault()->kpiBreakdownFigures(tenant(), kpi_kind::kTaxCollected);
    // The sum by hand is checked against the table first; otherwise it and the tiles could be
    // wrong in the same way and still agree.
    QCOMPARE(byHand.matching, matching);
    QCOMPARE(tiles.matching, byHand.matching);
    QCOMPARE(tiles.total, byHand.total);
    QCOMPARE(tiles.tax, byHand.tax);
    QCOMPARE(tiles.subtotal, byHand.subtotal);
    QCOMPARE(tiles.cash, byHand.cash);
    QCOMPARE(tiles.other, byHand.other);
    QCOMPARE(int(vault()->kpiBreakdownDocuments(tenant(), kpi_kind::kTaxCollected, {}, 0, 200).size()), matching);
}

// Money paid into a wallet, a refundable deposit on a taxed sale and a levy
// collected for a park are no sales: every card and breakdown leaves them
// out, in a new vault and in one whose running totals and documents an
// older build wrote (before they kept the unsold part), once opened by
// this one.
void TestKpiBreakdowns::heldAndOthersMoneyIsNoSale_data()
{
    QTest::addColumn<bool>("older");
    QTest::addRow("this build's vault") << false;
    QTest::addRow("an older build's vault") << true;
}

void TestKpiBreakdowns::heldAndOthersMoneyIsNoSale()
{
    QFETCH(bool, older);
    Doc topUp;
    // A wallet top-up is left out whole, all 2000 of it.
    topUp.grand = 2000;
    topUp.meta = {{"wallet_deposit", true}};
    save(topUp);
    Doc hire;
    // 6160 is taken but 5000 is a deposit held, so 1160 is sold, 160 of it tax.
    hire.grand = 6160;
    hire.tax = 160;
    hire.meta = {{"deposit_held", 5000}};
    save(hire);
    Doc charter;
    charter.grand = 105000;
    charter.method = QStringLiteral("M-Pesa");
    // 105000 - 18000 collected for others leaves 87000 sold.
    charter.meta = {{"others_money", 18000}};
    save(charter);
    // A payment on a customer's account collects what was sold before.
    Doc repaid;
    repaid.grand = 400;
    repaid.meta = {{"is_debt_repayment", true}};
    save(repaid);
    // save() can fail without ending the test, so this stops before the file is altered.
    if (QTest::currentTestFailed()) return;
    if (older) {
        {
            // The totals as an older build kept them, and documents with no
            // column for another party's money, its triggers counting it and
            // the payment on account.
            SqliteProbe probe(vault()->databasePath());
            QString why;
            // Triggers go before columns, as SQLite will not drop a column that a trigger still
            // names. The quarter totals are raised by 18000 and 400, both times 1000, and by one
            // document, as if the levy and the payment on account had been counted as sales. A
            // trigger of the old name that does nothing is put in place, so the vault finds one
            // there on opening but not its own.
            QVERIFY2(probe.exec(QStringLiteral(
                "DROP TRIGGER document_totals_insert; DROP TRIGGER document_totals_update; "
                "DROP TRIGGER document_totals_delete; DROP TRIGGER taxed_document_totals_insert; "
                "DROP TRIGGER taxed_document_totals_delete; DROP TRIGGER taxed_document_totals_update_old; "
                "DROP TRIGGER taxed_document_totals_update_new; DROP TRIGGER sales_quarters_insert; "
                "DROP TRIGGER sales_quarters_delete; DROP TRIGGER sales_quarters_update_old; "
                "DROP TRIGGER sales_quarters_update_new; "
                "ALTER TABLE document_totals DROP COLUMN unsold_part; "
                "ALTER TABLE taxed_document_totals DROP COLUMN unsold_part; "
                "UPDATE sales_quarters SET sales_total = sales_total + 18000000 + 400000, doc_count = doc_count + 1; "
                "CREATE TRIGGER sales_quarters_insert AFTER INSERT ON documents BEGIN SELECT 1; END; "
                "DROP TRIGGER change_stamp_documents_UPDATE; ALTER TABLE documents DROP COLUMN others_part; "
                "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%';"), &why),
                     qPrintable(why));
        }
        // Opening has to restore the dropped columns and triggers and work out the unsold parts
        // from the documents' metadata, which was left as it was.
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        vault()->setFixedNow(kNow);
    }
    const QString t = tenant();
    // The hire without its deposit and the charter without its levy, 88160 together. The top-up
    // and the payment on account add nothing.
    const double sales = 1160 + 87000.0;
    COMPARE_MONEY(vault()->salesAndStockTotals(t).paidSales, sales);
    COMPARE_MONEY(vault()->kpiCardTotals(t).todaySales, sales);
    COMPARE_MONEY(vault()->archiveFigures(t).paidTotal, sales);
    // All four documents are from this morning, so today's sales and the all-time paid sales must
    // give the same figures.
    for (int kind : {kpi_kind::kPaidSales, kpi_kind::kTodaySales}) {
        const KpiBreakdownFigures f = vault()->kpiBreakdownFigures(t, kind);
        COMPARE_MONEY(f.total, sales);
        // The deposit comes off the cash side, since the hire was paid in cash; the levy comes off
        // the other side in the same way.
        COMPARE_MONEY(f.cash, 1160.0);
        COMPARE_MONEY(f.other, 87000.0);
        QCOMPARE(f.matching, 2); // neither the top-up nor the payment on account is a row
        QCOMPARE(int(vault()->kpiBreakdownDocuments(t, kind, QString(), 0, 0).size()), 2);
    }
    const KpiBreakdownFigures taxed = vault()->kpiBreakdownFigures(t, kpi_kind::kTaxCollected);
    COMPARE_MONEY(taxed.total, 1160.0);
    // make() stored a subtotal of 6160 - 160 = 6000. The deposit has to come off the subtotal as
    // well as the total, leaving 1000, while the tax stays at 160.
    COMPARE_MONEY(taxed.subtotal, 1000.0);
    COMPARE_MONEY(taxed.tax, 160.0);
    QCOMPARE(taxed.matching, 1);
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKpiBreakdowns)
#include "tst_kpibreakdowns.moc"
