// Which products are about to run out, and the purchase orders that restock
// them: one order per supplier, numbered from the shared document series.
#pragma once

#include "data/ports/CataloguePort.h"
#include "data/ports/DocumentPort.h"
#include "data/ports/VendorPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/ReorderForecast.h"

#include <QStringList>

#include <vector>

namespace solvanta {

class Reorders {
public:
    Reorders(const DataContext &ctx, CataloguePort &cataloguePort, DocumentPort &documentPort,
             VendorPort &vendorPort);
    // Active products at or below their reorder point, out of stock, or with
    // 14 days of cover or less at the sales velocity of the last
    // `lookbackDays` (at least 1); each suggests enough to cover `coverDays`
    // (at least 7). Closest to running out first. Reads only.
    std::vector<ReorderForecastRow> buildStockOutForecast(const QString &tenantId, int lookbackDays,
                                                          int coverDays);

    // One "sent" purchase order per supplier (rows with a blank supplier go
    // to `defaultSupplierName`, else "Primary Wholesale Supplier"), suppliers
    // in ascending order; rows of 0.005 or less are left out. Returns how
    // many orders were saved; their numbers go to *numbers.
    //
    // An order the same run of rows already raised (same supplier, products,
    // quantities and costs, still open) is not raised twice unless
    // `raiseAgain` is set; the number of the order that stands goes to
    // *alreadyRaised instead.
    int createSmartReorderPurchaseOrders(const QString &tenantId, const std::vector<ReorderForecastRow> &rows,
                                         const QString &defaultSupplierName, QStringList *numbers = nullptr,
                                         bool raiseAgain = false, QStringList *alreadyRaised = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    CataloguePort &m_cataloguePort;
    DocumentPort &m_documentPort;
    VendorPort &m_vendorPort;
};

} // namespace solvanta
