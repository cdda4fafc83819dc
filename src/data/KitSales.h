// Quick sales outside the cart: a product kit sold at its bundle price (its
// components off stock and the paid receipt in one transaction), and the cart
// line a weighing-scale label stands for.
#pragma once

#include "data/TableOwners.h"
#include "data/TillRegisters.h"
#include "data/ports/CataloguePort.h"
#include "records/CartLine.h"
#include "records/Documents.h"

namespace solvanta {

class KitSales : public virtual TableOwners, public virtual TillRegisters, public virtual CataloguePort {
public:
    // Sells `quantity` kits: checks every tracked component, takes them off
    // stock and saves the paid receipt (copied to *receipt), all or nothing.
    bool sellKitBundle(const QString &tenantId, const QString &kitId, const QString &paymentMethod,
                       const QString &customerName, FinancialDocument *receipt, double quantity,
                       QString *error = nullptr);
    // The cart line of a scale label (weight or price embedded) for the
    // tenant's active product with that look-up code.
    bool resolveScaleBarcode(const QString &tenantId, const QString &code, CartLine *line);
    bool resolveScaleLabel(const QString &tenantId, const QString &code, CartLine *line)
    {
        return resolveScaleBarcode(tenantId, code, line);
    }
};

} // namespace solvanta
