// The figures of one line of a sale, a return, a goods receipt, a cart or a
// document, computed in one place: prices are tax-exclusive, the line discount
// comes off the gross, tax goes on top of the discounted net.
//
// The figures themselves are exact (unrounded doubles), so that a later step
// can pro-rate or sum them; amounts are rounded to the currency's minor unit
// where they are stored on a document or shown, with roundToMinorUnit.
#pragma once

#include <QString>

namespace solvanta {

struct LineFigures {
    double gross = 0;    // quantity × unit price
    double discount = 0; // gross less net
    double net = 0;      // after the line discount: the line's subtotal
    double tax = 0;      // net × tax rate
    double total = 0;    // net plus tax
};

// `discountPercent` 10 means 10 %; `taxRatePercent` 16 means 16 %.
LineFigures lineFigures(double qty, double unitPrice, double discountPercent, double taxRatePercent);

// Digits after the decimal point of the currency's minor unit (ISO 4217):
// 2 for most, 0 for currencies without a minor unit (UGX, RWF, JPY, …), 3
// for the dinars of the Gulf and North Africa. Unknown codes count as 2.
int currencyMinorDigits(const QString &currency);

// Half away from zero at the currency's minor unit; -0 comes back as 0.
double roundToMinorUnit(double amount, const QString &currency);

} // namespace solvanta
