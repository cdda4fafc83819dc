#include "data/analytics/SalesTallies.h"

#include "data/analytics/SalesAnalytics.h"
#include "data/stock/InventoryCategories.h"
#include "records/Documents.h"
#include "records/LineFigures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

QJsonArray saleLines(const QString &opened)
{
    return QJsonDocument::fromJson(opened.toUtf8()).array();
}

MarginTally::MarginTally(const std::vector<InventoryCategory> &categories,
                         const std::vector<InventoryItem> &products)
{
    QHash<QString, QString> labels;
    for (const InventoryCategory &c : categories)
        labels.insert(c.id, InventoryCategories::categoryPathLabel(c, categories));
    for (const InventoryItem &item : products) {
        const auto label = item.category_id.isEmpty() ? labels.constEnd() : labels.constFind(item.category_id);
        m_products.insert(item.id, {label == labels.constEnd() ? QString() : *label, item.cost_price});
    }
}

void MarginTally::addSale(const QJsonArray &lines)
{
    const QString uncategorized = QLatin1String(kUncategorizedLabel);
    for (const QJsonValue &v : lines) {
        const DocumentLineItem line = DocumentLineItem::fromJson(v.toObject());
        QString label = uncategorized;
        double unitCost = 0.65 * line.unit_price;
        if (!line.item_id.isEmpty()) {
            const auto product = m_products.constFind(line.item_id);
            if (product != m_products.constEnd()) {
                if (!product->label.isEmpty()) label = product->label;
                if (product->cost > 0) unitCost = product->cost;
            }
        }
        CategoryMarginReport &row = m_rows[label];
        row.quantity += line.qty;
        row.revenue += lineFigures(line.qty, line.unit_price, line.discount_percent, 0).net;
        row.cost += unitCost * line.qty;
    }
}

std::vector<CategoryMarginReport> MarginTally::report() const
{
    std::vector<CategoryMarginReport> report;
    report.reserve(m_rows.size());
    for (auto [label, row] : m_rows) {
        row.category = label;
        row.gross_margin = row.revenue - row.cost;
        row.margin_percent = row.revenue > 0.005 ? row.gross_margin / row.revenue * 100.0 : 0.0;
        report.push_back(row);
    }
    std::stable_sort(report.begin(), report.end(),
                     [](const CategoryMarginReport &a, const CategoryMarginReport &b) {
                         return a.gross_margin > b.gross_margin;
                     });
    return report;
}

LastSaleTally::LastSaleTally(std::vector<InventoryItem> catalogue)
{
    for (InventoryItem &item : catalogue)
        if (item.track_inventory && item.stock_qty > 0.005) m_stocked.push_back(std::move(item));
}

void LastSaleTally::addSale(const QString &createdAt, const QJsonArray &lines)
{
    const QDate date = QDate::fromString(createdAt.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return;
    for (const QJsonValue &v : lines) {
        const QString itemId = v.toObject().value(QLatin1String("item_id")).toString();
        if (itemId.isEmpty()) continue;
        const auto known = m_lastSale.constFind(itemId);
        if (known != m_lastSale.constEnd() && *known >= date) continue;
        m_lastSale.insert(itemId, date);
    }
}

std::vector<ProductSalesPerformance> LastSaleTally::report(const QDate &today, int minIdleDays) const
{
    std::vector<ProductSalesPerformance> rows;
    for (const InventoryItem &item : m_stocked) {
        const auto sold = m_lastSale.constFind(item.id);
        const int days = sold == m_lastSale.constEnd() ? 999 : int(sold->daysTo(today));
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

StaffTally::StaffTally(std::vector<StaffMember> members)
{
    for (StaffMember &m : members)
        m_members.insert(m.id, std::move(m));
}

void StaffTally::addSale(double grandTotal, const QString &metadata)
{
    QString id;
    QString name;
    if (!metadata.isEmpty()) {
        const QJsonObject meta = QJsonDocument::fromJson(metadata.toUtf8()).object();
        id = meta.value(QLatin1String("salesperson_id")).toString();
        name = meta.value(QLatin1String("salesperson_name")).toString();
    }
    double rate = 0;
    if (!id.isEmpty()) {
        const auto member = m_members.constFind(id);
        if (member != m_members.constEnd()) {
            name = member->name;
            rate = member->commission_rate;
        }
    }
    if (name.trimmed().isEmpty()) name = QLatin1String(kCounterSalesName);
    StaffSalesRank &row = m_rows[name];
    row.sales_count += 1;
    row.sales_total += grandTotal;
    row.commission += grandTotal * rate / 100.0;
}

std::vector<StaffSalesRank> StaffTally::report() const
{
    std::vector<StaffSalesRank> ranks;
    ranks.reserve(m_rows.size());
    for (auto [name, row] : m_rows) {
        row.staff_name = name;
        row.average_sale = row.sales_count > 0 ? row.sales_total / row.sales_count : 0.0;
        ranks.push_back(row);
    }
    std::stable_sort(ranks.begin(), ranks.end(), [](const StaffSalesRank &a, const StaffSalesRank &b) {
        return a.sales_total > b.sales_total;
    });
    return ranks;
}

} // namespace solvanta
