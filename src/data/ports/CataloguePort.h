// What another domain may ask of the catalogue: its products, and the reading
// of a scale label. Catalogue implements it; stock and serial writes go through
// the inventory and serials table owners.
#pragma once

#include "records/Products.h"

#include <QString>

#include <vector>

namespace solvanta {

class CataloguePort {
public:
    virtual ~CataloguePort() = default;
    // The tenant's products by name (byte order), with variants, recipe and
    // bin location; only active ones when asked. Empty on failure.
    virtual std::vector<InventoryItem> listInventoryItems(const QString &tenantId, bool activeOnly) = 0;

    static ScaleBarcode parseScaleBarcode(const QString &text);
};

} // namespace solvanta
