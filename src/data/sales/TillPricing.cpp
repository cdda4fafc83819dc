#include "data/sales/TillPricing.h"

#include "data/accounts/Customers.h"

#include <algorithm>
#include <cmath>

namespace solvanta::till_pricing {

namespace {

constexpr double kPriceThreshold = 0.001;
constexpr double kQtyTolerance = 1e-6;
constexpr double kMinimumPointValue = 0.01;
constexpr double kNothingLeft = 0.005;

bool ruleMet(double wholesalePrice, double minQty, double qty)
{
    return wholesalePrice > kPriceThreshold && minQty > 1.0 && qty >= minQty - kQtyTolerance;
}

} // namespace

bool meetsWholesaleRule(const CartLine &line)
{
    if (!line.variant_id.isEmpty()) {
        for (const ProductVariant &v : line.item.variants) {
            if (v.id != line.variant_id) continue;
            if (v.wholesale_price > kPriceThreshold && v.wholesale_min_qty > 1.0)
                return ruleMet(v.wholesale_price, v.wholesale_min_qty, line.qty);
            break;
        }
    }
    return ruleMet(line.item.wholesale_price, line.item.wholesale_min_qty, line.qty);
}

PricedCartLine priceLine(const CartLine &line, const Customer *customer)
{
    PricedCartLine p;
    p.unitPrice = line.effectiveUnitPrice();
    if (customer && customer->hasTierPricing()) {
        bool applied = false;
        const double tier = Customers::customerTierPrice(line.item, *customer, &applied, line.qty);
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

double loyaltyValuePerPoint(const QString &stored)
{
    if (stored.isNull()) return 1.0;
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return kMinimumPointValue;
    return std::max(kMinimumPointValue, value);
}

LoyaltyRedemption redeemPoints(int availablePoints, double valuePerPoint, double payable)
{
    LoyaltyRedemption r;
    if (availablePoints <= 0 || valuePerPoint <= 0 || payable <= kNothingLeft) return r;
    // A hair of tolerance so that 320.00 / 0.5 counts 640 points, not 639.
    const double affordable = std::floor(payable / valuePerPoint + 1e-9);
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
