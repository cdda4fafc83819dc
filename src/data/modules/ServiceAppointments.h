// Bookings of salons, clinics and other service businesses
// ("service_appointments_" + tenant id), guarded against double booking: a
// specialist cannot hold two overlapping bookings on one date.
#pragma once

#include "data/accounts/HeldMoney.h"
#include "data/modules/ModuleStore.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/SalesModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kServiceAppointmentsPrefix[] = "service_appointments_";

// Minutes after midnight of "HH:mm" (hours 0-23, minutes 0-59; anything
// without a colon is 09:00, a part that is not a number is 0).
int parseSlotMinutes(const QString &time);

class ServiceAppointments {
public:
    ServiceAppointments(const DataContext &ctx, ModuleStore &modules, HeldMoney &heldMoney);
    std::vector<ServiceAppointment> loadServiceAppointments(const QString &tenantId);
    // Upsert (APT-nnnn); an empty date is today and an empty start 09:00,
    // filled into the caller's record. Refuses a clash with the message of
    // hasAppointmentClash; the test and the write are one transaction. A new
    // booking's deposit is receipted (in cash: the desk names no other
    // tender) and held for the client until the till sale draws it; a
    // deposit above the fee is refused.
    bool saveServiceAppointment(const QString &tenantId, ServiceAppointment &appointment,
                                QString *error = nullptr);
    // True when a stored booking of the same specialist on the same date
    // (neither cancelled nor completed) overlaps the candidate.
    bool hasAppointmentClash(const QString &tenantId, const ServiceAppointment &candidate,
                             QString *message = nullptr);
    // A status written as it is given, except "cancelled" for a booking that
    // holds a deposit: that is refused, as only cancelServiceAppointment
    // says what becomes of the deposit.
    bool setServiceAppointmentStatus(const QString &tenantId, const QString &appointmentId,
                                     const QString &status, QString *error = nullptr);
    // Cancels a booking not yet taken to the till; its deposit is refunded
    // by the tender it came by or kept as a forfeit (`heldMoney`, see
    // HeldMoney), in the same write.
    bool cancelServiceAppointment(const QString &tenantId, const QString &appointmentId, const QString &heldMoney,
                                  FinancialDocument *refund = nullptr, QString *error = nullptr);

private:
    static bool clashIn(const std::vector<ServiceAppointment> &booked, const ServiceAppointment &candidate,
                        QString *message);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ModuleStore &m_modules;
    HeldMoney &m_heldMoney;
};

} // namespace solvanta
