// Product categories (`inventory_categories`): a shallow tree of display
// groups with a colour and an optional parent, and the two routines every
// catalogue view uses to filter and label by category.
#pragma once

#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

class InventoryCategories {
public:
    explicit InventoryCategories(const DataContext &ctx);
    // Upserts the category (and its outbox entry when asked) in one
    // transaction; a category is never its own parent. An id that belongs to
    // another business is refused. Emits dataChanged and vaultCommitted
    // ("Category saved").
    bool saveInventoryCategory(const InventoryCategory &category, bool enqueue, QString *error = nullptr);
    // Deletes the tenant's category (empty tenant: the current one); its
    // direct subcategories become top-level and its products uncategorised,
    // in the same transaction. A blank id is refused.
    bool deleteInventoryCategory(const QString &tenantId, const QString &categoryId, bool enqueue,
                                 QString *error = nullptr);

    // The tenant's categories in display order: each top-level category (by
    // name, byte order) followed by its direct subcategories, then every
    // category not placed so (deeper levels, lost parents, cycles) by name.
    std::vector<InventoryCategory> listInventoryCategories(const QString &tenantId);

    // A filter selects its own products and those of its direct subcategories.
    static bool categoryMatchesFilter(const QString &productCategoryId, const QString &filterCategoryId,
                                      const std::vector<InventoryCategory> &categories);
    // "Parent › Child" for a subcategory whose parent is in the list, else the name.
    static QString categoryPathLabel(const InventoryCategory &category,
                                     const std::vector<InventoryCategory> &categories);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
