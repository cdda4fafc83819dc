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

    QDateTime currentUtc() const
    {
        const Held &h = held();
        if (h.clock == this) return h.utc;
        return m_source ? m_source().toUTC() : QDateTime::currentDateTimeUtc();
    }
    // Local calendar date, the date of "yyyy-MM-dd" fields.
    QDate today() const { return currentUtc().toLocalTime().date(); }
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

private:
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
