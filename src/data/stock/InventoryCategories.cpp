/*
 * Saves, deletes and lists product categories, and answers filter and label questions over a list
 * the caller already holds. Both writers check their input first, then open a WriteScope, pass it
 * to the table calls, announce the change on it and commit last. A step that fails returns before
 * the commit. The tree is treated as two levels deep wherever it is read, so filtering, labelling
 * and ordering look only at a direct parent.
 */
#include "data/stock/InventoryCategories.h"

#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "vault/BusinessScope.h"

namespace solvanta {

InventoryCategories::InventoryCategories(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool InventoryCategories::saveInventoryCategory(const InventoryCategory &category, bool enqueue,
                                                QString *error)
{
    InventoryCategory c = category;
    // A name of blanks alone (a tab) shows as nothing and no file can name
    // it again: such a category is never written.
    if (c.name.trimmed().isEmpty())
        return fail(error, QStringLiteral("A category needs a name that is more than blanks; it was not saved."));
    // A category naming itself as parent would be neither top-level nor under another one, so it
    // is stored as top-level instead. This is done on the copy; the caller's record stays as it
    // was.
    if (!c.parent_id.isEmpty() && c.parent_id == c.id) c.parent_id.clear();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the category was not saved."))) return false;
    if (!m_tables.categories.upsert(scope, c, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Category saved"));
    return scope.commit(error, QStringLiteral("The category could not be saved."));
}

bool InventoryCategories::deleteInventoryCategory(const QString &tenantId, const QString &categoryId,
                                                  bool enqueue, QString *error)
{
    if (categoryId.trimmed().isEmpty())
        return fail(error, QStringLiteral("No category is named; nothing was deleted."));
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    // Another business's categories are not this one's to delete.
    if (const QString refusal = businessscope::businessRefusal(m_core, tenant); !refusal.isEmpty())
        return fail(error, refusal);
    const QString failure = QStringLiteral("The category could not be deleted.");
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the category was not deleted."))) return false;
    // Another business's category under this business's name deletes
    // nothing: refused as the scope refuses it, never reported deleted.
    if (!m_tables.categories.findRow(tenant, categoryId, nullptr) &&
        m_tables.categories.heldByAnotherBusiness(tenant, categoryId))
        return fail(error, businessscope::refusalText());
    // The references go before the row they point to: subcategories first, then products, then the
    // category itself. The || chain stops at the first failure, and the return below it skips the
    // commit, so a half-finished detachment is not committed.
    if (!m_tables.categories.detachChildren(scope, tenant, categoryId) ||
        !m_tables.inventory.clearCategory(scope, tenant, categoryId) ||
        !m_tables.categories.remove(scope, tenant, categoryId, enqueue))
        return fail(error, failure);
    scope.dataChanged();
    scope.committed(QStringLiteral("Category deleted"));
    return scope.commit(error, failure);
}

bool InventoryCategories::categoryMatchesFilter(const QString &productCategoryId,
                                                const QString &filterCategoryId,
                                                const std::vector<InventoryCategory> &categories)
{
    // A blank filter means no filter, so uncategorised products match too.
    if (filterCategoryId.trimmed().isEmpty()) return true;
    if (productCategoryId == filterCategoryId) return true;
    for (const InventoryCategory &c : categories) {
        // One level only: with Food > Drinks > Cola, a product in Cola matches the filter Drinks
        // but not Food.
        if (c.id == productCategoryId && c.parent_id == filterCategoryId) return true;
    }
    return false;
}

QString InventoryCategories::categoryPathLabel(const InventoryCategory &category,
                                               const std::vector<InventoryCategory> &categories)
{
    // Only the direct parent is shown, so a third-level category reads as its parent and itself. A
    // parent missing from the list falls through to the plain name.
    if (!category.parent_id.trimmed().isEmpty()) {
        for (const InventoryCategory &parent : categories) {
            if (parent.id == category.parent_id)
                return parent.name + QStringLiteral(" \u203A ") + category.name;
        }
    }
    return category.name;
}

std::vector<InventoryCategory> InventoryCategories::listInventoryCategories(const QString &tenantId)
{
    std::vector<InventoryCategory> byName = m_tables.categories.list(tenantId);
    for (InventoryCategory &c : byName) {
        // Clears self-parenting in rows already stored; otherwise such a category would be skipped
        // as a top-level one and end up among the leftovers.
        if (c.parent_id == c.id) c.parent_id.clear();
    }
    std::vector<InventoryCategory> ordered;
    ordered.reserve(byName.size());
    // `placed` runs parallel to `byName` and marks what is already in `ordered`. With A, B (under
    // C), C and D (under B) in name order, the first pass gives A, C, B and the last one adds D.
    std::vector<bool> placed(byName.size(), false);
    for (std::size_t i = 0; i < byName.size(); ++i) {
        if (!byName[i].parent_id.trimmed().isEmpty()) continue;
        ordered.push_back(byName[i]);
        placed[i] = true;
        for (std::size_t k = 0; k < byName.size(); ++k) {
            if (placed[k] || byName[k].parent_id != byName[i].id) continue;
            ordered.push_back(byName[k]);
            placed[k] = true;
        }
    }
    // Whatever no top-level category claimed is still listed, so a lost parent or a cycle cannot
    // make a category vanish from the views.
    for (std::size_t i = 0; i < byName.size(); ++i) {
        if (!placed[i]) ordered.push_back(byName[i]);
    }
    return ordered;
}

} // namespace solvanta
