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
        return isoUtc(currentUtc());
    }
    // A UTC moment as Qt::ISODateWithMs writes it ("2026-03-01T09:05:07.042Z"),
    // worked out from its milliseconds: a sale stamps every row with one, and
    // Qt's own writer took several microseconds of each sale.
    static QString isoUtc(const QDateTime &utc)
    {
        const qint64 ms = utc.isValid() ? utc.toMSecsSinceEpoch() : 0;
        // 0001-01-01 to 9999-12-31; outside it (and for an invalid moment) Qt's own.
        constexpr qint64 kFirst = -62135596800000LL, kEnd = 253402300800000LL;
        if (!utc.isValid() || utc.timeSpec() != Qt::UTC || ms < kFirst || ms >= kEnd)
            return utc.toString(Qt::ISODateWithMs);
        constexpr qint64 kDayMs = 86400000;
        const qint64 days = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
        const qint64 inDay = ms - days * kDayMs;
        // The civil date of a day count (days since 1970-01-01, proleptic Gregorian).
        const qint64 z = days + 719468;
        const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
        const qint64 doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const qint64 mp = (5 * doy + 2) / 153;
        const int day = int(doy - (153 * mp + 2) / 5 + 1);
        const int month = int(mp < 10 ? mp + 3 : mp - 9);
        const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
        char text[24];
        const auto put = [&text](int at, int value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                text[at + i] = char('0' + value % 10);
        };
        put(0, year, 4);
        text[4] = '-';
        put(5, month, 2);
        text[7] = '-';
        put(8, day, 2);
        text[10] = 'T';
        put(11, int(inDay / 3600000), 2);
        text[13] = ':';
        put(14, int(inDay / 60000 % 60), 2);
        text[16] = ':';
        put(17, int(inDay / 1000 % 60), 2);
        text[19] = '.';
        put(20, int(inDay % 1000), 3);
        text[23] = 'Z';
        return QString::fromLatin1(text, 24);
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
            h.iso = isoUtc(h.utc);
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
