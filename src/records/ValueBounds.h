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
// A balance (an account's, a customer's) is a sum of amounts each within
// kValueBound, so it may pass that bound. It is held to the cent up to this
// one, the sum's own: below 2^46 whole units two neighbouring numbers lie
// less than a cent apart, so every cent reads back as itself. A posting that
// would take a balance past it is refused.
inline constexpr double kBalanceBound = 70368744177663.99;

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

// The longest text each kind of field keeps when it comes from outside (a
// peer on the LAN, the cloud): enough for any real name or id, and small
// enough that the lists holding them stay quick to read and write.
inline constexpr int kIdChars = 128;    // ids, references, device and terminal ids
inline constexpr int kLabelChars = 80;  // departments, service points, statuses, units, types, times
inline constexpr int kNameChars = 200;  // names of people, products, places and devices
inline constexpr int kNoteChars = 4000; // notes, descriptions, free text

// Empty when `text` is at most `maxChars` long; otherwise the refusal, naming
// `label` ("Customer name is longer than 200 characters.").
QString textRefusal(const QString &label, const QString &text, int maxChars);

// "unit_price" -> "Unit price": a stored field's key as a refusal names it.
QString fieldLabel(const char *key);

} // namespace solvanta
