/*
 * Receives imported goods at their full cost: freight, duty and clearing are spread over the
 * lines, and the resulting unit cost is blended into each catalogued product's average cost.
 * Totals are checked and added up first, because a line's share needs the sum of all lines. The
 * ModuleStore callback then fills in the lines, gathers the product changes in memory, writes
 * them, and posts one journal for goods plus overhead. Any refusal on the way makes the callback
 * fail as a whole.
 */
#include "data/modules/LandedCostShipments.h"
#include "data/desks/DeskStoredLists.h"
#include "vault/StockMoves.h"

#include <QHash>

#include <algorithm>

namespace solvanta {

LandedCostShipments::LandedCostShipments(const DataContext &ctx, ChartOfAccounts &chartOfAccounts,
                                         ModuleStore &moduleStore)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<LandedCostShipment> kShipments{.prefix = kLandedCostShipmentsPrefix,
                                                         .label = "landed cost shipments",
                                                         .reference = &LandedCostShipment::shipment_number,
                                                         .referenceFormat = "LC-%1",
                                                         .currency = &LandedCostShipment::currency,
                                                         .createdAt = &LandedCostShipment::created_at,
                                                         .createOnly = true};

// A line with no weight entered counts as 0.001 kg per unit, so it still carries a small share of
// the overhead and the total weight stays above zero.
double lineWeight(const LandedCostLine &l)
{
    return std::max(l.weight_kg_per_unit, 0.001) * l.qty_received;
}

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<LandedCostShipment>(kShipments.prefix, kShipments.label));

std::vector<LandedCostShipment> LandedCostShipments::loadLandedCostShipments(const QString &tenantId)
{
    return m_store.loadCollection(kShipments, tenantId);
}

bool LandedCostShipments::receiveLandedCostShipment(const QString &tenantId, LandedCostShipment &shipment,
                                                    QString *error)
{
    if (shipment.lines.isEmpty()) {
        if (error)
            *error = QStringLiteral("Add at least one imported product line to apportion landed costs.");
        return false;
    }
    double value = 0;
    double weight = 0;
    for (const LandedCostLine &l : std::as_const(shipment.lines)) {
        // Also keeps the later divisions sound: a positive quantity and cost on every line make
        // `value` positive.
        if (!(l.qty_received > 0) || !(l.fob_unit_cost > 0)) {
            if (error)
                *error = QStringLiteral("Each shipment line requires positive quantity and FOB unit cost.");
            return false;
        }
        value += l.qty_received * l.fob_unit_cost;
        weight += lineWeight(l);
    }
    const double overhead =
        shipment.freight_cost + shipment.customs_duty_cost + shipment.clearing_and_insurance_cost;
    if (overhead < 0) {
        if (error) *error = QStringLiteral("Freight, duty and clearing cannot be negative.");
        return false;
    }
    // Any basis other than "weight" splits by value, as does a shipment whose total weight is next
    // to nothing.
    const bool byWeight = shipment.allocation_basis == QLatin1String("weight") && weight > 0.001;
    m_chartOfAccounts.ensureDefaultChartOfAccounts(m_store.resolveTenantId(tenantId));

    return m_moduleStore.addRecord(
        kShipments, tenantId, shipment,
        [&](WriteScope &scope, const QString &tenant, LandedCostShipment &s,
            std::vector<LandedCostShipment> &stored, QString *err) {
            // The same shipment received again would add its stock twice.
            for (const LandedCostShipment &o : stored) {
                if (o.id != s.id) continue;
                if (err)
                    *err = QStringLiteral("Shipment %1 has already been received.").arg(o.shipment_number);
                return false;
            }
            // Each product once, carried from line to line, written at the end.
            std::vector<InventoryItem> products;
            // Holds positions rather than pointers, since push_back may move the products in
            // memory.
            QHash<QString, std::size_t> index;
            for (LandedCostLine &l : s.lines) {
                // By value, 10 units at 20 and 5 at 60 with an overhead of 50 have shares of 0.4
                // and 0.6, so they carry 20 and 30. Their landed unit costs become 22 and 66, and
                // 220 plus 330 equals the 550 posted below.
                const double share = byWeight ? lineWeight(l) / std::max(weight, 0.0001)
                                              : l.qty_received * l.fob_unit_cost / std::max(value, 0.0001);
                l.apportioned_overhead_total = share * overhead;
                l.landed_unit_cost =
                    l.apportioned_overhead_total / std::max(l.qty_received, 0.0001) + l.fob_unit_cost;
                // A line without a product, or one not found in the catalogue, still gets its
                // landed cost but changes no stock.
                if (l.item_id.isEmpty()) continue;
                auto at = index.constFind(l.item_id);
                if (at == index.constEnd()) {
                    InventoryItem product;
                    if (!m_tables.inventory.readById(tenant, l.item_id, &product)) continue; // not catalogued
                    // One product with variants refuses the whole shipment, not just its own line.
                    if (!product.variants.isEmpty()) {
                        if (err) *err = InventoryTable::variantStockRefusal(product);
                        return false;
                    }
                    at = index.insert(l.item_id, products.size());
                    products.push_back(product);
                }
                InventoryItem &p = products[*at];
                if (l.item_name.isEmpty()) l.item_name = p.name;
                l.unit = p.unit;
                // Stock below zero counts as none: receiving 10 onto -5 leaves 10, and the missing
                // units do not distort the average.
                const double q0 = std::max(0.0, p.stock_qty);
                // What was on hand keeps the cost it was carried at.
                const double c0 = std::max(p.cost_price, 0.0);
                const double q1 = q0 + l.qty_received;
                // Weighted average: 10 on hand at 16 and 10 received at 22 give 380 / 20 = 19. A
                // tracked product on a second line starts from this result, because `p` is the
                // carried copy.
                p.cost_price =
                    q1 > 0.0001 ? (q0 * c0 + l.qty_received * l.landed_unit_cost) / q1 : l.landed_unit_cost;
                // A product whose stock is not tracked takes the new cost, but its quantity stays
                // as it is.
                if (p.track_inventory) p.stock_qty = q1;
                p.updated_at = m_core.nowIso();
            }
            // Written after all lines are worked out, so a product on several lines is stored once
            // with its final figures.
            for (InventoryItem &p : products)
                if (!m_tables.inventory.upsert(scope, p, true, err,
                                               stockmoves::postedByRecord(stockmoves::kind::kReceipt, QString())))
                    return false;

            // Rounded once on the grand total, so rounding on single lines cannot add up to a
            // difference. Both journal lines use this one figure.
            const double landed = centsOf(value + overhead);
            JournalEntry entry;
            entry.tenant_id = tenant;
            entry.entry_date = m_core.todayIso();
            entry.memo =
                QStringLiteral("Import Landed-Cost Receipt %1 (%2)").arg(s.shipment_number, s.supplier_name);
            entry.source = QStringLiteral("manual");
            entry.created_at = s.created_at;
            entry.lines = {
                journalLine(QStringLiteral("1200"),
                            QStringLiteral("Inventory Asset (FOB + Apportioned Landed Duty/Freight)"), landed,
                            0, entry.memo),
                journalLine(QStringLiteral("2000"), QStringLiteral("Supplier, Customs & Clearing Payables"),
                            0, landed, entry.memo)};
            if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
            // Read after the journal is written, as the entry has no number before that.
            s.journal_number = entry.entry_number;
            return true;
        },
        error);
}

} // namespace solvanta
