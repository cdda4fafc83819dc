// The catalogue as the inventory owner shares it with readers; apart from the
// owner so that the domains' headers stay light.
#pragma once

#include "records/Products.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

namespace solvanta {

// The products of one business as last read, shared read-only with every
// reader (a copy is never made for a read).
struct CatalogueSnapshot {
    struct BarcodeHit {
        std::size_t row = 0;
        QString variantId; // empty: the product's own barcode
    };
    QString tenantId;
    std::vector<InventoryItem> rows;      // by name (byte order), without bin locations
    QHash<QString, std::size_t> byId;     // row index by product id
    QHash<QString, BarcodeHit> byBarcode; // by trimmed barcode: products first, then variants
    std::vector<QString> searchText;      // per row: lower-cased name, SKU and barcode
};

} // namespace solvanta
