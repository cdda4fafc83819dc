/*
 * Keeps requests for quotation and turns the chosen bid into a purchase order. Saving writes the
 * request but takes the award fields from the stored record, so those change only through the
 * award step. Awarding picks a bid, writes the order and marks the request awarded in one scope,
 * which keeps a request from being marked without its order.
 */
#include "data/modules/SupplierRfqs.h"
#include "data/desks/DeskStoredLists.h"

#include <algorithm>

namespace solvanta {

SupplierRfqs::SupplierRfqs(const DataContext &ctx, ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_moduleStore(moduleStore)
{
}

namespace {

// Saving, loading and awarding share these rules, so they work on the same list, and the
// static_assert below checks its prefix and label at compile time.
constexpr CollectionRules<SupplierRfq> kRfqs{.prefix = kSupplierRfqsPrefix,
                                             .label = "supplier RFQs",
                                             .reference = &SupplierRfq::rfq_number,
                                             .referenceFormat = "RFQ-%1",
                                             .currency = &SupplierRfq::currency,
                                             .createdAt = &SupplierRfq::created_at};

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<SupplierRfq>(kRfqs.prefix, kRfqs.label));

std::vector<SupplierRfq> SupplierRfqs::loadSupplierRfqs(const QString &tenantId)
{
    return m_store.loadCollection(kRfqs, tenantId);
}

// Creates or updates a request by id. The caller's object is replaced with the stored result only
// after the commit, so a failed save leaves it unchanged.
bool SupplierRfqs::saveSupplierRfq(const QString &tenantId, SupplierRfq &rfq, QString *error)
{
    if (rfq.item_name.trimmed().isEmpty() || !(rfq.requested_qty > 0)) {
        if (error) *error = QStringLiteral("Enter the product and a requested quantity above 0.");
        return false;
    }
    // Work goes on in a copy, since the edit or the commit can still fail after fields have been
    // filled in.
    SupplierRfq r = rfq;
    // The stored award is read and the request written in one scope, so an
    // award cannot slip in between.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the RFQ was not saved."))) return false;
    const bool saved = m_store.editCollection(
        scope, kRfqs, tenantId,
        [&](std::vector<SupplierRfq> &stored, const ScopedCollection &loaded, QString *) {
            const auto it = std::find_if(stored.begin(), stored.end(),
                                         [&](const SupplierRfq &s) { return s.id == r.id; });
            // Status, vendor and order number sent by the caller are ignored: an existing request
            // keeps its stored ones, a new one starts open with none. A form opened before an
            // award therefore cannot undo it when saved later.
            if (it != stored.end()) {
                r.status = it->status;
                r.awarded_vendor_name = it->awarded_vendor_name;
                r.awarded_lpo_number = it->awarded_lpo_number;
            } else {
                r.status = QStringLiteral("open");
                r.awarded_vendor_name.clear();
                r.awarded_lpo_number.clear();
            }
            r = m_store.putRecord(kRfqs, loaded.tenantId, stored, r);
            return true;
        },
        error);
    // A successful edit is not enough: until the scope commits, nothing is final, so both must
    // succeed before the caller's copy is updated.
    if (!saved || !scope.commit(error, QStringLiteral("The RFQ could not be saved to the vault.")))
        return false;
    rfq = r;
    return true;
}

// A bidIndex of 0 or more names a bid by its position in the stored list; a negative one asks for
// the cheapest.
bool SupplierRfqs::awardSupplierRfq(const QString &tenantId, const QString &rfqId, int bidIndex,
                                    FinancialDocument *purchaseOrder, QString *error)
{
    FinancialDocument order;
    const bool ok = m_moduleStore.actOnRecord(
        kRfqs, tenantId, rfqId, QStringLiteral("RFQ sheet not found."),
        [&](WriteScope &scope, const QString &tenant, SupplierRfq &rfq, std::vector<SupplierRfq> &,
            QString *err) {
            // Without this check a second call would write another purchase order for the same
            // request.
            if (rfq.status == QLatin1String("awarded")) {
                if (err) *err = QStringLiteral("This RFQ has already been awarded to an LPO.");
                return false;
            }
            int chosen = bidIndex;
            if (chosen < 0) {
                // Bids without a price are passed over so that a blank quote does not win as the
                // cheapest. Quotes of 0, 52, 48 and 48 choose index 2: the comparison is strict,
                // so the first of equal bids stays.
                for (int i = 0; i < rfq.bids.size(); ++i) {
                    const double cost = rfq.bids[i].quoted_unit_cost;
                    if (cost > 0.0005 && (chosen < 0 || cost < rfq.bids[chosen].quoted_unit_cost)) chosen = i;
                }
            }
            // Catches an index past the end, a named bid without a price, and a search that found
            // nothing, where chosen is still negative. The range tests come first so that the
            // price is read from an existing bid.
            if (chosen < 0 || chosen >= rfq.bids.size() || !(rfq.bids[chosen].quoted_unit_cost > 0)) {
                if (err) *err = QStringLiteral("Select a valid supplier quote before awarding an LPO.");
                return false;
            }
            const SupplierRfqBid &bid = rfq.bids[chosen];
            order = m_moduleStore.moduleDocument(tenant, QStringLiteral("purchase_order"),
                                                 QStringLiteral("sent"), rfq.currency);
            order.customer_name = bid.vendor_name;
            order.notes = QStringLiteral("Awarded from %1 (%2 day lead time)")
                              .arg(rfq.rfq_number)
                              .arg(bid.delivery_days);
            DocumentLineItem line =
                untaxedLine(rfq.item_name, rfq.unit, rfq.requested_qty, bid.quoted_unit_cost);
            line.item_id = rfq.item_id;
            order.line_items = {line};
            // The line is untaxed, so subtotal and grand total are the same: 20 units at 48 make
            // 960 for both.
            order.subtotal = bid.quoted_unit_cost * rfq.requested_qty;
            order.grand_total = order.subtotal;
            // The detailed error is not requested; the caller gets the general message below
            // instead.
            if (!m_moduleStore.writeModuleDocument(scope, order, nullptr)) {
                if (err) *err = QStringLiteral("Failed to persist LPO document.");
                return false;
            }
            // The request is marked only once the order has been written, and it keeps the order's
            // number as the link between the two.
            rfq.status = QStringLiteral("awarded");
            rfq.awarded_vendor_name = bid.vendor_name;
            rfq.awarded_lpo_number = order.doc_number;
            return true;
        },
        error);
    // The order is handed out only after success, so a failed award leaves the caller's document
    // untouched.
    if (ok && purchaseOrder) *purchaseOrder = order;
    return ok;
}

} // namespace solvanta
