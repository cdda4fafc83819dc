// What a desk's sale of a catalogue product adds in VAT, worked out while the
// operator types, so the customer's whole payment shows before it is taken.
#pragma once

#include <QString>

namespace solvanta {

class VaultDatabase;

// The VAT on `qty` of the product `itemId` at `unitPrice` (tax-exclusive),
// as the till charges it (records/ProductSale.h); 0 when no product is
// picked or the vault is not known.
double productSaleVat(VaultDatabase *vault, const QString &tenantId, const QString &currency,
                      const QString &itemId, double qty, double unitPrice);

} // namespace solvanta
