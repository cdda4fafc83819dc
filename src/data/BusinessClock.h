// The business's "now" for the ledger and shift operations: the month in a
// reference number, today's date on a bill or a journal, the check-in time of
// a shift. The program runs on the system clock; tests pin a fixed moment so
// that month and day boundaries do not depend on when they run.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace solvanta {

class BusinessClock {
public:
    // An invalid time returns to the system clock.
    void setFixedNow(const QDateTime &moment) { m_fixed = moment; }

    QDateTime currentUtc() const
    {
        return m_fixed.isValid() ? m_fixed.toUTC() : QDateTime::currentDateTimeUtc();
    }
    // Local calendar date, the date of "yyyy-MM-dd" fields.
    QDate today() const { return currentUtc().toLocalTime().date(); }
    QString todayIso() const { return today().toString(QStringLiteral("yyyy-MM-dd")); }
    // UTC ISO 8601 with milliseconds, the form of every row timestamp.
    QString nowIso() const { return currentUtc().toString(Qt::ISODateWithMs); }

private:
    QDateTime m_fixed;
};

} // namespace solvanta
