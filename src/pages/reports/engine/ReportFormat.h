// The money, percentage, period and timestamp texts every report shares.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

struct ZReport;

// 12,345.60 after the prefix and a space; a value below -0.004 in
// parentheses: "KES (1,234.50)".
QString formatReportMoney(double value, const QString &currencyPrefix);

// part as a percentage of total with one decimal; "—" when total <= 0.01.
QString formatShareOfTotal(const double &total, double part);

// part as a percentage of the Z figures' gross sales; "0.0%" without sales.
QString formatShareOfGrossSales(const ZReport &z, double part);

// True when the local date of the ISO timestamp lies in [start, end], and
// when the text does not parse.
bool isIsoDateInPeriod(const QString &isoDateTime, const QDate &start, const QDate &end);

// The stored timestamp in local time with `format`; "—" when blank, the text
// itself when it does not parse.
QString formatIsoLocalDateTime(const QString &isoDateTime, const QString &format);

// English dates and times ("18 Dec 2026, 14:05:00") whatever the interface language.
QString reportDateText(const QDate &date, const QString &format);
QString reportDateTimeText(const QDateTime &dateTime, const QString &format);

} // namespace solvanta
