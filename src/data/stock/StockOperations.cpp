/*
 * Records stock events that need more than a changed number: manual adjustments, write-offs,
 * supplier returns, temperature readings and tank dips. Each public operation checks its input,
 * opens one write scope, does all its work in it and commits last, so a failure on the way stores
 * no part of the event. Adjustments, write-offs and returns share one routine that moves the
 * stock, queues the sync entry and writes the audit line. The other records are kept in
 * per-business collections: the list is read first, used to number the new record, and then
 * written back with that record added. The caller's record is replaced only after the commit.
 */
#include "data/stock/StockOperations.h"
#include "data/tables/BillPaymentsTable.h"

#include "data/store/OperationErrors.h"
#include "data/stock/StockValue.h"
#include "data/stock/VariantStock.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/StockModules.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

StockOperations::StockOperations(const DataContext &ctx, ChartPort &chartPort, ExpensePort &expensePort,
                                 JournalPort &journalPort, TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chartPort(chartPort),
      m_expensePort(expensePort), m_journalPort(journalPort), m_tillRegisters(tillRegisters)
{
}

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The memo is passed as text already built, because the callers put names, numbers and record
// references into it.
JournalLine journalLine(const char *code, const char *name, double debit, double credit, const QString &memo)
{
    JournalLine l;
    l.account_code = QString::fromLatin1(code);
    l.account_name = QString::fromUtf8(name);
    l.debit = debit;
    l.credit = credit;
    l.memo = memo;
    return l;
}

} // namespace

// The summary shows the quantity asked for; the stock figures show what the
// move did.
QString stockAdjustmentSummary(const QString &label, double delta, double from, double to, const QString &unit)
{
    // All values go into one arg() call, so a percent sign inside a product name is not taken for
    // a placeholder. A change of -3 reads "-3.00 (from 10.00 to 7.00 pcs)"; the minus comes from
    // the number itself, only the plus is added.
    return QStringLiteral("Manual stock adjustment on '%1': %2%3 (from %4 to %5 %6)")
        .arg(label, delta >= 0 ? QStringLiteral("+") : QString(), fixed(delta, 2), fixed(from, 2), fixed(to, 2), unit);
}

// Runs inside the caller's open scope and never commits; on false the caller must return without
// committing. The product is read before the move, so that the audit line can show the level it
// started from.
bool StockOperations::adjustStockIn(WriteScope &scope, const QString &tenantId, const QString &itemId,
                                    const QString &variantId, double delta, const stockmoves::Reason &why,
                                    QString *error)
{
    InventoryItem before;
    if (!m_tables.inventory.readById(tenantId, itemId, &before))
        return fail(error, QStringLiteral("Selected product not found."));
    InventoryTable::StockLevel level;
    switch (m_tables.inventory.moveStock(scope, tenantId, itemId, variantId.trimmed(), delta,
                                         InventoryTable::VariantRule::Required, why, &level)) {
    case InventoryTable::Move::Moved:
    // A product without stock tracking is no error: the sync entry and the audit line are still
    // written.
    case InventoryTable::Move::NotTracked:
        break;
    case InventoryTable::Move::NotFound:
        return fail(error, QStringLiteral("Selected product not found."));
    case InventoryTable::Move::NeedsVariant:
        return fail(error, InventoryTable::variantStockRefusal(before));
    case InventoryTable::Move::UnknownVariant:
        return fail(error, InventoryTable::missingVariantRefusal(before, variantId.trimmed()));
    case InventoryTable::Move::Failed:
        return fail(error, QStringLiteral("The stock of %1 could not be updated.").arg(before.name));
    }
    // The queued copy is the product read earlier with the stock fields the move reported, so the
    // sync entry carries the new level and time rather than the old ones.
    InventoryItem after = before;
    after.stock_qty = level.stock_qty;
    after.variants = level.variants;
    after.updated_at = level.updated_at;
    if (!m_tables.inventory.queueOutbox(scope, after, QStringLiteral("upsert"),
                                        InventoryTable::outboxPayload(after)))
        return fail(error, QStringLiteral("%1 could not be queued for sync.").arg(after.name));

    const QString variant = variantId.trimmed();
    const double from = variant_stock::stockOf(before, variant);
    const double to = variant_stock::stockOf(after, variant);
    const QString summary = stockAdjustmentSummary(variant_stock::label(before, variant), delta, from, to, before.unit);
    // Reductions are logged as warnings, increases and zero changes as information.
    if (!scope.appendAudit(tenantId, QStringLiteral("stock_adjust"),
                           delta < 0 ? QStringLiteral("warning") : QStringLiteral("info"), summary))
        return fail(error, QStringLiteral("The stock adjustment could not be added to the audit log."));
    return true;
}

// The commit is done here and not in the shared routine, so write-offs and returns can add their
// own rows to the same transaction.
bool StockOperations::adjustItemStock(const QString &tenantId, const QString &itemId, double delta,
                                      const QString &variantId, QString *error)
{
    if (tenantId.isEmpty() || itemId.isEmpty())
        return fail(error, QStringLiteral("Selected product not found."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the stock was not adjusted."))) return false;
    // A quantity typed in by hand is a count.
    if (!adjustStockIn(scope, tenantId, itemId, variantId, delta, stockmoves::typedCount(), error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Inventory item saved"));
    return scope.commit(error, QStringLiteral("The stock adjustment could not be saved."));
}

// Moves the stock first, then completes the record, books its cost and adds it to the collection.
// All work is done on the copy e, so the caller's entry keeps its input when any step fails.
bool StockOperations::recordStockWastage(const QString &tenantId, StockWastageEntry &entry, QString *error,
                                         const QString &variantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (entry.item_id.trimmed().isEmpty() || !(entry.qty_written_off > 0))
        return fail(error,
                    QStringLiteral("Select a product and enter a write-off quantity greater than zero."));
    // The checks read inside the scope, so no other writer moves the stock
    // between the check and the deduction.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was written off."))) return false;
    InventoryItem product;
    if (!m_tables.inventory.readById(tenant, entry.item_id, &product))
        return fail(error, QStringLiteral("Selected product not found."));
    const QString variant = variantId.trimmed();
    if (const QString refused = variant_stock::refusal(product, variant); !refused.isEmpty())
        return fail(error, refused);
    // The margin lets the whole stock be written off despite floating-point noise. Products
    // without stock tracking skip this check.
    if (product.track_inventory && entry.qty_written_off > variant_stock::stockOf(product, variant) + 0.000001)
        return fail(error, QStringLiteral("Write-off quantity exceeds current stock on hand."));

    // Seeded inside the scope: a write-off that fails leaves no chart behind.
    m_chartPort.ensureDefaultChartOfAccounts(tenant);
    StockWastageEntry e = entry;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kStockWastagePrefix, tenant, "stock write-offs");
    // An unreadable list stops the write-off, since both the next number and the list to be stored
    // are built from it.
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (!adjustStockIn(scope, tenant, product.id, variant, -e.qty_written_off,
                       stockmoves::postedByRecord(stockmoves::kind::kWastage, e.wastage_number), error))
        return false;

    if (e.id.isEmpty()) e.id = VaultCore::newUuid();
    e.tenant_id = tenant;
    if (e.wastage_number.isEmpty())
        e.wastage_number = m_store.nextReference(loaded, "wastage_number", QStringLiteral("WST-"),
                                                          QStringLiteral("WST-"));
    e.item_name = variant_stock::label(product, variant);
    e.sku = variant_stock::skuOf(product, variant);
    e.unit = product.unit.isEmpty() ? QStringLiteral("pcs") : product.unit;
    // A variant written off is valued at its own cost (or price) where it has one.
    if (!(e.unit_cost > 0)) {
        const double cost = variant_stock::costOf(product, variant);
        e.unit_cost = cost > 0 ? cost : 0.65 * variant_stock::priceOf(product, variant);
    }
    e.total_cost_value = e.unit_cost * e.qty_written_off;
    if (e.approved_by.trimmed().isEmpty()) e.approved_by = m_core.currentOperatorName();
    if (e.currency.isEmpty()) e.currency = m_store.collectionCurrency();
    if (e.created_at.isEmpty()) e.created_at = m_core.nowIso();

    // A write-off worth 0.005 or less gets no journal, but the stock move, audit line and record
    // are still written.
    if (e.total_cost_value > 0.005) {
        JournalEntry j;
        j.id = VaultCore::newUuid();
        j.tenant_id = tenant;
        j.entry_date = m_core.todayIso();
        j.memo =
            QStringLiteral("Stock Write-Off %1 (%2 · %3 %4 — %5)")
                .arg(e.wastage_number, e.item_name, fixed(e.qty_written_off, 2), e.unit, e.reason_category);
        j.source = QStringLiteral("manual");
        j.total_debit = e.total_cost_value;
        j.total_credit = e.total_cost_value;
        j.created_at = e.created_at;
        // The loss becomes an expense on 6600 and leaves the stock account 1200 by the same
        // amount, so the entry balances.
        j.lines = {
            journalLine("6600", "Inventory Spoilage, Breakage & Shrinkage", e.total_cost_value, 0, j.memo),
            journalLine("1200", "Merchandise Inventory Asset", 0, e.total_cost_value, j.memo)};
        if (!m_journalPort.prepareJournalEntry(j, error)) return false;
        if (!m_journalPort.writeJournalRow(scope, j, true, error)) return false;
        // Read after the journal calls, because nothing here sets the number beforehand; the
        // stored record then points to its journal.
        e.journal_number = j.entry_number;
    }
    const QString summary = QStringLiteral("%1 wrote off %2 %3 of %4 (%5) — Cost Value: %6 %7")
                                .arg(e.wastage_number, fixed(e.qty_written_off, 2), e.unit, e.item_name,
                                     e.reason_category, e.currency, fixed(e.total_cost_value, 2));
    if (!scope.appendAudit(tenant, QStringLiteral("stock_wastage_writeoff"), QStringLiteral("warning"),
                           summary))
        return fail(error, QStringLiteral("The write-off could not be added to the audit log."));
    if (!m_tillRegisters.prependToCollection(scope, loaded, e, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The write-off could not be saved."))) return false;
    // Hands back the completed record with its id, numbers and values, now that the commit has
    // succeeded.
    entry = e;
    return true;
}

// Keeps two values apart: what the supplier owes for the goods, from the return's unit cost, and
// what the goods were carried at in the books. The journal takes up both and posts the difference
// to its own account.
bool StockOperations::recordSupplierPurchaseReturn(const QString &tenantId, SupplierPurchaseReturn &ret,
                                                   QString *error, const QString &variantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (ret.vendor_name.trimmed().isEmpty() || ret.item_id.trimmed().isEmpty() || !(ret.qty_returned > 0))
        return fail(error,
                    QStringLiteral("Select a supplier, product, and return quantity greater than zero."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was returned."))) return false;
    InventoryItem product;
    if (!m_tables.inventory.readById(tenant, ret.item_id, &product))
        return fail(error, QStringLiteral("Selected product not found."));
    const QString variant = variantId.trimmed();
    if (product.track_inventory) {
        if (const QString refused = variant_stock::refusal(product, variant); !refused.isEmpty())
            return fail(error, refused);
    }
    if (product.track_inventory && ret.qty_returned > variant_stock::stockOf(product, variant) + 0.000001)
        return fail(error, QStringLiteral("Return quantity exceeds current stock on hand."));
    // What the goods leave the books at: the cost they were carried at, as
    // their stock move records it.
    InventoryItem left = product;
    left.stock_qty = product.stock_qty - ret.qty_returned;
    // Worked out from two copies of the product, one with the returned quantity taken off, before
    // the stock is moved.
    const double carried = stockValueAtCost(product) - stockValueAtCost(left);
    if (!adjustStockIn(scope, tenant, product.id, variant, -ret.qty_returned,
                       stockmoves::postedByRecord(stockmoves::kind::kSupplierReturn, ret.return_number), error))
        return false;

    const ScopedCollection loaded = m_store.readCollectionList(scope, kSupplierPurchaseReturnsPrefix, tenant,
                                                               "supplier purchase returns");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    SupplierPurchaseReturn r = ret;
    if (r.id.isEmpty()) r.id = VaultCore::newUuid();
    r.tenant_id = tenant;
    if (r.return_number.isEmpty())
        r.return_number = m_store.nextReference(loaded, "return_number", QStringLiteral("PRN-"),
                                                         QStringLiteral("PRN-"));
    r.item_name = variant_stock::label(product, variant);
    r.sku = product.sku;
    r.unit = product.unit.isEmpty() ? QStringLiteral("pcs") : product.unit;
    // A unit cost given by the caller wins, as the price agreed with the supplier may differ from
    // the product's cost. Failing that, the product's cost is used, or 70 % of its price.
    if (!(r.unit_cost > 0))
        r.unit_cost = product.cost_price > 0 ? product.cost_price : 0.7 * product.unit_price;
    r.total_return_amount = r.unit_cost * r.qty_returned;
    if (r.currency.isEmpty()) r.currency = m_store.collectionCurrency();
    if (r.created_at.isEmpty()) r.created_at = m_core.nowIso();

    const bool refund = r.settlement_mode == QLatin1String("cash_refund");
    if (r.settlement_mode == QLatin1String("ap_credit_offset") && r.total_return_amount > 0.005) {
        // From here to the end of this block, left is the credit still to be used and hides the
        // product copy of the same name. A credit of 150 against open bills of 100 and 80 pays the
        // first in full and puts 50 on the second.
        double left = r.total_return_amount;
        for (ExpenseBill bill : m_expensePort.listExpenseBills(tenant, QStringLiteral("bill"))) {
            if (!(left > 0.005)) break;
            if (bill.status == QLatin1String("paid") || bill.status == QLatin1String("void")) continue;
            // A bill belongs to the supplier when the vendor ids match or, failing that, when the
            // names match regardless of letter case.
            const bool ours = (!r.vendor_id.isEmpty() && r.vendor_id == bill.vendor_id) ||
                              bill.vendor_name.compare(r.vendor_name, Qt::CaseInsensitive) == 0;
            if (!ours) continue;
            const double open = std::max(bill.total_amount - bill.amount_paid, 0.0);
            if (!(open > 0.005)) continue;
            const double applied = std::min(open, left);
            bill.amount_paid += applied;
            // A remainder of up to 0.01 counts as settled, so rounding does not keep a bill open.
            bill.status = bill.total_amount <= bill.amount_paid + 0.01 ? QStringLiteral("paid")
                                                                       : QStringLiteral("partial");
            bill.notes += QStringLiteral(" [Credit Offset %1: -%2]").arg(r.return_number, fixed(applied, 2));
            bill.updated_at = m_core.nowIso();
            if (!m_expensePort.writeExpenseBillRow(scope, bill, true, error)) return false;
            // The set-off is a payment out of payables: with the return's
            // journal (Dr 2000) payables fall once, and no money moves.
            BillPayment setOff;
            setOff.bill_id = bill.id;
            setOff.payment_date = m_core.todayIso();
            setOff.amount = applied;
            setOff.account_code = QStringLiteral("2000");
            setOff.payment_method = QStringLiteral("Debit Note ") + r.return_number;
            if (!BillPaymentsTable(m_core).insert(scope, tenant, setOff))
                return fail(error, QStringLiteral("The return could not be saved."));
            left -= applied;
        }
    }
    // Either value alone is enough for a journal: goods carried at nothing can still earn a
    // credit, and goods returned for nothing still leave the stock account. Credit that found no
    // open bill is part of the debit to 2000 all the same.
    if (r.total_return_amount > 0.005 || carried > 0.005) {
        m_chartPort.ensureDefaultChartOfAccounts(tenant);
        JournalEntry j;
        j.id = VaultCore::newUuid();
        j.tenant_id = tenant;
        j.entry_date = m_core.todayIso();
        j.memo = QStringLiteral("Supplier Purchase Return %1 to %2 (%3 %4 %5)")
                     .arg(r.return_number, r.vendor_name, fixed(r.qty_returned, 2), r.unit, r.item_name);
        j.source = QStringLiteral("manual");
        j.created_at = r.created_at;
        // The supplier owes (or refunds) what the return's document says;
        // the stock leaves at what it was carried at; what the two differ by
        // is the price the goods were returned at against their cost, on
        // Stock Differences where the owner sees it.
        j.lines.clear();
        if (r.total_return_amount > 0.005)
            j.lines.push_back(refund ? journalLine("1010", "Business Bank / Cash Refund", r.total_return_amount, 0,
                                                   j.memo)
                                     : journalLine("2000", "Accounts Payable (Supplier Debit Note)",
                                                   r.total_return_amount, 0, j.memo));
        if (carried > 0.005) j.lines.push_back(journalLine("1200", "Merchandise Inventory Asset", 0, carried, j.memo));
        // Returned at 100 but carried at 80, the goods give a debit of 100, a credit of 80 on 1200
        // and a credit of 20 for the gap. With the figures swapped, the gap becomes a debit of 20.
        const double gap = r.total_return_amount - carried;
        if (std::abs(gap) > 0.005)
            j.lines.push_back(journalLine(stockmoves::kStockDifferencesAccountCode, stockmoves::kStockDifferencesAccountName,
                                          gap < 0 ? -gap : 0, gap > 0 ? gap : 0, j.memo));
        // The gap line lifts the smaller side to the larger one, so the larger of the two values
        // is the total of both sides.
        j.total_debit = std::max(r.total_return_amount, carried);
        j.total_credit = j.total_debit;
        if (!m_journalPort.prepareJournalEntry(j, error) ||
            !m_journalPort.writeJournalRow(scope, j, true, error))
            return false;
        r.journal_number = j.entry_number;
    }
    const QString summary = QStringLiteral("Issued Supplier Debit Note %1 to %2 (%3 %4 of %5 = %6 %7)")
                                .arg(r.return_number, r.vendor_name, fixed(r.qty_returned, 2), r.unit,
                                     r.item_name, r.currency, fixed(r.total_return_amount, 2));
    if (!scope.appendAudit(tenant, QStringLiteral("supplier_purchase_return"), QStringLiteral("info"),
                           summary))
        return fail(error, QStringLiteral("The return could not be added to the audit log."));
    if (!m_tillRegisters.prependToCollection(scope, loaded, r, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The return could not be saved."))) return false;
    ret = r;
    return true;
}

// Stores the reading whether or not it lies within the band; an excursion changes only the wording
// and the severity of the audit line.
bool StockOperations::recordColdChainTempLog(const QString &tenantId, ColdChainTempLog &log, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (log.unit_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter fridge, freezer, milk-cooler, or cold-room unit name."));
    ColdChainTempLog l = log;
    // Limits entered the wrong way round are swapped, and the stored log keeps them in the
    // corrected order.
    if (l.min_allowed_temp_c > l.max_allowed_temp_c) std::swap(l.min_allowed_temp_c, l.max_allowed_temp_c);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the reading was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kColdChainTempLogsPrefix, tenant, "cold-chain temperature logs");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (l.id.isEmpty()) l.id = VaultCore::newUuid();
    l.tenant_id = tenant;
    if (l.log_number.isEmpty())
        l.log_number = m_store.nextReference(loaded, "log_number", QStringLiteral("COLD-LOG-"),
                                                      QStringLiteral("COLD-LOG-"));
    if (l.inspector_name.trimmed().isEmpty()) l.inspector_name = m_core.currentOperatorName();
    if (l.recorded_at.isEmpty()) l.recorded_at = m_core.nowIso();
    // The limits themselves are allowed: in a band of 2 to 8, a reading of 8.0 is compliant and
    // 8.1 is an excursion. The margin only absorbs floating-point noise.
    const bool excursion = l.recorded_temp_c < l.min_allowed_temp_c - 0.000001 ||
                           l.recorded_temp_c > l.max_allowed_temp_c + 0.000001;
    const QString summary =
        QStringLiteral("Cold-Chain %1 (%2): %3°C [Band %4°C..%5°C] — %6")
            .arg(l.log_number, l.unit_name, fixed(l.recorded_temp_c, 1), fixed(l.min_allowed_temp_c, 1),
                 fixed(l.max_allowed_temp_c, 1),
                 excursion ? QStringLiteral("EXCURSION ALERT") : QStringLiteral("COMPLIANT"));
    if (!scope.appendAudit(tenant, QStringLiteral("cold_chain_temp_log"),
                           excursion ? QStringLiteral("warning") : QStringLiteral("info"), summary))
        return fail(error, QStringLiteral("The reading could not be added to the audit log."));
    if (!m_tillRegisters.prependToCollection(scope, loaded, l, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The reading could not be saved."))) return false;
    log = l;
    return true;
}

// Compares the measured level with the one the meter readings imply and logs the result. It moves
// no stock and posts no journal.
bool StockOperations::recordBulkTankDipLog(const QString &tenantId, BulkTankDipLog &log, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (log.tank_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter fuel, LPG, or borehole water tank identifier."));
    BulkTankDipLog l = log;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the dip was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kBulkTankDipLogsPrefix, tenant, "tank dip logs");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (l.id.isEmpty()) l.id = VaultCore::newUuid();
    l.tenant_id = tenant;
    if (l.dip_number.isEmpty())
        l.dip_number = m_store.nextReference(loaded, "dip_number", QStringLiteral("TNK-DIP-"),
                                                      QStringLiteral("TNK-DIP-"));
    if (l.inspector_name.trimmed().isEmpty()) l.inspector_name = m_core.currentOperatorName();
    if (l.currency.isEmpty()) l.currency = m_store.collectionCurrency();
    if (l.recorded_at.isEmpty()) l.recorded_at = m_core.nowIso();
    // Opening 5000 plus 2000 delivered less 1500 dispensed gives 5500 expected; a dip of 5450 is a
    // variance of -50. The expected level never goes below 0, even if more was metered than the
    // tank held.
    const double expected =
        std::max(0.0, l.opening_dip_liters + l.deliveries_added_liters - l.metered_dispensed_liters);
    const double variance = l.closing_physical_dip_liters - expected;
    // Only a shortage beyond the tolerance raises a warning; a surplus of any size is logged as
    // information. Taking the absolute value lets the tolerance be entered with either sign: with
    // 30 or -30, a variance of -50 is a loss.
    const bool loss = variance < -std::abs(l.allowed_tolerance_liters) - 0.000001;
    const QString summary = QStringLiteral("Tank Dip %1 (%2): Expected %3 L vs Physical %4 L (Var %5 L)")
                                .arg(l.dip_number, l.tank_name, fixed(expected, 1),
                                     fixed(l.closing_physical_dip_liters, 1), fixed(variance, 1));
    if (!scope.appendAudit(tenant, QStringLiteral("bulk_tank_dip_reconciliation"),
                           loss ? QStringLiteral("warning") : QStringLiteral("info"), summary))
        return fail(error, QStringLiteral("The dip could not be added to the audit log."));
    // The stored log holds the readings as entered; the expected level and the variance appear
    // only in the audit text.
    if (!m_tillRegisters.prependToCollection(scope, loaded, l, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The dip could not be saved."))) return false;
    log = l;
    return true;
}

} // namespace solvanta
