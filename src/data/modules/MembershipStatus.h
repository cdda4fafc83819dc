// Whether a pass is in use on a day, and the whole days it has left: what the
// store checks a visit against and what the register and the till show.
#pragma once

#include "records/SalesModules.h"

#include <QDate>

#include <algorithm>

namespace solvanta {

inline QDate membershipExpiry(const CustomerMembership &p)
{
    return QDate::fromString(p.expiry_date.trimmed().left(10), Qt::ISODate);
}

// Not cancelled, visits left (or unlimited), and `day` not after a valid expiry.
inline bool membershipActiveOn(const CustomerMembership &p, const QDate &day)
{
    const QDate expiry = membershipExpiry(p);
    return p.status != QLatin1String("cancelled") && p.visits_remaining != 0 && expiry.isValid() &&
           expiry >= day;
}

// 0 on the expiry day itself.
inline int membershipDaysLeft(const CustomerMembership &p, const QDate &day)
{
    const QDate expiry = membershipExpiry(p);
    return expiry.isValid() ? int(std::max<qint64>(day.daysTo(expiry), 0)) : 0;
}

} // namespace solvanta
