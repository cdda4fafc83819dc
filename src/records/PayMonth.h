// A pay, quota or remittance month: exactly "yyyy-MM" naming a real month.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

inline bool isPayMonth(const QString &text)
{
    return text.size() == 7 && text.at(4) == QLatin1Char('-') &&
           QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid();
}

inline QString payMonthRefusal()
{
    return QStringLiteral("Enter the month as yyyy-MM (for example 2026-03).");
}

} // namespace solvanta
