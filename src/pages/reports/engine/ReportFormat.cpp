/*
 * Turns amounts, shares and dates into report text. Money and the date functions print through one
 * shared English locale, while the two share functions use QString::number, which ignores the
 * locale, so neither follows the user's language. Stored timestamps are parsed as ISO text and
 * moved to local time before they are compared or printed. Input that can't be used gives a
 * fallback result, not an error.
 */
#include "pages/reports/engine/ReportFormat.h"

#include "records/ZReport.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace solvanta {

namespace {

const QLocale &englishLocale()
{
    static const QLocale locale(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return locale;
}

} // namespace

QString formatReportMoney(double value, const QString &currencyPrefix)
{
    // The sign is dropped here and comes back only as parentheses, so a rounding remnant such as
    // -0.003 prints as 0.00.
    const QString number = englishLocale().toString(std::fabs(value), 'f', 2);
    if (value < -0.004) {
        return currencyPrefix.isEmpty() ? QStringLiteral("(") + number + QLatin1Char(')')
                                        : currencyPrefix + QStringLiteral(" (") + number + QLatin1Char(')');
    }
    return currencyPrefix.isEmpty() ? number : currencyPrefix + QLatin1Char(' ') + number;
}

QString formatShareOfTotal(const double &total, double part)
{
    if (total > 0.01) return QString::number(part * 100.0 / total, 'f', 1) + QLatin1Char('%');
    return QStringLiteral("—");
}

QString formatShareOfGrossSales(const ZReport &z, double part)
{
    if (z.gross_sales > 0.009) return QString::number(part * 100.0 / z.gross_sales, 'f', 1) + QLatin1Char('%');
    return QStringLiteral("0.0%");
}

bool isIsoDateInPeriod(const QString &isoDateTime, const QDate &start, const QDate &end)
{
    // The local day decides: three hours ahead of UTC, a timestamp of 22:30Z belongs to the next
    // day.
    const QDate date = QDateTime::fromString(isoDateTime, Qt::ISODateWithMs).toLocalTime().date();
    if (!date.isValid()) return true;
    return start <= date && date <= end;
}

QString formatIsoLocalDateTime(const QString &isoDateTime, const QString &format)
{
    if (isoDateTime.trimmed().isEmpty()) return QStringLiteral("—");
    const QDateTime when = QDateTime::fromString(isoDateTime, Qt::ISODateWithMs).toLocalTime();
    if (!when.isValid()) return isoDateTime;
    return englishLocale().toString(when, format);
}

QString reportDateText(const QDate &date, const QString &format)
{
    return englishLocale().toString(date, format);
}

QString reportDateTimeText(const QDateTime &dateTime, const QString &format)
{
    return englishLocale().toString(dateTime, format);
}

} // namespace solvanta
