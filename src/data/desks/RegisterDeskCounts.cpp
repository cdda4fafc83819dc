/*
 * Counts stored desk records straight from their JSON lists. Both public functions hand
 * countOver() a key prefix and a rule that turns one JSON object into a number; it reads that
 * tenant's list once and adds the results up. Three lists make the button counts, and a fourth
 * gives the occupied spaces.
 */
#include "data/desks/RegisterDeskCounts.h"

#include "data/accounts/ServicePlans.h"
#include "data/modules/ServiceAppointments.h"
#include "data/sales/TillRegisters.h"
#include "data/store/CollectionStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

namespace {

// An item that is not an object reaches the rule as an empty one, so a rule has to cope with
// absent fields. An empty list gives 0.
template <class Count>
int countOver(CollectionStore &store, const char *prefix, const QString &tenantId, Count count)
{
    int total = 0;
    const StoredCollection list = store.readCollectionList(prefix, tenantId, "desk counts");
    for (const QJsonValue &item : list.items)
        total += count(item.toObject());
    return total;
}

} // namespace

RegisterDeskCounts registerDeskCounts(CollectionStore &store, const QString &tenantId)
{
    RegisterDeskCounts counts;
    const QString status = QStringLiteral("status");
    counts.activeLayawayPlans = countOver(store, kLayawayPlansPrefix, tenantId, [&](const QJsonObject &o) {
        return o.value(status).toString() == QLatin1String("active") ? 1 : 0;
    });
    counts.openBookings = countOver(store, kServiceAppointmentsPrefix, tenantId, [&](const QJsonObject &o) {
        // A booking read without a status is a new one, as its record reads it.
        const QString s = o.value(status).toString(QStringLiteral("booked"));
        return s == QLatin1String("booked") || s == QLatin1String("checked_in") ? 1 : 0;
    });
    // Clamped per record before the sum: 10 issued with 12 back adds 0 and 5 issued with none back
    // adds 5, so the total is 5, not 3.
    counts.containersOut = countOver(store, kReturnableContainersPrefix, tenantId, [](const QJsonObject &o) {
        return std::max(
            o.value(QLatin1String("qty_issued")).toInt() - o.value(QLatin1String("qty_returned")).toInt(), 0);
    });
    return counts;
}

int occupiedHospitalitySpaces(CollectionStore &store, const QString &tenantId)
{
    // Nothing stored yet: the default spaces, all available.
    return countOver(store, "hospitality_tabs_", tenantId, [](const QJsonObject &o) {
        return !o.value(QLatin1String("items")).toArray().isEmpty() ||
                       o.value(QLatin1String("status")).toString() == QLatin1String("occupied")
                   ? 1
                   : 0;
    });
}

} // namespace solvanta
