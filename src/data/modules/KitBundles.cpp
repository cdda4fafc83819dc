/*
 * Checks a product kit, completes its components from the catalogue, adds up what they would cost
 * separately and stores the kit in the tenant's register. The work is done on a copy that reaches
 * the caller only after a successful save.
 */
#include "data/modules/KitBundles.h"

#include "records/PurchasingModules.h"

namespace solvanta {

KitBundles::KitBundles(const DataContext &ctx) : m_tables(ctx.tables), m_store(ctx.collections) {}

namespace {

constexpr CollectionRules<ProductKitBundle> kKits{.prefix = kProductKitBundlesPrefix,
                                                  .label = "product kits",
                                                  .reference = &ProductKitBundle::kit_code,
                                                  .referenceFormat = "KIT-%1",
                                                  .currency = &ProductKitBundle::currency,
                                                  .createdAt = &ProductKitBundle::created_at};

} // namespace

bool KitBundles::saveProductKitBundle(const QString &tenantId, ProductKitBundle &kit, QString *error)
{
    if (kit.kit_name.trimmed().isEmpty() || !(kit.bundle_price > 0) || kit.components.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("Enter the kit's name, a bundle price above 0 and at least one component.");
        return false;
    }
    const QString tenant = m_store.resolveTenantId(tenantId);
    ProductKitBundle k = kit;
    QStringList ids;
    for (const ProductKitComponent &c : std::as_const(k.components))
        ids.append(c.item_id);
    double standalone = 0;
    // All component products are fetched in one read and matched by id below.
    const std::vector<InventoryItem> products = m_tables.inventory.readByIds(tenant, ids);
    for (ProductKitComponent &c : k.components) {
        const auto it = std::find_if(products.begin(), products.end(),
                                     [&](const InventoryItem &p) { return p.id == c.item_id; });
        // A component missing from the catalogue stays in the kit as entered and adds nothing to
        // the separate price.
        if (it == products.end()) continue;
        // A name already entered is kept, while the unit is always replaced by the catalogue's.
        if (c.item_name.isEmpty()) c.item_name = it->name;
        c.unit = it->unit;
        standalone += c.qty_per_kit * it->unit_price;
    }
    // Two units at 30 and one at 15 give 75. With no priced match, the kit keeps the figure it
    // came with.
    if (standalone > 0) k.standalone_sum_price = standalone;
    if (!m_store.saveCollectionRecord(kKits, tenant, k, error)) return false;
    kit = k;
    return true;
}

} // namespace solvanta
