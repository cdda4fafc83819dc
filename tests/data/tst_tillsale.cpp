// Posting a till sale: document kind and status, lines, totals and points,
// stock of products, variants and recipe components, sold serials, the outbox
// rows, the customer's points, the signals, and a sale that fails as a whole.
#include "FreshVault.h"

#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/InventoryTable.h"
#include "records/BookRules.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "vault/SessionProfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <functional>

// Test data columns and QFETCH carry these two records through Qt's meta-type system. The macro
// specialises a Qt template, so it stands outside every namespace and spells the type names in
// full.
Q_DECLARE_METATYPE(solvanta::InventoryItem)
Q_DECLARE_METATYPE(solvanta::Customer)

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// The helpers below and the queries of every test use this one tenant. A record under another
// tenant, as in customerNamedById, is there to show that a sale leaves it alone.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The id doubles as the name, so the text of a document line can be foretold from the id. Tax is
// switched off, which makes the sum of price times quantity the whole total unless a test sets a
// rate. Fields not set here keep the record's own defaults.
InventoryItem product(const QString &id, double price, double stock)
{
    InventoryItem i;
    i.id = id;
    i.tenant_id = kTenant;
    i.name = id;
    i.unit_price = price;
    i.stock_qty = stock;
    i.tax_rate = 0;
    i.is_taxable = false;
    return i;
}

// The line carries the whole product, not only its id. A sale can therefore be posted for a
// product that was never saved, as pointsEarned does with stock tracking switched off.
CartLine lineOf(const InventoryItem &item, double qty)
{
    CartLine l;
    l.item = item;
    l.qty = qty;
    return l;
}

// Only the tenant, the payment method and the metadata are given. postTillSale fills in the type,
// status, number and totals in the same object, which is why the tests read them from the document
// they passed in. With no keys to write, the metadata text stays as the record has it by default,
// and does not become "{}".
FinancialDocument sale(const QString &method, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.tenant_id = kTenant;
    d.payment_method = method;
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

// Text that is no JSON object gives an empty object, and a missing key then reads as 0 or as an
// empty string. A check for 0 alone cannot tell a missing key from a stored zero, so tests that
// care ask contains() as well.
QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

} // namespace

// QtTest finds the private slots by name: init and cleanup run around each test function and
// around each row of its data, and a slot ending in _data supplies the rows for the slot it is
// named after. Every row thus posts into a vault of its own, and no test depends on what an
// earlier one stored.
class TestTillSale : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kindAndStatus_data();
    void kindAndStatus();
    void pointsEarned_data();
    void pointsEarned();
    void spendPerPointFollowsEveryChange();
    void promotionAndLoyaltyCaps();
    void totalsInTheMinorUnit_data();
    void totalsInTheMinorUnit();
    void stockVariantsAndRecipes();
    void serialUpsert();
    void everyRowOfASaleCarriesOneMoment();
    void outboxRowsAndSignals();
    void failingSaleChangesNothing();
    void customerLoyalty();
    void salePayloadIsTheWholePayload_data();
    void salePayloadIsTheWholePayload();
    void customerByIdReadInsideTheSale();
    void customerNamedById_data();
    void customerNamedById();
    void customerPointsThatCannotBeWrittenFailTheSale();
    void productPayloadIsTheWholePayload_data();
    void productPayloadIsTheWholePayload();
    void productSoldAgainIsItsPayloadAsItIsNow_data();
    void productSoldAgainIsItsPayloadAsItIsNow();
    void voidedCreditSaleRestocksOnce_data();
    void voidedCreditSaleRestocksOnce();
    void invoiceNamingItsSellerIsNoTillSale();
    void customerPayloadIsTheWholePayload_data();
    void customerPayloadIsTheWholePayload();

private:
    double stockOf(const QString &id);
    // Owned here as a raw pointer, and set only between init and cleanup. It is made anew for each
    // row, so the vault cannot be kept as a plain member.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    // The first star follows the pointer, the second is the fixture's own operator that yields the
    // vault. It must not be called outside a running test, when the pointer is null.
    VaultDatabase &v() { return **m_fresh; }
};

void TestTillSale::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    // An empty text from open() means success. A failed check here makes QtTest skip the test
    // function for this row.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The fixed month ends up in the document numbers: March 2026 gives the "-202603-" part that
    // kindAndStatus expects, whatever the day on which the tests run.
    v().setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
}

// QtTest calls this after a failed check too, so each vault is deleted once and the next row
// starts without it.
void TestTillSale::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Reads the stock back from the vault, not from the record in the test's hands. A product that is
// not listed gives -1, which no floor at 0 can produce, so a lost product does not pass for one
// that is sold out.
double TestTillSale::stockOf(const QString &id)
{
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == id) return i.stock_qty;
    return -1;
}

// Every row sells goods for 100. The method decides between receipt and invoice, without regard to
// case, and for an invoice the amount paid decides the status.
void TestTillSale::kindAndStatus_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("docType");
    QTest::addColumn<QString>("status");
    QTest::addRow("cash") << "Cash" << 0.0 << "receipt" << "paid";
    QTest::addRow("on credit, any case") << "on credit" << 0.0 << "invoice" << "unpaid";
    // The word "Credit" at the start is not enough: a card payment is settled at once and stays a
    // paid receipt.
    QTest::addRow("credit card is no credit") << "Credit Card" << 0.0 << "receipt" << "paid";
    QTest::addRow("a cent paid is unpaid") << "Credit" << 0.01 << "invoice" << "unpaid";
    // This row and the one before it enclose the limit: of 100 due, 0.01 paid still counts as
    // nothing, while 0.02 counts as a part payment.
    QTest::addRow("two cents paid is partial") << "CREDIT" << 0.02 << "invoice" << "partial";
    QTest::addRow("negative paid counts as 0") << "Credit" << -50.0 << "invoice" << "unpaid";
}

void TestTillSale::kindAndStatus()
{
    QFETCH(QString, method);
    QFETCH(double, paid);
    QFETCH(QString, docType);
    QFETCH(QString, status);
    const InventoryItem p = product(QStringLiteral("p1"), 100, 5);
    QVERIFY(v().saveInventoryItem(p, false));
    // The cash row carries an amount paid of 0 and still ends as "paid", so the amount has a say
    // in the status only for a sale on credit.
    FinancialDocument d = sale(method, QJsonObject{{"amount_paid", paid}});
    QVERIFY(v().postTillSale(d, {lineOf(p, 1)}));
    QCOMPARE(d.doc_type, docType);
    QCOMPARE(d.status, status);
    // The prefix follows the document type. The counter ends in 0001 on every row because each row
    // has a fresh vault with no earlier document of that type.
    QCOMPARE(d.doc_number, (docType == QLatin1String("receipt") ? QStringLiteral("RCP") : QStringLiteral("INV"))
                               + QStringLiteral("-202603-0001"));
}

// Points are whole units of the spend setting found in the money that counts. For cash that is the
// total of 1050 less the deposit, for credit the part paid. So 1050 / 100 = 10.5 gives 10, 300 /
// 100 gives 3, and (1050 - 550) / 100 gives 5.
void TestTillSale::pointsEarned_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("spend");
    QTest::addColumn<QString>("customer"); // empty: a walk-in
    QTest::addColumn<double>("deposit");   // the refundable deposit the sale holds
    QTest::addColumn<int>("points");
    const QString named = QStringLiteral("Achieng");
    QTest::addRow("cash 1050 at 100") << "Cash" << 0.0 << "100" << named << 0.0 << 10;
    QTest::addRow("credit 1050 with 300 paid") << "Credit" << 300.0 << "100" << named << 0.0 << 3;
    // A spend of 0 would mean dividing by zero and a negative one would give negative points.
    // These, and text that is no number, fall back to 1, so 1050 / 1 earns 1050.
    QTest::addRow("spend 0 counts as 1") << "Cash" << 0.0 << "0" << named << 0.0 << 1050;
    QTest::addRow("spend not a number counts as 1") << "Cash" << 0.0 << "abc" << named << 0.0 << 1050;
    QTest::addRow("negative spend counts as 1") << "Cash" << 0.0 << "-5" << named << 0.0 << 1050;
    QTest::addRow("a walk-in earns none") << "Cash" << 0.0 << "100" << QString() << 0.0 << 0;
    QTest::addRow("a walk-in on M-Pesa earns none") << "M-Pesa" << 0.0 << "100" << QString() << 0.0 << 0;
    QTest::addRow("the deposit earns none") << "Cash" << 0.0 << "100" << named << 550.0 << 5;
    QTest::addRow("a deposit alone earns none") << "Cash" << 0.0 << "100" << named << 1050.0 << 0;
}

void TestTillSale::pointsEarned()
{
    QFETCH(QString, method);
    QFETCH(double, paid);
    QFETCH(QString, spend);
    QFETCH(QString, customer);
    QFETCH(double, deposit);
    QFETCH(int, points);
    // The setting has to be in place before the sale, because the points are worked out while the
    // sale is posted.
    v().writeSecureValue(QStringLiteral("loyalty_spend_per_point"), spend);
    InventoryItem p = product(QStringLiteral("p1"), 1050, 5);
    // The product is not saved in this test. With tracking off the sale has no stock to take, and
    // goes through without a stored product.
    p.track_inventory = false;
    QJsonObject meta{{"amount_paid", paid}};
    // The deposit key is left out when there is no deposit, so the other rows also cover a sale
    // whose metadata does not mention one.
    if (deposit > 0) meta.insert(QLatin1String(kDepositHeldKey), deposit);
    FinancialDocument d = sale(method, meta);
    d.customer_name = customer;
    QVERIFY(v().postTillSale(d, {lineOf(p, 1)}));
    // No key at all when none are earned: the till's notice reads it.
    QCOMPARE(metaOf(d).contains("points_earned"), points > 0);
    QCOMPARE(metaOf(d).value("points_earned").toInt(), points);
    // A name on the sale is enough to create the customer, even when no points are earned: the row
    // with a deposit alone still expects one customer, with 0 points. A walk-in leaves the list
    // empty.
    const std::vector<Customer> customers = v().listCustomers(kTenant);
    QCOMPARE(int(customers.size()), customer.isEmpty() ? 0 : 1);
    if (!customers.empty()) QCOMPARE(customers.front().loyalty_points, points);
}

// The spend per point is kept decrypted between sales; a write or delete of
// the setting, here or through another connection, is seen by the next sale.
void TestTillSale::spendPerPointFollowsEveryChange()
{
    InventoryItem p = product(QStringLiteral("p1"), 1000, 5);
    p.track_inventory = false;
    // Each call posts a new document of 1000 for the same customer name and gives the points that
    // sale earned. A refused sale gives -1, so it cannot be mistaken for a sale that earned
    // nothing.
    const auto points = [&] {
        FinancialDocument d = sale(QStringLiteral("Cash"));
        d.customer_name = QStringLiteral("Achieng");
        return v().postTillSale(d, {lineOf(p, 1)}) ? metaOf(d).value("points_earned").toInt() : -1;
    };
    QCOMPARE(points(), 10); // 100 by default
    // The repeated sale covers the value kept from the first one: with no change in between it
    // must give the same points.
    QCOMPARE(points(), 10);
    QVERIFY(v().writeSecureValue(QStringLiteral("loyalty_spend_per_point"), QStringLiteral("50")));
    QCOMPARE(points(), 20);
    QVERIFY(v().deleteSecureValue(QStringLiteral("loyalty_spend_per_point")));
    QCOMPARE(points(), 10);
    QVERIFY(v().writeSecureValue(QStringLiteral("loyalty_spend_per_point"), QStringLiteral("250")));
    QCOMPARE(points(), 4);
    {
        // Another connection takes the row away.
        sqlite3 *other = nullptr;
        // A plain SQLite handle on the same file goes round the vault's own write and delete
        // calls. The vault gets no notice from its own code and has to see the change in the file,
        // or the next sale would still divide by 250 and earn 4.
        QCOMPARE(sqlite3_open(v().databasePath().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "DELETE FROM secure_kv WHERE k = 'loyalty_spend_per_point';", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    }
    QCOMPARE(points(), 10);
}

// Follows the discounts in their order. Two at 100 less 10 percent is 180, tax at 16 percent is
// 28.8, and the total is 208.8. The promotion of 500 is cut to those 208.8, which leaves nothing
// for the loyalty discount of 50 to reduce.
void TestTillSale::promotionAndLoyaltyCaps()
{
    InventoryItem p = product(QStringLiteral("p1"), 100, 5);
    p.is_taxable = true;
    p.tax_rate = 16;
    CartLine l = lineOf(p, 2);
    l.discount_percent = 10; // net 180, tax 28.8, total 208.8
    FinancialDocument d = sale(QStringLiteral("Cash"), QJsonObject{{"promo_discount_amt", 500.0},
                                                                   {"loyalty_discount_amt", 50.0}});
    QVERIFY(v().postTillSale(d, {l}));
    // Subtotal and tax are figures from before the promotion. It lowers the grand total only, and
    // the tax stays at 28.8 although nothing is left to pay.
    QCOMPARE(d.subtotal, 180.0);
    QCOMPARE(d.tax_total, 28.8);
    QCOMPARE(d.grand_total, 0.0);
    QCOMPARE(d.discount_amt, 20.0 + 208.8); // line discount + promotion capped at the total; no loyalty
    QVERIFY(!metaOf(d).contains("points_earned"));
    QCOMPARE(d.line_items.size(), 1);
    // The line keeps the rate as a percentage, 16 and not 0.16, and the price before the line
    // discount. A reader who needs the discounted amount has to apply the discount again.
    QCOMPARE(d.line_items[0].tax_rate, 16.0);
    QCOMPARE(d.line_items[0].unit_price, 100.0);
}

// The rows show that the sum is rounded once, not line by line. Rounding each line first would
// give 3 x 33.33 = 99.99 in place of 100, and 3 x 334 = 1002 in place of 1001.
void TestTillSale::totalsInTheMinorUnit_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    // Three lines of 33.333: exact figures 99.999 and 15.99984.
    QTest::addRow("cents") << "KES" << 33.333 << 100.0 << 16.0 << 116.0;
    // The exact figures are 1000.5 and a tax of 160.08. With no decimals in this currency they
    // become 1001 and 160, and the total is 1161.
    QTest::addRow("whole shillings") << "UGX" << 333.5 << 1001.0 << 160.0 << 1161.0;
}

void TestTillSale::totalsInTheMinorUnit()
{
    QFETCH(QString, currency);
    QFETCH(double, price);
    QFETCH(double, subtotal);
    QFETCH(double, tax);
    QFETCH(double, total);
    InventoryItem p = product(QStringLiteral("p1"), price, 0);
    p.track_inventory = false;
    p.is_taxable = true;
    p.tax_rate = 16;
    FinancialDocument d = sale(QStringLiteral("Cash"));
    d.currency = currency;
    // Three separate lines, not one line with a quantity of 3, so that rounding per line would
    // show in the result.
    QVERIFY(v().postTillSale(d, {lineOf(p, 1), lineOf(p, 1), lineOf(p, 1)}));
    QCOMPARE(d.subtotal, subtotal);
    QCOMPARE(d.tax_total, tax);
    QCOMPARE(d.grand_total, total);
    FinancialDocument stored;
    // The sale is read back by its id, so the rounded total is checked as stored and not only in
    // the object that postTillSale filled in.
    QVERIFY(v().findDocument(kTenant, d.id, &stored));
    QCOMPARE(stored.grand_total, total);
    // The lines keep their exact prices.
    QCOMPARE(stored.line_items[0].unit_price, price);
}

void TestTillSale::stockVariantsAndRecipes()
{
    // The component has a price of 0 and never stands in the cart. Its stock can move only through
    // the recipe of the bread.
    InventoryItem flour = product(QStringLiteral("flour"), 0, 1.0);
    InventoryItem bread = product(QStringLiteral("bread"), 60, 10);
    BomComponent c;
    c.component_item_id = flour.id;
    c.qty_per_unit = 0.25;
    bread.bom = {c};
    InventoryItem shirt = product(QStringLiteral("shirt"), 500, 0);
    ProductVariant s, m;
    s.id = QStringLiteral("S");
    s.name = QStringLiteral("S");
    s.stock_qty = 3;
    m.id = QStringLiteral("M");
    m.name = QStringLiteral("M");
    m.stock_qty = 4;
    shirt.variants = {s, m};
    // The stock of a product with variants is the sum over its variants, here 3 + 4, so the
    // starting record has to agree with that.
    shirt.stock_qty = 7;
    for (const InventoryItem &i : {flour, bread, shirt}) QVERIFY(v().saveInventoryItem(i, false));

    CartLine shirtLine = lineOf(shirt, 5); // more than the variant holds: floors at 0
    shirtLine.variant_id = QStringLiteral("S");
    FinancialDocument d = sale(QStringLiteral("Cash"));
    // Both lines ask for more than there is, the bread through its flour and the shirt through its
    // variant. The sale still succeeds: short stock is floored at 0 and does not stop the till.
    QVERIFY(v().postTillSale(d, {lineOf(bread, 6), shirtLine}));
    QCOMPARE(stockOf(QStringLiteral("bread")), 4.0);
    QCOMPARE(stockOf(QStringLiteral("flour")), 0.0); // 1.0 - 1.5 floors at 0
    // The product's stock is summed from the variants after the floor. Taking the 5 sold from the
    // total of 7 would give 2 and no longer match the variants.
    QCOMPARE(stockOf(QStringLiteral("shirt")), 4.0); // S 0 + M 4
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false)) {
        if (i.id != QLatin1String("shirt")) continue;
        // The variant that was not sold keeps its place and its stock, so the sale changes one
        // entry of the list and leaves the rest as saved.
        QCOMPARE(i.variants.size(), 2);
        QCOMPARE(i.variants[0].stock_qty, 0.0);
        QCOMPARE(i.variants[1].stock_qty, 4.0);
    }
}

// The serials are not known to the vault before the sale, so selling them has to create their rows
// as well as mark them sold.
void TestTillSale::serialUpsert()
{
    InventoryItem phone = product(QStringLiteral("phone"), 20000, 2);
    phone.track_serials = true;
    QVERIFY(v().saveInventoryItem(phone, false));
    CartLine l = lineOf(phone, 2);
    // Three entries for two phones, one with spaces around it and one of spaces only. The two
    // checks below treat this list differently.
    l.serial_numbers = {QStringLiteral(" IMEI-1 "), QStringLiteral("  "), QStringLiteral("IMEI-2")};
    FinancialDocument d = sale(QStringLiteral("Cash"));
    d.customer_name = QStringLiteral("Wanjiru");
    QVERIFY(v().postTillSale(d, {l}));
    // The name of the line joins the entries as they were typed, with their spaces and with the
    // blank one. The serial rows are stricter: the blank entry gets none, which leaves two.
    QCOMPARE(d.line_items[0].name, QStringLiteral("phone [SN/IMEI:  IMEI-1 ,   , IMEI-2]"));
    const auto serials = v().listProductSerials(kTenant, QStringLiteral("phone"), QString());
    QCOMPARE(int(serials.size()), 2);
    for (const auto &s : serials) {
        QCOMPARE(s.status, QStringLiteral("sold"));
        QCOMPARE(s.sold_doc_number, d.doc_number);
        // A serial that first appears in a sale has no earlier receipt, so it counts as received
        // at the moment it was sold.
        QCOMPARE(s.received_at, s.sold_at);
    }
}

void TestTillSale::everyRowOfASaleCarriesOneMoment()
{
    InventoryItem phone = product(QStringLiteral("phone"), 20000, 3);
    phone.track_serials = true;
    InventoryItem cable = product(QStringLiteral("cable"), 300, 10);
    QVERIFY(v().saveInventoryItem(phone, false));
    QVERIFY(v().saveInventoryItem(cable, false));
    qint64 queuedBefore = 0;
    // The highest row id before the sale marks the border. Rows at or below it belong to the
    // setup, and the loop after the sale passes over them.
    for (const SyncOutboxEntry &e : v().listOutbox(kTenant, true)) queuedBefore = std::max(queuedBefore, e.id);
    // A clock that moves on 7 ms at every reading: rows stamped one by one
    // would each carry a moment of their own.
    QDateTime moment(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    // The clock source changes a local variable through a reference. It has to be taken out again
    // before this function returns, or the vault would read a variable that no longer exists.
    v().setClockSource([&moment] { return moment = moment.addMSecs(7); });
    CartLine l = lineOf(phone, 1);
    l.serial_numbers = {QStringLiteral("IMEI-9")};
    FinancialDocument d = sale(QStringLiteral("Cash"));
    QVERIFY(v().postTillSale(d, {l, lineOf(cable, 2)}));
    v().setClockSource(nullptr);
    QVERIFY(!d.created_at.isEmpty());
    // Two separate readings would lie 7 ms apart, so equal stamps mean that the sale read the
    // clock once for both.
    QCOMPARE(d.updated_at, d.created_at);
    const auto serials = v().listProductSerials(kTenant, QStringLiteral("phone"), QString());
    QCOMPARE(int(serials.size()), 1);
    QCOMPARE(serials[0].sold_at, d.created_at);
    int queuedBySale = 0;
    for (const SyncOutboxEntry &e : v().listOutbox(kTenant, true)) {
        if (e.id <= queuedBefore) continue;
        ++queuedBySale;
        QCOMPARE(e.created_at, d.created_at);
    }
    QCOMPARE(queuedBySale, 3); // both products and the document
    // Outside the sale the clock reads on.
    v().setClockSource([&moment] { return moment = moment.addMSecs(7); });
    // The one moment is held for the length of the sale only. Two readings afterwards differ by 7
    // ms again, which they would not if the vault still held the sale's moment.
    QVERIFY(v().clock().nowIso() != v().clock().nowIso());
    v().setClockSource(nullptr);
}

// Posts one tracked product and one service, then checks what leaves the vault: the signals, the
// queued rows and the cleared cart draft.
void TestTillSale::outboxRowsAndSignals()
{
    InventoryItem a = product(QStringLiteral("a"), 10, 5);
    InventoryItem service = product(QStringLiteral("svc"), 300, 0);
    // Stock is not kept for the service, so its line queues no product row. That is why two rows
    // are expected below and not three.
    service.track_inventory = false;
    QVERIFY(v().saveInventoryItem(a, false));
    v().writeSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("{}"));
    // The spies are set up after the product and the draft are written, so their counts belong to
    // the sale alone.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QSignalSpy committed(&v(), &VaultDatabase::vaultCommitted);
    FinancialDocument d = sale(QStringLiteral("Cash"));
    QVERIFY(v().postTillSale(d, {lineOf(a, 2), lineOf(service, 1)}));
    // One signal of each kind for the whole sale, although it changes stock, document and outbox.
    // A listener that reloads on it does so once per sale.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.first().at(0).toString(), QStringLiteral("Sale ") + d.doc_number + QStringLiteral(" saved"));
    const auto rows = v().listOutbox(kTenant, true);
    QCOMPARE(int(rows.size()), 2);
    // The product's row comes before the document's, so whoever works through the queue in order
    // meets the new stock first.
    QCOMPARE(rows[0].entity_type, QStringLiteral("inventory_item"));
    const QJsonObject item = QJsonDocument::fromJson(rows[0].payload.toUtf8()).object();
    // The product as synced, key by key (sorted, as keys() lists them).
    const QStringList itemKeys = {
        "barcode",   "category_id",       "cost_price",          "currency", "image_data",
        "is_active", "is_taxable",        "low_stock_threshold", "name",     "sku",
        "stock_qty", "tax_rate",          "track_inventory",     "unit",     "unit_price",
        "variants",  "wholesale_min_qty", "wholesale_price"};
    // The whole key list is compared, so a field added to the payload or dropped from it fails
    // here until the list is changed with it. Neither the recipe nor the serial numbers are part
    // of it.
    QCOMPARE(item.keys(), itemKeys);
    // The payload carries the stock after the sale, 5 - 2, not the 5 that the product in the cart
    // still shows.
    QCOMPARE(item.value("stock_qty").toDouble(), 3.0);
    // A product without a category sends the key with null. The key is not left out and no empty
    // string is sent.
    QVERIFY(item.value("category_id").isNull());
    QCOMPARE(rows[1].entity_type, QStringLiteral("document"));
    QCOMPARE(rows[1].operation, QStringLiteral("create"));
    const QJsonObject docPayload = QJsonDocument::fromJson(rows[1].payload.toUtf8()).object();
    // The sale as synced, key by key.
    const QStringList documentKeys = {"currency",   "customer_name",  "customer_phone", "discount_amt",
                                      "doc_number", "doc_type",       "grand_total",    "line_items",
                                      "notes",      "payment_method", "status",         "subtotal",
                                      "tax_total"};
    QCOMPARE(docPayload.keys(), documentKeys);
    QVERIFY(docPayload.contains("payment_method"));
    QVERIFY(!docPayload.contains("customer_email"));
    // The draft was stored as "{}" before the sale. Getting the fallback text back means that the
    // key itself is gone, not merely emptied.
    QCOMPARE(v().readSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("gone")), QStringLiteral("gone"));
    QVERIFY(!v().postTillSale(d, {}));
}

void TestTillSale::failingSaleChangesNothing()
{
    InventoryItem a = product(QStringLiteral("a"), 10, 5);
    QVERIFY(v().saveInventoryItem(a, false));
    FinancialDocument first = sale(QStringLiteral("Cash"));
    QVERIFY(v().postTillSale(first, {lineOf(a, 1)}));
    // Counted after the first sale, so that any row left behind by the failing one shows as a
    // difference.
    const int outboxBefore = v().pendingOutboxCount(kTenant);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    // The same id again: the document insert fails late, after the stock step.
    FinancialDocument again = sale(QStringLiteral("Cash"));
    // A document that already has an id keeps it when posted, and that is what makes the second
    // insert collide with the first.
    again.id = first.id;
    QVERIFY(!v().postTillSale(again, {lineOf(a, 2)}));
    // The first sale took 1 of 5. The second had already taken its 2 when it failed, so without
    // undoing the whole sale the stock would stand at 2.
    QCOMPARE(stockOf(QStringLiteral("a")), 4.0);
    QCOMPARE(v().pendingOutboxCount(kTenant), outboxBefore);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(int(v().listDocuments(kTenant, QString()).size()), 1);
}

// One customer is followed through several sales of 1000, and the points build up: 5 from the part
// paid on credit, 5 - 3 + 10 = 12 after the redemption, 22 after the last sale.
void TestTillSale::customerLoyalty()
{
    InventoryItem a = product(QStringLiteral("a"), 1000, 0);
    a.track_inventory = false;
    // A cash sale naming only an unknown phone credits nobody.
    FinancialDocument cash = sale(QStringLiteral("Cash"));
    cash.customer_phone = QStringLiteral("0712 345 678");
    QVERIFY(v().postTillSale(cash, {lineOf(a, 1)}));
    QVERIFY(!metaOf(cash).contains("customer_id"));
    QVERIFY(v().listCustomers(kTenant).empty());

    // On credit it creates the customer, named by the phone.
    FinancialDocument credit = sale(QStringLiteral("Credit"), QJsonObject{{"amount_paid", 500.0}});
    // The same phone as in the cash sale above, which created nobody. A debt needs someone to owe
    // it, so on credit the phone alone is enough. In cash a name is needed, as pointsEarned shows.
    credit.customer_phone = QStringLiteral("0712 345 678");
    QVERIFY(v().postTillSale(credit, {lineOf(a, 1)}));
    auto customers = v().listCustomers(kTenant);
    QCOMPARE(int(customers.size()), 1);
    QCOMPARE(customers[0].name, QStringLiteral("0712 345 678"));
    QCOMPARE(customers[0].loyalty_points, 5);
    QCOMPARE(metaOf(credit).value("customer_points_balance").toInt(), 5);

    // The same number with the country code finds the same customer; redeemed points come off.
    FinancialDocument again = sale(QStringLiteral("Cash"), QJsonObject{{"points_redeemed", 3}});
    again.customer_phone = QStringLiteral("+254 712 345 678");
    QVERIFY(v().postTillSale(again, {lineOf(a, 1)}));
    customers = v().listCustomers(kTenant);
    QCOMPARE(int(customers.size()), 1);
    QCOMPARE(customers[0].loyalty_points, 5 - 3 + 10);
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, again.id, &stored));
    // The sale gave only a phone. The id of the customer found by it is written into the stored
    // metadata, so later readers need not match phones again.
    QCOMPARE(metaOf(stored).value("customer_id").toString(), customers[0].id);

    // By id, keeping the customer's tier.
    Customer vip = customers[0];
    vip.price_tier = QStringLiteral("vip");
    QVERIFY(v().saveCustomer(vip, false));
    FinancialDocument byId = sale(QStringLiteral("Cash"), QJsonObject{{"customer_id", vip.id}});
    QVERIFY(v().postTillSale(byId, {lineOf(a, 1)}));
    customers = v().listCustomers(kTenant);
    QCOMPARE(customers[0].loyalty_points, 22);
    QCOMPARE(customers[0].price_tier, QStringLiteral("vip"));
}

void TestTillSale::voidedCreditSaleRestocksOnce_data()
{
    QTest::addColumn<bool>("storedUnmarked");
    QTest::addRow("credit sale") << false;
    // A credit sale kept from before sales on credit carried the mark.
    QTest::addRow("credit sale stored without the mark") << true;
}

void TestTillSale::voidedCreditSaleRestocksOnce()
{
    QFETCH(bool, storedUnmarked);
    InventoryItem phone = product(QStringLiteral("phone"), 20000, 3);
    phone.track_serials = true;
    QVERIFY(v().saveInventoryItem(phone, false));
    const InventoryItem flour = product(QStringLiteral("flour"), 200, 10);
    QVERIFY(v().saveInventoryItem(flour, false));
    CartLine l = lineOf(phone, 1);
    l.serial_numbers = {QStringLiteral("IMEI-7")};
    FinancialDocument d = sale(QStringLiteral("Credit"));
    d.customer_name = QStringLiteral("Wanjiru");
    QVERIFY(v().postTillSale(d, {l, lineOf(flour, 4)}));
    QCOMPARE(d.doc_type, QStringLiteral("invoice"));
    // The mark "stock_taken" in the metadata records that the sale took its goods. Taking it out
    // after posting gives the second row, and both rows must behave alike from here on.
    if (storedUnmarked) {
        QJsonObject meta = metaOf(d);
        meta.remove(QStringLiteral("stock_taken"));
        QVERIFY(v().updateDocumentMetadata(d.id, QString::fromUtf8(QJsonDocument(meta).toJson())));
    }
    // Gives an empty text unless there is exactly one serial, so a duplicate row made while
    // voiding fails the comparison too.
    const auto serialStatus = [&] {
        const auto serials = v().listProductSerials(kTenant, QStringLiteral("phone"), QString());
        return serials.size() == 1 ? serials.front().status : QString();
    };
    QCOMPARE(serialStatus(), QStringLiteral("sold"));

    // Edited while it stands, the invoice moves nothing: its goods left with the sale.
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, d.id, &stored));
    stored.notes = QStringLiteral("Deliver on Friday");
    QString error;
    QVERIFY2(v().saveDocument(stored, false, &error), qPrintable(error));
    // 3 - 1 phones and 10 - 4 of flour, as the sale left them. If saving the edited invoice took
    // the goods a second time, 1 and 2 would remain.
    QCOMPARE(stockOf(QStringLiteral("phone")), 2.0);
    QCOMPARE(stockOf(QStringLiteral("flour")), 6.0);

    // Voided, its goods and its serial are back on the shelf, once.
    QVERIFY(v().findDocument(kTenant, d.id, &stored));
    stored.status = QStringLiteral("void");
    // The second pass saves a document that is already void. If each save put the goods back, it
    // would end with 4 phones and 14 of flour.
    for (int save = 0; save < 2; ++save) {
        QVERIFY2(v().saveDocument(stored, false, &error), qPrintable(error));
        // The next save starts from the document as the vault now holds it, with whatever the
        // first one changed in it, as a user who opens it again would.
        QVERIFY(v().findDocument(kTenant, d.id, &stored));
        QCOMPARE(stockOf(QStringLiteral("phone")), 3.0);
        QCOMPARE(stockOf(QStringLiteral("flour")), 10.0);
        QCOMPARE(serialStatus(), QStringLiteral("in_stock"));
    }
}

// An invoice issued from the documents names its seller as a till sale
// does, but it is no sale of the till: issued while its product kept no
// stock it took nothing, and voided after the product began keeping stock
// it puts nothing back.
void TestTillSale::invoiceNamingItsSellerIsNoTillSale()
{
    UserProfile owner;
    owner.id = QStringLiteral("u-owner");
    owner.tenant_id = kTenant;
    owner.name = QStringLiteral("Grace Wanjiku");
    owner.role = QStringLiteral("owner");
    owner.permissions = QStringList{QStringLiteral("*")};
    v().saveUserProfile(owner);
    InventoryItem cement = product(QStringLiteral("cement"), 850, 40);
    cement.track_inventory = false;
    QVERIFY(v().saveInventoryItem(cement, false));
    FinancialDocument invoice;
    // saveDocument is the way of the documents, not of the till, so the id, number, type, status
    // and totals are set here by hand. Only a till sale works them out itself.
    invoice.id = invoice.local_uuid = VaultDatabase::newUuid();
    invoice.tenant_id = kTenant;
    invoice.doc_type = QStringLiteral("invoice");
    invoice.status = QStringLiteral("unpaid");
    invoice.doc_number = v().nextDocumentNumber(kTenant, invoice.doc_type);
    invoice.customer_name = QStringLiteral("Mwangi Construction");
    DocumentLineItem line;
    line.item_id = cement.id;
    line.name = cement.name;
    line.qty = 5;
    line.unit_price = 850;
    invoice.line_items = {line};
    invoice.subtotal = invoice.grand_total = 4250;
    QString error;
    QVERIFY2(v().saveDocument(invoice, false, &error), qPrintable(error));
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, invoice.id, &stored));
    // The test sets no cashier name on the invoice, so it comes from saving the document. A
    // cashier name is therefore no sign of a till sale, and voiding must not rely on it.
    QCOMPARE(metaOf(stored).value(QStringLiteral("cashier_name")).toString(), QStringLiteral("Grace Wanjiku"));

    cement.track_inventory = true;
    // Tracking starts only after the invoice was issued. If voiding looked just at the product as
    // it is now, it would add the 5 and end at 45.
    QVERIFY(v().saveInventoryItem(cement, false));
    stored.status = QStringLiteral("void");
    QVERIFY2(v().saveDocument(stored, false, &error), qPrintable(error));
    QCOMPARE(stockOf(QStringLiteral("cement")), 40.0);
}

// Starts the tests with a core application and without a GUI, so no display is needed. The macro
// needs only the class declaration, so members may be defined after it.
QTEST_GUILESS_MAIN(TestTillSale)
void TestTillSale::salePayloadIsTheWholePayload_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineCount");
    QTest::addRow("cash, plain") << "Cash" << "plain" << 2;
    // Text that looks like the payload's own key stays text.
    QTest::addRow("cash, key-like notes") << "Cash" << "\"line_items\":null, {\"x\":1}" << 1;
    // Quotes, a backslash, a line break and a character outside ASCII have to be escaped or
    // encoded just as QJsonDocument does it, or the byte comparison fails.
    QTest::addRow("credit, unicode and escapes") << "Credit" << "Chai \u2615 \"na\" mandazi \\ \n" << 3;
}

void TestTillSale::salePayloadIsTheWholePayload()
{
    QFETCH(QString, method);
    QFETCH(QString, text);
    QFETCH(int, lineCount);
    std::vector<CartLine> cart;
    for (int i = 0; i < lineCount; ++i) {
        InventoryItem p = product(QStringLiteral("p%1").arg(i), 12.5 + i, 10);
        // The difficult text goes into the product names too, so it is tested inside the lines as
        // well as in the notes and the customer's name.
        p.name = QStringLiteral("Item %1 \"quoted\" ").arg(i) + text;
        QVERIFY(v().saveInventoryItem(p, false));
        cart.push_back(lineOf(p, i + 1));
    }
    FinancialDocument d = sale(method, QJsonObject{{"amount_paid", 5.0}});
    d.notes = text;
    d.customer_name = text;
    d.customer_email = QStringLiteral("amani@example.com");
    QVERIFY(v().postTillSale(d, cart));

    // The queued text is the sale's payload written whole, byte for byte:
    // without the customer's email, with the payment method.
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, d.id, &stored));
    QCOMPARE(stored.notes, text);
    QString queued;
    for (const SyncOutboxEntry &row : v().listOutbox(kTenant, true))
        if (row.entity_type == QLatin1String("document")) queued = row.payload;
    // The expected text is built from the document as stored, not from the one in hand, so the
    // queued row and the stored sale must agree in every field that is sent.
    const QJsonDocument whole(DocumentsTable::outboxPayload(stored, DocumentsTable::Payload::Sale));
    QCOMPARE(queued, QString::fromUtf8(whole.toJson(QJsonDocument::Compact)));
    const QJsonObject payload = whole.object();
    QVERIFY(!payload.contains("customer_email"));
    QCOMPARE(payload.value("payment_method").toString(), method);
    QCOMPARE(payload.value("line_items").toArray().size(), lineCount);
}

void TestTillSale::customerByIdReadInsideTheSale()
{
    InventoryItem a = product(QStringLiteral("a"), 1000, 0);
    a.track_inventory = false;
    Customer c;
    c.id = QStringLiteral("c-1");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Amani");
    c.phone = QStringLiteral("0712000001");
    c.price_tier = QStringLiteral("vip");
    QVERIFY(v().saveCustomer(c, false));

    // Points moved by another till since this one last looked: the sale adds
    // to what is stored when it is saved.
    {
        // The points are changed by a second connection while this vault holds what it saved. A
        // sale that added to remembered points would end at 10, not at 40 + 10 = 50.
        SqliteProbe other(v().databasePath());
        QVERIFY(other.isOpen());
        QVERIFY(other.exec(QStringLiteral("UPDATE customers SET loyalty_points = 40 WHERE id = 'c-1';")));
    }
    FinancialDocument byId = sale(QStringLiteral("Credit"), QJsonObject{{"customer_id", c.id}, {"amount_paid", 1000.0}});
    QVERIFY(v().postTillSale(byId, {lineOf(a, 1)}));
    QCOMPARE(metaOf(byId).value("customer_points_balance").toInt(), 50);
    Customer back;
    QVERIFY(v().findCustomerById(kTenant, c.id, &back));
    QCOMPARE(back.loyalty_points, 50);
    QCOMPARE(back.price_tier, QStringLiteral("vip"));

    // An id that names nobody falls back to the phone.
    FinancialDocument stale = sale(QStringLiteral("Cash"), QJsonObject{{"customer_id", "gone"}});
    stale.customer_phone = QStringLiteral("0712 000 001");
    QVERIFY(v().postTillSale(stale, {lineOf(a, 1)}));
    QCOMPARE(metaOf(stale).value("customer_id").toString(), c.id);
    QCOMPARE(metaOf(stale).value("customer_points_balance").toInt(), 60);
    QCOMPARE(int(v().listCustomers(kTenant).size()), 1);
}

void TestTillSale::customerNamedById_data()
{
    QTest::addColumn<QString>("storedPhone");
    QTest::addColumn<QString>("storedTenant");
    QTest::addColumn<int>("storedPoints");
    QTest::addColumn<int>("redeemed");
    QTest::addColumn<QString>("salePhone");
    QTest::addColumn<bool>("credited");
    QTest::addColumn<int>("balance");
    QTest::addColumn<QString>("phoneAfter");
    // 100 spent earns one point.
    QTest::newRow("points earned") << "0712000010" << kTenant << 0 << 0 << "" << true << 1 << "0712000010";
    // 10 held, less 4 redeemed, plus 1 earned on this sale gives 7.
    QTest::newRow("redeemed points come off") << "0712000010" << kTenant << 10 << 4 << "" << true << 7
                                              << "0712000010";
    // 2 - 5 + 1 = -2 becomes 0. The floor comes after the earned point is added: cutting to 0
    // first and adding then would leave 1.
    QTest::newRow("more redeemed than held") << "0712000010" << kTenant << 2 << 5 << "" << true << 0 << "0712000010";
    // The phone is taken over as the sale has it, spaces included, but only because the customer
    // had none. Rows with a stored phone keep theirs.
    QTest::newRow("no phone takes the sale's") << "" << kTenant << 0 << 0 << "0712 000 011" << true << 1
                                               << "0712 000 011";
    // The id of another business's customer names nobody here: that
    // customer's points stay as they are.
    QTest::newRow("another business's customer") << "0712000010" << "biz-elsewhere" << 3 << 0 << "" << false << 0
                                                 << "0712000010";
}

// A customer the till names by id is read by the statement that moves its
// points: the points, the phone and the metadata come out as if it had been
// read first.
void TestTillSale::customerNamedById()
{
    QFETCH(QString, storedPhone);
    QFETCH(QString, storedTenant);
    QFETCH(int, storedPoints);
    QFETCH(int, redeemed);
    QFETCH(QString, salePhone);
    QFETCH(bool, credited);
    QFETCH(int, balance);
    QFETCH(QString, phoneAfter);
    InventoryItem a = product(QStringLiteral("a"), 100, 0);
    a.track_inventory = false;
    Customer c;
    c.id = QStringLiteral("c-named");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Neema");
    c.phone = storedPhone;
    if (storedTenant == kTenant) {
        QVERIFY(v().saveCustomer(c, false));
    } else {
        SqliteProbe other(v().databasePath());
        QVERIFY(other.isOpen());
        // The other business's customer is put in by plain SQL, with the same id that the sale
        // will name and a mere filler for the name.
        QVERIFY(other.exec(QStringLiteral("INSERT INTO customers(id, tenant_id, name_enc) VALUES('c-named', '%1', 'x');")
                               .arg(storedTenant)));
    }
    {
        SqliteProbe other(v().databasePath());
        QVERIFY(other.isOpen());
        QVERIFY(other.exec(QStringLiteral("UPDATE customers SET loyalty_points = %1 WHERE id = 'c-named';")
                               .arg(storedPoints)));
    }
    QJsonObject meta{{"customer_id", c.id}};
    if (redeemed > 0) meta.insert(QStringLiteral("points_redeemed"), redeemed);
    FinancialDocument d = sale(QStringLiteral("Cash"), meta);
    d.customer_phone = salePhone;
    QVERIFY(v().postTillSale(d, {lineOf(a, 1)}));
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, d.id, &stored));
    // The balance key is written only when a customer was found, so its absence shows that the id
    // of another tenant was not accepted.
    QCOMPARE(metaOf(stored).contains("customer_points_balance"), credited);
    if (!credited) {
        QVERIFY(v().listCustomers(kTenant).empty());
        SqliteProbe probe(v().databasePath());
        // The customer does not belong to this tenant and does not show in its list, so the points
        // are read straight from the table.
        QCOMPARE(probe.column(QStringLiteral("SELECT loyalty_points FROM customers WHERE id = 'c-named';")),
                 QStringList{QString::number(storedPoints)});
        return;
    }
    QCOMPARE(metaOf(stored).value("customer_id").toString(), c.id);
    QCOMPARE(metaOf(stored).value("customer_points_balance").toInt(), balance);
    Customer back;
    QVERIFY(v().findCustomerById(kTenant, c.id, &back));
    QCOMPARE(back.loyalty_points, balance);
    QCOMPARE(back.phone, phoneAfter);
    QCOMPARE(back.name, c.name);
    // The customer's queued row carries what is stored now.
    QString queued;
    // Each match overwrites the one before, so the last row queued for this customer is the one
    // compared.
    for (const SyncOutboxEntry &row : v().listOutbox(kTenant, true))
        if (row.entity_type == QLatin1String("customer") && row.entity_id == c.id) queued = row.payload;
    const QJsonObject payload = QJsonDocument::fromJson(queued.toUtf8()).object();
    QCOMPARE(payload.value("loyalty_points").toInt(), balance);
    QCOMPARE(payload.value("phone").toString(), phoneAfter);
    QCOMPARE(payload.value("name").toString(), c.name);
}

// The points of a customer named by id that the file refuses to move fail
// the whole sale: no document, no stock taken, nothing queued.
void TestTillSale::customerPointsThatCannotBeWrittenFailTheSale()
{
    InventoryItem a = product(QStringLiteral("a"), 100, 5);
    QVERIFY(v().saveInventoryItem(a, false));
    Customer c;
    c.id = QStringLiteral("c-held");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Baraka");
    c.phone = QStringLiteral("0712000012");
    QVERIFY(v().saveCustomer(c, false));
    {
        SqliteProbe other(v().databasePath());
        QVERIFY(other.isOpen());
        // The trigger stops changes of the points alone. RAISE(ABORT) undoes just the refused
        // statement and leaves the transaction open, so the stock and rows written before it
        // vanish only if the sale itself rolls back.
        QVERIFY(other.exec(QStringLiteral("CREATE TRIGGER points_held BEFORE UPDATE OF loyalty_points ON customers "
                                          "BEGIN SELECT RAISE(ABORT, 'held'); END;")));
    }
    const int outboxBefore = v().pendingOutboxCount(kTenant);
    FinancialDocument d = sale(QStringLiteral("Cash"), QJsonObject{{"customer_id", c.id}});
    QString error;
    QVERIFY(!v().postTillSale(d, {lineOf(a, 1)}, &error));
    QCOMPARE(error, QStringLiteral("The customer's points could not be saved."));
    QCOMPARE(stockOf(QStringLiteral("a")), 5.0);
    QCOMPARE(v().pendingOutboxCount(kTenant), outboxBefore);
    QVERIFY(v().listDocuments(kTenant, QString()).empty());
}

void TestTillSale::productPayloadIsTheWholePayload_data()
{
    QTest::addColumn<InventoryItem>("item");
    QTest::addColumn<QString>("variantId");
    InventoryItem plain = product(QStringLiteral("plain"), 100, 5);
    QTest::newRow("plain") << plain << QString();
    InventoryItem rich = product(QStringLiteral("rich"), 24999.5, 3.5);
    // The two halves form one character outside the basic plane. In UTF-8 it has to come out as a
    // single four-byte sequence, not as two separate halves.
    rich.name = QStringLiteral("Chai \u2615 \"Kenya\" \\ 500 g\n") + QChar(0xd83d) + QChar(0xde00);
    rich.sku = QStringLiteral("SKU-1");
    rich.barcode = QStringLiteral("6001234567890");
    rich.category_id = QStringLiteral("cat-1");
    rich.image_data = QStringLiteral("iVBORw0KGgo=");
    rich.is_taxable = true;
    rich.tax_rate = 16;
    // In binary this sum is slightly more than 0.3, so the number needs all its digits in the
    // text. A shorter form would read back as another value.
    rich.cost_price = 0.1 + 0.2;
    rich.wholesale_price = 999999999999.99; // the largest amount the books carry
    rich.wholesale_min_qty = 12;
    rich.low_stock_threshold = 0;
    rich.unit = QString();
    QTest::newRow("every field") << rich << QString();
    InventoryItem inactive = product(QStringLiteral("inactive"), 0.5, 1000000);
    inactive.is_active = false;
    QTest::newRow("inactive, whole numbers") << inactive << QString();
    InventoryItem shirt = product(QStringLiteral("shirt"), 800, 0);
    ProductVariant red;
    red.id = QStringLiteral("v-red");
    red.name = QStringLiteral("Red");
    red.stock_qty = 4;
    red.unit_price = 800;
    shirt.variants = {red};
    shirt.stock_qty = 4;
    QTest::newRow("with variants") << shirt << QStringLiteral("v-red");
}

// The product's outbox text is what its payload gives through QJsonDocument.
void TestTillSale::productPayloadIsTheWholePayload()
{
    QFETCH(InventoryItem, item);
    QFETCH(QString, variantId);
    QVERIFY(v().saveInventoryItem(item, false));
    CartLine line = lineOf(item, 1);
    line.variant_id = variantId;
    FinancialDocument d = sale(QStringLiteral("Cash"));
    QVERIFY(v().postTillSale(d, {line}));
    InventoryItem back;
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == item.id) back = i;
    // If the product were not listed, back would stay a blank record. This check stops the test
    // before blank stock is used for the expected payload.
    QCOMPARE(back.id, item.id);
    // The product as the cart holds it, with the stock now stored.
    InventoryItem sold = item;
    sold.stock_qty = back.stock_qty;
    sold.variants = back.variants;
    QString queued;
    for (const SyncOutboxEntry &row : v().listOutbox(kTenant, true))
        if (row.entity_type == QLatin1String("inventory_item")) queued = row.payload;
    QCOMPARE(queued, QString::fromUtf8(QJsonDocument(InventoryTable::soldPayload(sold)).toJson(QJsonDocument::Compact)));
    // The product's text can be had in two ways, through a JSON object and written directly as
    // UTF-8. Both have to give the same bytes, so a field changed in one must be changed in the
    // other.
    QCOMPARE(QString::fromUtf8(InventoryTable::soldPayloadUtf8(sold)), queued);
}

void TestTillSale::productSoldAgainIsItsPayloadAsItIsNow_data()
{
    // How the product differs at its second sale from the first.
    QTest::addColumn<std::function<void(InventoryItem &)>>("change");
    // The rows wrap their lambdas by hand because a test column accepts only its exact type, and a
    // bare lambda has a type of its own.
    QTest::newRow("unchanged") << std::function<void(InventoryItem &)>([](InventoryItem &) {});
    QTest::newRow("renamed") << std::function<void(InventoryItem &)>(
        [](InventoryItem &i) { i.name = QStringLiteral("Unga \"Jogoo\" 2 kg"); });
    QTest::newRow("repriced") << std::function<void(InventoryItem &)>([](InventoryItem &i) {
        i.unit_price = 120.25;
        i.cost_price = 0.1 + 0.2;
    });
    // Minus zero compares equal to 0.0 but carries a sign, so a comparison with == does not tell
    // the two apart. The text still has to match what QJsonDocument writes.
    QTest::newRow("price made minus zero") << std::function<void(InventoryItem &)>(
        [](InventoryItem &i) { i.wholesale_price = -0.0; });
    QTest::newRow("category cleared") << std::function<void(InventoryItem &)>(
        [](InventoryItem &i) { i.category_id.clear(); });
    // The flag and the rate change independently: the product is no longer taxable and yet holds a
    // new rate of 8, and the payload has to show both.
    QTest::newRow("taxed anew") << std::function<void(InventoryItem &)>([](InventoryItem &i) {
        i.is_taxable = false;
        i.tax_rate = 8;
    });
    QTest::newRow("picture and codes") << std::function<void(InventoryItem &)>([](InventoryItem &i) {
        i.image_data = QStringLiteral("R0lGODlhAQABAAAAACw=");
        i.sku = QStringLiteral("SKU-2");
        i.barcode.clear();
        i.unit = QStringLiteral("kg");
        i.currency = QStringLiteral("UGX");
        i.low_stock_threshold = 2.5;
        i.wholesale_min_qty = 6;
    });
    QTest::newRow("made inactive") << std::function<void(InventoryItem &)>(
        [](InventoryItem &i) { i.is_active = false; });
}

// A product sold a second time, changed or not since the first, queues the
// payload the product gives as it is at that sale, with the stock then stored.
void TestTillSale::productSoldAgainIsItsPayloadAsItIsNow()
{
    QFETCH(std::function<void(InventoryItem &)>, change);
    InventoryItem item = product(QStringLiteral("again"), 100, 9);
    item.category_id = QStringLiteral("cat-1");
    item.sku = QStringLiteral("SKU-1");
    item.barcode = QStringLiteral("6001234567890");
    item.is_taxable = true;
    item.tax_rate = 16;
    item.wholesale_price = 90;
    QVERIFY(v().saveInventoryItem(item, false));
    // Sells the product as given and compares the last row queued for it with the payload of that
    // same product, holding the stock now stored. A check that fails in here leaves only the
    // lambda: the test is marked as failed but runs on.
    const auto soldAs = [&](const InventoryItem &asSold, double qty) {
        FinancialDocument d = sale(QStringLiteral("Cash"));
        QVERIFY(v().postTillSale(d, {lineOf(asSold, qty)}));
        InventoryItem expected = asSold;
        expected.stock_qty = stockOf(asSold.id);
        QString queued;
        for (const SyncOutboxEntry &row : v().listOutbox(kTenant, true))
            if (row.entity_type == QLatin1String("inventory_item") && row.entity_id == asSold.id) queued = row.payload;
        QCOMPARE(queued,
                 QString::fromUtf8(QJsonDocument(InventoryTable::soldPayload(expected)).toJson(QJsonDocument::Compact)));
    };
    soldAs(item, 1);
    change(item);
    // The record in hand still says 9 while 8 are stored. This way of saving keeps the stored 8,
    // so selling 2 more ends at 6. Writing the 9 back would end at 7.
    QVERIFY(v().saveInventoryItemKeepingStock(item, false));
    soldAs(item, 2);
    QCOMPARE(stockOf(item.id), 6.0);
    // A cart that still holds the product as it was before the change.
    InventoryItem earlier = product(QStringLiteral("again"), 100, 6);
    // This cart lacks the codes, the tax and the wholesale price that the stored product has. Its
    // payload must follow the cart in all of these and take only the stock from the vault.
    earlier.category_id = QStringLiteral("cat-1");
    soldAs(earlier, 1);
}

void TestTillSale::customerPayloadIsTheWholePayload_data()
{
    QTest::addColumn<Customer>("customer");
    Customer plain;
    plain.id = QStringLiteral("c-plain");
    plain.tenant_id = kTenant;
    plain.name = QStringLiteral("Amani");
    plain.phone = QStringLiteral("0712000001");
    QTest::newRow("plain") << plain;
    // Starts as a copy of the plain customer and keeps its phone. Each row has its own vault, so
    // the two never meet.
    Customer rich = plain;
    rich.id = QStringLiteral("c-rich");
    // A valid pair is followed by half of one. The lone half has no encoding in UTF-8, so the
    // queued text must replace it in the same way as QJsonDocument does.
    rich.name = QStringLiteral("Wanjiru \"Mama Chai\" \\ Ltd\n\t") + QChar(0xd83d) + QChar(0xde00) + QChar(0xdc00);
    rich.email = QStringLiteral("wanjiru@example.com");
    rich.tax_id = QStringLiteral("P051234567X");
    rich.bank_account = QStringLiteral("KCB 1234/5678");
    rich.vehicle_no = QStringLiteral("KDA 123A");
    rich.lpo_no = QStringLiteral("LPO-9");
    rich.credit_limit = 0.1 + 0.2;
    rich.loyalty_points = 1234567;
    rich.opening_debt = 999999999999.99; // the largest amount the books carry
    rich.price_tier = QStringLiteral("vip");
    rich.discount_pct = 12.5;
    QTest::newRow("every field") << rich;
    Customer blank = plain;
    blank.id = QStringLiteral("c-blank");
    blank.phone = QStringLiteral("0712000002");
    // An unset tier on one customer and a large whole limit cover the plain end of the range,
    // where no fraction or escape is needed.
    blank.price_tier = QString();
    blank.credit_limit = 50000;
    QTest::newRow("no tier, whole numbers") << blank;
}

// The customer's outbox text, queued by a sale that credits its points, is
// what its payload object gives through QJsonDocument, byte for byte.
void TestTillSale::customerPayloadIsTheWholePayload()
{
    QFETCH(Customer, customer);
    QVERIFY(v().saveCustomer(customer, false));
    InventoryItem a = product(QStringLiteral("a"), 1000, 0);
    a.track_inventory = false;
    // Of the 1000 owed 300 are paid, which earns 3 points. Moving the points is what queues the
    // customer's row, so the sale must earn some.
    FinancialDocument d = sale(QStringLiteral("Credit"), QJsonObject{{"customer_id", customer.id}, {"amount_paid", 300.0}});
    QVERIFY(v().postTillSale(d, {lineOf(a, 1)}));
    Customer back;
    QVERIFY(v().findCustomerById(kTenant, customer.id, &back));
    QCOMPARE(back.loyalty_points, customer.loyalty_points + 3);
    QString queued;
    for (const SyncOutboxEntry &row : v().listOutbox(kTenant, true))
        if (row.entity_type == QLatin1String("customer") && row.entity_id == customer.id) queued = row.payload;
    // The payload is spelled out key by key from the customer as stored after the sale. The order
    // here does not matter, since QJsonObject sorts its keys. The discount goes out as
    // "tier_discount_percent", and the id is not part of the payload.
    const QJsonObject payload{
        {QStringLiteral("name"), back.name},
        {QStringLiteral("phone"), back.phone},
        {QStringLiteral("email"), back.email},
        {QStringLiteral("tax_id"), back.tax_id},
        {QStringLiteral("bank_account"), back.bank_account},
        {QStringLiteral("vehicle_no"), back.vehicle_no},
        {QStringLiteral("lpo_no"), back.lpo_no},
        {QStringLiteral("credit_limit"), back.credit_limit},
        {QStringLiteral("loyalty_points"), back.loyalty_points},
        {QStringLiteral("opening_debt"), back.opening_debt},
        {QStringLiteral("price_tier"), back.price_tier},
        {QStringLiteral("tier_discount_percent"), back.discount_pct},
    };
    QCOMPARE(queued, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
}

#include "tst_tillsale.moc"
