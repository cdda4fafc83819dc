// The product catalogue (`inventory_items`, with each product's bin location
// kept apart per tenant), the scale-label parser and the picking-slip order.
//
// Listing serves from a cache of parsed rows that is rebuilt only when an
// inventory_items row changed (whoever changed it); the bin-location map is
// re-read only when the settings store changed. Stock operations read just
// the products they touch, by id, inside their own transaction.
#pragma once

#include "data/CollectionStore.h"
#include "data/TableVersions.h"
#include "records/Products.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <vector>

namespace solvanta {

// A weight or price label printed by a shop scale.
struct ScaleBarcode {
    bool valid = false;
    bool price_embedded = false; // the value is a price, not a weight
    QString item_code;           // five digits, leading zeros kept
    double weight_kg = 0;
    double price = 0; // whole currency units
};

// Walking order of a picking slip: lines with a bin first, bins compared
// ignoring case (as text: A-10 before a-9), then product names ignoring case.
bool binPickOrderLess(const QString &binA, const QString &nameA, const QString &binB, const QString &nameB);
template <class Line> bool binPickOrderLess(const Line &a, const Line &b)
{
    return binPickOrderLess(a.bin_location, a.name, b.bin_location, b.name);
}

class Catalogue : public virtual CollectionStore, public virtual TableVersions {
public:
    // The tenant's products by name (byte order), with variants, recipe and
    // bin location; only active ones when asked. Empty on failure.
    std::vector<InventoryItem> listInventoryItems(const QString &tenantId, bool activeOnly);
    // Active products that track stock and are at or below their threshold.
    std::vector<InventoryItem> listLowStockItems(const QString &tenantId);

    // Rolls a product with variants up from them (stock, lowest price), then
    // upserts the row with its outbox entry (when asked) and its bin location
    // in one transaction. The caller provides id and tenant; an id that
    // belongs to another business is refused. Emits dataChanged and
    // vaultCommitted ("Inventory item saved").
    bool saveInventoryItem(const InventoryItem &item, bool enqueue, QString *error = nullptr);
    // Takes the product out of the active catalogue (the row stays).
    bool deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error = nullptr);

    static ScaleBarcode parseScaleBarcode(const QString &text);

    // The 23-member outbox payload of a product.
    static QJsonObject inventoryItemOutboxPayload(const InventoryItem &item);
    // The variant roll-up a save applies.
    static void rollUpVariants(InventoryItem &item);

protected:
    // For stock operations, with the mutex held (inside their transaction):
    // the tenant's products with these ids, in no particular order.
    std::vector<InventoryItem> readInventoryItemsById(const QString &tenantId, const QStringList &ids);
    // Id of the first of the tenant's products whose name equals one of these,
    // ignoring letter case (key: the lower-cased name).
    QHash<QString, QString> findInventoryItemIdsByName(const QString &tenantId, const QStringList &names);
    // The row (after the roll-up, applied to `item`) and its outbox entry in
    // the caller's scope. The bin location is not touched.
    bool writeInventoryItem(WriteScope &scope, InventoryItem &item, bool enqueue, QString *error);

    // Message refusing a product-level stock change on a product whose
    // stock is kept per variant.
    static QString variantStockRefusal(const InventoryItem &item);
    static QString missingVariantRefusal(const InventoryItem &item, const QString &variantId);

private:
    struct CatalogueCache {
        QString tenantId;
        TableStamp rowsStamp;
        std::vector<InventoryItem> rows;
        std::vector<std::size_t> withBlankVariantIds; // ids given afresh on every read
        QString binTenantId;
        TableStamp binStamp;
        QHash<QString, QString> bins;
    };
    std::vector<InventoryItem> readInventoryRows(const QString &tenantId, const QString &whereExtra,
                                                 const QString &boundJson);
    CatalogueCache m_catalogueCache;
};

} // namespace solvanta
