// The one rule every number the vault keeps passes, whoever writes it (the
// screens, the workflows, the desks, the LAN, sync, the importers, a restore):
// it is finite, no larger than the largest amount the books carry, and of the
// sign its field means. A refusal names the field, so the caller can show it
// as it stands.
#pragma once

#include <QString>

namespace solvanta {

// The largest amount, quantity or count kept: 999,999,999,999.99.
inline constexpr double kValueBound = 999999999999.99;

enum class ValueRange {
    Signed,      // either sign: adjustments, balances, credit-note lines
    NonNegative, // 0 or more: prices, costs, limits, payments, stock held
    Positive,    // more than 0: an amount paid or moved
    Percent,     // 0 to 100: tax and discount rates
};

// Empty when `value` passes; otherwise the refusal, naming `label` ("Unit
// price is not a finite number.").
QString valueRefusal(const QString &label, double value, ValueRange range = ValueRange::Signed);
bool valueUsable(double value, ValueRange range = ValueRange::Signed);

// "unit_price" -> "Unit price": a stored field's key as a refusal names it.
QString fieldLabel(const char *key);

} // namespace solvanta
