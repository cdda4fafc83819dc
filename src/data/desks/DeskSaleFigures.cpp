/*
 * Looks the product up in the vault and takes the tax from the shared sale figures, so nothing is
 * stored.
 */
#include "data/desks/DeskSaleFigures.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/ProductSale.h"

namespace solvanta {

double productSaleVat(VaultDatabase *vault, const QString &tenantId, const QString &currency,
                      const QString &itemId, double qty, double unitPrice)
{
    // Written as !(unitPrice > 0) so that NaN is turned away too.
    if (!vault || itemId.isEmpty() || !(unitPrice > 0)) return 0;
    InventoryItem product;
    if (!vault->inventoryItemById(tenantId.isEmpty() ? vault->currentTenantId() : tenantId, itemId, &product))
        return 0;
    return productSaleFigures(product, qty, unitPrice, currency).tax;
}

} // namespace solvanta
