// The shapes of what a cashier types for a mobile-money payment: the
// customer's number and the transaction code from the confirmation SMS.
#pragma once

#include <QString>

namespace solvanta {

// Digits only, in international form for the country (calling code 255 for
// "TZ", 256 "UG", 250 "RW", else 254), as a cashier types it:
//   "00" and digits       -> the digits after "00" (already international);
//   "0" and nine digits   -> calling code and the nine digits;
//   nine digits from 7/1  -> calling code and the nine digits;
//   anything else         -> its digits as they are, so a short number stays
//                            short and is refused by length.
// No digit at all gives an empty text. No plus sign is ever returned, and an
// international number comes back unchanged.
QString normalizePhoneNumber(const QString &text, const QString &countryCode);

// After trimming, upper-casing and removing runs of blanks and hyphens: 6 to
// 24 characters, only A-Z and 0-9, at least one digit.
bool isValidMpesaCode(const QString &code);
// The same verdict, under the name the till's tenders call.
bool isValidMpesaTransactionCode(const QString &code);

} // namespace solvanta
