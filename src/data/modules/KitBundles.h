// The product kit register ("product_kit_bundles_" + tenant id): a named
// bundle of catalogue products sold at one price. Selling a kit is the till's
// (KitSales); this is the register's saver.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"

namespace solvanta {

class KitBundles {
public:
    explicit KitBundles(const DataContext &ctx);
    // Upsert (KIT-nnnn). Component names and units come from the catalogue,
    // and the price of the components one by one is worked out now.
    bool saveProductKitBundle(const QString &tenantId, ProductKitBundle &kit, QString *error = nullptr);

private:
    DataTables &m_tables;
    CollectionStore &m_store;
};

} // namespace solvanta
