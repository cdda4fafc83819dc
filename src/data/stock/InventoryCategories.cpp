#include "data/stock/InventoryCategories.h"

#include "data/tables/DataTables.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

InventoryCategories::InventoryCategories(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool InventoryCategories::saveInventoryCategory(const InventoryCategory &category, bool enqueue,
                                                QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    InventoryCategory c = category;
    if (!c.parent_id.isEmpty() && c.parent_id == c.id) c.parent_id.clear();
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the category was not saved.")))
            return false;
        sqlite3 *db = scope.connection();
        // An existing row keeps its business; another business's id is never overwritten.
        SqlStatement stmt(db, "INSERT INTO inventory_categories(id, tenant_id, name, color, parent_id) "
                              "VALUES(?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET name=excluded.name, "
                              "color=excluded.color, parent_id=excluded.parent_id "
                              "WHERE inventory_categories.tenant_id = excluded.tenant_id;");
        stmt.bind(1, c.id).bind(2, c.tenant_id).bind(3, c.name).bind(4, c.color).bind(5, c.parent_id);
        if (!stmt.exec())
            return fail(QStringLiteral("The category could not be saved: %1").arg(stmt.errorText()));
        if (sqlite3_changes(db) == 0)
            return fail(QStringLiteral("This category belongs to another business and was not changed."));
        if (enqueue) {
            const QJsonObject payload{
                {QStringLiteral("name"), c.name},
                {QStringLiteral("color"), c.color},
                {QStringLiteral("parent_id"),
                 c.parent_id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.parent_id)},
            };
            if (!scope.enqueueOutbox(c.tenant_id, QStringLiteral("inventory_category"), c.id, c.id,
                                     QStringLiteral("upsert"), payload))
                return fail(QStringLiteral("The category could not be queued for sync."));
        }
        scope.dataChanged();
        scope.committed(QStringLiteral("Category saved"));
        return scope.commit(error, QStringLiteral("The category could not be saved."));
    }
}

bool InventoryCategories::deleteInventoryCategory(const QString &tenantId, const QString &categoryId,
                                                  bool enqueue)
{
    if (categoryId.trimmed().isEmpty()) return false;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    {
        WriteScope scope(m_core);
        if (!scope.began()) return false;
        sqlite3 *db = scope.connection();
        SqlStatement children(
            db, "UPDATE inventory_categories SET parent_id = '' WHERE tenant_id = ? AND parent_id = ?;");
        children.bind(1, tenant).bind(2, categoryId);
        if (!children.exec()) return false;
        if (!m_tables.inventory.clearCategory(scope, tenant, categoryId)) return false;
        SqlStatement remove(db, "DELETE FROM inventory_categories WHERE tenant_id = ? AND id = ?;");
        remove.bind(1, tenant).bind(2, categoryId);
        if (!remove.exec()) return false;
        if (enqueue &&
            !scope.enqueueOutbox(tenant, QStringLiteral("inventory_category"), categoryId, categoryId,
                                 QStringLiteral("delete"), QJsonObject{{QStringLiteral("id"), categoryId}}))
            return false;
        scope.dataChanged();
        scope.committed(QStringLiteral("Category deleted"));
        return scope.commit();
    }
}

bool InventoryCategories::categoryMatchesFilter(const QString &productCategoryId,
                                                const QString &filterCategoryId,
                                                const std::vector<InventoryCategory> &categories)
{
    if (filterCategoryId.trimmed().isEmpty()) return true;
    if (productCategoryId == filterCategoryId) return true;
    for (const InventoryCategory &c : categories) {
        if (c.id == productCategoryId && c.parent_id == filterCategoryId) return true;
    }
    return false;
}

QString InventoryCategories::categoryPathLabel(const InventoryCategory &category,
                                               const std::vector<InventoryCategory> &categories)
{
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
    std::vector<InventoryCategory> byName;
    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.connection()) return byName;
        SqlStatement q(m_core.connection(), "SELECT id, tenant_id, name, color, COALESCE(parent_id, '') "
                                            "FROM inventory_categories WHERE tenant_id = ? ORDER BY name;");
        q.bind(1, tenantId);
        while (q.next()) {
            InventoryCategory c;
            c.id = q.text(0);
            c.tenant_id = q.text(1);
            c.name = q.text(2);
            c.color = q.text(3);
            c.parent_id = q.text(4);
            if (c.parent_id == c.id) c.parent_id.clear();
            byName.push_back(std::move(c));
        }
    }
    std::vector<InventoryCategory> ordered;
    ordered.reserve(byName.size());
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
    for (std::size_t i = 0; i < byName.size(); ++i) {
        if (!placed[i]) ordered.push_back(byName[i]);
    }
    return ordered;
}

} // namespace solvanta
