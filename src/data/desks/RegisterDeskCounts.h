// The counts on the till's desk buttons, each from one read of its list:
// only the fields a count needs are looked at, no record is built, so the
// buttons stay quick with thousands of plans and bookings stored.
#pragma once

#include <QString>

namespace solvanta {

class CollectionStore;

struct RegisterDeskCounts {
    int activeLayawayPlans = 0; // status "active"
    int openBookings = 0;       // "booked" or "checked_in"
    int containersOut = 0;      // shells and crates not back, each record never below 0
};

RegisterDeskCounts registerDeskCounts(CollectionStore &store, const QString &tenantId);

// The Tables button's count: spaces with order lines (or stored "occupied"),
// from one read of the tabs.
int occupiedHospitalitySpaces(CollectionStore &store, const QString &tenantId);

} // namespace solvanta
