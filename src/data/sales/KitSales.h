// Quick sales outside the cart: a product kit sold at its bundle price (its
// components off stock and the paid receipt, which names each component that
// left with its cost, in one transaction), and the cart line a weighing-scale
// label stands for.
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/ports/CataloguePort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CartLine.h"
#include "records/Documents.h"

namespace solvanta {

class KitSales {
public:
    KitSales(const DataContext &ctx, CataloguePort &cataloguePort, TillRegisters &tillRegisters,
             DocumentParties &parties);
    // Sells `quantity` kits: checks every tracked component, takes them off
    // stock and saves the paid receipt (copied to *receipt), all or nothing.
    // The bundle's line carries the price; each tracked component follows on
    // a line of its own at no price with what it cost, so the books take the
    // components' cost to cost of goods as they leave.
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

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    CataloguePort &m_cataloguePort;
    TillRegisters &m_tillRegisters;
    DocumentParties &m_parties;
};

} // namespace solvanta
