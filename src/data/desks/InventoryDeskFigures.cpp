/*
 * Turns dates and meter readings on inventory records into the marks and figures shown beside
 * them. The texts ask the yes-or-no checks first, so a mark cannot disagree with its check, and
 * dates are judged against the `today` passed in.
 */
#include "data/desks/InventoryDeskFigures.h"

#include "records/industry/EquipmentRuntimeMeterLog.h"
#include "records/industry/SerializedCylinder.h"
#include "records/industry/VeterinaryVaccinationCard.h"

#include <QLocale>

namespace solvanta {

namespace {

// Cutting to ten characters lets a full timestamp read as its date.
QDate isoDate(const QString &text) { return QDate::fromString(text.left(10), Qt::ISODate); }

} // namespace

bool hydroTestExpired(const SerializedCylinder &vessel, const QDate &today)
{
    const QDate due = isoDate(vessel.next_hydro_test_date);
    return due.isValid() && due < today;
}

QString hydroTestMark(const SerializedCylinder &vessel, const QDate &today)
{
    if (hydroTestExpired(vessel, today)) return QStringLiteral(" [EXPIRED]");
    const QDate due = isoDate(vessel.next_hydro_test_date);
    // A test due today is not yet expired and shows " (0d)".
    const qint64 days = due.isValid() ? today.daysTo(due) : 365;
    return QStringLiteral(" (%1d)").arg(days);
}

double runtimeDeltaHours(const EquipmentRuntimeMeterLog &log)
{
    // A replaced or reset meter, say 1,500 down to 20, gives 0 hours.
    const double delta = log.current_hour_meter - log.previous_hour_meter;
    return delta > 0 ? delta : 0.0;
}

double runtimeBurnRate(const EquipmentRuntimeMeterLog &log)
{
    const double delta = runtimeDeltaHours(log);
    return delta > 0.001 ? log.fuel_liters_consumed / delta : 0.0;
}

bool runtimeServiceOverdue(const EquipmentRuntimeMeterLog &log)
{
    // A due reading of 0 or less never counts as overdue.
    return log.next_service_due_hours > 0 && log.next_service_due_hours <= log.current_hour_meter;
}

QString runtimeServiceStatus(const EquipmentRuntimeMeterLog &log)
{
    if (runtimeServiceOverdue(log)) return QStringLiteral("OVERDUE SERVICE!");
    const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
    return QStringLiteral("Next @ ") + english.toString(log.next_service_due_hours, 'f', 0) + QStringLiteral("h");
}

QString vaccinationSafeDate(const VeterinaryVaccinationCard &card, const QDate &today)
{
    QDate day = isoDate(card.created_at);
    if (!day.isValid()) day = today;
    // A negative withdrawal counts as 0, so the date never falls before the card's day: 2026-03-28
    // with 7 days gives 2026-04-04.
    const int withdrawal = card.meat_milk_withdrawal_days > 0 ? card.meat_milk_withdrawal_days : 0;
    return day.addDays(withdrawal).toString(Qt::ISODate);
}

} // namespace solvanta
