#include "data/sales/CartHandoffs.h"

#include "data/modules/OutworkOrders.h"
#include "data/modules/ServiceAppointments.h"
#include "data/store/CollectionStore.h"

#include <algorithm>

namespace solvanta {

namespace {

constexpr CollectionRules<ServiceAppointment> kBookings{.prefix = kServiceAppointmentsPrefix,
                                                        .label = "service appointments"};
constexpr CollectionRules<ExternalOutworkOrder> kOutwork{.prefix = kExternalOutworkOrdersPrefix,
                                                         .label = "outwork orders"};

// Moves the records the cart names from `from` to `to`, all or none.
template <class T>
bool settle(CollectionStore &store, WriteScope &scope, const CollectionRules<T> &rules,
            const QString &tenantId, const QStringList &ids, bool (*open)(const T &), const QString &to,
            QString (*number)(const T &), const QString &what, QString *error)
{
    if (ids.isEmpty()) return true;
    return store.editCollection(
        scope, rules, tenantId,
        [&](std::vector<T> &records, const ScopedCollection &, QString *why) {
            for (const QString &id : ids) {
                const auto it =
                    std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == id; });
                if (it == records.end()) {
                    if (why)
                        *why = QStringLiteral("A %1 in the cart is no longer stored; remove it first.")
                                   .arg(what);
                    return false;
                }
                if (!open(*it)) {
                    // Another till settled it first: selling it again would bill it twice.
                    if (why)
                        *why = QStringLiteral("%1 was already settled; remove it from the cart.")
                                   .arg(number(*it));
                    return false;
                }
                it->status = to;
            }
            return true;
        },
        error);
}

bool bookingOpen(const ServiceAppointment &a)
{
    return a.status == QLatin1String("booked") || a.status == QLatin1String("checked_in");
}
bool outworkReturned(const ExternalOutworkOrder &o)
{
    return o.status == QLatin1String("returned_ready");
}
QString bookingNumber(const ServiceAppointment &a)
{
    return a.appointment_number;
}
QString outworkNumber(const ExternalOutworkOrder &o)
{
    return o.outwork_number;
}

} // namespace

CartHandoffs::CartHandoffs(const DataContext &ctx) : m_store(ctx.collections) {}

bool CartHandoffs::settleCartHandoffs(WriteScope &scope, const QString &tenantId,
                                      const std::vector<CartLine> &cart, QString *error)
{
    QStringList bookings;
    QStringList outwork;
    for (const CartLine &line : cart) {
        if (line.handoff_id.isEmpty()) continue;
        if (line.handoff_kind == QLatin1String(kHandoffAppointment)) bookings << line.handoff_id;
        if (line.handoff_kind == QLatin1String(kHandoffOutwork)) outwork << line.handoff_id;
    }
    bookings.removeDuplicates();
    outwork.removeDuplicates();
    return settle(m_store, scope, kBookings, tenantId, bookings, &bookingOpen, QStringLiteral("completed"),
                  &bookingNumber, QStringLiteral("booking"), error) &&
           settle(m_store, scope, kOutwork, tenantId, outwork, &outworkReturned, QStringLiteral("billed"),
                  &outworkNumber, QStringLiteral("outwork order"), error);
}

} // namespace solvanta
