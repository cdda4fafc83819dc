// The catalogue as the inventory owner shares it with readers; apart from the
// owner so that the domains' headers stay light.
#pragma once

#include "records/ImportItemList.h"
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

// The figures of the inventory page's cards, over the active products.
struct CatalogueSummary {
    int products = 0;
    // Stock at selling price: a product without variants counts stock ×
    // price (a negative stock lowers it); a product with variants counts each
    // variant's positive stock at its price, or the product's when it has none.
    double stockValue = 0;
    int lowStock = 0; // tracked products at or below their alert level
    int expiring = 0; // products expired or expiring within 30 days
};

// What only the catalogue's own files carry, beside the `ImportItemField`
// bits the readers share: whether the product is taxed at all (its rate
// aside), and its variants, each on a row of its own below it.
namespace CatalogueField {
enum : unsigned {
    Taxable = 1u << 16,
    Variants = 1u << 17,
};
} // namespace CatalogueField

// One product row of an imported catalogue file and which of its fields the
// file carries (`ImportItemField` and `CatalogueField` bits); a matched
// product takes only those. With Variants, item.variants are the file's.
struct CatalogueImportRow {
    InventoryItem item;
    unsigned fields = 0;
};

struct CatalogueImportResult {
    int added = 0;
    int updated = 0;
    int unchanged = 0; // matched products the file gave nothing new
    int skipped = 0;   // rows without a name that matched nothing
};

} // namespace solvanta
