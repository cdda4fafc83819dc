// The one "now" of the vault and of every operation above it: row stamps, the
// month in a document number, today's date on a bill, the check-in time of a
// shift, the sign-in guard's window. The program runs on the system clock;
// tests pin a moment (or give a clock of their own) so that month and day
// boundaries do not depend on when they run.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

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

    QDateTime currentUtc() const
    {
        const Held &h = held();
        if (h.clock == this) return h.utc;
        return m_source ? m_source().toUTC() : QDateTime::currentDateTimeUtc();
    }
    // Local calendar date, the date of "yyyy-MM-dd" fields.
    QDate today() const { return localDateAt(currentUtc().toMSecsSinceEpoch()); }
    QString todayIso() const { return today().toString(QStringLiteral("yyyy-MM-dd")); }
    // UTC ISO 8601 with milliseconds, the form of every row stamp.
    QString nowIso() const
    {
        const Held &h = held();
        if (h.clock == this) return h.iso;
        return currentUtc().toString(Qt::ISODateWithMs);
    }

    // One moment for everything one operation writes: while a Hold lives,
    // every reading of this clock on this thread gives the moment it was
    // taken, so the rows of one sale carry one and the same stamp. Holds
    // nest (the outer one's moment stays); another thread reads on.
    class Hold {
    public:
        explicit Hold(const VaultClock &clock)
        {
            Held &h = held();
            if (h.clock) return; // an operation inside another keeps its moment
            h.utc = clock.currentUtc();
            h.iso = h.utc.toString(Qt::ISODateWithMs);
            h.clock = &clock;
            m_owner = true;
        }
        ~Hold()
        {
            if (!m_owner) return;
            Held &h = held();
            h.clock = nullptr;
            h.iso.clear();
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        bool m_owner = false;
    };

    // The local date of the moment `utcMsecs`. Asked many times an
    // operation, so the day last worked out is kept on this thread: while a
    // moment falls inside it, between two midnights at one offset from UTC,
    // it is that day's. A day that changes its offset is worked out every
    // time; what is kept is worked out again when the TZ variable changes,
    // and within a minute, so a change of the machine's time zone is followed.
    static QDate localDateAt(qint64 utcMsecs)
    {
        LocalDay &d = localDay();
        const auto now = std::chrono::steady_clock::now();
        const char *tz = std::getenv("TZ");
        const bool sameZone = tz ? d.hadZone && d.zone == tz : !d.hadZone;
        if (d.kept && sameZone && utcMsecs >= d.start && utcMsecs < d.end &&
            now - d.workedOutAt < std::chrono::minutes(1))
            return d.date;
        d.hadZone = tz != nullptr;
        d.zone = tz ? tz : "";
        const QDate date = QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::LocalTime).date();
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime end(date.addDays(1), QTime(0, 0), Qt::LocalTime);
        d.date = date;
        d.start = start.toMSecsSinceEpoch();
        d.end = end.toMSecsSinceEpoch();
        d.workedOutAt = now;
        d.kept =
            start.isValid() && end.isValid() && d.start <= utcMsecs && utcMsecs < d.end &&
            start.offsetFromUtc() == QDateTime::fromMSecsSinceEpoch(d.end - 1, Qt::LocalTime).offsetFromUtc();
        return date;
    }

private:
    struct LocalDay {
        bool kept = false;
        QDate date;
        qint64 start = 0, end = 0; // UTC milliseconds: the day's first, and the next day's
        std::chrono::steady_clock::time_point workedOutAt;
        bool hadZone = false;
        std::string zone; // the TZ variable it was worked out under
    };
    static LocalDay &localDay()
    {
        static thread_local LocalDay d;
        return d;
    }
    struct Held {
        const VaultClock *clock = nullptr;
        QDateTime utc;
        QString iso;
    };
    static Held &held()
    {
        static thread_local Held h;
        return h;
    }
    std::function<QDateTime()> m_source;
};

} // namespace solvanta
