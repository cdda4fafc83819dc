// The shapes of what a cashier types for a mobile-money payment: the
// customer's number and the transaction code from the confirmation SMS.
#pragma once

#include <QString>

namespace solvanta {

// Digits only, in international form for the country ("KE": a 10-digit
// number with a leading 0 becomes 254 and the rest). Other lengths are left
// as their digits, so a short number stays short and is refused by length.
QString normalizePhoneNumber(const QString &text, const QString &countryCode);

// After trimming, upper-casing and removing runs of blanks and hyphens: 6 to
// 24 characters, only A-Z and 0-9, at least one digit.
bool isValidMpesaTransactionCode(const QString &code);

} // namespace solvanta
