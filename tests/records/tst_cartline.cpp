// The till's line pricing: wholesale and variant rules, the names written on
// screen and on the sales document, and the line amounts.
#include "records/CartLine.h"

#include <QTest>

using namespace solvanta;

namespace {

// With the default arguments the item has no wholesale rule, as both the wholesale price and the
// minimum quantity are 0.
InventoryItem item(double unit, double wholesale = 0, double minQty = 0)
{
    InventoryItem i;
    i.id = QStringLiteral("p1");
    i.name = QStringLiteral("T-Shirt");
    i.unit_price = unit;
    i.wholesale_price = wholesale;
    i.wholesale_min_qty = minQty;
    return i;
}

// The id doubles as the name. As with item(), leaving out the last two arguments gives a variant
// without a wholesale rule of its own.
ProductVariant variant(const QString &id, double unit, double wholesale = 0, double minQty = 0)
{
    ProductVariant v;
    v.id = id;
    v.name = id;
    v.unit_price = unit;
    v.wholesale_price = wholesale;
    v.wholesale_min_qty = minQty;
    return v;
}

} // namespace

class TestCartLine : public QObject {
    Q_OBJECT

private slots:
    void effectiveUnitPrice_data();
    void effectiveUnitPrice();
    void displayName_data();
    void displayName();
    void documentLineText();
    void lineAmounts();
    void wholesaleRule_data();
    void wholesaleRule();
};

// The rows fix an order of precedence. A variant with its own wholesale rule follows that rule
// alone. A priced variant without one keeps its price unless the item's rule is met and its
// wholesale price is lower. With no variant, an unpriced one or an unknown id, the item's prices
// apply.
void TestCartLine::effectiveUnitPrice_data()
{
    QTest::addColumn<InventoryItem>("product");
    QTest::addColumn<QString>("variantId");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("expected");

    const InventoryItem bulk = item(100, 80, 10);
    QTest::addRow("below wholesale minimum") << bulk << QString() << 9.0 << 100.0;
    QTest::addRow("at wholesale minimum") << bulk << QString() << 10.0 << 80.0;
    // 9.9999995 is 0.0000005 short of 10, which is within the tolerance of 0.000001. Quantities
    // summed from fractions thus do not lose the wholesale price.
    QTest::addRow("within tolerance of the minimum") << bulk << QString() << 9.9999995 << 80.0;
    // A minimum of 1 does not form a wholesale rule, so even 50 pieces sell at 100.
    QTest::addRow("minimum of one never wholesale") << item(100, 80, 1) << QString() << 50.0 << 100.0;

    InventoryItem withVariantRule = item(100, 80, 10);
    // Twelve pieces meet both minimums, 5 and 10. The expected 120 shows that the variant's rule
    // wins, although the item's 80 would be cheaper.
    withVariantRule.variants = {variant(QStringLiteral("v1"), 150, 120, 5)};
    QTest::addRow("variant rule below its minimum ignores the item rule")
        << withVariantRule << QStringLiteral("v1") << 12.0 << 120.0;
    QTest::addRow("variant rule under minimum gives variant price")
        << withVariantRule << QStringLiteral("v1") << 4.0 << 150.0;

    InventoryItem zeroVariant = item(100);
    // A variant price of 0 means "not priced" and must not make the line free.
    zeroVariant.variants = {variant(QStringLiteral("v0"), 0)};
    QTest::addRow("unpriced variant sells at item level") << zeroVariant << QStringLiteral("v0") << 1.0 << 100.0;

    InventoryItem dearVariant = item(100, 90, 5);
    // At 5 pieces the item's 90 replaces the 120 of "big", but not the 85 of "cheap", since the
    // wholesale price may lower a variant's price but not raise it.
    dearVariant.variants = {variant(QStringLiteral("big"), 120), variant(QStringLiteral("cheap"), 85)};
    QTest::addRow("dear variant below item minimum") << dearVariant << QStringLiteral("big") << 4.0 << 120.0;
    QTest::addRow("dear variant at item minimum") << dearVariant << QStringLiteral("big") << 5.0 << 90.0;
    QTest::addRow("cheap variant keeps its price") << dearVariant << QStringLiteral("cheap") << 5.0 << 85.0;
    QTest::addRow("deleted variant prices at item level") << dearVariant << QStringLiteral("gone") << 1.0 << 100.0;
    QTest::addRow("variant id compared exactly") << dearVariant << QStringLiteral("BIG") << 1.0 << 100.0;
}

void TestCartLine::effectiveUnitPrice()
{
    QFETCH(InventoryItem, product);
    QFETCH(QString, variantId);
    QFETCH(double, qty);
    QFETCH(double, expected);
    CartLine line;
    line.item = product;
    // The line holds just the variant's id. Its price is looked up among the item's variants,
    // which is why a deleted id falls back to the item.
    line.variant_id = variantId;
    line.qty = qty;
    QCOMPARE(line.effectiveUnitPrice(), expected);
}

void TestCartLine::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("variantName");
    QTest::addColumn<QString>("expected");
    QTest::addRow("variant appended") << "T-Shirt" << "XL" << "T-Shirt (XL)";
    // The variant is found inside the name without regard to case, so it is not repeated in
    // brackets.
    QTest::addRow("variant already named") << "Cola 500ml" << "500ML" << "Cola 500ml";
    // A variant of blanks counts as empty, so no empty brackets appear.
    QTest::addRow("blank variant") << "Cola" << "  " << "Cola";
    QTest::addRow("variant trimmed") << "Cap" << " Red " << "Cap (Red)";
}

void TestCartLine::displayName()
{
    QFETCH(QString, name);
    QFETCH(QString, variantName);
    QFETCH(QString, expected);
    CartLine line;
    line.item.name = name;
    line.variant_name = variantName;
    QCOMPARE(line.displayName(), expected);
}

void TestCartLine::documentLineText()
{
    CartLine line;
    line.item.name = QStringLiteral("Phone X");
    // Without serial numbers and warranty there are no square brackets at all.
    QCOMPARE(line.documentLineText(QDate(2026, 6, 1)), QStringLiteral("Phone X"));

    line.serial_numbers = {QStringLiteral("3569"), QStringLiteral("3570")};
    line.item.warranty_months = 12;
    QCOMPARE(line.documentLineText(QDate(2026, 6, 1)),
             QStringLiteral("Phone X [SN/IMEI: 3569, 3570 • 12m Warranty exp 2027-06-01]"));

    line.serial_numbers.clear();
    // With the serial numbers gone, the bullet that separated them from the warranty must go too.
    // Twelve calendar months keep the day: 31 January leads to 31 January.
    QCOMPARE(line.documentLineText(QDate(2026, 1, 31)), QStringLiteral("Phone X [12m Warranty exp 2027-01-31]"));
}

void TestCartLine::lineAmounts()
{
    CartLine line;
    line.item = item(100);
    line.item.tax_rate = 16;
    line.qty = 2;
    line.discount_percent = 10;
    const double price = line.effectiveUnitPrice();
    // 2 x 100 is 200, less 10 percent is 180. Tax is taken after the discount: 16 percent of 180
    // is 28.8, where the full 200 would give 32. The total is 180 + 28.8 = 208.8.
    QCOMPARE(line.lineNet(price), 180.0);
    QCOMPARE(line.lineTax(price), 28.8);
    QCOMPARE(line.lineTotal(price), 208.8);
    // The rate of 16 stays set, so this shows that the flag alone turns the tax off.
    line.item.is_taxable = false;
    QCOMPARE(line.lineTax(price), 0.0);
    QCOMPARE(line.lineTotal(price), 180.0);
}

// The one wholesale rule the cart, the tiers and the cart's marker read.
void TestCartLine::wholesaleRule_data()
{
    // "has" tells whether the price and the minimum form a rule at all, "meets" whether the
    // quantity also reaches it. A line can have a rule without meeting it, as with 9.99 of 10.
    QTest::addColumn<double>("wholesale");
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("qty");
    QTest::addColumn<bool>("has");
    QTest::addColumn<bool>("meets");
    QTest::addRow("at the minimum") << 80.0 << 10.0 << 10.0 << true << true;
    QTest::addRow("within 1e-6 below it") << 80.0 << 10.0 << 9.9999995 << true << true;
    QTest::addRow("below it") << 80.0 << 10.0 << 9.99 << true << false;
    QTest::addRow("a minimum of one") << 80.0 << 1.0 << 50.0 << false << false;
    // Both limits are exclusive: the minimum must be above 1 and the price above 0.001. Values
    // just over each limit are paired with values exactly on it.
    QTest::addRow("just above one") << 80.0 << 1.0001 << 2.0 << true << true;
    QTest::addRow("a price of 0.001") << 0.001 << 10.0 << 10.0 << false << false;
    QTest::addRow("a price just above it") << 0.0011 << 10.0 << 10.0 << true << true;
}

void TestCartLine::wholesaleRule()
{
    QFETCH(double, wholesale);
    QFETCH(double, minQty);
    QFETCH(double, qty);
    QFETCH(bool, has);
    QFETCH(bool, meets);
    QCOMPARE(hasWholesaleRule(wholesale, minQty), has);
    QCOMPARE(meetsWholesaleRule(wholesale, minQty, qty), meets);
    // The cart line sells at the wholesale price exactly when the rule is met.
    CartLine line;
    line.item = item(100, wholesale, minQty);
    line.qty = qty;
    // The retail price of 100 differs from the wholesale prices in the rows, so the result shows
    // which of the two was used.
    QCOMPARE(line.effectiveUnitPrice(), meets ? wholesale : 100.0);
}

QTEST_GUILESS_MAIN(TestCartLine)
#include "tst_cartline.moc"
