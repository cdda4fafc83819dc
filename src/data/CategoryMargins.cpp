// Product categories in display order and gross margin by category.
#include "data/SalesAnalytics.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <map>

namespace solvanta {

// Orders the tenant's categories for display: each top-level category by name, followed at once by
// its children, also by name. The rows are copied out while the mutex is held and arranged after
// it is released. Without a connection the list is empty.
std::vector<InventoryCategory> SalesAnalytics::listInventoryCategories(const QString &tenantId)
{
    std::vector<InventoryCategory> byName;
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return byName;
        SqlStatement q(connection(), "SELECT id, tenant_id, name, color, parent_id FROM inventory_categories "
                                     "WHERE tenant_id = ? ORDER BY name ASC;");
        q.bind(1, tenantId);
        while (q.next()) {
            InventoryCategory c;
            c.id = q.text(0);
            c.tenant_id = q.text(1);
            c.name = q.text(2);
            c.color = q.text(3);
            c.parent_id = q.text(4);
            // A category that names itself as parent becomes top-level; otherwise the first pass
            // below would skip it as a child.
            if (c.parent_id == c.id) c.parent_id.clear();
            byName.push_back(std::move(c));
        }
    }
    std::vector<InventoryCategory> ordered;
    ordered.reserve(byName.size());
    std::vector<bool> placed(byName.size(), false);
    for (std::size_t p = 0; p < byName.size(); ++p) {
        if (!byName[p].parent_id.trimmed().isEmpty()) continue;
        ordered.push_back(byName[p]);
        placed[p] = true;
        // byName is in name order, so children come out sorted too. With Drinks, Food and Juice
        // (parent Drinks) the result is Drinks, Juice, Food.
        for (std::size_t c = 0; c < byName.size(); ++c) {
            if (placed[c] || byName[c].parent_id != byName[p].id) continue;
            ordered.push_back(byName[c]);
            placed[c] = true;
        }
    }
    // What is left has a parent that is not top-level or is not in the list. It goes to the end,
    // so no category is lost.
    for (std::size_t i = 0; i < byName.size(); ++i)
        if (!placed[i]) ordered.push_back(byName[i]);
    return ordered;
}

// Prices each line of the receipts and invoices that are not void, sums by category label and
// returns the rows with the highest gross margin first.
std::vector<CategoryMarginReport> SalesAnalytics::computeGrossMarginByCategory(const QString &tenantId)
{
    const QString tenant = resolveTenantId(tenantId);
    const std::vector<InventoryCategory> categories = listInventoryCategories(tenant);
    QHash<QString, QString> labels;
    for (const InventoryCategory &c : categories)
        labels.insert(c.id, categoryPathLabel(c, categories));

    struct Costing {
        QString label;
        double cost = 0;
    };
    QHash<QString, Costing> products;
    // Inactive products are included, because old documents may still refer to them.
    for (const InventoryItem &item : listInventoryItems(tenant, false)) {
        const auto label =
            item.category_id.isEmpty() ? labels.constEnd() : labels.constFind(item.category_id);
        products.insert(item.id, {label == labels.constEnd() ? QString() : *label, item.cost_price});
    }

    std::map<QString, CategoryMarginReport> rows; // by label, in text order
    const QString uncategorized = QLatin1String(kUncategorizedLabel);
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    SqlStatement q(connection(), "SELECT id, line_items_enc FROM documents WHERE tenant_id = ? "
                                 "AND doc_type IN ('receipt', 'invoice') AND status <> 'void';");
    q.bind(1, tenant);
    while (q.next()) {
        // The document id is part of the decryption context, so it is selected with the lines.
        // Text that does not parse as a JSON array adds no rows.
        const QJsonDocument lines =
            QJsonDocument::fromJson(decryptField(q.text(1), QStringLiteral("doc:") + q.text(0)).toUtf8());
        for (const QJsonValue &v : lines.array()) {
            const DocumentLineItem line = DocumentLineItem::fromJson(v.toObject());
            QString label = uncategorized;
            // Without a known positive cost, 65% of the line's price stands in: a price of 200 is
            // costed at 130 a unit.
            double unitCost = 0.65 * line.unit_price;
            if (!line.item_id.isEmpty()) {
                const auto product = products.constFind(line.item_id);
                if (product != products.constEnd()) {
                    if (!product->label.isEmpty()) label = product->label;
                    if (product->cost > 0) unitCost = product->cost;
                }
            }
            // Rows are keyed by label, so categories with the same path label share one row.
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
        // Revenue of 0.005 or less gives 0 percent, which avoids dividing by zero. Revenue 1000
        // and cost 650 give 35.
        row.margin_percent = row.revenue > 0.005 ? row.gross_margin / row.revenue * 100.0 : 0.0;
        report.push_back(std::move(row));
    }
    // Stable, so equal margins stay in the label order of the map.
    std::stable_sort(report.begin(), report.end(),
                     [](const CategoryMarginReport &a, const CategoryMarginReport &b) {
                         return a.gross_margin > b.gross_margin;
                     });
    return report;
}

} // namespace solvanta
