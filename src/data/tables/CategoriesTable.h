// The owner of `inventory_categories`: the only code that writes a product
// category (a display group with a colour and an optional parent). Nothing
// in it is sealed.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(InventoryCategory, "inventory_categories", "cat:",
    plain(&InventoryCategory::id),
    plain(&InventoryCategory::tenant_id).keptOnUpdate(),
    plain(&InventoryCategory::name),
    plain(&InventoryCategory::color),
    plain(&InventoryCategory::parent_id))
// clang-format on

class CategoriesTable : public RecordTable<InventoryCategory> {
public:
    using RecordTable::RecordTable;

    // The tenant's categories by name (byte order), as stored.
    std::vector<InventoryCategory> list(const QString &tenantId);

    // --- writes, in the caller's scope ---
    // Insert, or update by id (name, colour, parent), and with `enqueue` its
    // outbox row. An id of another business is refused, with the reason in *error.
    bool upsert(WriteScope &scope, const InventoryCategory &category, bool enqueue, QString *error);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const InventoryCategory &category);
    // Makes the tenant's direct subcategories of `parentId` top-level.
    bool detachChildren(WriteScope &scope, const QString &tenantId, const QString &parentId);
    // Whether a category of this id belongs to a business other than `tenantId`.
    bool heldByAnotherBusiness(const QString &tenantId, const QString &id);
    // Deletes the tenant's category and, with `enqueue`, queues the deletion.
    bool remove(WriteScope &scope, const QString &tenantId, const QString &id, bool enqueue);
};

} // namespace solvanta
