/*
 * Keeps supplier lots in quarantine and settles each one by a single inspection. Intake checks the
 * lot, fills gaps from the product record, makes sure the supplier has a vendor id and stores the
 * lot without touching stock. Inspection works on the stored lot inside one write scope: passed
 * units raise stock and move the average cost, rejected units become a purchase return with a
 * journal, and the lot's value becomes a supplier bill. The return comes before the bill because
 * the bill quotes the debit note number. A step that fails returns false, which ends the action
 * with an error.
 */
#include "data/modules/SupplierQcLots.h"
#include "vault/StockMoves.h"
#include "data/accounts/VendorLinks.h"

#include "data/desks/DeskStoredLists.h"
#include "data/sales/TillRegisters.h"
#include "records/BookRules.h"
#include "records/Parties.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

SupplierQcLots::SupplierQcLots(const DataContext &ctx, ChartOfAccounts &chartOfAccounts,
                               ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_moduleStore(moduleStore)
{
}

namespace {

// Loading, intake and inspection all pass these same rules, so they address one list under one
// prefix and label. They are constexpr because the static_assert below reads them at compile time.
constexpr CollectionRules<SupplierQcLot> kLots{.prefix = kSupplierQcLotsPrefix,
                                               .label = "quarantine lots",
                                               .reference = &SupplierQcLot::qc_number,
                                               .referenceFormat = "QC-%1",
                                               .currency = &SupplierQcLot::currency,
                                               .createdAt = &SupplierQcLot::created_at,
                                               .createOnly = true};

// Rejected units are filed in this register. Inspection reads and writes the list itself, inside
// the scope it already holds, and uses these rules for the prefix, the label and the new note's
// number.
constexpr CollectionRules<SupplierPurchaseReturn> kReturns{.prefix = kSupplierPurchaseReturnsPrefix,
                                                           .label = "supplier purchase returns",
                                                           .reference =
                                                               &SupplierPurchaseReturn::return_number,
                                                           .referenceFormat = "PRN-%1",
                                                           .currency = &SupplierPurchaseReturn::currency,
                                                           .createdAt = &SupplierPurchaseReturn::created_at,
                                                           .createOnly = true};

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<SupplierQcLot>(kLots.prefix, kLots.label));

std::vector<SupplierQcLot> SupplierQcLots::loadSupplierQcLots(const QString &tenantId)
{
    return m_store.loadCollection(kLots, tenantId);
}

// The caller's lot is completed in place by the callback, so the name, unit, cost and supplier id
// it ends up with come from the product and vendor records where the caller left them blank.
bool SupplierQcLots::quarantineSupplierQcLot(const QString &tenantId, SupplierQcLot &lot, QString *error)
{
    // Written as !(qty > 0) so that a NaN quantity is refused along with zero and negative ones.
    if (lot.item_id.isEmpty() || !(lot.received_lot_qty > 0)) {
        if (error) *error = QStringLiteral("Choose the product and a lot quantity above 0.");
        return false;
    }
    return m_moduleStore.addRecord(
        kLots, tenantId, lot,
        [&](WriteScope &scope, const QString &tenant, SupplierQcLot &l, std::vector<SupplierQcLot> &stored,
            QString *err) {
            // A lot sent again under the same id is refused instead of replacing the stored one,
            // which may already have been inspected and posted to the books.
            for (const SupplierQcLot &o : stored) {
                if (o.id != l.id) continue;
                if (err) *err = QStringLiteral("Lot %1 is already recorded.").arg(o.qc_number);
                return false;
            }
            InventoryItem product;
            // A product that is not found does not stop the intake: the lot then keeps the name,
            // unit and cost it came with.
            if (m_tables.inventory.readById(tenant, l.item_id, &product)) {
                // Released units go to the product's own stock, which a
                // product with variants does not keep.
                if (!product.variants.isEmpty()) {
                    if (err) *err = InventoryTable::variantStockRefusal(product);
                    return false;
                }
                if (l.item_name.isEmpty()) l.item_name = product.name;
                // The unit is taken from the product even when the caller gave one, so that passed
                // units are counted the way the product's stock is.
                l.unit = product.unit;
                // Without a cost, the lot takes the product's cost price, or else 70% of its
                // selling price: a product priced at 100 with no cost gives 70. This figure later
                // drives the stock average, the debit note and the bill.
                if (l.unit_cost <= 0)
                    l.unit_cost = product.cost_price > 0 ? product.cost_price : 0.7 * product.unit_price;
            }
            if (l.supplier_name.trimmed().isEmpty()) l.supplier_name = QStringLiteral("Wholesale Supplier");
            // The lot's supplier is in the register from its intake on.
            if (l.supplier_id.trimmed().isEmpty()) {
                Vendor supplier;
                supplier.tenant_id = tenant;
                supplier.name = l.supplier_name;
                supplier.default_expense_code = QLatin1String(kInventoryAccountCode);
                // The vendor is looked up or added through the same scope as the lot. An empty id
                // means this failed, and the intake stops, since the debit note and the bill both
                // carry this id.
                l.supplier_id = findOrAddVendor(m_core, m_tables, scope, supplier, true, err);
                if (l.supplier_id.isEmpty()) return false;
            }
            // The outcome fields are reset whatever the caller put in them, so a new lot cannot
            // arrive already inspected or with a debit note number.
            l.status = QStringLiteral("quarantine");
            l.passed_qty = 0;
            l.rejected_qty = 0;
            l.debit_note_number.clear();
            return true;
        },
        error);
}

// Passed and rejected may exceed the received quantity by up to 0.01, which absorbs rounding in
// entered quantities. The status check and all postings happen inside the callback, against the
// stored lot and not a copy held by the caller.
bool SupplierQcLots::inspectSupplierQcLot(const QString &tenantId, const QString &lotId, double passedQty,
                                          double rejectedQty, const QString &defectNotes,
                                          SupplierQcLot *inspected, QString *error)
{
    // A NaN in either quantity makes the sum NaN, so the last test refuses it as well. One of the
    // two may be zero, but not both.
    if (passedQty < 0 || rejectedQty < 0 || !(passedQty + rejectedQty > 0)) {
        if (error) *error = QStringLiteral("Enter valid passed and/or rejected quantities.");
        return false;
    }
    // Done ahead of the record action, because the journal and the bill below post to account
    // codes 2000 and 1200. The tenant id is resolved here since the callback's resolved one is not
    // available yet.
    m_chartOfAccounts.ensureDefaultChartOfAccounts(m_store.resolveTenantId(tenantId));
    SupplierQcLot result;
    const bool ok = m_moduleStore.actOnRecord(
        kLots, tenantId, lotId, QStringLiteral("Quarantine lot not found."),
        [&](WriteScope &scope, const QString &tenant, SupplierQcLot &lot, std::vector<SupplierQcLot> &,
            QString *err) {
            if (lot.status == QLatin1String("inspected")) {
                if (err) *err = QStringLiteral("This QC Quarantine lot has already been inspected.");
                return false;
            }
            // An inspection may account for less than the lot, never more.
            if (passedQty + rejectedQty > lot.received_lot_qty + 0.01) {
                if (err)
                    *err = QStringLiteral(
                        "Passed + Rejected quantity cannot exceed Received Quarantine Lot quantity.");
                return false;
            }
            lot.passed_qty = passedQty;
            lot.rejected_qty = rejectedQty;
            lot.defect_notes = defectNotes.trimmed();
            lot.status = QStringLiteral("inspected");

            // Quantities up to 0.0005 count as nothing, so they cause no stock change. A lot
            // without a product id skips this step too, but its rejected units and its bill are
            // still handled.
            if (passedQty > 0.0005 && !lot.item_id.isEmpty()) {
                InventoryItem product;
                if (!m_moduleStore.readStockProduct(tenant, lot.item_id, &product, err)) return false;
                // Taken before the quantity changes, because the audit line below states both the
                // old and the new stock.
                const double before = product.stock_qty;
                if (product.track_inventory) {
                    // Released units join the shelf at the lot's cost: the
                    // product's cost becomes the moving average, as goods
                    // received make it.
                    const double existing = std::max(product.stock_qty, 0.0);
                    // Units with no real cost add quantity but leave the product's cost alone;
                    // averaging them in at 0 would pull it down.
                    if (lot.unit_cost > 0.001) {
                        // What was on hand keeps the cost it was carried at.
                        const double current = std::max(product.cost_price, 0.0);
                        // Example: 10 on hand at 40 and 5 passed at 70 give (400 + 350) / 15 = 50.
                        // The divisor cannot be zero, since stock below zero counts as 0 here and
                        // passedQty is above 0.0005. The cost must be worked out from the quantity
                        // before this lot is added.
                        product.cost_price = (current * existing + passedQty * lot.unit_cost) / (existing + passedQty);
                    }
                    product.stock_qty = existing + passedQty;
                    product.updated_at = m_core.nowIso();
                    if (!m_tables.inventory.upsert(scope, product, true, err,
                                                   stockmoves::postedByRecord(stockmoves::kind::kReceipt, QString())))
                        return false;
                }
                // Released units are a stock move like any other: the audit
                // log names it as the stock screen's own adjustment does.
                const QString moved =
                    QStringLiteral("Manual stock adjustment on '%1': +%2 (from %3 to %4 %5)")
                        .arg(product.name, QString::number(passedQty, 'f', 2), QString::number(before, 'f', 2),
                             QString::number(product.stock_qty, 'f', 2), product.unit);
                if (!scope.appendAudit(tenant, QStringLiteral("stock_adjust"), QStringLiteral("info"), moved)) {
                    if (err) *err = QStringLiteral("The stock adjustment could not be added to the audit log.");
                    return false;
                }
            }

            if (rejectedQty > 0.0005) {
                // Read through the open scope, and the same handle is passed back when the list is
                // written. An unreadable register stops the inspection, so it is not overwritten
                // with a list holding just this note.
                const ScopedCollection register_ =
                    m_store.readCollectionList(scope, kReturns.prefix, tenant, kReturns.label);
                if (!register_.readable) {
                    if (err) *err = CollectionStore::unreadableMessage(register_);
                    return false;
                }
                std::vector<SupplierPurchaseReturn> returns =
                    CollectionStore::recordsOf<SupplierPurchaseReturn>(register_);
                SupplierPurchaseReturn note;
                note.vendor_id = lot.supplier_id;
                note.vendor_name = lot.supplier_name;
                note.item_id = lot.item_id;
                note.item_name = lot.item_name;
                note.unit = lot.unit;
                note.qty_returned = rejectedQty;
                note.unit_cost = lot.unit_cost;
                note.total_return_amount = rejectedQty * lot.unit_cost;
                note.settlement_mode = QStringLiteral("ap_credit_offset");
                note.reason = QStringLiteral("QC Quarantine Rejection (%1)%2")
                                  .arg(lot.qc_number, lot.defect_notes.isEmpty()
                                                          ? QString()
                                                          : QStringLiteral(": ") + lot.defect_notes);
                note.currency = lot.currency;
                // Has to run before the journal is built: the entry's memo uses the return number,
                // and its date stamp is copied from the note.
                m_store.fillNewRecord(kReturns, tenant, returns, note);
                const double amount = centsOf(note.total_return_amount);
                {
                    // Goods without a cost still get their journal: the debit
                    // note stays traceable in the books, at 0.
                    JournalEntry entry;
                    entry.tenant_id = tenant;
                    entry.entry_date = m_core.todayIso();
                    entry.memo = note.return_number + QStringLiteral(" — ") + note.reason;
                    entry.source = QStringLiteral("manual");
                    entry.created_at = note.created_at;
                    // Both lines carry the same amount, so the entry balances: 2 rejected units at
                    // 50 debit payables by 100 and credit 1200 by 100.
                    entry.lines = {journalLine(QStringLiteral("2000"),
                                               QStringLiteral("Accounts Payable (QC Rejected Goods Debit)"),
                                               amount, 0, entry.memo),
                                   journalLine(QStringLiteral("1200"),
                                               QStringLiteral("Quarantine / Goods-In-Transit Clearing"), 0,
                                               amount, entry.memo)};
                    const bool posted = amount > 0.005 ? m_moduleStore.writeModuleJournal(scope, entry, err)
                                                       : m_moduleStore.writeModuleZeroJournal(scope, entry, err);
                    if (!posted) return false;
                    // Set before the note is inserted below, because the list stores a copy; a
                    // number assigned afterwards would not reach the register.
                    note.journal_number = entry.entry_number;
                }
                returns.insert(returns.begin(), note);
                if (!m_store.writeCollectionList(scope, register_, CollectionStore::arrayOf(returns), err))
                    return false;
                // Links the lot to its note, and the bill's text below reads it from here.
                lot.debit_note_number = note.return_number;
            }

            // The supplier is owed for the lot as delivered; the rejected
            // part is set off by its debit note, so what stays owed is what
            // was released into stock.
            const double lotValue = centsOf(lot.received_lot_qty * lot.unit_cost);
            // A lot with no cost produces no bill, as there is nothing to owe.
            if (lotValue > 0.005) {
                // Capped at the lot's value, because the quantity tolerance can let rejects run
                // slightly over. For a lot of 10 at 50, rejecting 10.005 comes to 500.25 but sets
                // off just 500.
                const double setOff = std::min(centsOf(rejectedQty * lot.unit_cost), lotValue);
                ExpenseBill bill;
                bill.tenant_id = tenant;
                bill.record_type = QStringLiteral("bill");
                bill.vendor_id = lot.supplier_id;
                bill.vendor_name = lot.supplier_name;
                bill.expense_account_code = QStringLiteral("1200");
                bill.expense_account_name = QStringLiteral("Merchandise Inventory Asset");
                bill.paid_from_account_code = QStringLiteral("2000");
                bill.payment_method = QStringLiteral("Credit");
                bill.currency = lot.currency;
                bill.subtotal = bill.total_amount = lotValue;
                bill.tax_amount = 0;
                bill.amount_paid = setOff;
                // Example for a lot worth 500: 2 units rejected at 50 set off 100, so the bill is
                // partial with 400 open; no rejects leave it unpaid; a fully rejected lot is paid
                // at once. The 0.005 margin keeps a rounding difference from leaving a bill open.
                bill.status = setOff + 0.005 >= lotValue ? QStringLiteral("paid")
                              : setOff > 0.005           ? QStringLiteral("partial")
                                                         : QStringLiteral("unpaid");
                bill.expense_date = m_core.todayIso();
                bill.due_date = m_core.today().addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
                bill.notes = QStringLiteral("QC %1: %2 × %3 %4").arg(lot.qc_number, QString::number(lot.received_lot_qty),
                                                                    lot.item_name, lot.unit);
                if (setOff > 0.005 && !lot.debit_note_number.isEmpty())
                    bill.notes += QStringLiteral(" [Credit Offset %1: -%2]")
                                      .arg(lot.debit_note_number, QString::number(setOff, 'f', 2));
                if (!m_moduleStore.writeModuleBill(scope, bill, err)) return false;
            }

            const QString summary = QStringLiteral("Inspected %1 (%2): Passed %3, Rejected %4 %5")
                                        .arg(lot.qc_number, lot.item_name, QString::number(passedQty, 'f', 1),
                                             QString::number(rejectedQty, 'f', 1), lot.unit);
            // The audit line is part of the same action: if it cannot be added, the inspection
            // fails as a whole.
            if (!scope.appendAudit(tenant, QStringLiteral("supplier_qc_inspection"),
                                   rejectedQty > 0 ? QStringLiteral("warning") : QStringLiteral("info"),
                                   summary)) {
                if (err) *err = QStringLiteral("The inspection could not be written to the audit log.");
                return false;
            }
            result = lot;
            return true;
        },
        error);
    // The caller's copy is filled only after the action has succeeded, so on failure it is left as
    // it was.
    if (ok && inspected) *inspected = result;
    return ok;
}

} // namespace solvanta
