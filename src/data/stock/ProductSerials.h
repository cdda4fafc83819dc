// Serial- and IMEI-numbered units (`product_serials`): listing, finding one
// unit by its number, and registering a batch of new units for a product.
#pragma once

#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <QStringList>

#include <vector>

namespace solvanta {

class ProductSerials {
public:
    explicit ProductSerials(const DataContext &ctx);
    // Newest first, then by serial number; filters ignored when blank.
    std::vector<ProductSerial> listProductSerials(const QString &tenantId, const QString &itemId,
                                                  const QString &status);
    // By serial number, ignoring ASCII letter case.
    bool findProductSerial(const QString &tenantId, const QString &serialNumber,
                           ProductSerial *found = nullptr);
    // Inserts the new serials (blank ones and ones the tenant already has,
    // in any ASCII letter case, are skipped) and, with addToStock, raises the
    // product's (or the variant's) stock by the number inserted, all in one
    // transaction. A warranty below 1 means the product's own. Returns the
    // number inserted; 0 with the reason when nothing could be stored.
    int registerProductSerial(const QString &tenantId, const QString &itemId, const QString &variantId,
                              const QStringList &serialNumbers, int warrantyMonths, bool addToStock,
                              QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
