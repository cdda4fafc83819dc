// Gross margin by category.
#include "data/analytics/SalesAnalytics.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <map>

namespace solvanta {

SalesAnalytics::SalesAnalytics(const DataContext &ctx, Catalogue &catalogue,
                               InventoryCategories &inventoryCategories, StaffDirectory &staffDirectory,
                               TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_catalogue(catalogue),
      m_inventoryCategories(inventoryCategories), m_staffDirectory(staffDirectory),
      m_tillRegisters(tillRegisters)
{
}

std::vector<CategoryMarginReport> SalesAnalytics::computeGrossMarginByCategory(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const std::vector<InventoryCategory> categories = m_inventoryCategories.listInventoryCategories(tenant);
    QHash<QString, QString> labels;
    for (const InventoryCategory &c : categories)
        labels.insert(c.id, InventoryCategories::categoryPathLabel(c, categories));

    struct Costing {
        QString label;
        double cost = 0;
    };
    QHash<QString, Costing> products;
    for (const InventoryItem &item : m_catalogue.listInventoryItems(tenant, false)) {
        const auto label =
            item.category_id.isEmpty() ? labels.constEnd() : labels.constFind(item.category_id);
        products.insert(item.id, {label == labels.constEnd() ? QString() : *label, item.cost_price});
    }

    std::map<QString, CategoryMarginReport> rows; // by label, in text order
    const QString uncategorized = QLatin1String(kUncategorizedLabel);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    ReadQuery q(m_tables.reads, "SELECT id, line_items_enc FROM documents WHERE tenant_id = ? "
                                        "AND doc_type IN ('receipt', 'invoice') AND status <> 'void';");
    q.bind(1, tenant);
    while (q.next()) {
        const QJsonDocument lines = QJsonDocument::fromJson(
            m_tables.reads.openSealed(q.text(1), QStringLiteral("doc:") + q.text(0)).toUtf8());
        for (const QJsonValue &v : lines.array()) {
            const DocumentLineItem line = DocumentLineItem::fromJson(v.toObject());
            QString label = uncategorized;
            double unitCost = 0.65 * line.unit_price;
            if (!line.item_id.isEmpty()) {
                const auto product = products.constFind(line.item_id);
                if (product != products.constEnd()) {
                    if (!product->label.isEmpty()) label = product->label;
                    if (product->cost > 0) unitCost = product->cost;
                }
            }
            CategoryMarginReport &row = rows[label];
            row.quantity += line.qty;
            row.revenue += lineFigures(line.qty, line.unit_price, line.discount_percent, 0).net;
            row.cost += unitCost * line.qty;
        }
    }
    lock.unlock();

    std::vector<CategoryMarginReport> report;
    report.reserve(rows.size());
    for (auto &[label, row] : rows) {
        row.category = label;
        row.gross_margin = row.revenue - row.cost;
        row.margin_percent = row.revenue > 0.005 ? row.gross_margin / row.revenue * 100.0 : 0.0;
        report.push_back(std::move(row));
    }
    std::stable_sort(report.begin(), report.end(),
                     [](const CategoryMarginReport &a, const CategoryMarginReport &b) {
                         return a.gross_margin > b.gross_margin;
                     });
    return report;
}

} // namespace solvanta
