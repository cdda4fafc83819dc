/*
 * Checks the till's price arithmetic through direct function calls, with no vault involved. Two
 * helpers build a cart line and a customer with plain defaults, each data row changes the few
 * fields its case turns on, and the matching test function fetches the row and compares the
 * results. In the customer tables an empty tier stands for a null customer, so one table covers
 * sales with and without a buyer. The posted lines are also compared with the price the cart
 * shows, so the two calculations cannot drift apart unnoticed.
 */
#include "data/sales/TillPricing.h"
#include "vault/SqlHelpers.h"

#include <QTest>

using namespace solvanta;

namespace {

// Lines start out taxable at 16 %. Cases where tax would only blur the figures switch is_taxable
// off and leave the rate standing.
CartLine line(double unitPrice, double qty)
{
    CartLine l;
    l.item.id = QStringLiteral("p");
    l.item.name = QStringLiteral("Product");
    l.item.unit_price = unitPrice;
    l.item.tax_rate = 16;
    l.item.is_taxable = true;
    l.qty = qty;
    return l;
}

// Built for every row, also for those with an empty tier, where the callers pass a null pointer in
// its place.
Customer customer(const QString &tier, double discount)
{
    Customer c;
    c.id = QStringLiteral("c");
    c.price_tier = tier;
    c.discount_pct = discount;
    return c;
}

} // namespace

// Lets a whole cart line travel as a test column, since addColumn and QFETCH work through Qt's
// metatypes. The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(solvanta::CartLine)

class TestTillPricing : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<CartLine>("cartLine");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<double>("tierDiscount");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("tax");
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<bool>("tierApplied");

        // 2 x 100 less 10 % is 180 net, and 16 % of that is 28.80 tax. The expected unit price
        // stays 100: a line discount lowers the net, not the unit price.
        CartLine taxed = line(100, 2);
        taxed.discount_percent = 10;
        QTest::addRow("taxed line with a discount")
            << taxed << "" << 0.0 << 100.0 << 180.0 << 28.8 << false << false;
        // The rate of 16 is still set here, so the zero tax comes from is_taxable alone.
        CartLine untaxed = line(100, 2);
        untaxed.item.is_taxable = false;
        QTest::addRow("untaxed") << untaxed << "" << 0.0 << 100.0 << 200.0 << 0.0 << false << false;

        // The rows below reuse this line and change its quantity. Streaming it into a row stores a
        // copy, so later changes do not reach rows already added.
        CartLine tiered = line(100, 9);
        tiered.item.wholesale_price = 80;
        tiered.item.wholesale_min_qty = 10;
        tiered.item.is_taxable = false;
        QTest::addRow("below the wholesale minimum")
            << tiered << "" << 0.0 << 100.0 << 900.0 << 0.0 << false << false;
        // The minimum is inclusive: 10 units with a minimum of 10 already pay 80.
        tiered.qty = 10;
        QTest::addRow("at the wholesale minimum")
            << tiered << "" << 0.0 << 80.0 << 800.0 << 0.0 << true << false;
        // Short of 10 by 0.0000005, which still counts as reaching the minimum. The net uses the
        // quantity as given: 9.9999995 x 80 = 799.99996.
        tiered.qty = 9.9999995;
        QTest::addRow("within the tolerance")
            << tiered << "" << 0.0 << 80.0 << 799.99996 << 0.0 << true << false;
        // Wholesale 80 is still set, but a minimum of 1 does not count as a threshold, so three
        // units pay the list price of 100.
        CartLine single = tiered;
        single.item.wholesale_min_qty = 1;
        single.qty = 3;
        QTest::addRow("a minimum of one never switches")
            << single << "" << 0.0 << 100.0 << 300.0 << 0.0 << false << false;
        // The price of 80 comes from the customer here and not from the quantity, so tierApplied
        // is expected true and wholesale false.
        tiered.qty = 1;
        QTest::addRow("distributor from the first unit")
            << tiered << "distributor" << 0.0 << 80.0 << 80.0 << 0.0 << false << true;

        // The vip price is 5 % off the product's own 100, not off the variant's 120: 95 and not
        // 114. It replaces the variant price because it is lower.
        CartLine vip = line(100, 1);
        vip.item.is_taxable = false;
        vip.item.variants = {ProductVariant()};
        vip.item.variants[0].id = QStringLiteral("xl");
        vip.item.variants[0].unit_price = 120;
        vip.variant_id = QStringLiteral("xl");
        QTest::addRow("vip on a dearer variant")
            << vip << "vip" << 0.0 << 95.0 << 95.0 << 0.0 << false << true;
        // An explicit percentage gives even a retail customer a tier price, again from the
        // product's 100: 20 % off is 80.
        QTest::addRow("retail with an explicit discount")
            << vip << "retail" << 20.0 << 80.0 << 80.0 << 0.0 << false << true;
        QTest::addRow("plain retail keeps the variant price")
            << vip << "retail" << 0.0 << 120.0 << 120.0 << 0.0 << false << false;

        // Sold by budget: 1.563 kg of sugar at 160 comes to 250.08.
        CartLine sugar = line(160, quantityForBudget(false, 250, 160, 0));
        // 250 / 160 = 1.5625 is kept to three decimals as 1.563, so the line may come out a few
        // cents above the budget it was worked out from.
        sugar.item.is_taxable = false;
        QTest::addRow("sugar by budget") << sugar << "" << 0.0 << 160.0 << 250.08 << 0.0 << false << false;
    }
    void lines()
    {
        QFETCH(CartLine, cartLine);
        QFETCH(QString, tier);
        QFETCH(double, tierDiscount);
        QFETCH(double, unitPrice);
        QFETCH(double, net);
        QFETCH(double, tax);
        QFETCH(bool, wholesale);
        QFETCH(bool, tierApplied);
        const Customer c = customer(tier, tierDiscount);
        const PricedCartLine p = till_pricing::priceLine(cartLine, tier.isEmpty() ? nullptr : &c);
        QCOMPARE(p.unitPrice, unitPrice);
        // The sums are held to an absolute bound. QCOMPARE on doubles is relative and leaves no
        // room around an expected 0, such as the tax of the untaxed rows.
        QVERIFY(qAbs(p.net - net) < 1e-9);
        QVERIFY(qAbs(p.tax - tax) < 1e-9);
        QVERIFY(qAbs(p.total - (net + tax)) < 1e-9);
        QCOMPARE(p.wholesale, wholesale);
        QCOMPARE(p.tierApplied, tierApplied);
    }

    void totals()
    {
        QCOMPARE(till_pricing::totals({}, nullptr).grandTotal, 0.0);
        // Line a gives 180 net and 28.80 tax; line b gives 55 x 0.5 = 27.50 without tax. Together
        // that is 207.50 net and 236.30 to pay, and the quantity adds units across products: 2 +
        // 0.5.
        CartLine a = line(100, 2);
        a.discount_percent = 10;
        CartLine b = line(55, 0.5);
        b.item.is_taxable = false;
        const CartTotals t = till_pricing::totals({a, b}, nullptr);
        QCOMPARE(t.subtotal, 207.5);
        QCOMPARE(t.tax, 28.8);
        QCOMPARE(t.grandTotal, 236.3);
        QCOMPARE(t.quantity, 2.5);
    }

    void valuePerPoint_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("value");
        // Only a setting that was never stored falls back to 1.
        QTest::addRow("nothing stored") << QString() << 1.0;
        QTest::addRow("half") << "0.5" << 0.5;
        // A stored zero or unreadable text gives 0.01, so a point is never worth nothing.
        QTest::addRow("zero") << "0" << 0.01;
        QTest::addRow("not a number") << "lots" << 0.01;
    }
    void valuePerPoint()
    {
        QFETCH(QString, stored);
        QFETCH(double, value);
        QCOMPARE(till_pricing::loyaltyValuePerPoint(stored), value);
    }

    // Points pay only what the promotions leave to pay.
    void redemption_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<double>("perPoint");
        QTest::addColumn<double>("payable");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("value");
        // 320.40 / 0.5 = 640.8, cut to 640 whole points worth 320.00. The 0.40 left over has to be
        // paid another way.
        QTest::addRow("whole points of the rest") << 1000 << 0.5 << 320.40 << 640 << 320.0;
        QTest::addRow("fewer points than the total") << 100 << 1.0 << 320.40 << 100 << 100.0;
        QTest::addRow("a promotion covers the total") << 500 << 1.0 << 0.0 << 0 << 0.0;
        // 0.80 does not cover one point worth 1.00, and points are not rounded up, so none are
        // taken.
        QTest::addRow("less than a point left") << 500 << 1.0 << 0.8 << 0 << 0.0;
        QTest::addRow("no points") << 0 << 1.0 << 300.0 << 0 << 0.0;
    }
    void redemption()
    {
        QFETCH(int, available);
        QFETCH(double, perPoint);
        QFETCH(double, payable);
        QFETCH(int, points);
        QFETCH(double, value);
        const LoyaltyRedemption r = till_pricing::redeemPoints(available, perPoint, payable);
        QCOMPARE(r.points, points);
        QCOMPARE(r.value, value);
    }

    // The lines a sale posts for the matched customer carry the tier price
    // where the tier sells below the line's own price, and nothing else moves.
    void linesAtCustomerPrices_data()
    {
        QTest::addColumn<CartLine>("cartLine");
        QTest::addColumn<QString>("tier"); // empty: no customer matched
        QTest::addColumn<double>("tierDiscount");
        QTest::addColumn<double>("unitPrice"); // the posted line's effective unit price
        QTest::addColumn<double>("wholesale"); // the posted product's wholesale price

        CartLine plain = line(100, 2);
        plain.item.wholesale_price = 80;
        plain.item.wholesale_min_qty = 10;
        QTest::addRow("no customer") << plain << "" << 0.0 << 100.0 << 80.0;
        QTest::addRow("plain retail") << plain << "retail" << 0.0 << 100.0 << 80.0;
        // A line that takes the tier price is expected to be posted with its wholesale price
        // cleared to 0; lines left alone keep their 80.
        QTest::addRow("distributor at wholesale from one unit")
            << plain << "distributor" << 0.0 << 80.0 << 0.0;
        // 30 % off 100 is 70, which is below the wholesale price of 80, so the lower of the two is
        // posted.
        QTest::addRow("explicit discount beats wholesale") << plain << "trade" << 30.0 << 70.0 << 0.0;
        // Ten units already pay 80. The vip price of 95 would be dearer, so the line goes through
        // untouched.
        CartLine bulk = plain;
        bulk.qty = 10;
        QTest::addRow("already at wholesale: vip changes nothing") << bulk << "vip" << 0.0 << 80.0 << 80.0;

        // The vip price is 95 for either variant: it undercuts the 120 of "xl" but not the 90 of
        // "s", which therefore keeps its own price.
        CartLine variant = line(100, 1);
        variant.item.variants = {ProductVariant(), ProductVariant()};
        variant.item.variants[0].id = QStringLiteral("s");
        variant.item.variants[0].unit_price = 90;
        variant.item.variants[1].id = QStringLiteral("xl");
        variant.item.variants[1].unit_price = 120;
        variant.variant_id = QStringLiteral("xl");
        QTest::addRow("vip on a dearer variant") << variant << "vip" << 0.0 << 95.0 << 0.0;
        variant.variant_id = QStringLiteral("s");
        QTest::addRow("vip on a cheaper variant keeps it") << variant << "vip" << 0.0 << 90.0 << 0.0;
    }
    void linesAtCustomerPrices()
    {
        QFETCH(CartLine, cartLine);
        QFETCH(QString, tier);
        QFETCH(double, tierDiscount);
        QFETCH(double, unitPrice);
        QFETCH(double, wholesale);
        const Customer c = customer(tier, tierDiscount);
        const std::vector<CartLine> cart{cartLine};
        const std::vector<CartLine> posted =
            till_pricing::linesAtCustomerPrices(cart, tier.isEmpty() ? nullptr : &c);
        QCOMPARE(posted.size(), std::size_t(1));
        QCOMPARE(posted[0].effectiveUnitPrice(), unitPrice);
        QCOMPARE(posted[0].item.wholesale_price, wholesale);
        QCOMPARE(posted[0].qty, cartLine.qty);
        // The posted price is what the cart showed for the line.
        QCOMPARE(posted[0].effectiveUnitPrice(),
                 till_pricing::priceLine(cartLine, tier.isEmpty() ? nullptr : &c).unitPrice);
        // Only the chosen variant is re-priced.
        for (int i = 0; i < cartLine.item.variants.size(); ++i)
            if (cartLine.item.variants[i].id != cartLine.variant_id)
                QCOMPARE(posted[0].item.variants[i].unit_price, cartLine.item.variants[i].unit_price);
        QCOMPARE(cart[0].item.unit_price, cartLine.item.unit_price); // the cart is not changed
    }

    // The quantity calculator: a budget and a quantity at the line's own
    // price with its tax, before any customer tier or line discount.
    void calculator_data()
    {
        QTest::addColumn<CartLine>("cartLine");
        QTest::addColumn<double>("perUnit"); // what one unit costs with tax
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("quantity");

        CartLine sugar = line(160, 1);
        sugar.item.is_taxable = false;
        QTest::addRow("sugar, untaxed") << sugar << 160.0 << 250.0 << 1.563;
        CartLine taxed = line(100, 1);
        taxed.discount_percent = 50;
        // newRow takes the text as it is, while addRow reads it as a printf format in which the
        // percent sign would start a conversion. One unit costs 100 + 16 % = 116, so 58 buys half
        // a unit.
        QTest::newRow("taxed at 16 %, line discount left out") << taxed << 116.0 << 58.0 << 0.5;
        // Nothing can be divided by a price of 0, so the expected quantity for any budget is 0.
        CartLine free = line(0, 1);
        QTest::addRow("priced 0") << free << 0.0 << 100.0 << 0.0;
        // The price follows the line's own quantity of 10, not the result: 200 / 80 = 2.5,
        // although 2.5 units alone would be below the minimum.
        CartLine bulk = line(100, 10);
        bulk.item.wholesale_price = 80;
        bulk.item.wholesale_min_qty = 10;
        bulk.item.is_taxable = false;
        QTest::addRow("at the price valid for its quantity") << bulk << 80.0 << 200.0 << 2.5;
    }
    void calculator()
    {
        QFETCH(CartLine, cartLine);
        QFETCH(double, perUnit);
        QFETCH(double, budget);
        QFETCH(double, quantity);
        QVERIFY(qAbs(till_pricing::budgetForQuantity(cartLine, 1) - perUnit) < 1e-9);
        // The cost grows in proportion to the quantity, also for the bulk line, where 2.5 units
        // still count at 80 each.
        QVERIFY(qAbs(till_pricing::budgetForQuantity(cartLine, 2.5) - 2.5 * perUnit) < 1e-9);
        QCOMPARE(till_pricing::quantityForBudget(cartLine, budget), quantity);
        QCOMPARE(till_pricing::quantityForBudget(cartLine, 0), 0.0);
    }

    void amountDueNeverNegative()
    {
        // 300 - 300 - 50 would be -50; the amount due stops at 0.
        QCOMPARE(till_pricing::amountDue(300, 300, 50), 0.0);
        QCOMPARE(till_pricing::amountDue(300, 30, 50), 220.0);
    }
};

QTEST_APPLESS_MAIN(TestTillPricing)
#include "tst_tillpricing.moc"
