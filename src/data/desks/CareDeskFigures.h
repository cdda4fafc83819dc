// What the care desks show beside each record and the turnstile decides by:
// whether a member's pass lets them in on a given day. It lives in the data
// layer so the desk's column and any later check read one rule.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

struct GymCoworkAccessPass;

// Open only for an active pass whose expiry date (the first ten characters,
// as an ISO date) reads as a date and is not before `today`.
bool gymTurnstileOpen(const GymCoworkAccessPass &pass, const QDate &today);
// "✓ OPEN (active)" or "⛔ BLOCKED (<status>)".
QString gymTurnstileGate(const GymCoworkAccessPass &pass, const QDate &today);

} // namespace solvanta
