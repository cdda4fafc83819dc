#include "LineFigures.h"

#include "records/DecimalAmount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace solvanta {

namespace {

// The last few lines worked out on this thread. A sale works each of its
// lines out three times (its checks, its pricing, its document) from the same
// four figures; a line's figures depend on those alone.
struct KeptLine {
    double in[4];
    LineDecimals out;
};
constexpr int kLinesKept = 8;
thread_local std::array<KeptLine, kLinesKept> t_keptLines;
thread_local int t_linesKept = 0;
thread_local int t_nextKept = 0;

LineDecimals workedOut(double qty, double unitPrice, double discountPercent, double taxRatePercent)
{
    LineDecimals e;
    e.gross = DecimalAmount::fromDouble(qty) * DecimalAmount::fromDouble(unitPrice);
    e.net = e.gross * (DecimalAmount::units(100) - DecimalAmount::fromDouble(discountPercent)).shifted(2);
    e.discount = e.gross - e.net;
    e.tax = e.net * DecimalAmount::fromDouble(taxRatePercent).shifted(2);
    e.total = e.net + e.tax;
    return e;
}

} // namespace

LineDecimals lineDecimals(double qty, double unitPrice, double discountPercent, double taxRatePercent)
{
    // Compared bit for bit: -0 and every NaN are figures of their own.
    const double in[4] = {qty, unitPrice, discountPercent, taxRatePercent};
    for (int i = 0; i < t_linesKept; ++i)
        if (std::memcmp(t_keptLines[std::size_t(i)].in, in, sizeof in) == 0) return t_keptLines[std::size_t(i)].out;
    KeptLine &slot = t_keptLines[std::size_t(t_nextKept)];
    std::memcpy(slot.in, in, sizeof in);
    slot.out = workedOut(qty, unitPrice, discountPercent, taxRatePercent);
    t_nextKept = (t_nextKept + 1) % kLinesKept;
    t_linesKept = std::min(t_linesKept + 1, kLinesKept);
    return slot.out;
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
    // Asked for every figure of a sale: the code is read in place, without
    // copies, its letters in either case and blanks around it.
    const QStringView code = QStringView(currency).trimmed();
    if (code.size() != 3) return 2;
    char upper[3];
    for (int i = 0; i < 3; ++i) {
        const char16_t u = code[i].unicode();
        if (u >= 'a' && u <= 'z')
            upper[i] = char(u - 'a' + 'A');
        else if (u >= 'A' && u <= 'Z')
            upper[i] = char(u);
        else
            return 2;
    }
    const auto is = [&upper](const char *c) { return upper[0] == c[0] && upper[1] == c[1] && upper[2] == c[2]; };
    for (const char *c : kWhole)
        if (is(c)) return 0;
    for (const char *c : kThousandths)
        if (is(c)) return 3;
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
