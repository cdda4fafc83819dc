#pragma once

#include <QByteArray>
#include <QString>

namespace solvanta {

// EAN-13 check digit (0 … 9) of the first 12 characters of digits; 0 when any
// of those characters is not a digit.
int ean13CheckDigit(const QString &digits);

// In-house EAN-13 code "616" + 9 digits + check digit. The 9 digits are the
// seed's first 9 decimal digits, topped up with random digits when the seed
// has fewer.
QString generateInHouseEan13(const QString &seed);

// Code 128 (code set B) module array for the text: one byte per module, 1 = bar,
// 0 = space, quiet zones of 10 modules included (11 × n + 55 modules for n
// printable ASCII characters). Empty when the text keeps no printable ASCII.
QByteArray encodeCode128(const QString &text);

} // namespace solvanta
