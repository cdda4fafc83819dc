// An amount as the decimal it stands for: a whole number of units of a power
// of ten, so that sums, products and rounding are exact where doubles would
// land a hair beside a half cent. A double enters as the shortest decimal that
// reads back as that double (what was typed or stored: 1.005 is 1.005, not
// 1.00499999…) and leaves as the double nearest the decimal.
//
// Thirty-seven significant digits are kept; only figures far past anything a
// till computes (a product of two 19-digit numbers) lose their last digits,
// rounded half away from zero.
#pragma once

#include <QString>

namespace solvanta {

class DecimalAmount {
public:
    DecimalAmount() = default;
    static DecimalAmount fromDouble(double value);
    // "12.50", "-3", "1e-3"; an empty or unreadable text is not finite.
    static DecimalAmount fromText(const QString &text);
    static DecimalAmount units(long long whole) { return DecimalAmount(whole, 0); }

    bool isFinite() const { return m_finite; }
    bool isZero() const { return m_finite && m_units == 0; }
    int sign() const { return m_units > 0 ? 1 : m_units < 0 ? -1 : 0; }

    DecimalAmount operator+(const DecimalAmount &other) const;
    DecimalAmount operator-(const DecimalAmount &other) const;
    DecimalAmount operator*(const DecimalAmount &other) const;
    DecimalAmount operator-() const;
    DecimalAmount &operator+=(const DecimalAmount &other) { return *this = *this + other; }
    // Divided by 10^n, exactly (a percentage is times 10^-2).
    DecimalAmount shifted(int powersOfTen) const;
    // Half away from zero at `digits` after the point; -0 is 0.
    DecimalAmount rounded(int digits) const;

    // -1, 0 or 1; a value that is not finite compares as unordered (0).
    int compare(const DecimalAmount &other) const;
    bool operator<(const DecimalAmount &o) const { return compare(o) < 0; }
    bool operator>(const DecimalAmount &o) const { return compare(o) > 0; }
    bool operator<=(const DecimalAmount &o) const { return isFinite() && o.isFinite() && compare(o) <= 0; }
    bool operator>=(const DecimalAmount &o) const { return isFinite() && o.isFinite() && compare(o) >= 0; }
    bool operator==(const DecimalAmount &o) const { return isFinite() && o.isFinite() && compare(o) == 0; }

    // The nearest double; not finite gives NaN.
    double toDouble() const;
    // Plain decimal notation, every digit kept ("14320987.524").
    QString toText() const;

private:
    DecimalAmount(__int128 units, int exponent) : m_units(units), m_exponent(exponent), m_finite(true) {}
    static DecimalAmount invalid();
    static DecimalAmount parse(const char *begin, const char *end);
    DecimalAmount normalised() const;
    DecimalAmount atExponent(int exponent) const; // rounded to units of 10^exponent

    __int128 m_units = 0; // the value is m_units × 10^m_exponent
    int m_exponent = 0;
    bool m_finite = true;
};

// The figures of one line (LineFigures.h) as exact decimals, so that a total
// over many lines is summed without drift and rounded once.
struct LineDecimals {
    DecimalAmount gross, discount, net, tax, total;
};
LineDecimals lineDecimals(double qty, double unitPrice, double discountPercent, double taxRatePercent);
struct DocumentLineItem;
LineDecimals lineDecimals(const DocumentLineItem &line);

DecimalAmount roundToMinorUnit(const DecimalAmount &amount, const QString &currency);

// A sum of amounts taken as the decimals they stand for, rounded once to the
// currency's minor unit.
class MinorUnitSum {
public:
    explicit MinorUnitSum(const QString &currency) : m_currency(currency) {}
    MinorUnitSum &operator+=(double amount) { return add(DecimalAmount::fromDouble(amount)); }
    MinorUnitSum &add(const DecimalAmount &amount);
    double rounded() const;
    const DecimalAmount &exact() const { return m_sum; }

private:
    QString m_currency;
    DecimalAmount m_sum;
};

} // namespace solvanta
