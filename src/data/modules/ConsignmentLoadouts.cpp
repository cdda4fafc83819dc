/*
 * Sends goods out on consignment or takes them in, and later settles what was sold. Both steps run
 * as callbacks of the module store, which hands them the write scope and the record; their writes
 * go through that scope, and returning false refuses the step. Dispatch moves the stock and
 * settles the unit price. Reconciliation splits the loaded quantity into returned and sold, then
 * books a receipt, an invoice and a cost journal for an agent, or a bill for a supplier. For
 * outward loadouts the steps are linked by the consignment number on the stock-in-transit moves.
 */
#include "data/modules/ConsignmentLoadouts.h"
#include "records/BookRules.h"
#include "vault/StockMoves.h"

#include "data/stock/VariantStock.h"

#include <algorithm>

namespace solvanta {

ConsignmentLoadouts::ConsignmentLoadouts(const DataContext &ctx, ChartOfAccounts &chart, ExpenseBills &expenseBills,
                                         ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chart(chart),
      m_expenseBills(expenseBills), m_moduleStore(moduleStore)
{
}

double ConsignmentLoadouts::heldWithAgent(const QString &tenant, const QString &consignmentNumber)
{
    // The account is credited with each move's counter value: what it holds
    // is their sum with the sign turned.
    ReadQuery q(m_tables.reads, QStringLiteral("SELECT TOTAL(counter_value) FROM stock_moves WHERE tenant_id = ? AND "
                                               "counter_account = ? AND record_ref = ?;"));
    // A move that took out goods costing 60 has a counter value of -60, so the result is 60. TOTAL
    // gives 0 instead of null when no move matches, which is how a loadout with nothing in transit
    // is told apart.
    q.bind(1, tenant).bind(2, QString::fromLatin1(stockmoves::kStockInTransitAccountCode)).bind(3, consignmentNumber);
    return q.next() ? -q.real(0) : 0.0;
}

namespace {

// Loading, dispatch and reconciliation all pass these rules, so they work on the same stored
// collection and agree on which fields hold the number, the currency and the creation time.
constexpr CollectionRules<ConsignmentLoadout> kLoadouts{.prefix = kConsignmentLoadoutsPrefix,
                                                        .label = "consignment loadouts",
                                                        .reference = &ConsignmentLoadout::consignment_number,
                                                        .referenceFormat = "CSG-%1",
                                                        .currency = &ConsignmentLoadout::currency,
                                                        .createdAt = &ConsignmentLoadout::created_at,
                                                        .createOnly = true};

bool outward(const ConsignmentLoadout &l)
{
    // Any other direction is handled as inward. Dispatch admits just the two known values, so the
    // else branches can take the party to be a supplier.
    return l.direction == QLatin1String("outward_agent");
}

QString money(double v)
{
    // For notes and audit text only; the amounts booked are not rounded through it.
    return QString::number(v, 'f', 2);
}

// The loadout's stock moves on its variant when the product keeps its stock
// per variant, else on the product; a product that keeps no stock moves none.
bool moveLoadoutStock(DataTables &tables, WriteScope &scope, const QString &tenant,
                      const InventoryItem &product, const QString &variantId, double delta,
                      const stockmoves::Reason &why, QString *error)
{
    // Success without a move lets the rest of the step go on, so a product without tracked stock
    // can still be consigned and settled.
    if (!product.track_inventory) return true;
    const auto moved = tables.inventory.moveStock(scope, tenant, product.id, variantId, delta,
                                                  InventoryTable::VariantRule::Required, why);
    if (moved == InventoryTable::Move::Moved) return true;
    if (error) {
        // The variant check is asked for its message first, as it says more than the general text;
        // the general text covers a move that failed for another reason.
        const QString refused = variant_stock::refusal(product, variantId);
        *error = !refused.isEmpty() ? refused
                                    : QStringLiteral("The stock of %1 could not be changed.").arg(product.name);
    }
    return false;
}

} // namespace

double ConsignmentLoadouts::consignmentExpectedAmount(const ConsignmentLoadout &loadout, double unsoldQty)
{
    // The unsold quantity is limited before it is used. With 10 loaded at 5.00, 4 unsold gives
    // 30.00, 12 unsold gives 0 and -3 unsold gives 50.00.
    const double returned = std::min(loadout.loaded_qty, std::max(unsoldQty, 0.0));
    const double sold = std::max(loadout.loaded_qty - returned, 0.0);
    return std::max(sold * loadout.unit_price, 0.0);
}

std::vector<ConsignmentLoadout> ConsignmentLoadouts::loadConsignmentLoadouts(const QString &tenantId)
{
    return m_store.loadCollection(kLoadouts, tenantId);
}

bool ConsignmentLoadouts::dispatchConsignmentLoadout(const QString &tenantId, ConsignmentLoadout &loadout,
                                                     QString *error)
{
    // Written as a negated comparison so that a quantity that is not a number is refused too; a
    // test for <= 0 would let it pass.
    if (loadout.party_name.trimmed().isEmpty() || loadout.item_id.trimmed().isEmpty() ||
        !(loadout.loaded_qty > 0)) {
        if (error) *error = QStringLiteral("Specify agent/supplier, product, and quantity > 0.");
        return false;
    }
    // Checked before anything is stored, because an unknown direction would otherwise be treated
    // as goods coming in and would raise the stock.
    if (loadout.direction != QLatin1String("outward_agent") &&
        loadout.direction != QLatin1String("inward_supplier")) {
        if (error)
            *error = QStringLiteral(
                "Choose whether the consignment goes out to an agent or comes in from a supplier.");
        return false;
    }
    return m_moduleStore.addRecord(
        kLoadouts, tenantId, loadout,
        [&](WriteScope &scope, const QString &tenant, ConsignmentLoadout &l,
            std::vector<ConsignmentLoadout> &stored, QString *err) {
            // Dispatching the same id again would move its stock a second time, so the search
            // comes before any stock is touched.
            for (const ConsignmentLoadout &o : stored) {
                if (o.id != l.id) continue;
                if (err)
                    *err = QStringLiteral("Consignment %1 has already been dispatched.")
                               .arg(o.consignment_number);
                return false;
            }
            InventoryItem product;
            if (!m_tables.inventory.readById(tenant, l.item_id, &product)) {
                if (err) *err = QStringLiteral("Selected product not found.");
                return false;
            }
            // A product that keeps its stock per variant loads one of its
            // variants: that variant's stock moves, at its own price or cost.
            l.variant_id = product.variants.isEmpty() ? QString() : l.variant_id.trimmed();
            if (const QString refused = variant_stock::refusal(product, l.variant_id); !refused.isEmpty()) {
                if (err) *err = refused;
                return false;
            }
            if (outward(l)) {
                // The small allowance absorbs binary rounding: a stock of 1 less 0.9 is stored
                // slightly below 0.1, and loading 0.1 must still pass. Products without tracked
                // stock skip the check.
                if (product.track_inventory &&
                    l.loaded_qty > variant_stock::stockOf(product, l.variant_id) + 0.000001) {
                    if (err) *err = QStringLiteral("Insufficient warehouse stock for van loadout.");
                    return false;
                }
                // The account has to exist before the move below is posted against it, and it is
                // made in the same scope as that move.
                if (!m_chart.ensureLedgerAccountIn(scope, tenant,
                                                   QLatin1String(stockmoves::kStockInTransitAccountCode),
                                                   QLatin1String(stockmoves::kStockInTransitAccountName),
                                                   QStringLiteral("Asset"), QStringLiteral("Inventory"))) {
                    if (err)
                        *err = QStringLiteral("The stock-in-transit account could not be made; the loadout was "
                                              "not dispatched.");
                    return false;
                }
                // The minus sign takes the goods off the shelf. The consignment number given here
                // is what reconciliation later searches by to find the cost still held with the
                // agent; without it the loadout would look as if it held nothing.
                if (!moveLoadoutStock(m_tables, scope, tenant, product, l.variant_id, -l.loaded_qty,
                                      stockmoves::against(stockmoves::kind::kConsignedOut,
                                                          QLatin1String(stockmoves::kStockInTransitAccountCode),
                                                          l.consignment_number),
                                      err))
                    return false;
                // A price given by the caller stands; only a missing one is taken from the
                // catalogue. It is kept on the loadout, so a later price change does not alter
                // what the agent is expected to remit.
                if (l.unit_price <= 0) l.unit_price = variant_stock::priceOf(product, l.variant_id);
            } else {
                // Unlike the outward move, this one names no counter account and no consignment
                // number: a supplier's goods do not pass through stock in transit, and what is
                // owed for them is billed at reconciliation.
                if (!moveLoadoutStock(m_tables, scope, tenant, product, l.variant_id, l.loaded_qty,
                                      stockmoves::postedByRecord(stockmoves::kind::kConsignedBack, QString()), err))
                    return false;
                if (l.unit_price <= 0) {
                    const double cost = variant_stock::costOf(product, l.variant_id);
                    // Without a known cost the price owed to the supplier is taken as 70% of the
                    // selling price, so a product sold at 20.00 comes in at 14.00.
                    l.unit_price = cost > 0 ? cost : 0.7 * variant_stock::priceOf(product, l.variant_id);
                }
            }
            // Name and unit are copied onto the loadout because the settlement's documents and
            // notes print them from there, not from the product.
            l.item_name = variant_stock::label(product, l.variant_id);
            l.unit = product.unit.isEmpty() ? QStringLiteral("pcs") : product.unit;
            l.status = QStringLiteral("dispatched");
            // Settlement figures start from zero whatever the caller had filled in; reconciliation
            // sets them from its own calculation.
            l.returned_qty = 0;
            l.sold_qty = 0;
            l.cash_remitted = 0;
            l.shortage_amount = 0;
            l.settlement_doc_number.clear();
            l.reconciled_at.clear();
            return true;
        },
        error);
}

bool ConsignmentLoadouts::reconcileConsignmentLoadout(const QString &tenantId,
                                                      const ConsignmentLoadout &loadout,
                                                      const QString &paymentMethod,
                                                      FinancialDocument *receiptOut, double unsoldQty,
                                                      double cashRemitted, QString *error)
{
    // Declared outside the callback so that the receipt outlives it and can be handed over once
    // the whole settlement has succeeded. Of the caller's loadout only the id is used; price,
    // quantity and direction come from the stored record.
    FinancialDocument receipt;
    bool issued = false;
    const bool ok = m_moduleStore.actOnRecord(
        kLoadouts, tenantId, loadout.id, QStringLiteral("The consignment loadout was not found."),
        [&](WriteScope &scope, const QString &tenant, ConsignmentLoadout &l,
            std::vector<ConsignmentLoadout> &, QString *err) {
            // This check is what keeps a repeated call from returning the stock and issuing the
            // documents twice.
            if (l.status == QLatin1String("reconciled")) {
                if (err)
                    *err = QStringLiteral("Consignment %1 is already reconciled.").arg(l.consignment_number);
                return false;
            }
            const double loaded = l.loaded_qty;
            // Limited in the same way as in the expected amount, so the stock moved and the money
            // booked rest on the same quantities.
            const double returned = std::min(loaded, std::max(unsoldQty, 0.0));
            const double sold = std::max(loaded - returned, 0.0);
            l.returned_qty = returned;
            l.sold_qty = sold;
            l.cash_remitted = std::max(cashRemitted, 0.0);

            InventoryItem product;
            // A missing product is not refused yet. It matters only when goods have to move back,
            // so a loadout that sold out can still be settled after its product was deleted.
            const bool known = m_tables.inventory.readById(tenant, l.item_id, &product);
            // What went out to the agent is in stock in transit at the cost
            // it left at: the part brought back returns to stock at it, the
            // rest was sold and is cost of goods. A loadout sent out before
            // its cost was moved there holds nothing, and moves as it did.
            const double held = outward(l) ? heldWithAgent(tenant, l.consignment_number) : 0.0;
            const bool inTransit = held > 0.005 && loaded > 0;
            // The held cost is shared by quantity: with 60 held for 10 loaded and 4 returned, 24
            // goes back to stock. The sold part is the remainder, 36, so the two add up to what
            // was held and the account is left at nothing for this loadout.
            const double heldBack = inTransit ? held * returned / loaded : 0.0;
            // Quantities up to 0.0005 count as nothing returned, so rounding residue makes no
            // stock move.
            if (returned > 0.0005) {
                if (!known) {
                    if (err)
                        *err =
                            QStringLiteral("The product of this consignment is no longer in the catalogue.");
                    return false;
                }
                // This reason serves supplier goods going back and outward loadouts that hold
                // nothing in transit; neither touches the stock-in-transit account.
                stockmoves::Reason why = stockmoves::postedByRecord(
                    outward(l) ? stockmoves::kind::kConsignedBack : stockmoves::kind::kConsignedOut, QString());
                if (inTransit) {
                    why = stockmoves::against(stockmoves::kind::kConsignedBack,
                                              QLatin1String(stockmoves::kStockInTransitAccountCode),
                                              l.consignment_number);
                    // Sets the value of the move to the cost share worked out above, so the goods
                    // return at what they left at even if the product's cost has changed since.
                    why.counterValue = heldBack;
                }
                // The sign follows the direction: an agent's unsold goods come back into stock,
                // while a supplier's unsold goods leave it.
                if (!moveLoadoutStock(m_tables, scope, tenant, product, l.variant_id,
                                      outward(l) ? returned : -returned, why, err))
                    return false;
            }
            // The cost of what the agent sold, out of stock in transit.
            const double soldCost = inTransit ? held - heldBack : 0.0;
            double receiptCost = 0; // the part of it the receipt's line books as its cost of goods

            if (outward(l)) {
                const double expected = consignmentExpectedAmount(l, returned);
                // Cash above the expected amount gives a shortage of 0, not a negative one, and
                // the receipt stays at the expected amount.
                l.shortage_amount = std::max(expected - l.cash_remitted, 0.0);
                // A difference of one cent or less counts as paid in full. With 30.00 expected and
                // 22.00 remitted, the receipt is for 22.00 and the invoice for 8.00.
                const bool short_ = l.shortage_amount > 0.01;
                // The receipt says what was paid: with a shortage it is for
                // the cash that came back, and the rest is owed by the agent
                // on an unpaid invoice booked with it.
                const double receipted = short_ ? l.cash_remitted : expected;
                // No receipt is made when nothing was sold or no cash came back; a shortage
                // invoice can then stand alone.
                if (sold > 0.0005 && receipted > 0.005) {
                    receipt = m_moduleStore.moduleDocument(tenant, QStringLiteral("receipt"),
                                                           QStringLiteral("paid"), l.currency);
                    receipt.customer_name = QStringLiteral("Route / Van Sales — ") + l.party_name;
                    receipt.customer_phone = l.party_phone;
                    receipt.payment_method = paymentMethod.isEmpty() ? QStringLiteral("Cash") : paymentMethod;
                    receipt.notes =
                        QStringLiteral("Consignment Reconciliation %1 (Loaded %2, Returned %3, Sold %4)")
                            .arg(l.consignment_number, QString::number(loaded, 'f', 0),
                                 QString::number(returned, 'f', 0), QString::number(sold, 'f', 0));
                    // A short payment is one line of quantity 1 at the cash amount, because 6
                    // units at 5.00 would not add up to the 22.00 received. A full payment lists
                    // the real quantity and price.
                    DocumentLineItem line =
                        short_ ? untaxedLine(QStringLiteral("Cash remitted for %1 × %2 (%3)")
                                                 .arg(QString::number(sold, 'g', 10), l.item_name,
                                                      l.consignment_number),
                                             l.unit, 1, receipted)
                               : untaxedLine(l.item_name, l.unit, sold, l.unit_price);
                    line.item_id = l.item_id;
                    // The line's cost is what the goods sold went out at (the
                    // whole of it on a line for the cash remitted).
                    if (soldCost > 0.005) {
                        // The cost is per unit of the line: 36 for 6 goods sold is 6 each on a
                        // full line, but the whole 36 on the single cash line.
                        line.unit_cost = short_ ? soldCost : soldCost / sold;
                        receiptCost = soldCost;
                    }
                    receipt.line_items = {line};
                    receipt.subtotal = receipted;
                    receipt.grand_total = receipted;
                    if (!m_moduleStore.writeModuleDocument(scope, receipt, err)) return false;
                    l.settlement_doc_number = receipt.doc_number;
                    issued = true;
                }
                if (short_) {
                    FinancialDocument invoice = m_moduleStore.moduleDocument(
                        tenant, QStringLiteral("invoice"), QStringLiteral("unpaid"), l.currency);
                    invoice.customer_name = l.party_name;
                    invoice.customer_phone = l.party_phone;
                    invoice.notes = QStringLiteral("Van Sales Shortage %1 (Expected %2 %3, Remitted %2 %4)")
                                        .arg(l.consignment_number, l.currency, money(expected),
                                             money(l.cash_remitted));
                    // This line carries no item id and no cost. The cost of the goods sold is
                    // covered by the receipt or by the journal below, and putting it here as well
                    // would count it twice.
                    invoice.line_items = {untaxedLine(
                        QStringLiteral("Cash shortage on %1 (%2)").arg(l.consignment_number, l.item_name),
                        QStringLiteral("ea"), 1, l.shortage_amount)};
                    invoice.subtotal = l.shortage_amount;
                    invoice.grand_total = l.shortage_amount;
                    if (!m_moduleStore.writeModuleDocument(scope, invoice, err)) return false;
                    l.shortage_doc_number = invoice.doc_number;
                    // The receipt's number has priority as the settlement number; the invoice's is
                    // used only when no receipt was issued.
                    if (l.settlement_doc_number.isEmpty()) l.settlement_doc_number = invoice.doc_number;
                }
                // The receipt's cost of goods takes the goods from the
                // shelves' account, so stock in transit gives them back to it;
                // what no receipt booked goes to cost of goods here.
                if (soldCost > 0.005) {
                    JournalEntry cost;
                    cost.id = VaultCore::newUuid();
                    cost.tenant_id = tenant;
                    cost.entry_date = m_core.todayIso();
                    cost.source = QStringLiteral("consignment_sold");
                    cost.memo = QStringLiteral("Cost of %1 × %2 sold by %3 (%4)")
                                    .arg(QString::number(sold, 'g', 10), l.item_name, l.party_name,
                                         l.consignment_number);
                    // The receipt books either the whole sold cost or none of it. With 36 sold and
                    // a receipt, inventory is debited 36; without one, cost of goods sold is
                    // debited 36. Either way stock in transit is credited 36 and the entry
                    // balances.
                    if (receiptCost > 0)
                        cost.lines.append(journalLine(QLatin1String(kInventoryAccountCode),
                                                      QStringLiteral("Merchandise Inventory Asset"), receiptCost, 0,
                                                      QString()));
                    if (soldCost - receiptCost > 0.005)
                        cost.lines.append(journalLine(QLatin1String(kCostOfGoodsSoldAccountCode),
                                                      QStringLiteral("Cost of Goods Sold"), soldCost - receiptCost, 0,
                                                      QString()));
                    cost.lines.append(journalLine(QLatin1String(stockmoves::kStockInTransitAccountCode),
                                                  QLatin1String(stockmoves::kStockInTransitAccountName), 0, soldCost,
                                                  QString()));
                    if (!m_moduleStore.writeModuleJournal(scope, cost, err)) return false;
                }
                if (l.shortage_amount > 0.01) {
                    const QString summary =
                        QStringLiteral("%1 (%2) remitted %3 %4 vs expected %3 %5 — Shortage: %3 %6")
                            .arg(l.consignment_number, l.party_name, l.currency, money(l.cash_remitted),
                                 money(expected), money(l.shortage_amount));
                    // The audit line is part of the settlement: if it cannot be written, the
                    // callback fails and the settlement is refused, so a shortage is not booked
                    // without its trace.
                    if (!scope.appendAudit(tenant, QStringLiteral("van_shortage"), QStringLiteral("warning"),
                                           summary)) {
                        if (err) *err = QStringLiteral("The shortage could not be written to the audit log.");
                        return false;
                    }
                }
            } else {
                // No cash is expected from a supplier, so there is no shortage to work out; what
                // was sold is owed to them instead.
                l.shortage_amount = 0;
                const double amount = sold * l.unit_price;
                // With nothing to pay no bill is made, and the loadout is still reconciled but
                // gets no settlement number. Otherwise 6 sold at 3.50 makes a bill of 21.00.
                if (amount > 0.005) {
                    ExpenseBill bill;
                    bill.id = VaultCore::newUuid();
                    bill.tenant_id = tenant;
                    bill.record_type = QStringLiteral("bill");
                    // Only the name is set here, not a vendor id. The supplier statement also
                    // matches bills by name, so spelling it as on the supplier's record is what
                    // ties the two together.
                    bill.vendor_name = l.party_name;
                    bill.expense_account_code = QStringLiteral("5000");
                    bill.expense_account_name = QStringLiteral("Cost of Goods Sold (Consignment)");
                    bill.payment_method = QStringLiteral("Bank Transfer");
                    bill.status = QStringLiteral("unpaid");
                    bill.currency = l.currency;
                    bill.subtotal = amount;
                    bill.total_amount = amount;
                    bill.amount_paid = 0;
                    bill.tax_amount = 0;
                    bill.expense_date = m_core.todayIso();
                    bill.due_date = m_core.today().addDays(14).toString(Qt::ISODate);
                    bill.notes = QStringLiteral("Supplier Consignment Settlement %1 (%2 %3 sold)")
                                     .arg(l.consignment_number, QString::number(sold, 'g', 15), l.unit);
                    // The bill's reference is not set above, so it is read for the settlement
                    // number only after the bill has been prepared and written.
                    m_expenseBills.prepareExpenseBill(bill);
                    if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, err)) return false;
                    l.settlement_doc_number = bill.ref_number;
                    scope.committed(QStringLiteral("Saved ") + bill.ref_number);
                }
            }
            // Set last, once the writes above have gone through; this status is what bars a second
            // settlement.
            l.status = QStringLiteral("reconciled");
            l.reconciled_at = m_core.nowIso();
            return true;
        },
        error);
    // Handed over only after the store reports success, so the caller does not get a receipt for a
    // settlement that was refused. When no receipt was issued, the caller's object is left as it
    // was.
    if (ok && issued && receiptOut) *receiptOut = receipt;
    return ok;
}

} // namespace solvanta
