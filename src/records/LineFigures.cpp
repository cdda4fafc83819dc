#include "LineFigures.h"

#include "records/DecimalAmount.h"

#include <cmath>

namespace solvanta {

LineDecimals lineDecimals(double qty, double unitPrice, double discountPercent, double taxRatePercent)
{
    LineDecimals e;
    e.gross = DecimalAmount::fromDouble(qty) * DecimalAmount::fromDouble(unitPrice);
    e.net = e.gross * (DecimalAmount::units(100) - DecimalAmount::fromDouble(discountPercent)).shifted(2);
    e.discount = e.gross - e.net;
    e.tax = e.net * DecimalAmount::fromDouble(taxRatePercent).shifted(2);
    e.total = e.net + e.tax;
    return e;
}

LineFigures lineFigures(double qty, double unitPrice, double discountPercent, double taxRatePercent)
{
    LineFigures f;
    const LineDecimals e = lineDecimals(qty, unitPrice, discountPercent, taxRatePercent);
    if (!e.total.isFinite() || !e.discount.isFinite()) {
        // Nothing exact to say about a figure that is not a number: the
        // doubles carry it on, for the door to refuse where it is stored.
        f.gross = qty * unitPrice;
        f.net = f.gross * (1.0 - discountPercent / 100.0);
        f.discount = f.gross - f.net;
        f.tax = f.net * (taxRatePercent / 100.0);
        f.total = f.net + f.tax;
        return f;
    }
    // The doubles nearest the exact figures.
    f.gross = e.gross.toDouble();
    f.net = e.net.toDouble();
    f.discount = e.discount.toDouble();
    f.tax = e.tax.toDouble();
    f.total = e.total.toDouble();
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

DecimalAmount roundToMinorUnit(const DecimalAmount &amount, const QString &currency)
{
    return amount.rounded(currencyMinorDigits(currency));
}

double roundToMinorUnit(double amount, const QString &currency)
{
    if (!std::isfinite(amount)) return amount;
    const double out = roundToMinorUnit(DecimalAmount::fromDouble(amount), currency).toDouble();
    return out == 0 ? 0.0 : out;
}

MinorUnitSum &MinorUnitSum::add(const DecimalAmount &amount)
{
    m_sum += amount;
    return *this;
}

double MinorUnitSum::rounded() const
{
    const double out = roundToMinorUnit(m_sum, m_currency).toDouble();
    return out == 0 ? 0.0 : out;
}

} // namespace solvanta
