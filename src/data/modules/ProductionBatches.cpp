/*
 * Turns raw materials into finished stock and works out what a recipe costs. Running a batch goes
 * through one callback given to the module store: it refuses bad input, reads the materials,
 * checks their stock, and only then writes revaluations, material movements and the finished
 * product. The order matters, because later sums read the in-memory material copies that earlier
 * steps have changed. The costing arithmetic is static and free of storage, so the figures can
 * also be worked out without running a batch.
 */
#include "data/modules/ProductionBatches.h"
#include "vault/StockMoves.h"
#include "data/ports/StockPort.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace solvanta {

ProductionBatches::ProductionBatches(const DataContext &ctx, ModuleStore &moduleStore, ChartOfAccounts &chart)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_moduleStore(moduleStore), m_chart(chart)
{
}

namespace {

constexpr CollectionRules<ProductionBatch> kBatches{.prefix = kProductionBatchesPrefix,
                                                    .label = "production batches",
                                                    .reference = &ProductionBatch::batch_number,
                                                    .referenceFormat = "MFG-%1",
                                                    .currency = &ProductionBatch::currency,
                                                    .createdAt = &ProductionBatch::created_at,
                                                    .createOnly = true};

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

double ProductionBatches::defaultCost(const InventoryItem &item)
{
    // A cost price of 0 or below counts as not set: an item selling at 100 with no cost price is
    // costed at 70.
    return item.cost_price > 0 ? item.cost_price : 0.7 * item.unit_price;
}

RecipeCosting ProductionBatches::costRecipe(const std::vector<RecipeCostLine> &lines, double overhead,
                                            double output)
{
    RecipeCosting c;
    c.line_costs.reserve(lines.size());
    for (const RecipeCostLine &l : lines) {
        // A typed unit cost above 0 wins over the default; 0 means none was typed.
        const double cost = l.qty * (l.unit_cost > 0 ? l.unit_cost : l.default_cost);
        c.line_costs.push_back(cost);
        // The cost was pushed before this test, so line_costs keeps one entry per input line in
        // the same order, even for lines left out of the totals. The negated comparison also drops
        // a NaN quantity.
        if (!l.counted || !(l.qty > 0)) continue;
        ++c.ingredients;
        c.raw += cost;
    }
    c.overhead = std::max(overhead, 0.0);
    c.total = c.raw + c.overhead;
    // The floor on the output avoids a division by zero. With raw 800, overhead 200 and output 10,
    // the total is 1000, the unit cost 100, the suggested wholesale price 120 and the suggested
    // retail price 135.
    c.unit_cost = c.total / std::max(output, 0.0001);
    c.suggested_wholesale = c.unit_cost * 1.2;
    c.suggested_retail = c.unit_cost * 1.35;
    return c;
}

std::vector<ProductionBatch> ProductionBatches::loadProductionBatches(const QString &tenantId)
{
    return m_store.loadCollection(kBatches, tenantId);
}

bool ProductionBatches::executeProductionBatch(const QString &tenantId, ProductionBatch &batch,
                                               QString *error, bool saveRecipe, double newRetailPrice,
                                               double newWholesalePrice)
{
    // Written as a negation so that a NaN quantity is refused along with zero and negative ones.
    if (batch.finished_item_id.trimmed().isEmpty() || !(batch.planned_qty > 0)) {
        if (error) *error = QStringLiteral("Select a finished product and batch quantity > 0.");
        return false;
    }
    return m_moduleStore.addRecord(
        kBatches, tenantId, batch,
        [&](WriteScope &scope, const QString &tenant, ProductionBatch &b,
            std::vector<ProductionBatch> &stored, QString *err) {
            // A batch whose id is already stored is refused before any stock is touched; running
            // it again would consume the materials a second time.
            for (const ProductionBatch &o : stored) {
                if (o.id != b.id) continue;
                if (err) *err = QStringLiteral("Batch %1 has already been run.").arg(o.batch_number);
                return false;
            }
            InventoryItem product;
            if (!m_tables.inventory.readById(tenant, b.finished_item_id, &product)) {
                if (err) *err = QStringLiteral("Selected finished product was not found.");
                return false;
            }
            // The run changes the single stock_qty of an item, so a product that has variants is
            // refused here, and a material that has them is refused further down.
            if (!product.variants.isEmpty()) {
                if (err) *err = InventoryTable::variantStockRefusal(product);
                return false;
            }
            b.finished_item_name = product.name;
            b.unit = product.unit.isEmpty() ? QStringLiteral("pcs") : product.unit;
            // The recipe is copied into the batch itself, so the batch record holds the components
            // it was run with even if the product's recipe changes later.
            if (b.components.isEmpty()) b.components = product.bom;
            if (b.components.isEmpty()) {
                if (err)
                    *err = QStringLiteral("Define at least one raw material / recipe component (BOM) first.");
                return false;
            }

            // Check pass: each raw material once, with the need of all the
            // components that name it.
            const double planned = b.planned_qty;
            // materials and needs run in parallel, and index maps an item id to its position in
            // both. The later loops rely on these positions, so neither vector may be reordered or
            // shortened.
            std::vector<InventoryItem> materials;
            std::vector<double> needs;
            QHash<QString, std::size_t> index;
            std::vector<RecipeCostLine> costLines;
            for (const BomComponent &c : std::as_const(b.components)) {
                // The product was read into its own copy above and is written last. If it were
                // also a material, that final write would overwrite the stock taken from it.
                if (c.component_item_id == product.id) {
                    if (err)
                        *err =
                            QStringLiteral("A raw material cannot be the same item as the finished product.");
                    return false;
                }
                auto at = index.constFind(c.component_item_id);
                if (at == index.constEnd()) {
                    InventoryItem material;
                    if (!m_tables.inventory.readById(tenant, c.component_item_id, &material)) {
                        if (err) *err = QStringLiteral("Raw material not found: ") + c.component_name;
                        return false;
                    }
                    if (!material.variants.isEmpty()) {
                        if (err) *err = InventoryTable::variantStockRefusal(material);
                        return false;
                    }
                    // The size is taken before the push, so it equals the position the new
                    // material is about to get.
                    at = index.insert(c.component_item_id, materials.size());
                    materials.push_back(material);
                    needs.push_back(0);
                }
                const InventoryItem &m = materials[*at];
                const double need = c.qty_per_unit * planned;
                // Needs add up per material while cost lines stay per component. For 50 planned
                // units, two components of the same material at 2 and 0.5 per unit need 125
                // together, but give cost lines of 100 and 25.
                needs[*at] += need;
                costLines.push_back({need, c.unit_cost, defaultCost(m), true});
            }
            for (std::size_t i = 0; i < materials.size(); ++i) {
                const InventoryItem &m = materials[i];
                // The small allowance keeps floating-point rounding in the summed needs from
                // refusing a batch that uses up exactly what is in stock. Materials without
                // tracked stock are not checked.
                if (m.track_inventory && needs[i] > m.stock_qty + 0.000001) {
                    if (err)
                        *err = QStringLiteral("Insufficient raw material %1: need %2 %3, have %4 %3.")
                                   .arg(m.name, twoDecimals(needs[i]), m.unit, twoDecimals(m.stock_qty));
                    return false;
                }
            }

            // The materials leave stock into the batch, and the batch enters
            // stock as its product.
            const stockmoves::Reason batchOut =
                stockmoves::postedByRecord(stockmoves::kind::kProductionOut, b.batch_number);
            // Consume: a component's own cost becomes its material's cost.
            for (const BomComponent &c : std::as_const(b.components)) {
                // A reference, not a copy: the new cost must be in materials before the consumed
                // value is summed and the stock is moved below.
                InventoryItem &m = materials[index.value(c.component_item_id)];
                // Differences up to 0.001 are treated as the same cost and cause no revaluation.
                if (c.unit_cost > 0 && std::abs(c.unit_cost - m.cost_price) > 0.001) {
                    m.cost_price = c.unit_cost;
                    m.updated_at = m_core.nowIso();
                    if (!m_tables.inventory.upsert(
                            scope, m, true, err,
                            stockmoves::against(stockmoves::kind::kRevaluation,
                                                QLatin1String(stockmoves::kStockDifferencesAccountCode),
                                                b.batch_number)))
                        return false;
                }
            }
            // Made before the product's stock entry, which names this account as its counter
            // account.
            if (!m_chart.ensureLedgerAccountIn(scope, tenant, QLatin1String(stockmoves::kProductionCostAccountCode),
                                               QLatin1String(stockmoves::kProductionCostAccountName),
                                               QStringLiteral("COGS"), QStringLiteral("CostOfGoodsSold"))) {
                if (err) *err = QStringLiteral("The production-cost account could not be made.");
                return false;
            }
            // What the materials were carried at as they leave.
            double consumed = 0;
            // Summed after the revaluations, so a typed cost already counts. Untracked or inactive
            // materials add nothing here, though their cost is still part of the batch total.
            for (std::size_t i = 0; i < materials.size(); ++i)
                if (materials[i].track_inventory && materials[i].is_active)
                    consumed += needs[i] * std::max(materials[i].cost_price, 0.0);
            for (std::size_t i = 0; i < materials.size(); ++i) {
                InventoryItem &m = materials[i];
                if (m.track_inventory) {
                    if (!m_moduleStore.moveModuleStock(scope, tenant, m, -needs[i], batchOut, err)) return false;
                    continue;
                }
                // A material whose stock is not kept was never short; what is
                // recorded of it still goes down, and stops at 0.
                const double from = m.stock_qty;
                m.stock_qty = std::max(0.0, from - needs[i]);
                m.updated_at = m_core.nowIso();
                if (!m_tables.inventory.upsert(scope, m, true, err, batchOut)) return false;
                // The summary gets the full need as well as the real before and after figures:
                // with 3 recorded and 5 needed, it is passed -5, 3 and 0.
                if (!scope.appendAudit(tenant, QStringLiteral("stock_adjust"), QStringLiteral("warning"),
                                       stockAdjustmentSummary(m.name, -needs[i], from, m.stock_qty, m.unit))) {
                    if (err) *err = QStringLiteral("The stock change could not be added to the audit log.");
                    return false;
                }
            }

            const RecipeCosting costing = costRecipe(costLines, b.labour_overhead_cost, planned);
            const double total = costing.total;
            b.raw_material_cost = costing.raw;
            b.computed_unit_cost = costing.unit_cost;
            const double s = std::max(product.stock_qty, 0.0);
            // What was on hand keeps the cost it was carried at (0 included).
            const double c0 = std::max(product.cost_price, 0.0);
            // Weighted average of old stock and new batch: 10 on hand at 80 plus 10 made for 1000
            // gives (800 + 1000) / 20 = 90. Stock below 0 counts as 0. The test guards the
            // division when the combined quantity is almost nothing.
            product.cost_price =
                s + planned > 0.0001 ? (s * c0 + total) / (s + planned) : b.computed_unit_cost;
            product.stock_qty = s + planned;
            if (saveRecipe) product.bom = b.components;
            if (newRetailPrice > 0) product.unit_price = newRetailPrice;
            if (newWholesalePrice > 0) {
                product.wholesale_price = newWholesalePrice;
                // A wholesale price gets a minimum quantity of 10 only when the product has none
                // set; an existing minimum is kept.
                if (product.wholesale_min_qty <= 0) product.wholesale_min_qty = 10;
            }
            product.updated_at = m_core.nowIso();
            stockmoves::Reason made = stockmoves::against(
                stockmoves::kind::kProductionIn, QLatin1String(stockmoves::kProductionCostAccountCode), b.batch_number);
            // The part of the batch's cost that the materials' carried value does not cover. With
            // a total of 1000 and 800 consumed, 200 is set against the production-cost account.
            made.counterValue = total - consumed;
            if (!m_tables.inventory.upsert(scope, product, true, err, made)) return false;
            b.status = QStringLiteral("completed");
            return true;
        },
        error);
}

} // namespace solvanta
