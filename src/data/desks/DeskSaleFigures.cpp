#include "data/desks/DeskSaleFigures.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/ProductSale.h"

namespace solvanta {

double productSaleVat(VaultDatabase *vault, const QString &tenantId, const QString &currency,
                      const QString &itemId, double qty, double unitPrice)
{
    if (!vault || itemId.isEmpty() || !(unitPrice > 0)) return 0;
    const std::shared_ptr<const CatalogueSnapshot> catalogue =
        vault->catalogueSnapshot(tenantId.isEmpty() ? vault->currentTenantId() : tenantId);
    if (!catalogue) return 0;
    const auto row = catalogue->byId.constFind(itemId);
    if (row == catalogue->byId.constEnd()) return 0;
    return productSaleFigures(catalogue->rows[*row], qty, unitPrice, currency).tax;
}

} // namespace solvanta
