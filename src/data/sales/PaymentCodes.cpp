#include "data/sales/PaymentCodes.h"

#include <QRegularExpression>

namespace solvanta {

namespace {

QString callingCode(const QString &countryCode)
{
    const QString c = countryCode.trimmed().toUpper();
    if (c == QLatin1String("UG")) return QStringLiteral("256");
    if (c == QLatin1String("TZ")) return QStringLiteral("255");
    if (c == QLatin1String("RW")) return QStringLiteral("250");
    return QStringLiteral("254");
}

} // namespace

QString normalizePhoneNumber(const QString &text, const QString &countryCode)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128) digits.append(c);
    if (digits.startsWith(QLatin1String("00"))) return digits.mid(2);
    if (digits.size() == 10 && digits.startsWith(QLatin1Char('0')))
        return callingCode(countryCode) + digits.mid(1);
    if (digits.size() == 9 && (digits.startsWith(QLatin1Char('7')) || digits.startsWith(QLatin1Char('1'))))
        return callingCode(countryCode) + digits;
    return digits;
}

bool isValidMpesaTransactionCode(const QString &code)
{
    return isValidMpesaCode(code);
}

bool isValidMpesaCode(const QString &code)
{
    static const QRegularExpression separators(QStringLiteral("[\\s\\-]+"));
    QString c = code.trimmed().toUpper();
    c.remove(separators);
    if (c.size() < 6 || c.size() > 24) return false;
    bool digit = false;
    for (const QChar ch : c) {
        const bool isDigit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        const bool isLetter = ch >= QLatin1Char('A') && ch <= QLatin1Char('Z');
        if (!isDigit && !isLetter) return false;
        digit = digit || isDigit;
    }
    return digit;
}

} // namespace solvanta
