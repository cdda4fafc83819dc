/*
 * Keeps a tenant's outwork orders as one stored collection and turns the return of the work into a
 * supplier bill. Saving edits the collection in a scope of its own, while receiving goes through
 * ModuleStore::actOnRecord so the order and its bill commit together. The status ties the two: an
 * order can be received only while it is "sent_out", and saving never puts a stored order back
 * into that state once it has left it. That is what keeps the vendor's cost from being billed
 * twice.
 */
#include "data/modules/OutworkOrders.h"
#include "data/desks/DeskStoredLists.h"

#include <algorithm>

namespace solvanta {

OutworkOrders::OutworkOrders(const DataContext &ctx, ExpenseBills &expenseBills, ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_expenseBills(expenseBills), m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<ExternalOutworkOrder> kOrders{.prefix = kExternalOutworkOrdersPrefix,
                                                        .label = "outwork orders",
                                                        .reference = &ExternalOutworkOrder::outwork_number,
                                                        .referenceFormat = "OUT-%1",
                                                        .currency = &ExternalOutworkOrder::currency,
                                                        .createdAt = &ExternalOutworkOrder::created_at};

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ExternalOutworkOrder>(kOrders.prefix, kOrders.label));

std::vector<ExternalOutworkOrder> OutworkOrders::loadExternalOutworkOrders(const QString &tenantId)
{
    return m_store.loadCollection(kOrders, tenantId);
}

bool OutworkOrders::saveExternalOutworkOrder(const QString &tenantId, ExternalOutworkOrder &order,
                                             QString *error)
{
    if (order.customer_name.trimmed().isEmpty() || order.specialist_vendor_name.trimmed().isEmpty() ||
        order.item_or_work_description.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the customer, the specialist vendor and the work.");
        return false;
    }
    // Work is done on a copy, so the caller's order keeps its values when the edit or the commit
    // fails and is replaced only at the end.
    ExternalOutworkOrder o = order;
    // With no date given, an order saved on the 1st is expected back on the 4th.
    if (o.expected_return_date.isEmpty())
        o.expected_return_date = m_core.today().addDays(3).toString(Qt::ISODate);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the order was not saved."))) return false;
    const bool saved = m_store.editCollection(
        scope, kOrders, tenantId,
        [&](std::vector<ExternalOutworkOrder> &stored, const ScopedCollection &loaded, QString *) {
            const auto it = std::find_if(stored.begin(), stored.end(),
                                         [&](const ExternalOutworkOrder &s) { return s.id == o.id; });
            // The return time and bill number always come from the stored order, whatever the
            // caller passed, because only receiveExternalOutworkOrder sets them.
            if (it != stored.end()) {
                o.returned_at = it->returned_at;
                o.bill_ref_number = it->bill_ref_number;
                // A stale form could still say "sent_out" after the work came back. With
                // "returned_ready" stored, that edit keeps "returned_ready"; otherwise the order
                // could be received and billed again. Any other status passed in is taken as
                // given.
                if (it->status != QLatin1String("sent_out") && o.status == QLatin1String("sent_out"))
                    o.status = it->status;
            } else {
                // A new order cannot arrive claiming a return or a bill, so both are cleared.
                o.returned_at.clear();
                o.bill_ref_number.clear();
            }
            o = m_store.putRecord(kOrders, loaded.tenantId, stored, o);
            return true;
        },
        error);
    if (!saved || !scope.commit(error, QStringLiteral("The order could not be saved to the vault.")))
        return false;
    order = o;
    return true;
}

// Changes the order in place inside the collection, and actOnRecord writes the list back when the
// act returns true. The bill is held outside the act so it can be handed to the caller after the
// commit.
bool OutworkOrders::receiveExternalOutworkOrder(const QString &tenantId, const QString &orderId,
                                                ExpenseBill *billOut, QString *error)
{
    ExpenseBill bill;
    bool billed = false;
    const bool ok = m_moduleStore.actOnRecord(
        kOrders, tenantId, orderId, QStringLiteral("The outwork order was not found."),
        [&](WriteScope &scope, const QString &tenant, ExternalOutworkOrder &o,
            std::vector<ExternalOutworkOrder> &, QString *err) {
            // This check is made on the order as loaded in the scope, so a second receive of the
            // same order stops here before any bill is made.
            if (o.status != QLatin1String("sent_out")) {
                if (err)
                    *err =
                        QStringLiteral("Outwork order %1 has already been received.").arg(o.outwork_number);
                return false;
            }
            o.status = QStringLiteral("returned_ready");
            o.returned_at = m_core.nowIso();
            // A cost of half a cent or less is treated as none: the order is still saved as
            // returned, but no bill is posted, bill_ref_number stays as it was and billOut is not
            // touched.
            if (o.vendor_cost <= 0.005) return true;
            bill.id = VaultCore::newUuid();
            bill.tenant_id = tenant;
            bill.record_type = QStringLiteral("bill");
            bill.vendor_name = o.specialist_vendor_name;
            bill.expense_account_code = QStringLiteral("5000");
            bill.expense_account_name = QStringLiteral("Sub-Contracted Lab / Outwork Cost");
            bill.payment_method = QStringLiteral("M-Pesa");
            bill.status = QStringLiteral("unpaid");
            bill.currency = o.currency;
            // The vendor's cost is the whole bill: at 4500 the subtotal and total are both 4500,
            // with no tax and nothing paid yet.
            bill.subtotal = o.vendor_cost;
            bill.total_amount = o.vendor_cost;
            bill.tax_amount = 0;
            bill.amount_paid = 0;
            bill.expense_date = m_core.todayIso();
            // Payment is due 14 days after receipt, so work received on the 1st is due on the
            // 15th.
            bill.due_date = m_core.today().addDays(14).toString(Qt::ISODate);
            bill.notes = QStringLiteral("External Outwork %1 (%2 — Client: %3)")
                             .arg(o.outwork_number, o.item_or_work_description, o.customer_name);
            m_expenseBills.prepareExpenseBill(bill);
            // The vendor is linked before the row is written, so the stored bill carries the link.
            // A failure in either step returns false, which also drops the order's change of
            // status.
            if (!m_moduleStore.parties().linkVendor(scope, bill, err) ||
                !m_expenseBills.writeExpenseBillRow(scope, bill, true, err))
                return false;
            scope.committed(QStringLiteral("Saved ") + bill.ref_number);
            // Written to the order before the act returns, so the reference is saved in the same
            // commit as the bill it names.
            o.bill_ref_number = bill.ref_number;
            billed = true;
            return true;
        },
        error);
    // billOut is filled only when a bill was made and the commit succeeded, so the caller never
    // sees a bill that was rolled back.
    if (ok && billed && billOut) *billOut = bill;
    return ok;
}

} // namespace solvanta
