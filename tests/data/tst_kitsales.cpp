// Kit bundle quick sales and weighing-scale labels.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CartLine.h"
#include "records/LedgerAccounts.h"
#include "records/ReportFigures.h"
#include "records/Documents.h"
#include "records/PurchasingModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Sells product bundles and resolves scale barcodes through a vault opened afresh for every test,
// then checks what the vault gives back: receipts, stock, documents, account balances and the
// profit and loss. The kit tests start from storeKit, which saves two products and a kit that
// refers to them by id, and then call sellKitBundle by the kit's id. The label test needs just one
// product, whose SKU decides whether a barcode finds it.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

InventoryItem product(const QString &id, const QString &sku, double price, double stock, bool taxable = true)
{
    InventoryItem i;
    i.id = id;
    i.tenant_id = kTenant;
    i.name = id;
    i.sku = sku;
    i.unit_price = price;
    i.stock_qty = stock;
    i.is_taxable = taxable;
    // The rate is a percentage: a taxable price of 100 comes to 116 with tax.
    i.tax_rate = taxable ? 16 : 0;
    return i;
}

double stockOf(VaultDatabase &v, const QString &id)
{
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false))
        if (i.id == id) return i.stock_qty;
    // A missing product answers -1, so it can't pass for one sold down to 0.
    return -1;
}

} // namespace

class TestKitSales : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kitSale();
    void kitSaleBlocked();
    void kitSaleBooksItsComponentsCost();
    void scaleLabel_data();
    void scaleLabel();

private:
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    VaultDatabase &v() { return **m_fresh; }
    // Kept out of the slots section, since Qt Test would otherwise run it as a test of its own.
    void storeKit();
};

// Qt Test calls this before each test function and each data row, so stock sold or a SKU saved in
// one row is not there in the next.
void TestKitSales::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestKitSales::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestKitSales::storeKit()
{
    QVERIFY(v().saveInventoryItem(product("soda", "S1", 60, 10), false));
    // The burger stock is half a millionth under 3, so a sale of three kits covers the rounding
    // tolerance: it must go through and leave exactly 0, not a tiny negative.
    QVERIFY(v().saveInventoryItem(product("burger", "B1", 300, 2.9999995), false));
    ProductKitBundle kit;
    kit.id = QStringLiteral("k1");
    kit.kit_code = QStringLiteral("KIT-0001");
    kit.kit_name = QStringLiteral("Combo");
    kit.bundle_price = 400;
    ProductKitComponent soda{QStringLiteral("soda"), QStringLiteral("Soda"), QStringLiteral("pcs"), 2};
    ProductKitComponent burger{QStringLiteral("burger"), QStringLiteral("Burger"), QStringLiteral("pcs"), 1};
    // No product is saved under this id, so the kit holds a component that has no stock to check
    // or take.
    ProductKitComponent gone{QStringLiteral("deleted"), QStringLiteral("Napkin"), QStringLiteral("pcs"), 1};
    kit.components = {soda, burger, gone};
    // Kits are kept as one JSON array for the tenant, under a key that ends in the tenant id;
    // sellKitBundle finds the kit there.
    v().writeSecureValue(QStringLiteral("product_kit_bundles_") + kTenant,
                         QString::fromUtf8(QJsonDocument(QJsonArray{writeRecord(kit)}).toJson()));
}

void TestKitSales::kitSale()
{
    storeKit();
    FinancialDocument receipt;
    QString error;
    // The empty payment method and the blank customer name are deliberate: the receipt must fall
    // back to Cash and Walk-in Client.
    QVERIFY2(v().sellKitBundle(kTenant, QStringLiteral("k1"), QString(), QStringLiteral("  "), &receipt, 3, &error),
             qPrintable(error));
    QCOMPARE(receipt.notes, QStringLiteral("Bundle KIT-0001 (Combo) — Includes: Soda x6, Burger x3, Napkin x3"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Walk-in Client"));
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    // Three kits at the bundle price of 400. The components' own prices would give 3 × (2 × 60 +
    // 300) = 1260.
    QCOMPARE(receipt.grand_total, 1200.0);
    QCOMPARE(receipt.tax_total, 0.0);
    // The bundle's line, then each tracked component that left, at no price.
    QCOMPARE(receipt.line_items.size(), 3);
    QCOMPARE(receipt.line_items[0].tax_rate, 0.0); // the line adds up to the total
    QCOMPARE(receipt.line_items[0].lineTotal(), 1200.0);
    QCOMPARE(receipt.line_items[1].item_id, QStringLiteral("soda"));
    QCOMPARE(receipt.line_items[1].qty, 6.0);
    QCOMPARE(receipt.line_items[1].lineTotal(), 0.0);
    QCOMPARE(receipt.line_items[2].item_id, QStringLiteral("burger"));
    QCOMPARE(stockOf(v(), "soda"), 4.0);
    QCOMPARE(stockOf(v(), "burger"), 0.0);
}

void TestKitSales::kitSaleBlocked()
{
    storeKit();
    QString error;
    QVERIFY(!v().sellKitBundle(kTenant, QStringLiteral("k1"), QString(), QString(), nullptr, 0, &error));
    QCOMPARE(error, QStringLiteral("Enter a positive kit bundle quantity."));
    QVERIFY(!v().sellKitBundle(kTenant, QStringLiteral("nope"), QString(), QString(), nullptr, 1, &error));
    QCOMPARE(error, QStringLiteral("Kit bundle not found."));
    // Six kits need 6 × 2 = 12 sodas and 10 are in stock. The checks below show that a refusal
    // takes no stock and leaves no document.
    QVERIFY(!v().sellKitBundle(kTenant, QStringLiteral("k1"), QString(), QString(), nullptr, 6, &error));
    QCOMPARE(error, QStringLiteral("Insufficient component stock for soda (need 12.0, available 10.0)."));
    QCOMPARE(stockOf(v(), "soda"), 10.0);
    QVERIFY(v().listDocuments(kTenant, QString()).empty());
}

// Three kits of 2 sodas at 35 and a burger at 180: 6 × 35 + 3 × 180 = 750
// leaves inventory for cost of goods as they leave, and the 1,200 receipt is
// revenue; the stock is explained, so the opening stock does not move.
void TestKitSales::kitSaleBooksItsComponentsCost()
{
    storeKit();
    // Same ids as in storeKit, so these saves update the products the kit already points at.
    InventoryItem soda = product("soda", "S1", 60, 10);
    soda.cost_price = 35;
    InventoryItem burger = product("burger", "B1", 300, 5);
    burger.cost_price = 180;
    QVERIFY(v().saveInventoryItem(soda, false));
    QVERIFY(v().saveInventoryItem(burger, false));
    // An account code that is not in the list reads as 0, so the checks on it compare with amounts
    // other than zero.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : v().computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    v().ensureDefaultChartOfAccounts(kTenant);
    // The products were made at no cost; the costs typed since are a
    // revaluation, on Stock Differences, not stock the shop opened with.
    const double opening = v().openingStockValue(kTenant);
    QCOMPARE(opening, 0.0);
    QCOMPARE(balance("1290"), -(10 * 35.0 + 5 * 180.0));
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().sellKitBundle(kTenant, QStringLiteral("k1"), QStringLiteral("Cash"), QString(), &receipt, 3, &error),
             qPrintable(error));
    QCOMPARE(balance("5000"), 750.0);
    QCOMPARE(balance("4000"), 1200.0);
    QCOMPARE(balance("1000"), 1200.0);
    QCOMPARE(v().openingStockValue(kTenant), opening);
    // The profit and loss reads the same cost from the receipt.
    const ProfitAndLoss pl = v().computeProfitAndLoss(kTenant, v().today(), v().today());
    QCOMPARE(pl.cogs, 750.0);
    QCOMPARE(pl.netRevenue(), 1200.0);

    // A refused sale (3 burgers asked of the 2 left) posts nothing.
    QVERIFY(!v().sellKitBundle(kTenant, QStringLiteral("k1"), QString(), QString(), nullptr, 3, &error));
    QCOMPARE(balance("5000"), 750.0);
}

// Rows read as a two-digit prefix, a five-digit product code, a five-digit value and a last digit
// that is no part of the quantity. With prefix 21 the value is thousandths: 01234 gives 1.234.
// With prefix 25 it is a price: 00150 over 100 plus 16% tax is 150 / 116 = 1.293 to three places,
// or 150 / 100 = 1.5 untaxed.
void TestKitSales::scaleLabel_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<bool>("taxable");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("qty");
    QTest::addRow("weight, short plu") << "2100123012347" << "123" << true << true << 1.234;
    QTest::addRow("weight, dashed plu") << "2100123012347" << "PLU-00123" << true << true << 1.234;
    QTest::addRow("price with tax") << "2500123001505" << "123" << true << true << 1.293;
    QTest::addRow("price untaxed") << "2500123001505" << "123" << false << true << 1.5;
    // The label's code is 00123. A SKU matches as the bare 123 or with all five digits after the
    // dash, but 0123 is neither.
    QTest::addRow("dash with other zeros") << "2100123012347" << "X-0123" << true << false << 0.0;
    QTest::addRow("prefix 19") << "1900123012347" << "123" << true << false << 0.0;
    QTest::addRow("value 0") << "2100123000007" << "123" << true << false << 0.0;
    QTest::addRow("letter") << "21001230123A7" << "123" << true << false << 0.0;
}

void TestKitSales::scaleLabel()
{
    QFETCH(QString, code);
    QFETCH(QString, sku);
    QFETCH(bool, taxable);
    QFETCH(bool, valid);
    QFETCH(double, qty);
    // The unit price of 100 is what the price rows divide by; the weight rows don't depend on it.
    QVERIFY(v().saveInventoryItem(product("meat", sku, 100, 50, taxable), false));
    CartLine line;
    QCOMPARE(v().resolveScaleBarcode(kTenant, code, &line), valid);
    // For a refused label the row's quantity is not checked, only that both calls leave the same
    // one.
    if (valid) {
        QCOMPARE(line.item.id, QStringLiteral("meat"));
        QCOMPARE(line.qty, qty);
        QVERIFY(line.variant_id.isEmpty() && line.serial_numbers.isEmpty());
        QCOMPARE(line.discount_percent, 0.0);
    }
    // The older name answers the same.
    CartLine again;
    QCOMPARE(v().resolveScaleLabel(kTenant, code, &again), valid);
    QCOMPARE(again.qty, line.qty);
}

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestKitSales)
#include "tst_kitsales.moc"
