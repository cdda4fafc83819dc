// The figures the inventory page's gate desks show beside each record: when
// a vessel's pressure test runs out, how far a meter ran, when milk is safe
// again. They live here, not in the desks, so every screen reads one rule.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

struct EquipmentRuntimeMeterLog;
struct SerializedCylinder;
struct VeterinaryVaccinationCard;

// The hydro-test date reads as a date and lies before today.
bool hydroTestExpired(const SerializedCylinder &vessel, const QDate &today);
// " [EXPIRED]", or the days left as " (12d)"; a date that does not read as
// one counts a year.
QString hydroTestMark(const SerializedCylinder &vessel, const QDate &today);

// Hours run since the previous reading, never below 0.
double runtimeDeltaHours(const EquipmentRuntimeMeterLog &log);
// Litres per hour run; 0 when the meter barely moved.
double runtimeBurnRate(const EquipmentRuntimeMeterLog &log);
// The next service is due at or below the current reading.
bool runtimeServiceOverdue(const EquipmentRuntimeMeterLog &log);
// "OVERDUE SERVICE!", or "Next @ 1,510h" (English digits).
QString runtimeServiceStatus(const EquipmentRuntimeMeterLog &log);

// The card's day plus the withdrawal days, as "yyyy-MM-dd"; a card without a
// readable day counts from today.
QString vaccinationSafeDate(const VeterinaryVaccinationCard &card, const QDate &today);

} // namespace solvanta
