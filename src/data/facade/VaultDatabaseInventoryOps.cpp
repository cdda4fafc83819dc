// The facade's forwarders for the inventory operations' own reads and writes:
// several bin labels at once, every location balance in one read, and the
// figures that the operations' dialogs show as their postings book them.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

WarehouseBalanceSheet VaultDatabase::warehouseLocationBalances(const QString &tenantId)
{
    return m_domains->warehouseLocations.warehouseLocationBalances(tenantId);
}

bool VaultDatabase::setItemBinLocations(const QString &tenantId, const QHash<QString, QString> &labels,
                                        QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->warehouseLocations.setItemBinLocations(tenantId, labels, error);
}

double VaultDatabase::stockTakeUnitCost(const InventoryItem &item, const QString &variantId)
{
    const ProductVariant *variant = nullptr;
    for (const ProductVariant &v : item.variants)
        if (!variantId.isEmpty() && v.id == variantId) variant = &v;
    return StockAdjustments::stockTakeUnitCost(item, variant);
}

double VaultDatabase::consignmentExpectedAmount(const ConsignmentLoadout &loadout, double unsoldQty)
{
    return ConsignmentLoadouts::consignmentExpectedAmount(loadout, unsoldQty);
}

RecipeCosting VaultDatabase::costRecipe(const std::vector<RecipeCostLine> &lines, double overhead,
                                        double output)
{
    return ProductionBatches::costRecipe(lines, overhead, output);
}

double VaultDatabase::productionDefaultCost(const InventoryItem &item)
{
    return ProductionBatches::defaultCost(item);
}

} // namespace solvanta
