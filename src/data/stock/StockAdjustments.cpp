/*
 * Corrects stock in two ways, by posting a physical count and by breaking bulk packs into smaller
 * units. Both load the products inside a write scope, change the copies in memory, and store them
 * through the inventory table with a reason for the stock move. Returning before the commit leaves
 * nothing of the correction stored. The stock-take also books the net change in value as a journal
 * in the same scope, while a conversion posts no journal here and moves the cost through the
 * target's average cost instead.
 */
#include "data/stock/StockAdjustments.h"

#include "data/stock/StockValue.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace solvanta {

StockAdjustments::StockAdjustments(const DataContext &ctx, ChartPort &chartPort, JournalPort &journalPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_chartPort(chartPort), m_journalPort(journalPort)
{
}

namespace {

JournalLine journalLine(const char *code, const char *name, double debit, double credit, const char *memo)
{
    JournalLine l;
    l.account_code = QString::fromLatin1(code);
    l.account_name = QString::fromLatin1(name);
    l.debit = debit;
    l.credit = credit;
    l.memo = QString::fromLatin1(memo);
    return l;
}

} // namespace

// Costs of 0.001 or less count as not set. With no cost on either record, a variant priced at 100
// is worth 70; a variant without a price of its own uses the product's price.
double StockAdjustments::stockTakeUnitCost(const InventoryItem &item, const ProductVariant *variant)
{
    if (variant && variant->cost_price > 0.001) return variant->cost_price;
    if (item.cost_price > 0.001) return item.cost_price;
    const double price = variant && variant->unit_price > 0 ? variant->unit_price : item.unit_price;
    return 0.7 * price;
}

// All lines are applied to copies in memory before the first row is stored, so a refused line
// stops the sheet before any product is written. If two lines name the same product or variant,
// the later count stands.
bool StockAdjustments::postStockTakeVariances(const QString &tenantId,
                                              const std::vector<StockCountLine> &lines, const QString &memo,
                                              JournalEntry *posted, QString *error)
{
    if (lines.empty()) return fail(error, QStringLiteral("The stock-take sheet has no lines."));
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    // The accounts the journal names; seeding commits on its own and only
    // where a business has no chart yet.
    m_chartPort.ensureDefaultChartOfAccounts(tenant);

    JournalEntry entry;
    bool journalPosted = false;
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the stock-take was not posted.")))
            return false;

        QStringList ids;
        for (const StockCountLine &line : lines)
            ids.append(line.item_id);
        std::vector<InventoryItem> products = m_tables.inventory.readByIds(tenant, ids);
        // The lists products, before and touched share one index, so products must not be
        // reordered or resized from here on.
        const std::vector<InventoryItem> before = products; // as stored, before the count
        std::vector<bool> touched(products.size(), false);
        const QString now = m_core.nowIso();
        double net = 0;
        int adjusted = 0;
        for (const StockCountLine &line : lines) {
            // Stock is never set below 0, so a count below zero counts as 0
            // and is valued as the 0 it sets, never as the negative typed.
            const double counted = line.counted_qty < 0 ? 0 : line.counted_qty;
            // The sheet's own system quantity decides whether a line counts as a difference; what
            // gets stored is the count itself, not the difference added to the present stock.
            if (std::abs(counted - line.system_qty) < 0.0001) continue;
            const auto it = std::find_if(products.begin(), products.end(),
                                         [&](const InventoryItem &p) { return p.id == line.item_id; });
            // A line for a product this business does not have is skipped without an error.
            if (it == products.end()) continue;
            ProductVariant *variant = nullptr;
            if (!it->variants.isEmpty()) {
                // Stock kept per variant is counted per variant; a count of
                // the product alone would be undone by the roll-up.
                if (line.variant_id.isEmpty()) return fail(error, InventoryTable::variantStockRefusal(*it));
                for (ProductVariant &v : it->variants)
                    if (v.id == line.variant_id) variant = &v;
                if (!variant) return fail(error, InventoryTable::missingVariantRefusal(*it, line.variant_id));
                variant->stock_qty = counted;
            } else {
                it->stock_qty = counted;
            }
            it->updated_at = now;
            touched[std::size_t(it - products.begin())] = true;
            // Counts lines rather than products: two variants of one product add 2 to the number
            // in the default memo.
            ++adjusted;
        }
        if (adjusted == 0) return true; // nothing to post; the transaction rolls back empty
        // The count is posted at what the books carry the stock at: the
        // change of each product's value at cost, exactly what its stock
        // move records. A cost typed on the sheet (or 70 % of the price of
        // a product carried at none) values nothing the books hold, so it
        // neither revalues the rest of the stock nor leaves a gap.
        for (std::size_t i = 0; i < products.size(); ++i) {
            if (!touched[i]) continue;
            // The roll-up must come before the valuation and the upsert, so that both work with
            // the product as its counted variants leave it.
            if (!products[i].variants.isEmpty()) InventoryTable::rollUpVariants(products[i]);
            // Losses and gains offset each other: one product down by 100 and another up by 30
            // give a net of -70, posted as a single journal of 70.
            net += stockValueAtCost(products[i]) - stockValueAtCost(before[i]);
            if (!m_tables.inventory.upsert(scope, products[i], true, error,
                                           stockmoves::postedByRecord(stockmoves::kind::kCount, QString())))
                return false;
        }

        // Below 0.01 there is no journal, but the counted stock is still saved.
        if (std::abs(net) >= 0.01) {
            const double value = std::abs(net);
            entry.id = VaultCore::newUuid();
            entry.tenant_id = tenant;
            entry.source = QStringLiteral("stock_take");
            entry.entry_date = m_core.todayIso();
            entry.created_at = now;
            entry.memo =
                memo.trimmed().isEmpty()
                    ? QStringLiteral("Physical Stock-Take Variance Audit (%1 item(s) adjusted)").arg(adjusted)
                    : memo.trimmed();
            // A loss debits 5000 and credits 1200; a surplus books the same accounts the other way
            // round. The value is positive in both cases.
            if (net < 0) {
                entry.lines = {journalLine("5000", "Cost of Goods Sold (Purchases)", value, 0,
                                           "Inventory shrinkage on physical count"),
                               journalLine("1200", "Merchandise Inventory Asset", 0, value,
                                           "Physical count inventory write-down")};
            } else {
                entry.lines = {journalLine("1200", "Merchandise Inventory Asset", value, 0,
                                           "Physical count inventory surplus"),
                               journalLine("5000", "Cost of Goods Sold (Purchases)", 0, value,
                                           "Inventory surplus adjustment")};
            }
            if (!m_journalPort.prepareJournalEntry(entry, error)) return false;
            if (!m_journalPort.writeJournalRow(scope, entry, true, error)) return false;
            journalPosted = true;
        }
        scope.dataChanged();
        if (!scope.commit(error, QStringLiteral("The stock-take could not be posted."))) return false;
    }
    // Filled only after the commit, and left untouched when the count needed no journal.
    if (journalPosted && posted) *posted = entry;
    return true;
}

// Reads both products, checks them, then moves quantity and cost together. Both rows are stored in
// one scope, so units cannot leave the source without reaching the target.
bool StockAdjustments::convertBreakBulk(const QString &tenantId, const QString &sourceItemId,
                                        const QString &targetItemId, double quantity, double unitsPerSource,
                                        QString *message, QString *error)
{
    if (sourceItemId.isEmpty() || targetItemId.isEmpty() || sourceItemId == targetItemId)
        return fail(error, QStringLiteral("Choose two different products to convert between."));
    // Written as negated comparisons so that NaN is refused too.
    if (!(quantity > 0.0001) || !(unitsPerSource > 0.0001))
        return fail(error, QStringLiteral("Enter a quantity and a pack size above 0."));
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    QString confirmation;
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; nothing was converted."))) return false;
        std::vector<InventoryItem> products =
            m_tables.inventory.readByIds(tenant, {sourceItemId, targetItemId});
        // Returns a pointer into products, which stays valid because the vector is not resized
        // afterwards.
        auto find = [&](const QString &id) {
            const auto it = std::find_if(products.begin(), products.end(),
                                         [&](const InventoryItem &p) { return p.id == id; });
            return it == products.end() ? nullptr : &*it;
        };
        InventoryItem *source = find(sourceItemId);
        InventoryItem *target = find(targetItemId);
        if (!source || !target) return fail(error, QStringLiteral("The product was not found."));
        if (!source->variants.isEmpty()) return fail(error, InventoryTable::variantStockRefusal(*source));
        if (!target->variants.isEmpty()) return fail(error, InventoryTable::variantStockRefusal(*target));
        // The small margin lets a conversion of the entire stock pass despite floating-point
        // noise. A source without stock tracking may convert more than it shows; its stock then
        // stops at 0.
        if (source->track_inventory && quantity > source->stock_qty + 0.000001)
            return fail(error, QStringLiteral("Not enough stock of %1 to convert.").arg(source->name));

        source->stock_qty = std::max(source->stock_qty - quantity, 0.0);
        source->updated_at = m_core.nowIso();
        const double produced = quantity * unitsPerSource;
        // A source carried without a cost leaves the target's cost as it is, rather than averaging
        // in a zero.
        if (source->cost_price > 0.001) {
            const double incoming = source->cost_price / unitsPerSource;
            const double existing = std::max(target->stock_qty, 0.0);
            if (produced + existing > 0.0001) {
                // What was on hand keeps the cost it was carried at.
                const double current = std::max(target->cost_price, 0.0);
                // Two cartons at 240 holding 24 units each bring 48 units at 10. With 12 on hand
                // at 8 the new cost is (96 + 480) / 60 = 9.6. This has to run before the target's
                // stock is raised, since it needs the old quantity.
                target->cost_price = (current * existing + incoming * produced) / (produced + existing);
            }
        }
        target->stock_qty = std::max(target->stock_qty + produced, 0.0);
        target->updated_at = source->updated_at;
        // One product broken into another: the cost moves with the units.
        const stockmoves::Reason converted = stockmoves::postedByRecord(stockmoves::kind::kConverted, QString());
        if (!m_tables.inventory.upsert(scope, *source, true, error, converted)) return false;
        if (!m_tables.inventory.upsert(scope, *target, true, error, converted)) return false;
        scope.dataChanged();
        scope.committed(QStringLiteral("Break-bulk stock converted"));
        if (!scope.commit(error, QStringLiteral("The conversion could not be saved."))) return false;
        // Built here because source and target point into a list that ends with this block; the
        // caller receives it only after a successful commit.
        confirmation = QStringLiteral("Converted %1 %2 of '%3' into +%4 %5 of '%6'.")
                           .arg(QString::number(quantity, 'f', 2), source->unit, source->name,
                                QString::number(produced, 'f', 2), target->unit, target->name);
    }
    if (message) *message = confirmation;
    return true;
}

} // namespace solvanta
