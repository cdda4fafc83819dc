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

QString Customer::phoneKey(const QString &phone)
{
    QList<uint> digits;
    for (const uint cp : phone.toUcs4()) {
        if (cp >= '0' && cp <= '9')
            digits.append(cp);
        else if (cp > 0x7f && QChar::category(char32_t(cp)) == QChar::Number_DecimalDigit)
            digits.append(cp);
    }
    if (digits.size() > 9) digits = digits.mid(digits.size() - 9);
    QString key;
    for (const uint cp : digits) key.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1));
    return key;
}


QString Customer::nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

} // namespace solvanta
