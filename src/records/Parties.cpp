#include "Parties.h"

namespace solvanta {

namespace {
// An explicit discount counts from half a cent of a percent.
constexpr double kTierDiscountThreshold = 0.005;
} // namespace

bool Customer::hasTierPricing() const
{
    if (price_tier == QLatin1String("retail")) return discount_pct > kTierDiscountThreshold;
    return !price_tier.trimmed().isEmpty() || discount_pct > kTierDiscountThreshold;
}

QString Customer::tierLabel() const
{
    if (price_tier == QLatin1String("distributor")) return QStringLiteral("Distributor (1+ Wholesale)");
    if (price_tier == QLatin1String("trade")) return QStringLiteral("Trade / Contractor");
    if (price_tier == QLatin1String("vip")) return QStringLiteral("VIP Member");
    return QStringLiteral("Standard Retail");
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(Customer)
SOLVANTA_RECORD_JSON(Vendor)

} // namespace solvanta
