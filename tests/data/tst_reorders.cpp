// The stock-out forecast and the purchase orders raised from it.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/Documents.h"
#include "records/ReorderForecast.h"

#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The items, vendors, documents and queries in these tests share this tenant, so what a test saves
// is what its forecast looks through.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The name repeats the id, and point becomes the low-stock threshold. A cost left at 0 stands for
// an unknown cost: with the default price of 100 the forecast is then expected to put the unit
// cost at 70.
InventoryItem makeItem(const QString &id, double stock, double point, double cost = 0, double price = 100)
{
    InventoryItem item;
    item.id = id;
    item.tenant_id = kTenant;
    item.name = id;
    item.stock_qty = stock;
    item.low_stock_threshold = point;
    item.cost_price = cost;
    item.unit_price = price;
    return item;
}

// The item id is what ties a sold quantity to the stocked item. The price of 10 is fixed because
// the forecast tests look at quantities, not at the value of the sales.
DocumentLineItem line(const QString &itemId, double qty)
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.name = itemId;
    l.qty = qty;
    l.unit_price = 10;
    return l;
}

// Stands in for a row the forecast would have produced, so the order tests need no stocked item
// and no sales. Cover and velocity are left unset; quantity, cost and supplier are what the order
// tests vary.
ReorderForecastRow row(const QString &itemId, const QString &supplier, double qty, double cost)
{
    ReorderForecastRow r;
    r.item_id = itemId;
    r.name = itemId;
    r.unit = QStringLiteral("pcs");
    r.supplier_name = supplier;
    r.suggested_qty = qty;
    r.unit_cost = cost;
    return r;
}

} // namespace

// Two groups of tests share one fixture. The forecast tests save items and documents, then read
// buildStockOutForecast(); the order tests hand made-up rows to createSmartReorderPurchaseOrders()
// and read the purchase orders back. Neither group depends on what another test saved, because the
// vault is replaced around each run.
class TestReorders : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row, so rows of one table never see each other's documents.
    void init();
    void cleanup();

    // Qt Test pairs a slot with its table by the _data suffix; renaming one without the other
    // would leave the test without its columns.
    void forecastCandidates_data();
    void forecastCandidates();
    void forecastCountsOnlySales();
    void forecastCountsUnreadableDates_data();
    void forecastCountsUnreadableDates();
    void forecastSuppliers();

    void ordersPerSupplier_data();
    void ordersPerSupplier();
    void orderFigures();
    void nothingToOrder();
    void runRaisedOnce();

private:
    // Owns the vault of the running test and is null between cleanup() and the next init().
    // Pointers from vault() must not be kept beyond that.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // Saves a document with the next number of its type. An empty createdAt is passed on as it is;
    // forecastCandidates() counts on such a sale falling inside the window. For purchase papers
    // the party is the supplier, although it goes into customer_name.
    void document(const QString &type, const QString &status, const QList<DocumentLineItem> &lines,
                  const QString &party = QString(), const QString &createdAt = QString())
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTenant;
        d.doc_type = type;
        d.status = status;
        d.doc_number = vault()->nextDocumentNumber(kTenant, type);
        d.customer_name = party;
        d.line_items = lines;
        d.created_at = createdAt;
        QString error;
        // A refused save only prints a warning and the test goes on, so the cause of a wrong
        // figure further down may stand in the log.
        if (!vault()->saveDocument(d, false, &error)) qWarning("%s", qPrintable(error));
    }
};

void TestReorders::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // An empty result from open() means success. When this check fails, Qt Test does not run the
    // test function, so the tests can use vault() without checking it.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestReorders::cleanup()
{
    m_fresh.reset();
}

void TestReorders::forecastCandidates_data()
{
    // The cover and suggested columns are compared for candidates only; in the other rows their
    // zeros are fillers.
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("point");
    QTest::addColumn<bool>("candidate");
    QTest::addColumn<double>("cover");
    QTest::addColumn<double>("suggested");
    // 60 sold over 30 days is 2 a day, so a stock of 20 lasts 10 days. Thirty days of sales need
    // 60, and the 20 on the shelf leave 40 to order.
    QTest::newRow("ten days of cover") << 60.0 << 20.0 << 10.0 << true << 10.0 << 40.0;
    // At the same 2 a day, 40 in stock last 20 days and lie above the reorder point of 10, so the
    // item is not listed.
    QTest::newRow("twenty days of cover") << 60.0 << 40.0 << 10.0 << false << 0.0 << 0.0;
    // Without sales there is no velocity to divide by; the cover is then given as 999 days, and an
    // item with neither stock nor a reorder point is still suggested at 5.
    QTest::newRow("no sales, out of stock") << 0.0 << 0.0 << 0.0 << true << 999.0 << 5.0;
    QTest::newRow("no sales, some stock") << 0.0 << 3.0 << 0.0 << false << 0.0 << 0.0;
    // Stock equal to the reorder point already counts as low, even without sales.
    QTest::newRow("at reorder point") << 0.0 << 4.0 << 4.0 << true << 999.0 << 4.0;
    QTest::newRow("fraction rounded up") << 0.0 << 2.5 << 2.5 << true << 999.0 << 3.0;
    // One a day against a stock of -5: the shortfall is not added to the order, so the suggestion
    // is 30 and not 35, and the cover is 0 and not negative.
    QTest::newRow("negative stock counts as 0") << 30.0 << -5.0 << 0.0 << true << 0.0 << 30.0;
}

void TestReorders::forecastCandidates()
{
    QFETCH(double, sold);
    QFETCH(double, stock);
    QFETCH(double, point);
    QFETCH(bool, candidate);
    QFETCH(double, cover);
    QFETCH(double, suggested);
    QVERIFY(vault()->saveInventoryItem(makeItem(QStringLiteral("p"), stock, point, 0, 100), false));
    // Rows with nothing sold save no receipt at all, which tests an item without sales and not a
    // sale of zero.
    if (sold > 0)
        document(QStringLiteral("receipt"), QStringLiteral("paid"), {line(QStringLiteral("p"), sold)});
    const auto rows = vault()->buildStockOutForecast(kTenant, 30, 30);
    // The size is compared first because QCOMPARE leaves the function on a mismatch; front() is
    // thus never reached on an empty result.
    QCOMPARE(rows.size(), std::size_t(candidate ? 1 : 0));
    if (!candidate) return;
    QCOMPARE(rows.front().days_of_cover, cover);
    QCOMPARE(rows.front().suggested_qty, suggested);
    QCOMPARE(rows.front().daily_velocity, sold / 30);
    QCOMPARE(rows.front().unit_cost, 70.0);
    // No vendor and no purchase exists in this vault, so the supplier falls back to the fixed
    // name.
    QCOMPARE(rows.front().supplier_name, QStringLiteral("Primary Wholesale Supplier"));
}

void TestReorders::forecastCountsOnlySales()
{
    // The old unpaid invoice takes its 3,000 off the shelf, leaving 100.
    QVERIFY(vault()->saveInventoryItem(makeItem(QStringLiteral("p"), 3100, 0), false));
    // Void invoices, quotes and credit notes are not sales. Had one of these 3,000 been counted,
    // the velocity would be 100 a day and the 100 left would last a single day, which would list
    // the item.
    document(QStringLiteral("invoice"), QStringLiteral("void"), {line(QStringLiteral("p"), 3000)});
    document(QStringLiteral("quote"), QStringLiteral("draft"), {line(QStringLiteral("p"), 3000)});
    document(QStringLiteral("credit_note"), QStringLiteral("paid"), {line(QStringLiteral("p"), 3000)});
    document(QStringLiteral("invoice"), QStringLiteral("unpaid"), {line(QStringLiteral("p"), 3000)},
             QString(), QStringLiteral("2019-01-01T00:00:00.000Z")); // before the window
    QVERIFY(vault()->buildStockOutForecast(kTenant, 30, 30).empty());
    // The sale of 300 makes 10 a day, enough to list the item. The sold quantity of exactly 300
    // then shows that this document was counted and the four before it were not.
    document(QStringLiteral("invoice"), QStringLiteral("unpaid"), {line(QStringLiteral("p"), 300)}, QString(),
             QStringLiteral("not a date"));
    const auto rows = vault()->buildStockOutForecast(kTenant, 30, 30);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows.front().sold_qty, 300.0);
}

void TestReorders::forecastCountsUnreadableDates_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<double>("counted");
    // With the clock set below, the window starts on 16 February 2026. As text, "15/03/2026" sorts
    // before "2026-02-16", so a plain string comparison would drop this sale.
    QTest::newRow("day first, sorts before the window") << "15/03/2026" << 300.0;
    QTest::newRow("no such day, sorts before the window") << "2025-02-30T10:00:00.000Z" << 300.0;
    QTest::newRow("no such month") << "2025-13-01T10:00:00.000Z" << 300.0;
    // Letters sort after digits, so this text passes a string comparison as well; it covers the
    // other side of the rows above.
    QTest::newRow("words") << "yesterday" << 300.0;
    QTest::newRow("a real date before the window") << "2026-01-10T10:00:00.000Z" << 0.0;
    QTest::newRow("a real date in the window") << "2026-03-10T10:00:00.000Z" << 300.0;
}

// A sale counts when its date is on or after the window's start or cannot be
// read as a date, however its text sorts.
void TestReorders::forecastCountsUnreadableDates()
{
    QFETCH(QString, createdAt);
    QFETCH(double, counted);
    // The clock is fixed so that 10 March stays inside the 30-day window and 10 January outside
    // it, whatever day the test runs.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 18), QTime(9, 0), Qt::UTC));
    QVERIFY(vault()->saveInventoryItem(makeItem(QStringLiteral("p"), 0, 0), false));
    document(QStringLiteral("receipt"), QStringLiteral("paid"), {line(QStringLiteral("p"), 300)}, QString(),
             createdAt);
    const auto rows = vault()->buildStockOutForecast(kTenant, 30, 30);
    QCOMPARE(rows.size(), std::size_t(1)); // out of stock: a candidate either way
    QCOMPARE(rows.front().sold_qty, counted);
}

// Covers where a supplier's name comes from: the latest purchase of the item if there is one,
// otherwise the first vendor by name.
void TestReorders::forecastSuppliers()
{
    QVERIFY(vault()->saveInventoryItem(makeItem(QStringLiteral("bought"), 0, 0), false));
    QVERIFY(vault()->saveInventoryItem(makeItem(QStringLiteral("never"), 0, 0), false));
    InventoryItem inactive = makeItem(QStringLiteral("gone"), 0, 0);
    // Out of stock like the other two, so being inactive is the one reason for it to be missing
    // from the rows.
    inactive.is_active = false;
    QVERIFY(vault()->saveInventoryItem(inactive, false));
    // The goods received note is a month younger than this order, so its supplier is the one
    // expected for the item.
    document(QStringLiteral("purchase_order"), QStringLiteral("sent"), {line(QStringLiteral("bought"), 1)},
             QStringLiteral(" Old Supplier "), QStringLiteral("2026-01-01T00:00:00.000Z"));
    document(QStringLiteral("grn"), QStringLiteral("received"), {line(QStringLiteral("bought"), 1)},
             QStringLiteral("New Supplier"), QStringLiteral("2026-02-01T00:00:00.000Z"));
    Vendor zeta;
    zeta.id = VaultCore::newUuid();
    zeta.tenant_id = kTenant;
    zeta.name = QStringLiteral("zeta");
    // The copy needs an id of its own, or both vendors would be saved under the same one. Zeta is
    // saved first so that the order of saving cannot give the expected Alpha.
    Vendor alpha = zeta;
    alpha.id = VaultCore::newUuid();
    alpha.name = QStringLiteral("Alpha");
    QVERIFY(vault()->saveVendor(zeta, false));
    QVERIFY(vault()->saveVendor(alpha, false));
    const auto rows = vault()->buildStockOutForecast(kTenant, 30, 30);
    QCOMPARE(rows.size(), std::size_t(2));
    for (const ReorderForecastRow &r : rows) {
        QVERIFY(r.item_id != QStringLiteral("gone"));
        QCOMPARE(r.supplier_name, r.item_id == QStringLiteral("bought") ? QStringLiteral("New Supplier")
                                                                        : QStringLiteral("Alpha"));
    }
}

void TestReorders::ordersPerSupplier_data()
{
    // The suppliers column makes one forecast row per entry; orderedFor lists the expected orders
    // in the sequence in which they are raised.
    QTest::addColumn<QStringList>("suppliers");
    QTest::addColumn<QString>("defaultSupplier");
    QTest::addColumn<QStringList>("orderedFor");
    QTest::newRow("two suppliers, by name") << QStringList{"Beta Traders", "Alpha Supplies"} << "Default"
                                            << QStringList{"Alpha Supplies", "Beta Traders"};
    QTest::newRow("blanks around a name")
        << QStringList{" Beta ", "Beta"} << "Default" << QStringList{"Beta"};
    // Names are compared with their letter case, so these are two suppliers, and the capital sorts
    // first.
    QTest::newRow("letter case differs")
        << QStringList{"beta", "Beta"} << "Default" << QStringList{"Beta", "beta"};
    // A row without a supplier takes the default after its blanks are trimmed, and so lands in the
    // same order as the row that names it.
    QTest::newRow("blank joins the default")
        << QStringList{"", "Default"} << " Default " << QStringList{"Default"};
    QTest::newRow("blank default too")
        << QStringList{"  "} << "" << QStringList{"Primary Wholesale Supplier"};
}

void TestReorders::ordersPerSupplier()
{
    QFETCH(QStringList, suppliers);
    QFETCH(QString, defaultSupplier);
    QFETCH(QStringList, orderedFor);
    std::vector<ReorderForecastRow> rows;
    for (int i = 0; i < suppliers.size(); ++i)
        rows.push_back(row(QStringLiteral("item%1").arg(i), suppliers.at(i), 2, 10));
    QStringList numbers;
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, rows, defaultSupplier, &numbers),
             int(orderedFor.size()));
    QCOMPARE(numbers.size(), orderedFor.size());
    for (int i = 0; i < numbers.size(); ++i) {
        FinancialDocument po;
        // The list gives the newest order first while the numbers come in the order of raising, so
        // the index runs backwards: of two orders, numbers.at(0) belongs to list entry 1.
        QVERIFY(vault()->findDocument(kTenant,
                                      vault()
                                          ->listDocuments(kTenant, QStringLiteral("purchase_order"))
                                          .at(std::size_t(numbers.size() - 1 - i))
                                          .id,
                                      &po));
        QCOMPARE(po.doc_number, numbers.at(i));
        QCOMPARE(po.customer_name, orderedFor.at(i));
        QVERIFY(po.doc_number.startsWith(QStringLiteral("LPO-")));
    }
}

void TestReorders::orderFigures()
{
    QStringList numbers;
    // 5 x 120 and 3 x 40 make 600 + 120 = 720. The third row has a quantity of 0 and adds neither
    // a line nor an amount, though its supplier is the same.
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(
                 kTenant, {row("a", "S", 5, 120), row("b", "S", 3, 40), row("c", "S", 0, 99)}, "", &numbers),
             1);
    const auto pos = vault()->listDocuments(kTenant, QStringLiteral("purchase_order"));
    QCOMPARE(pos.size(), std::size_t(1));
    const FinancialDocument &po = pos.front();
    QCOMPARE(po.subtotal, 720.0);
    QCOMPARE(po.grand_total, 720.0);
    QCOMPARE(po.tax_total, 0.0);
    QCOMPARE(po.status, QStringLiteral("sent"));
    QCOMPARE(po.currency, QStringLiteral("KES"));
    QCOMPARE(po.line_items.size(), 2);
    QCOMPARE(po.line_items.at(0).tax_rate, 0.0);
    QCOMPARE(po.line_items.at(0).qty, 5.0);
    QCOMPARE(po.line_items.at(1).unit_price, 40.0);
    QCOMPARE(po.notes,
             QStringLiteral("Auto-Generated Smart Reorder LPO (30-Day Sales Velocity Replenishment)"));
    // The order and its supplier, who joins the suppliers' list with it.
    QCOMPARE(vault()->listOutbox(kTenant, false).size(), std::size_t(2));
}

// When no row has a quantity the result is 0, without a number handed out or an empty order left
// behind.
void TestReorders::nothingToOrder()
{
    QStringList numbers;
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, {row("a", "S", 0, 120)}, "D", &numbers), 0);
    QVERIFY(numbers.isEmpty());
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("purchase_order")).empty());
}

void TestReorders::runRaisedOnce()
{
    const std::vector<ReorderForecastRow> run = {row("a", "Alpha", 5, 10), row("b", "Beta", 3, 40)};
    QStringList first;
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, run, "D", &first), 2);
    QStringList second;
    QStringList standing;
    // The same run is recognised: nothing is raised, and standing receives the numbers of the
    // orders that already cover it, in the same sequence as before.
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, run, "D", &second, false, &standing), 0);
    QVERIFY(second.isEmpty());
    QCOMPARE(standing, first);
    // A changed quantity is a new run for that supplier only.
    std::vector<ReorderForecastRow> changed = run;
    // Beta goes from 3 to 4 while Alpha stays at 5, so one of the two orders is new.
    changed[1].suggested_qty = 4;
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, changed, "D", &second), 1);
    // Asked again, the same run is raised again, with new numbers.
    QStringList again;
    QCOMPARE(vault()->createSmartReorderPurchaseOrders(kTenant, run, "D", &again, true), 2);
    QVERIFY(!again.contains(first.at(0)) && !again.contains(first.at(1)));
    // The four calls raised 2, 0, 1 and 2 orders; a repeat adds orders and does not replace the
    // earlier ones.
    QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("purchase_order")).size(), std::size_t(5));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestReorders)
#include "tst_reorders.moc"
