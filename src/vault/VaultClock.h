// The one "now" of the vault and of every operation above it: row stamps, the
// month in a document number, today's date on a bill, the check-in time of a
// shift, the sign-in guard's window. The program runs on the system clock;
// tests pin a moment (or give a clock of their own) so that month and day
// boundaries do not depend on when they run.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace solvanta {

class VaultClock {
public:
    // An invalid moment returns to the system clock.
    void setFixedNow(const QDateTime &moment)
    {
        if (moment.isValid())
            m_source = [utc = moment.toUTC()] { return utc; };
        else
            m_source = nullptr;
    }
    // A clock of the caller's (null: the system clock again).
    void setSource(std::function<QDateTime()> source) { m_source = std::move(source); }

    QDateTime currentUtc() const { return m_source ? m_source().toUTC() : QDateTime::currentDateTimeUtc(); }
    // Local calendar date, the date of "yyyy-MM-dd" fields.
    QDate today() const { return currentUtc().toLocalTime().date(); }
    QString todayIso() const { return today().toString(QStringLiteral("yyyy-MM-dd")); }
    // UTC ISO 8601 with milliseconds, the form of every row stamp.
    QString nowIso() const { return currentUtc().toString(Qt::ISODateWithMs); }

private:
    std::function<QDateTime()> m_source;
};

} // namespace solvanta
