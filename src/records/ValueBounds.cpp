/*
 * Decides whether a number or text may be kept and, if not, words the reason as a sentence naming
 * the field. The wording function asks the yes-or-no range test first, and both the JSON walk and
 * the record scan use that pair. An empty string means accepted, and the walks stop at the first
 * refusal.
 */
#include "records/ValueBounds.h"

#include "records/RecordValues.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

bool valueUsable(double value, ValueRange range)
{
    // NaN compares false with everything, so the size test alone would let it through. The bound
    // itself passes, on either side of zero.
    if (!std::isfinite(value) || std::fabs(value) > kValueBound) return false;
    switch (range) {
    case ValueRange::Signed:
        return true;
    case ValueRange::NonNegative:
        return value >= 0;
    case ValueRange::Positive:
        return value > 0;
    case ValueRange::Percent:
        return value >= 0 && value <= 100;
    }
    return true;
}

QString valueRefusal(const QString &label, double value, ValueRange range)
{
    // Acceptance is settled here; the tests below only pick the wording. Size comes before sign,
    // so -2e12 as NonNegative is reported as beyond the bound.
    if (valueUsable(value, range)) return {};
    if (!std::isfinite(value)) return QStringLiteral("%1 is not a finite number.").arg(label);
    if (std::fabs(value) > kValueBound) return QStringLiteral("%1 is beyond 999,999,999,999.99.").arg(label);
    switch (range) {
    case ValueRange::Signed:
        break;
    case ValueRange::NonNegative:
        if (value < 0) return QStringLiteral("%1 cannot be negative.").arg(label);
        break;
    case ValueRange::Positive:
        if (value <= 0) return QStringLiteral("%1 must be more than 0.").arg(label);
        break;
    case ValueRange::Percent:
        if (value < 0 || value > 100) return QStringLiteral("%1 must be between 0 and 100 %.").arg(label);
        break;
    }
    return {};
}

QString textRefusal(const QString &label, const QString &text, int maxChars)
{
    // size() counts UTF-16 units, so most emoji count as two.
    if (text.size() <= maxChars) return {};
    return QStringLiteral("%1 is longer than %2 characters.").arg(label).arg(maxChars);
}

QString fieldLabel(const char *key)
{
    QString text = QString::fromLatin1(key);
    // Cut before underscores become spaces, or the suffix would no longer match: "phone_enc" gives
    // "Phone".
    if (text.endsWith(QLatin1String("_enc"))) text.chop(4);
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!text.isEmpty()) text[0] = text.at(0).toUpper();
    return text;
}

QString jsonValueRefusal(const QJsonValue &value, const QString &key)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (valueUsable(number)) return {};
        return valueRefusal(key.isEmpty() ? QStringLiteral("A number") : fieldLabel(key.toLatin1().constData()),
                            number);
    }
    if (value.isArray()) {
        // Elements have no key of their own, so a bad number in "unit_price": [5, 1e15] is
        // reported as "Unit price".
        for (const QJsonValue &element : value.toArray()) {
            QString refusal = jsonValueRefusal(element, key);
            if (!refusal.isEmpty()) return refusal;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QString refusal = jsonValueRefusal(it.value(), it.key());
            if (!refusal.isEmpty()) return refusal;
        }
    }
    return {};
}

// The first match decides, so the two exceptions must stay ahead of the "_percent" suffix test.
// "unit_price" is NonNegative, while "unit_cost" falls through to Signed.
ValueRange keyedRange(const char *key)
{
    const QLatin1String k(key);
    // A depreciation rate and a withholding rate past 100 % are stored as
    // given and charged at 100 % where they are used.
    if (k == QLatin1String("annual_rate_percent") || k == QLatin1String("withholding_tax_percent"))
        return ValueRange::Signed;
    if (k == QLatin1String("tax_rate") || k.endsWith(QLatin1String("_percent")) || k.endsWith(QLatin1String("_pct")))
        return ValueRange::Percent;
    if (k == QLatin1String("price") || k.endsWith(QLatin1String("_price"))) return ValueRange::NonNegative;
    return ValueRange::Signed;
}

namespace detail {

// The record must be the struct that the fields describe, because offsets are applied as raw bytes
// and each Number is read as a double.
QString flatValueRefusal(const void *record, const FlatField *fields, std::size_t count)
{
    const auto *base = static_cast<const unsigned char *>(record);
    for (std::size_t i = 0; i < count; ++i) {
        if (fields[i].kind != FieldKind::Number) continue;
        const double value = *reinterpret_cast<const double *>(base + fields[i].offset);
        const ValueRange range = keyedRange(fields[i].key);
        if (!valueUsable(value, range)) return valueRefusal(fieldLabel(fields[i].key), value, range);
    }
    return {};
}

} // namespace detail

} // namespace solvanta
