/*
 * Lets a member in by the pass's status and expiry date, and words the gate text from that same
 * decision.
 */
#include "data/desks/CareDeskFigures.h"

#include "records/industry/GymCoworkAccessPass.h"

namespace solvanta {

bool gymTurnstileOpen(const GymCoworkAccessPass &pass, const QDate &today)
{
    if (pass.status != QLatin1String("active")) return false;
    // Trimmed before the cut, so leading spaces cannot push the date's end out of the ten
    // characters.
    const QDate expiry = QDate::fromString(pass.expiry_date.trimmed().left(10), Qt::ISODate);
    return expiry.isValid() && expiry >= today;
}

QString gymTurnstileGate(const GymCoworkAccessPass &pass, const QDate &today)
{
    return (gymTurnstileOpen(pass, today) ? QStringLiteral("✓ OPEN (") : QStringLiteral("⛔ BLOCKED (")) +
           pass.status + QLatin1Char(')');
}

} // namespace solvanta
