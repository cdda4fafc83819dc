/*
 * Settles the desk work a till cart carries, inside the sale's own write scope. The cart lines are
 * sorted by kind: bookings move to "completed" and outwork orders to "billed" through one shared
 * template, while tab lines are taken off their tabs. A completed booking with a deposit also gets
 * a paid receipt that draws the deposit. The steps run in that order and the first refusal stops
 * the rest. Nothing here commits, so after a false the caller must not commit the scope, as
 * earlier steps may already have written to it.
 */
#include "data/sales/CartHandoffs.h"

#include "data/modules/ModuleStore.h"
#include "data/modules/OutworkOrders.h"
#include "data/modules/ServiceAppointments.h"
#include "data/sales/HospitalityTabs.h"
#include "data/sales/TabLines.h"
#include "data/store/CollectionStore.h"
#include "records/BookRules.h"
#include "vault/VaultCore.h"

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
            QString (*number)(const T &), const QString &what, QString *error,
            std::vector<T> *settled = nullptr)
{
    // Without ids the collection is not even read, so a cart with only bookings does not depend on
    // the outwork list, and the other way round.
    if (ids.isEmpty()) return true;
    return store.editCollection(
        scope, rules, tenantId,
        [&](std::vector<T> &records, const ScopedCollection &, QString *why) {
            // A refusal partway returns false from the edit, even though records earlier in the
            // list were already changed in memory.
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
                // The copy is taken after the status change, so the caller sees the record as it
                // is stored. The list is of use only when the whole edit succeeds, since a later
                // id can still refuse.
                if (settled) settled->push_back(*it);
            }
            return true;
        },
        error);
}

bool bookingOpen(const ServiceAppointment &a)
{
    // A client may pay without having been checked in, so both states count as open. Any other
    // status, "completed" included, makes the sale refuse.
    return a.status == QLatin1String("booked") || a.status == QLatin1String("checked_in");
}
bool outworkReturned(const ExternalOutworkOrder &o)
{
    // Only goods back from the outside worker can be billed, and billing moves the order out of
    // this state, so a second sale of it is refused.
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

constexpr const char *kTabsPrefix = "hospitality_tabs_";
constexpr const char *kTabsLabel = "tables and tabs";

// Takes the cart's tab lines off their tabs, each tab's share all or none;
// the other lines of a tab (sent after its bill was loaded) stay on it.
bool settleTabs(CollectionStore &store, WriteScope &scope, const QString &tenantId,
                const std::vector<CartLine> &cart, const QString &now, QString *error)
{
    // Each tab id is kept once, in the order of its first line: lines for tabs A, B, A give A, B.
    // A tab is then changed in one go with its lines together.
    std::vector<QString> tabIds;
    for (const CartLine &line : cart)
        if (line.handoff_kind == QLatin1String(kHandoffTab) && !line.handoff_id.isEmpty() &&
            std::find(tabIds.begin(), tabIds.end(), line.handoff_id) == tabIds.end())
            tabIds.push_back(line.handoff_id);
    if (tabIds.empty()) return true;
    const ScopedCollection stored = store.readCollectionList(scope, kTabsPrefix, tenantId, kTabsLabel);
    // An unreadable list must not pass for an empty one: the sale would then be saved while its
    // lines stayed on the table to be billed again.
    if (!stored.readable) {
        if (error) *error = QStringLiteral("The tables and tabs could not be read; the sale was not saved.");
        return false;
    }
    QStringList ids;
    for (const QString &id : tabIds) ids << id;
    // Only the tabs the cart carries are read and written back.
    std::vector<StoredTab> tabs = storedTabsByIds(stored, ids);
    if (tabs.empty()) {
        if (error)
            *error = QStringLiteral("A table or room in the cart is no longer stored; remove its lines first.");
        return false;
    }
    for (StoredTab &held : tabs) {
        // These point into the cart itself, which stays unchanged for the whole call, so they hold
        // until the tab has been dealt with.
        std::vector<const CartLine *> lines;
        for (const CartLine &line : cart)
            if (line.handoff_kind == QLatin1String(kHandoffTab) && line.handoff_id == held.tab.id)
                lines.push_back(&line);
        if (!takeTabLines(held.tab, lines, now, error)) return false;
    }
    // The tabs are written once, after each one has given up its lines, so a refusal by the second
    // tab leaves the first unwritten too.
    return writeChangedTabs(store, scope, stored, tabs, error);
}

} // namespace

// The collections, the core and the module store are kept as references and must outlive this
// object.
CartHandoffs::CartHandoffs(const DataContext &ctx, ModuleStore &modules)
    : m_store(ctx.collections), m_core(ctx.core), m_modules(modules)
{
}

// Must run in the same scope as the sale: if either fails, neither the sale nor the settled work
// may remain alone.
bool CartHandoffs::settleCartHandoffs(WriteScope &scope, const QString &tenantId,
                                      const std::vector<CartLine> &cart, QString *error)
{
    // Most carts carry no work from the desks: nothing to read or settle.
    if (std::none_of(cart.begin(), cart.end(), [](const CartLine &line) { return !line.handoff_id.isEmpty(); }))
        return true;
    QStringList bookings;
    QStringList outwork;
    for (const CartLine &line : cart) {
        if (line.handoff_id.isEmpty()) continue;
        if (line.handoff_kind == QLatin1String(kHandoffAppointment)) bookings << line.handoff_id;
        if (line.handoff_kind == QLatin1String(kHandoffOutwork)) outwork << line.handoff_id;
    }
    // Two lines of one booking must settle it once. With the id listed twice, the second pass
    // would find the status already "completed" and refuse the cart's own booking.
    bookings.removeDuplicates();
    outwork.removeDuplicates();
    std::vector<ServiceAppointment> checkedOut;
    if (!settle(m_store, scope, kBookings, tenantId, bookings, &bookingOpen, QStringLiteral("completed"),
                &bookingNumber, QStringLiteral("booking"), error, &checkedOut))
        return false;
    // The till took the balance; the deposit held for the client pays the
    // rest of the service, drawn from what is held under the tender
    // "Deposit" in the same transaction as the sale.
    for (const ServiceAppointment &a : checkedOut) {
        // Both a receipt number and an amount above half a cent are needed, so a booking that took
        // no deposit writes no extra document.
        if (a.deposit_receipt_number.isEmpty() || !(a.deposit_paid > 0.005)) continue;
        FinancialDocument drawn =
            m_modules.moduleDocument(tenantId, QStringLiteral("receipt"), QStringLiteral("paid"), a.currency);
        drawn.customer_name = a.customer_name;
        drawn.customer_phone = a.customer_phone;
        drawn.payment_method = QString::fromLatin1(kDepositTender);
        drawn.notes = QStringLiteral("Appointment %1: deposit %2 applied").arg(a.appointment_number,
                                                                              a.deposit_receipt_number);
        // The line carries no tax and equals the deposit, so with a deposit of 20 the subtotal and
        // the grand total are both 20.
        drawn.line_items = {untaxedLine(QStringLiteral("%1 [%2] (Deposit Applied)").arg(a.service_title, a.appointment_number),
                                        QStringLiteral("service"), 1, a.deposit_paid)};
        drawn.subtotal = drawn.grand_total = a.deposit_paid;
        if (!m_modules.writeModuleDocument(scope, drawn, error)) return false;
    }
    // The outwork is settled before the tabs, and a refusal there leaves the tabs untouched.
    return settle(m_store, scope, kOutwork, tenantId, outwork, &outworkReturned, QStringLiteral("billed"),
                  &outworkNumber, QStringLiteral("outwork order"), error) &&
           settleTabs(m_store, scope, tenantId, cart, m_core.nowIso(), error);
}

} // namespace solvanta
