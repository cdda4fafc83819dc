#include "Parties.h"

#include <algorithm>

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
    // Asked for every sale to a named customer and every phone looked up: the
    // last nine digits are gathered in place, read a code point at a time (a
    // surrogate without its partner is no digit).
    constexpr qsizetype kKept = 9;
    char32_t last[kKept];
    qsizetype seen = 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(phone.constData());
    const char16_t *const end = p + phone.size();
    while (p != end) {
        char32_t cp = *p++;
        if (QChar::isHighSurrogate(cp) && p != end && QChar::isLowSurrogate(*p))
            cp = QChar::surrogateToUcs4(char16_t(cp), *p++);
        else if (QChar::isSurrogate(cp))
            continue;
        if ((cp >= '0' && cp <= '9') || (cp > 0x7f && QChar::category(cp) == QChar::Number_DecimalDigit))
            last[seen++ % kKept] = cp;
    }
    QString key;
    key.reserve(std::min(seen, kKept) * 2);
    for (qsizetype i = std::max<qsizetype>(0, seen - kKept); i < seen; ++i) {
        const char32_t cp = last[i % kKept];
        if (QChar::requiresSurrogates(cp)) {
            key.append(QChar(QChar::highSurrogate(cp)));
            key.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            key.append(QChar(char16_t(cp)));
        }
    }
    return key;
}


QString Customer::nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

} // namespace solvanta
