#include "records/DecimalAmount.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace solvanta {

namespace {

using Int = __int128;

// Digits kept in one value: 10^37 and its double still fit in a signed
// 128-bit integer, so a sum of two never overflows.
constexpr int kDigitsKept = 37;

// 10^0 .. 10^38, every power a signed 128-bit integer holds.
constexpr int kPowersHeld = 39;
constexpr std::array<Int, kPowersHeld> kPowersOfTen = [] {
    std::array<Int, kPowersHeld> p{};
    p[0] = 1;
    for (int i = 1; i < kPowersHeld; ++i) p[std::size_t(i)] = p[std::size_t(i - 1)] * 10;
    return p;
}();

Int powerOfTen(int n)
{
    if (n >= 0 && n < kPowersHeld) return kPowersOfTen[std::size_t(n)];
    Int p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

Int magnitude(Int v)
{
    return v < 0 ? -v : v;
}

int digitCount(Int v)
{
    // The powers of ten the value reaches, counted from the smallest: the
    // amounts a till works with have few digits.
    v = magnitude(v);
    int n = 0;
    while (n < kPowersHeld && v >= kPowersOfTen[std::size_t(n)]) ++n;
    return n;
}

// Whole units of 10^k of `v`, half away from zero (k >= 0).
Int divideRounded(Int v, int k)
{
    if (k <= 0) return v;
    if (k > 38) return 0;
    const Int p = powerOfTen(k);
    const Int q = v / p;
    const Int r = magnitude(v % p);
    if (r >= p - r) return v < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

DecimalAmount DecimalAmount::invalid()
{
    DecimalAmount d;
    d.m_finite = false;
    return d;
}

DecimalAmount DecimalAmount::normalised() const
{
    if (!m_finite) return *this;
    if (m_units == 0) return DecimalAmount(0, 0);
    DecimalAmount d = *this;
    // Within 64 bits (every amount a till works with) the trailing zeros go
    // by 64-bit steps; such a value keeps all its digits.
    if (d.m_units >= INT64_MIN && d.m_units <= INT64_MAX) {
        auto units = static_cast<long long>(d.m_units);
        while (units % 10 == 0) {
            units /= 10;
            ++d.m_exponent;
        }
        d.m_units = units;
        return d;
    }
    while (d.m_units % 10 == 0) {
        d.m_units /= 10;
        ++d.m_exponent;
    }
    // Past the digits kept, the last ones go, rounded.
    const int over = digitCount(d.m_units) - kDigitsKept;
    if (over > 0) {
        d.m_units = divideRounded(d.m_units, over);
        d.m_exponent += over;
    }
    return d;
}

DecimalAmount DecimalAmount::fromDouble(double value)
{
    if (!std::isfinite(value)) return invalid();
    if (value == 0) return DecimalAmount(0, 0);
    // A whole number below 2^53 (a quantity, a tax rate, most prices): its
    // shortest text is its own digits, so the value is those, trailing
    // zeros taken into the exponent as the text's reading leaves them.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        long long units = static_cast<long long>(value);
        int exponent = 0;
        while (units % 10 == 0) {
            units /= 10;
            ++exponent;
        }
        return DecimalAmount(units, exponent);
    }
    char buf[64];
    // The shortest text that reads back as `value`, in scientific form.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return parse(buf, res.ptr);
}

DecimalAmount DecimalAmount::fromText(const QString &text)
{
    const QByteArray t = text.trimmed().toLatin1();
    return parse(t.constData(), t.constData() + t.size());
}

DecimalAmount DecimalAmount::parse(const char *p, const char *end)
{
    if (p == end) return invalid();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    Int units = 0;
    int exponent = 0;
    int digits = 0;
    bool seenPoint = false;
    bool any = false;
    for (; p != end; ++p) {
        if (*p == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        any = true;
        if (digits < kDigitsKept) {
            units = units * 10 + (*p - '0');
            if (units != 0) ++digits;
            if (seenPoint) --exponent;
        } else if (!seenPoint) {
            ++exponent; // digits past those kept only scale the value
        }
    }
    if (!any) return invalid();
    if (p != end) {
        if (*p != 'e' && *p != 'E') return invalid();
        ++p;
        int e = 0;
        const auto res = std::from_chars(p + (*p == '+' ? 1 : 0), end, e);
        if (res.ec != std::errc() || res.ptr != end) return invalid();
        if (e > 400 || e < -400) return e > 0 && units != 0 ? invalid() : DecimalAmount(0, 0);
        exponent += e;
    }
    return DecimalAmount(negative ? -units : units, exponent).normalised();
}

DecimalAmount DecimalAmount::atExponent(int exponent) const
{
    if (!m_finite || m_exponent >= exponent) return *this;
    return DecimalAmount(divideRounded(m_units, exponent - m_exponent), exponent);
}

DecimalAmount DecimalAmount::operator+(const DecimalAmount &other) const
{
    if (!m_finite || !other.m_finite) return invalid();
    if (m_units == 0) return other;
    if (other.m_units == 0) return *this;
    // The sum's digits run from the lower of the two exponents up to the
    // higher leading digit; beyond the digits kept, the lowest ones go.
    const int top = std::max(digitCount(m_units) + m_exponent, digitCount(other.m_units) + other.m_exponent);
    const int low = std::max(std::min(m_exponent, other.m_exponent), top - (kDigitsKept - 1));
    const DecimalAmount a = atExponent(low);
    const DecimalAmount b = other.atExponent(low);
    const Int sum = a.m_units * powerOfTen(a.m_exponent - low) + b.m_units * powerOfTen(b.m_exponent - low);
    return DecimalAmount(sum, low).normalised();
}

DecimalAmount DecimalAmount::operator-() const
{
    if (!m_finite) return *this;
    return DecimalAmount(-m_units, m_exponent);
}

DecimalAmount DecimalAmount::operator-(const DecimalAmount &other) const
{
    return *this + (-other);
}

DecimalAmount DecimalAmount::operator*(const DecimalAmount &other) const
{
    if (!m_finite || !other.m_finite) return invalid();
    DecimalAmount a = *this, b = other;
    // The product of the two may not pass the digits kept: the longer factor
    // gives up its last digits first.
    for (;;) {
        const int da = digitCount(a.m_units), db = digitCount(b.m_units);
        const int over = da + db - kDigitsKept;
        if (over <= 0) break;
        DecimalAmount &longer = da >= db ? a : b;
        longer = longer.atExponent(longer.m_exponent + std::min(over, std::max(digitCount(longer.m_units) - 1, 1)));
        longer = longer.normalised();
    }
    return DecimalAmount(a.m_units * b.m_units, a.m_exponent + b.m_exponent).normalised();
}

DecimalAmount DecimalAmount::shifted(int powersOfTen) const
{
    if (!m_finite || m_units == 0) return *this;
    return DecimalAmount(m_units, m_exponent - powersOfTen);
}

DecimalAmount DecimalAmount::rounded(int digits) const
{
    return atExponent(-digits).normalised();
}

int DecimalAmount::compare(const DecimalAmount &other) const
{
    if (!m_finite || !other.m_finite) return 0;
    const DecimalAmount d = *this - other;
    return d.sign();
}

QString DecimalAmount::toText() const
{
    if (!m_finite) return QStringLiteral("nan");
    QByteArray digits;
    Int v = magnitude(m_units);
    do {
        digits.prepend(char('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    if (m_exponent >= 0) {
        digits.append(QByteArray(m_exponent, '0'));
    } else {
        const int frac = -m_exponent;
        if (digits.size() <= frac) digits.prepend(QByteArray(frac - digits.size() + 1, '0'));
        digits.insert(digits.size() - frac, '.');
    }
    if (m_units < 0) digits.prepend('-');
    return QString::fromLatin1(digits);
}

double DecimalAmount::toDouble() const
{
    if (!m_finite) return std::nan("");
    if (m_units == 0) return 0.0;
    // Both parts exact as doubles: one operation, so correctly rounded.
    constexpr Int kExactWhole = Int(1) << 53;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (magnitude(m_units) < kExactWhole && m_exponent >= -22 && m_exponent <= 22) {
        const double whole = double(m_units);
        return m_exponent < 0 ? whole / kPowers[-m_exponent] : whole * kPowers[m_exponent];
    }
    // "<digits>e<exponent>", made in place: a line's exact figures often have
    // more digits than a double holds, and every figure of every line that
    // is written (a backup writes them all) comes this way.
    char text[64];
    char *const digitsEnd = text + 48;
    char *from = digitsEnd;
    Int v = magnitude(m_units);
    constexpr std::uint64_t kChunk = 10000000000000000000ULL; // 10^19, the most a 64-bit chunk holds
    while (v > Int(UINT64_MAX)) {
        const Int rest = v / Int(kChunk);
        std::uint64_t chunk = std::uint64_t(v - rest * Int(kChunk));
        for (int i = 0; i < 19; ++i, chunk /= 10)
            *--from = char('0' + int(chunk % 10));
        v = rest;
    }
    for (std::uint64_t low = std::uint64_t(v); low > 0; low /= 10)
        *--from = char('0' + int(low % 10));
    if (m_units < 0) *--from = '-';
    char *end = digitsEnd;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, m_exponent).ptr;
    double out = 0;
    // Correctly rounded: the double nearest the decimal.
    const auto res = std::from_chars(from, end, out);
    if (res.ec == std::errc::result_out_of_range)
        return m_exponent > 0 ? (m_units < 0 ? -HUGE_VAL : HUGE_VAL) : 0.0;
    return out;
}

} // namespace solvanta
