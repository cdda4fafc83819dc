// Dead stock and the picking slip's walking order.
#include "data/analytics/SalesAnalytics.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

std::vector<ProductSalesPerformance> SalesAnalytics::computeProductSalesPerformance(const QString &tenantId,
                                                                                    int minIdleDays)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QDate today = m_core.clock().today();
    std::vector<InventoryItem> stocked;
    for (InventoryItem &item : m_catalogue.listInventoryItems(tenant, true))
        if (item.track_inventory && item.stock_qty > 0.005) stocked.push_back(std::move(item));

    // Last sale per product: the UTC date of the newest receipt or invoice
    // naming it. Sales are read newest first, so the first date seen for a
    // product is its last, and the reading stops once every stocked product
    // has one.
    QHash<QString, QDate> lastSale;
    QHash<QString, bool> waiting;
    for (const InventoryItem &item : stocked)
        waiting.insert(item.id, true);
    qsizetype unseen = waiting.size();
    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.isOpen()) return {};
        ReadQuery q(m_tables.reads, "SELECT id, created_at, line_items_enc FROM documents WHERE tenant_id = ? "
                       "AND doc_type IN ('receipt', 'invoice') AND status <> 'void' "
                       "ORDER BY created_at DESC;");
        q.bind(1, tenant);
        while (unseen > 0 && q.next()) {
            const QDate date = QDate::fromString(q.text(1).left(10), QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid()) continue;
            const QJsonDocument lines = QJsonDocument::fromJson(
                m_tables.reads.openSealed(q.text(2), QStringLiteral("doc:") + q.text(0)).toUtf8());
            for (const QJsonValue &v : lines.array()) {
                const QString itemId = v.toObject().value(QLatin1String("item_id")).toString();
                if (itemId.isEmpty()) continue;
                const auto known = lastSale.constFind(itemId);
                if (known != lastSale.constEnd() && *known >= date) continue;
                lastSale.insert(itemId, date);
                const auto w = waiting.find(itemId);
                if (w != waiting.end() && *w) {
                    *w = false;
                    --unseen;
                }
            }
        }
    }

    std::vector<ProductSalesPerformance> rows;
    for (const InventoryItem &item : stocked) {
        const auto sold = lastSale.constFind(item.id);
        const int days = sold == lastSale.constEnd() ? 999 : int(sold->daysTo(today));
        if (days < minIdleDays) continue;
        const double unitCost = item.cost_price > 0 ? item.cost_price : 0.65 * item.unit_price;
        rows.push_back({item.id, item.sku, item.name, item.unit.isEmpty() ? QStringLiteral("pcs") : item.unit,
                        item.stock_qty, item.stock_qty * unitCost, days});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProductSalesPerformance &a, const ProductSalesPerformance &b) {
                         return a.tied_up_value > b.tied_up_value;
                     });
    return rows;
}

std::vector<PickListLine> SalesAnalytics::sortPickListByBin(const std::vector<PickListLine> &lines)
{
    std::vector<PickListLine> sorted = lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const PickListLine &a, const PickListLine &b) { return binPickOrderLess(a, b); });
    return sorted;
}

} // namespace solvanta
