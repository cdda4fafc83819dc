// The product catalogue (`inventory_items`, with each product's bin location
// kept apart per tenant), the scale-label parser and the picking-slip order.
//
// Listing serves from the inventory owner's snapshot, which a write updates
// row by row; the bin-location map is re-read only when the settings store
// changed. Stock operations read just the products they touch, by id, inside
// their own scope.
#pragma once

#include "data/ports/CataloguePort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/CatalogueSnapshot.h"
#include "data/tables/DataTables.h"
#include "data/tables/TableVersions.h"
#include "records/Products.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace solvanta {

struct CatalogueImportJob;

// Walking order of a picking slip: lines with a bin first, bins compared
// ignoring case (as text: A-10 before a-9), then product names ignoring case.
bool binPickOrderLess(const QString &binA, const QString &nameA, const QString &binB, const QString &nameB);
template <class Line> bool binPickOrderLess(const Line &a, const Line &b)
{
    return binPickOrderLess(a.bin_location, a.name, b.bin_location, b.name);
}

class Catalogue : public CataloguePort {
public:
    explicit Catalogue(const DataContext &ctx);
    std::vector<InventoryItem> listInventoryItems(const QString &tenantId, bool activeOnly) override;
    // Active products that track stock and are at or below their threshold.
    std::vector<InventoryItem> listLowStockItems(const QString &tenantId);
    // Products read whole by id, as a list hands them out (bin locations
    // in), in the order of `ids`.
    std::vector<InventoryItem> inventoryItemsByIds(const QString &tenantId, const QStringList &ids);
    bool inventoryItemById(const QString &tenantId, const QString &id, InventoryItem *out);
    // The tenant's products as one shared, read-only snapshot (no copy of the
    // rows; bin locations are not in it). A write updates the rows it touched.
    std::shared_ptr<const CatalogueSnapshot> catalogueSnapshot(const QString &tenantId);
    // Each product's bin location by product id (products without one are
    // absent), kept apart from the snapshot and re-read only when the
    // settings store changed.
    QHash<QString, QString> itemBinLocations(const QString &tenantId);
    // Products whose name, SKU or barcode contains every word of `text`
    // (letter case ignored), in catalogue order; at most `limit` when above 0.
    std::vector<InventoryItem> searchInventoryItems(const QString &tenantId, const QString &text,
                                                    bool activeOnly, int limit = 0);
    // The product with this barcode (a product's own first, then a variant's;
    // *variantId names the variant when it was a variant's).
    bool findInventoryItemByBarcode(const QString &tenantId, const QString &barcode, InventoryItem *found,
                                    QString *variantId = nullptr);

    // Rolls a product with variants up from them (stock, lowest price), then
    // upserts the row with its outbox entry (when asked) and its bin location
    // in one scope. The caller provides id and tenant; an id that belongs to
    // another business is refused. Emits dataChanged and vaultCommitted
    // ("Inventory item saved").
    bool saveInventoryItem(const InventoryItem &item, bool enqueue, QString *error = nullptr);
    // The page's card figures over the active products, worked out again
    // only when the products or the vault's date moved.
    CatalogueSummary catalogueSummary(const QString &tenantId);
    // Saves a product as edited but keeps the stock stored now for it and
    // for each of its variants that is stored already (matched by id): an
    // editor that was open while a sale went through does not undo it. New
    // variants, and a new product, keep the stock given (the opening stock).
    bool saveInventoryItemKeepingStock(const InventoryItem &item, bool enqueue, QString *error = nullptr);
    // Writes the rows of an imported file in one scope: a row whose SKU (or,
    // without one, whose name) matches an active product, ignoring letter
    // case, updates only the fields the file carries, and never clears a
    // stored text with an empty one; any other named row adds a product.
    // Rows of the same file meet on one product the same way; a row with
    // variants gives each variant of its code (else name) the file's fields
    // and adds the others. A product the file changes nothing of is not
    // written. Running out of memory is a refusal, with nothing written.
    bool importInventoryItems(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                              CatalogueImportResult *result, QString *error = nullptr);
    // The same for a file's rows handed out a batch at a time, on the calling
    // thread, which must hold a writing connection of its own (the vault's
    // thread reads the catalogue as it was until the import commits): one
    // transaction, each batch matched, written and let go before the next is
    // read. The outcome goes into `job`.
    void importInventoryStream(CatalogueImportJob &job);
    // Takes the product out of the active catalogue (the row stays).
    bool deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error = nullptr);

    // The 23-member outbox payload of a product.
    static QJsonObject inventoryItemOutboxPayload(const InventoryItem &item);
    // The variant roll-up a save applies.
    static void rollUpVariants(InventoryItem &item);

private:
    struct BinCache {
        QString tenantId;
        TableStamp stamp;
        QHash<QString, QString> bins;
    };
    const QHash<QString, QString> &binLocations(const QString &tenantId);
    // The products of the snapshot that `keep` accepts, each copied as a read
    // hands it out (variant ids given, bin label filled in).
    std::vector<InventoryItem> readInventoryItems(const QString &tenantId,
                                                  const std::function<bool(const InventoryItem &)> &keep);
    bool saveItem(const InventoryItem &product, bool enqueue, bool keepStock, QString *error);
    bool importRows(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                    CatalogueImportResult *result, QString *error);
    BinCache m_binCache;
    struct SummaryCache {
        QString tenantId;
        TableStamp stamp;
        QDate today;
        CatalogueSummary summary;
    } m_summaryCache;

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
};

} // namespace solvanta
