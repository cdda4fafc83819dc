/*
 * Keeps a tenant's bookings as one stored list and moves the deposit money that hangs on them. A
 * save fills in the date and time, tests for a clash and stores the row, and for a new booking
 * with a deposit also writes a paid receipt, in one write scope. The receipt number it stamps on
 * the row is what a later cancellation reads to decide whether money is held. Cancelling hands
 * that money to HeldMoney, while the plain status change refuses to cancel an open booking that
 * has a deposit.
 */
#include "data/modules/ServiceAppointments.h"

#include "data/desks/DeskStoredLists.h"
#include "data/store/OperationErrors.h"
#include "records/BookRules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace solvanta {

ServiceAppointments::ServiceAppointments(const DataContext &ctx, ModuleStore &modules, HeldMoney &heldMoney)
    : m_core(ctx.core), m_store(ctx.collections), m_modules(modules), m_heldMoney(heldMoney)
{
}

namespace {

// Loading, saving, status changes and cancelling all pass these rules, so they reach the same list
// and number format.
constexpr CollectionRules<ServiceAppointment> kAppointments{.prefix = kServiceAppointmentsPrefix,
                                                            .label = "service appointments",
                                                            .reference =
                                                                &ServiceAppointment::appointment_number,
                                                            .referenceFormat = "APT-%1",
                                                            .currency = &ServiceAppointment::currency,
                                                            .createdAt = &ServiceAppointment::created_at};

// Out-of-range parts are pulled to the nearest bound instead of being refused: hour "27" with a
// highest of 23 gives 23, and "-5" gives 0.
int slotPart(const QString &text, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::clamp(value, 0, highest) : 0;
}

} // namespace

int parseSlotMinutes(const QString &time)
{
    // Parts after the second are ignored, so "14:30:00" reads as 14 * 60 + 30 = 870.
    const QStringList parts = time.trimmed().split(u':');
    // 540 is 9 * 60, the same start that saveServiceAppointment fills in as "09:00"; the two have
    // to change together.
    if (parts.size() < 2) return 540;
    return slotPart(parts[0], 23) * 60 + slotPart(parts[1], 59);
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ServiceAppointment>(kAppointments.prefix, kAppointments.label));

std::vector<ServiceAppointment> ServiceAppointments::loadServiceAppointments(const QString &tenantId)
{
    return m_store.loadCollection(kAppointments, tenantId);
}

// Reads the list outside a write scope, so its answer can be out of date by the time a booking is
// stored. It serves to warn early; saveServiceAppointment runs clashIn again on the list it is
// about to write.
bool ServiceAppointments::hasAppointmentClash(const QString &tenantId, const ServiceAppointment &candidate,
                                              QString *message)
{
    return clashIn(loadServiceAppointments(tenantId), candidate, message);
}

// Takes the list as an argument so that one test serves both a plain read and the list held inside
// a save. The first clash in list order ends the search and supplies the message.
bool ServiceAppointments::clashIn(const std::vector<ServiceAppointment> &booked,
                                  const ServiceAppointment &candidate, QString *message)
{
    const QString staffId = candidate.staff_id.trimmed();
    const QString staffName = candidate.staff_name.trimmed();
    // A booking that names no specialist occupies nobody, so it cannot clash.
    if (staffId.isEmpty() && staffName.isEmpty()) return false;
    const int start = parseSlotMinutes(candidate.start_time);
    // Durations under 10 minutes, 0 and negatives included, count as 10. Otherwise two bookings of
    // length 0 at 09:00 would both span 540 to 540 and pass the overlap test.
    const int end = start + std::max(candidate.duration_minutes, 10);
    for (const ServiceAppointment &a : booked) {
        // An edited booking must not clash with its own stored row. A new one has an empty id and
        // is compared with all rows.
        if (!candidate.id.isEmpty() && a.id == candidate.id) continue;
        if (a.status == QLatin1String("cancelled") || a.status == QLatin1String("completed")) continue;
        if (a.appointment_date != candidate.appointment_date) continue;
        // Either the id or the name, in any letter case, is enough, so a row stored with just a
        // name still blocks its specialist. A field left blank in the candidate matches nothing.
        const bool sameSpecialist = (!candidate.staff_id.isEmpty() && candidate.staff_id == a.staff_id) ||
                                    (!candidate.staff_name.isEmpty() &&
                                     candidate.staff_name.compare(a.staff_name, Qt::CaseInsensitive) == 0);
        if (!sameSpecialist) continue;
        const int s = parseSlotMinutes(a.start_time);
        const int e = s + std::max(a.duration_minutes, 10);
        // The end is exclusive: 09:00 for 60 minutes spans 540 to 600, so a booking at 10:00 (600)
        // is allowed and one at 09:50 (590) clashes.
        if (start < e && s < end) {
            if (message)
                *message =
                    QStringLiteral("%1 is already booked with %2 at %3 (%4)")
                        .arg(a.staff_name.isEmpty() ? QStringLiteral("Selected specialist") : a.staff_name,
                             a.customer_name, a.start_time, a.appointment_number);
            return true;
        }
    }
    return false;
}

bool ServiceAppointments::saveServiceAppointment(const QString &tenantId, ServiceAppointment &appointment,
                                                 QString *error)
{
    if (appointment.customer_name.trimmed().isEmpty() || appointment.service_title.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the client and the service.");
        return false;
    }
    // These defaults go into the caller's record even if the save is refused later. They must be
    // set before the clash test, which compares date and start time.
    if (appointment.appointment_date.isEmpty()) appointment.appointment_date = m_core.todayIso();
    if (appointment.start_time.isEmpty()) appointment.start_time = QStringLiteral("09:00");
    // Money is taken just once, when the booking is first stored; saving an existing one again
    // writes no second receipt. Amounts up to half a cent count as none.
    const bool taking = appointment.id.isEmpty() && appointment.deposit_paid > 0.005;
    // The finite test is needed because NaN compares false with both bounds. With a fee of 1500 a
    // new deposit of 1500.004 passes and 1500.01 does not; a negative fee counts as 0. The upper
    // bound is skipped for stored bookings, so their fee can be lowered afterwards.
    if (!std::isfinite(appointment.deposit_paid) || appointment.deposit_paid < 0 ||
        (taking && appointment.deposit_paid > std::max(appointment.service_price, 0.0) + 0.005)) {
        if (error) *error = QStringLiteral("The deposit cannot be more than the fee.");
        return false;
    }
    // The clash test reads inside the scope of the write, so two desks cannot
    // book the same slot between test and write.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the booking was not saved."))) return false;
    // All further changes go to a copy, so a failed save leaves the caller's record without a
    // number or receipt that was not stored.
    ServiceAppointment a = appointment;
    const bool saved = m_store.editCollection(
        scope, kAppointments, tenantId,
        [&](std::vector<ServiceAppointment> &booked, const ScopedCollection &loaded, QString *why) {
            if (clashIn(booked, a, why)) return false;
            // The record that comes back replaces the copy before the receipt is built, since the
            // receipt's notes and line quote the appointment number.
            a = m_store.putRecord(kAppointments, loaded.tenantId, booked, a);
            if (!taking) return true;
            // The deposit is the client's money until the service is sold.
            FinancialDocument receipt = m_modules.moduleDocument(loaded.tenantId, QStringLiteral("receipt"),
                                                                 QStringLiteral("paid"), a.currency);
            receipt.customer_name = a.customer_name;
            receipt.customer_phone = a.customer_phone;
            // Booked to the money it came by: an M-Pesa deposit is in the
            // M-Pesa till, never in the drawer.
            a.deposit_method = a.deposit_method.trimmed().isEmpty() ? QStringLiteral("Cash") : a.deposit_method.trimmed();
            // The row is already in the list by now, so changes to the copy no longer reach it;
            // the tender has to be set on the stored row as well, found by id.
            for (ServiceAppointment &stored : booked)
                if (stored.id == a.id) stored.deposit_method = a.deposit_method;
            receipt.payment_method = a.deposit_method;
            receipt.notes = QStringLiteral("Appointment Deposit %1 (%2 %3)")
                                .arg(a.appointment_number, a.appointment_date, a.start_time);
            receipt.line_items = {untaxedLine(QStringLiteral("%1 [%2] (Deposit)").arg(a.service_title, a.appointment_number),
                                              QStringLiteral("deposit"), 1, a.deposit_paid)};
            receipt.subtotal = receipt.grand_total = a.deposit_paid;
            receipt.metadata = QString::fromUtf8(
                QJsonDocument(QJsonObject{{QLatin1String(kDepositHeldKey), a.deposit_paid}}).toJson(QJsonDocument::Compact));
            // A receipt that cannot be written fails the whole edit, and the method returns
            // without committing, so no booking is kept whose deposit lacks its receipt.
            if (!m_modules.writeModuleDocument(scope, receipt, why)) return false;
            // The document number is copied after the receipt is written, to the stored row and to
            // the copy the caller gets.
            for (ServiceAppointment &stored : booked)
                if (stored.id == a.id) stored.deposit_receipt_number = receipt.doc_number;
            a.deposit_receipt_number = receipt.doc_number;
            return true;
        },
        error);
    if (!saved || !scope.commit(error, QStringLiteral("The booking could not be saved to the vault.")))
        return false;
    appointment = a;
    return true;
}

bool ServiceAppointments::setServiceAppointmentStatus(const QString &tenantId, const QString &appointmentId,
                                                      const QString &status, QString *error)
{
    return m_store.updateCollectionRecord(
        kAppointments, tenantId, appointmentId,
        [&](ServiceAppointment &a, QString *why) {
            // A deposit never stays held by a booking no one will come to.
            if (status == QLatin1String("cancelled") && a.status != QLatin1String("cancelled") &&
                a.status != QLatin1String("completed") && a.deposit_paid > 0.005) {
                if (why)
                    *why = QStringLiteral("%1 holds a deposit: cancel it from the appointments desk, which asks "
                                          "whether the deposit is refunded or kept.")
                               .arg(a.appointment_number);
                return false;
            }
            a.status = status;
            return true;
        },
        error, QStringLiteral("The appointment was not found."));
}

bool ServiceAppointments::cancelServiceAppointment(const QString &tenantId, const QString &appointmentId,
                                                   const QString &heldMoney, FinancialDocument *refund,
                                                   QString *error)
{
    bool forfeit = false;
    // The answer is read before anything is written, so an unusable one leaves the booking as it
    // was.
    if (!HeldMoney::readAnswer(heldMoney, &forfeit, error)) return false;
    m_heldMoney.prepare(m_store.resolveTenantId(tenantId));
    FinancialDocument note;
    const bool ok = m_modules.actOnRecord(
        kAppointments, tenantId, appointmentId, QStringLiteral("The appointment was not found."),
        [&](WriteScope &scope, const QString &tenant, ServiceAppointment &a, std::vector<ServiceAppointment> &,
            QString *why) {
            // Tested on the row read inside the write, so a second cancellation finds the changed
            // status and cannot release the deposit twice.
            if (a.status == QLatin1String("cancelled"))
                return fail(why, QStringLiteral("%1 is already cancelled.").arg(a.appointment_number));
            // At the till the sale draws the deposit: it is no longer held here.
            if (a.status == QLatin1String("completed"))
                return fail(why, QStringLiteral("%1 has gone to the till; it can no longer be cancelled here.")
                                     .arg(a.appointment_number));
            a.status = QStringLiteral("cancelled");
            HeldMoneyRelease held;
            held.reference = a.appointment_number;
            held.what = QStringLiteral("Appointment");
            held.customerName = a.customer_name;
            held.customerPhone = a.customer_phone;
            held.currency = a.currency;
            // Only a deposit that was receipted is held.
            if (!a.deposit_receipt_number.isEmpty())
                held.payments.push_back({a.deposit_method.trimmed().isEmpty() ? QStringLiteral("Cash") : a.deposit_method,
                                         a.deposit_paid});
            // Called even when no payment is held. Its result decides the whole action: if the
            // release fails, the cancelled status is not kept either.
            return m_heldMoney.releaseOnCancel(
                scope, tenant, held, forfeit, QStringLiteral("appointment_cancelled"),
                QStringLiteral("Cancelled %1 (%2 · %3 %4)")
                    .arg(a.appointment_number, a.customer_name, a.appointment_date, a.start_time),
                &note, why);
        },
        error);
    // The note is handed out after success alone, so a failed cancellation leaves the caller's
    // document untouched.
    if (ok && refund) *refund = note;
    return ok;
}

} // namespace solvanta
