// How the staff page and its dialogs write money and times: the English number
// format (",", "."), after the currency code and a space.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace solvanta::staff_format {

inline QString number(double value, int decimals = 2)
{
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

inline QString money(const QString &currency, double value, int decimals = 2)
{
    return currency + QLatin1Char(' ') + number(value, decimals);
}

inline QString currencyOr(const QString &currency)
{
    const QString c = currency.trimmed();
    return c.isEmpty() ? QStringLiteral("KES") : c;
}

// A stored UTC ISO stamp in local time; empty when it does not read.
inline QString localTime(const QString &iso, const QString &format)
{
    const QDateTime t = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    const QDateTime parsed = t.isValid() ? t : QDateTime::fromString(iso.trimmed(), Qt::ISODate);
    return parsed.isValid() ? QLocale(QLocale::English).toString(parsed.toLocalTime(), format) : QString();
}

inline QString upperFirst(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

} // namespace solvanta::staff_format
