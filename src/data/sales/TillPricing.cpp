/*
 * Prices cart lines and works out what a sale owes, holding no state: each result depends only on
 * the arguments. priceLine settles one line's unit price and derives net, tax and total from it;
 * totals adds those up, and linesAtCustomerPrices writes the same price into copies of the lines,
 * so cart figures and posted lines share one calculation. The loyalty functions come after: the
 * stored text becomes a value per point, redeemPoints turns it into points and money, and
 * amountDue subtracts that money.
 */
#include "data/sales/TillPricing.h"

#include "data/accounts/Customers.h"
#include "vault/SqlHelpers.h"

#include <algorithm>
#include <cmath>

namespace solvanta::till_pricing {

namespace {

constexpr double kMinimumPointValue = 0.01;
constexpr double kNothingLeft = 0.005;

} // namespace

// Only the first variant with the line's id is looked at. If it has no rule of its own, or no
// variant has that id, the product's rule decides.
bool meetsWholesaleRule(const CartLine &line)
{
    if (!line.variant_id.isEmpty()) {
        for (const ProductVariant &v : line.item.variants) {
            if (v.id != line.variant_id) continue;
            if (hasWholesaleRule(v.wholesale_price, v.wholesale_min_qty))
                return solvanta::meetsWholesaleRule(v.wholesale_price, v.wholesale_min_qty, line.qty);
            break;
        }
    }
    return solvanta::meetsWholesaleRule(line.item.wholesale_price, line.item.wholesale_min_qty, line.qty);
}

PricedCartLine priceLine(const CartLine &line, const Customer *customer)
{
    PricedCartLine p;
    p.unitPrice = line.effectiveUnitPrice();
    if (customer && customer->hasTierPricing()) {
        bool applied = false;
        const double tier = Customers::customerTierPrice(line.item, *customer, &applied, line.qty);
        // With an own price of 80 and a tier price of 90 the line stays at 80. tierApplied is
        // customerTierPrice's own answer, so it does not prove that the tier price won here.
        p.unitPrice = std::min(p.unitPrice, tier);
        p.tierApplied = applied;
    }
    p.wholesale = meetsWholesaleRule(line);
    p.net = line.lineNet(p.unitPrice);
    p.tax = line.lineTax(p.unitPrice);
    p.total = p.net + p.tax;
    return p;
}

CartTotals totals(const std::vector<CartLine> &lines, const Customer *customer)
{
    CartTotals t;
    for (const CartLine &line : lines) {
        const PricedCartLine p = priceLine(line, customer);
        t.subtotal += p.net;
        t.tax += p.tax;
        t.grandTotal += p.total;
        t.quantity += line.qty;
    }
    return t;
}

std::vector<CartLine> linesAtCustomerPrices(const std::vector<CartLine> &lines, const Customer *customer)
{
    std::vector<CartLine> out = lines;
    if (!customer || !customer->hasTierPricing()) return out;
    for (CartLine &line : out) {
        const PricedCartLine priced = priceLine(line, customer);
        // Because of that, the prices are compared as well: 100 against a tier of 90 is rewritten
        // to 90, while a line already at 80 keeps its own prices.
        if (!priced.tierApplied || line.effectiveUnitPrice() <= priced.unitPrice + 0.005) continue;
        line.item.unit_price = priced.unitPrice;
        line.item.wholesale_price = 0;
        for (ProductVariant &v : line.item.variants)
            if (v.id == line.variant_id) v.unit_price = priced.unitPrice;
    }
    return out;
}

namespace {

// The tax rate the calculator prices with: a taxable product's own, when above 0.
double calculatorTaxRate(const CartLine &line)
{
    return line.item.is_taxable && line.item.tax_rate > 0 ? line.item.tax_rate : 0.0;
}

} // namespace

double budgetForQuantity(const CartLine &line, double qty)
{
    return lineFigures(qty, line.effectiveUnitPrice(), 0, calculatorTaxRate(line)).total;
}

double quantityForBudget(const CartLine &line, double budget)
{
    return solvanta::quantityForBudget(line.item.is_taxable, budget, line.effectiveUnitPrice(),
                                       line.item.tax_rate);
}

double loyaltyValuePerPoint(const QString &stored)
{
    // Null and unreadable differ: null gives 1.0, but an empty non-null text, "abc", "inf" or "0"
    // gives 0.01.
    if (stored.isNull()) return 1.0;
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return kMinimumPointValue;
    return std::max(kMinimumPointValue, value);
}

LoyaltyRedemption redeemPoints(int availablePoints, double valuePerPoint, double payable)
{
    LoyaltyRedemption r;
    // Rejecting a value per point of zero or less here also keeps the division below valid.
    if (availablePoints <= 0 || valuePerPoint <= 0 || payable <= kNothingLeft) return r;
    // A hair of tolerance so that 320.00 / 0.5 counts 640 points, not 639.
    const double affordable = std::floor(payable / valuePerPoint + 1e-9);
    // 1000 points at 0.5 against 12.30 give floor(24.6), so 24 points worth 12.00; 0.30 gives no
    // point at all.
    r.points = int(std::min<double>(availablePoints, affordable));
    if (r.points <= 0) {
        r.points = 0;
        return r;
    }
    r.value = r.points * valuePerPoint;
    return r;
}

double amountDue(double grandTotal, double promotion, double loyalty)
{
    return std::max(0.0, grandTotal - promotion - loyalty);
}

} // namespace solvanta::till_pricing
