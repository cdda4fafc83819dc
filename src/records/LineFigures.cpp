#include "LineFigures.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

LineFigures lineFigures(double qty, double unitPrice, double discountPercent, double taxRatePercent)
{
    LineFigures f;
    f.gross = qty * unitPrice;
    f.net = f.gross * (1.0 - discountPercent / 100.0);
    f.discount = f.gross - f.net;
    f.tax = f.net * (taxRatePercent / 100.0);
    f.total = f.net + f.tax;
    return f;
}

int currencyMinorDigits(const QString &currency)
{
    static const char *const kWhole[] = {"BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG",
                                         "RWF", "UGX", "UYI", "VND", "VUV", "XAF", "XOF", "XPF"};
    static const char *const kThousandths[] = {"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
    const QString code = currency.trimmed().toUpper();
    for (const char *c : kWhole)
        if (code == QLatin1String(c)) return 0;
    for (const char *c : kThousandths)
        if (code == QLatin1String(c)) return 3;
    return 2;
}

double roundToMinorUnit(double amount, const QString &currency)
{
    if (!std::isfinite(amount)) return amount;
    const double scale = std::pow(10.0, currencyMinorDigits(currency));
    // A tiny nudge keeps a value such as 1.005, stored as 1.00499999…, on the
    // side it was typed on.
    const double scaled = amount * scale;
    const double rounded = std::round(scaled + std::copysign(1e-9 * std::max(1.0, std::abs(scaled)), scaled));
    const double out = rounded / scale;
    return out == 0 ? 0.0 : out;
}

} // namespace solvanta
