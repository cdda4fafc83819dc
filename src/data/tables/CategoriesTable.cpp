/*
 * Reads and writes product categories for one business at a time, with the row reading and the
 * select, upsert and delete statements coming from the table's base class. list() takes the
 * vault's mutex itself, while the other methods take no lock here and the writes run in a scope
 * the caller has opened. A change and its outbox row go through that same scope, so both belong to
 * one unit of work.
 */
#include "data/tables/CategoriesTable.h"

#include "vault/ChangeStamps.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

std::vector<InventoryCategory> CategoriesTable::list(const QString &tenantId)
{
    std::vector<InventoryCategory> rows;
    QMutexLocker lock(&mutex());
    // Without an open connection the result is empty, just as for a business with no categories.
    if (!connection()) return rows;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY name;"));
    q.bind(1, tenantId);
    while (q.next())
        rows.push_back(readRow(q));
    return rows;
}

bool CategoriesTable::upsert(WriteScope &scope, const InventoryCategory &c, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    QString message;
    switch (upsertRow(scope, c, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::OtherBusiness:
        // An existing row keeps its business; another business's id is never overwritten.
        return fail(QStringLiteral("This category belongs to another business and was not changed."));
    default:
        return fail(QStringLiteral("The category could not be saved: %1").arg(message));
    }
    // The row is already written in the scope at this point, and nothing here takes it back when
    // queueing fails.
    if (enqueue && !queueUpsert(scope, c)) return fail(QStringLiteral("The category could not be queued for sync."));
    return true;
}

bool CategoriesTable::queueUpsert(WriteScope &scope, const InventoryCategory &c)
{
    // A top-level category is stored with an empty parent_id but sent as JSON null.
    const QJsonObject payload{
        {QStringLiteral("name"), c.name},
        {QStringLiteral("color"), c.color},
        {QStringLiteral("parent_id"), c.parent_id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.parent_id)},
    };
    return scope.enqueueOutbox(c.tenant_id, QStringLiteral("inventory_category"), c.id, c.id,
                               QStringLiteral("upsert"), payload);
}

bool CategoriesTable::heldByAnotherBusiness(const QString &tenantId, const QString &id)
{
    // IS NOT also counts a row whose tenant_id is NULL, which a plain <> would miss.
    CachedStatement q =
        prepared(QStringLiteral("SELECT 1 FROM inventory_categories WHERE id = ? AND tenant_id IS NOT ? LIMIT 1;"));
    q->bind(1, id).bind(2, tenantId);
    return q->next();
}

// Touches one level only: the children's own subcategories keep their parents. No outbox rows are
// queued here, and having no children still counts as success.
bool CategoriesTable::detachChildren(WriteScope &scope, const QString &tenantId, const QString &parentId)
{
    Q_UNUSED(scope);
    CachedStatement q = prepared(QStringLiteral(
        "UPDATE inventory_categories SET parent_id = '', change_stamp = " SOLVANTA_NEW_STAMP_SQL
        " WHERE tenant_id = ? AND parent_id = ?;"));
    q->bind(1, tenantId).bind(2, parentId);
    return q->exec();
}

bool CategoriesTable::remove(WriteScope &scope, const QString &tenantId, const QString &id, bool enqueue)
{
    if (!deleteRow(scope, tenantId, id)) return false;
    return !enqueue || scope.enqueueOutbox(tenantId, QStringLiteral("inventory_category"), id, id,
                                           QStringLiteral("delete"), QJsonObject{{QStringLiteral("id"), id}});
}

} // namespace solvanta
