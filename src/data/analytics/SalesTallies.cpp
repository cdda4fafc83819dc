/*
 * Turns the opened text of one sale into figures and tallies them into gross margin by category,
 * days since each stocked product last sold, and sales by seller. Each tally is built first from
 * the lists it is measured against. A sale read by readSale then goes through a tally's resolve,
 * which writes row numbers, costs or the seller's name and rate into it, before that tally's
 * addSale, which relies on those values without checking them. The report methods copy the running
 * sums and sort the copies, so they leave the tallies unchanged.
 */
#include "data/analytics/SalesTallies.h"

#include "data/analytics/SalesAnalytics.h"
#include "data/stock/InventoryCategories.h"
#include "records/Documents.h"
#include "records/BookRules.h"
#include "records/LineFigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

// The line's four figures read by the line's own field rules (the same keys,
// fallbacks and defaults as a whole line), without the rest of it.
SoldLine readSoldLine(const QJsonObject &object)
{
    // Fields are picked by position in the record's field list. The assertions stop the build if
    // that list is reordered, where the reads below would otherwise fill the wrong members.
    constexpr const auto &fields = recordFields<DocumentLineItem>;
    static_assert(std::get<0>(fields).member == &DocumentLineItem::item_id);
    static_assert(std::get<4>(fields).member == &DocumentLineItem::qty);
    static_assert(std::get<5>(fields).member == &DocumentLineItem::unit_price);
    static_assert(std::get<6>(fields).member == &DocumentLineItem::discount_percent);
    static_assert(std::get<11>(fields).member == &DocumentLineItem::unit_cost);
    DocumentLineItem line;
    detail::readField(line, object, std::get<0>(fields));
    detail::readField(line, object, std::get<4>(fields));
    detail::readField(line, object, std::get<5>(fields));
    detail::readField(line, object, std::get<6>(fields));
    detail::readField(line, object, std::get<11>(fields));
    return {line.item_id, line.qty, line.unit_price, line.discount_percent, line.unit_cost};
}

// The date of a stored timestamp ("yyyy-MM-dd…"), read as QDate::fromString
// reads its first ten characters with that format; the usual form without
// the general parser.
QDate saleDate(const QString &createdAt)
{
    // Does no checking of its own, so it may run only on positions that digits() has accepted.
    const auto digit = [&createdAt](int i) { return createdAt.at(i).unicode() - u'0'; };
    const auto digits = [&createdAt](int from, int to) {
        for (int i = from; i < to; ++i)
            if (createdAt.at(i) < u'0' || createdAt.at(i) > u'9') return false;
        return true;
    };
    // The length is tested first because at() must not go past the end. "2024-03-09T10:15" gives
    // 2024, 3 and 9; an impossible day such as "2024-02-30" gives an invalid date, which
    // LastSaleTally::addSale skips.
    if (createdAt.size() >= 10 && digits(0, 4) && createdAt.at(4) == u'-' && digits(5, 7) &&
        createdAt.at(7) == u'-' && digits(8, 10))
        return QDate(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), digit(5) * 10 + digit(6),
                     digit(8) * 10 + digit(9));
    return QDate::fromString(createdAt.left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Unreadable line text gives a sale with no lines rather than a failure, and it can still count
// for its seller. The returned flag and the deposit part are not filled here, though
// MarginTally::addSale reads both.
SaleReading readSale(const QString &createdAt, const QString &openedLines, const QString &openedMetadata)
{
    SaleReading sale;
    sale.date = saleDate(createdAt);
    const QJsonArray lines = QJsonDocument::fromJson(openedLines.toUtf8()).array();
    sale.lines.reserve(std::size_t(lines.size()));
    for (const QJsonValue &v : lines)
        sale.lines.push_back(readSoldLine(v.toObject()));
    if (!openedMetadata.isEmpty()) {
        const QJsonObject meta = QJsonDocument::fromJson(openedMetadata.toUtf8()).object();
        // A value that is not a JSON string reads as empty, so a numeric id counts as no id.
        sale.salespersonId = meta.value(QLatin1String("salesperson_id")).toString();
        sale.salespersonName = meta.value(QLatin1String("salesperson_name")).toString();
    }
    return sale;
}

// Resolves each product to a row and a unit cost once, so that a sale line later needs a single
// lookup by id. Categories with the same path label share a row.
MarginTally::MarginTally(const std::vector<InventoryCategory> &categories,
                         const std::vector<InventoryItem> &products)
{
    QHash<QString, QString> labels;
    for (const InventoryCategory &c : categories)
        labels.insert(c.id, InventoryCategories::categoryPathLabel(c, categories));
    // Must come before the product loop, which falls back on this row for a product whose category
    // is empty, unknown or has no label.
    m_uncategorized = rowOf(QLatin1String(kUncategorizedLabel));
    for (const InventoryItem &item : products) {
        const auto label = item.category_id.isEmpty() ? labels.constEnd() : labels.constFind(item.category_id);
        const bool labelled = label != labels.constEnd() && !label->isEmpty();
        m_products.insert(item.id, {labelled ? rowOf(*label) : m_uncategorized, soldUnitCost(item, QString())});
    }
}

// Returns the row of a label, adding it on first use. Labels, figures and sold marks grow
// together, so one index is good for all three.
int MarginTally::rowOf(const QString &label)
{
    const auto known = m_rowByLabel.constFind(label);
    if (known != m_rowByLabel.constEnd()) return *known;
    const int row = int(m_labels.size());
    m_rowByLabel.insert(label, row);
    m_labels.push_back(label);
    m_rows.emplace_back();
    m_sold.push_back(0);
    return row;
}

void MarginTally::resolve(SoldLine &line) const
{
    // The cost the books take: what the sale recorded, else the product's
    // cost; a line of no product, or of a service, costs nothing.
    line.marginRow = m_uncategorized;
    // A recorded cost above zero stands even when the product is unknown. With 4 recorded and a
    // product cost of 6 the line costs 4; with 0 recorded it costs 6.
    line.unitCost = line.recordedCost > 0 ? line.recordedCost : 0.0;
    if (line.item_id.isEmpty()) return;
    const auto product = m_products.constFind(line.item_id);
    if (product == m_products.constEnd()) return;
    line.marginRow = product->row;
    if (!(line.recordedCost > 0)) line.unitCost = product->cost;
}

// Every line must have been through resolve, since marginRow is used as an index unchecked. A
// returned sale is subtracted: 2 units sold for 20 at a unit cost of 6 change quantity by -2,
// revenue by -20 and cost by -12.
void MarginTally::addSale(const SaleReading &sale)
{
    const double sign = sale.returned ? -1.0 : 1.0;
    std::vector<LineAmount> amounts;
    amounts.reserve(sale.lines.size());
    for (const SoldLine &line : sale.lines)
        amounts.push_back(
            {lineFigures(line.qty, line.unit_price, line.discount_percent, 0).net, !line.item_id.isEmpty()});
    // The result runs parallel to the lines, so the loop below reads both by the same index.
    const std::vector<double> sold = soldLineAmounts(amounts, sale.depositPart);
    for (std::size_t i = 0; i < sale.lines.size(); ++i) {
        const SoldLine &line = sale.lines[i];
        const double share = sold[i];
        // A deposit's line sold nothing.
        if (std::abs(share) < 0.005 && std::abs(amounts[i].net) > 0.005) continue;
        const std::size_t row = std::size_t(line.marginRow);
        CategoryMarginReport &r = m_rows[row];
        // Marked apart from the sums, so a category whose sales and returns cancel out to zero is
        // still reported.
        m_sold[row] = 1;
        r.quantity += sign * line.qty;
        r.revenue += sign * share;
        // A negative quantity adds no cost, though it still counts in the quantity above.
        r.cost += sign * line.unitCost * std::max(line.qty, 0.0);
    }
}

std::vector<CategoryMarginReport> MarginTally::report() const
{
    // Rows that sold anything, in text order of their labels, before the
    // (stable) sort by margin.
    std::map<QString, CategoryMarginReport> sold;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_sold[i]) sold.emplace(m_labels[i], m_rows[i]);
    std::vector<CategoryMarginReport> report;
    report.reserve(sold.size());
    for (auto [label, row] : sold) {
        row.category = label;
        row.gross_margin = row.revenue - row.cost;
        // Revenue of zero or less would make the percentage meaningless, so it shows 0. Revenue
        // 200 and cost 150 give a margin of 50, or 25 %.
        row.margin_percent = row.revenue > 0.005 ? row.gross_margin / row.revenue * 100.0 : 0.0;
        report.push_back(row);
    }
    std::stable_sort(report.begin(), report.end(),
                     [](const CategoryMarginReport &a, const CategoryMarginReport &b) {
                         return a.gross_margin > b.gross_margin;
                     });
    return report;
}

// Follows only tracked items with stock on hand; sales of anything else leave no trace here.
LastSaleTally::LastSaleTally(std::vector<InventoryItem> catalogue)
{
    for (InventoryItem &item : catalogue)
        if (item.track_inventory && item.stock_qty > 0.005) {
            // The index is taken before the push, when the size is still the new item's position,
            // and the id is read before the item is moved away.
            m_stockedIndex.insert(item.id, int(m_stocked.size()));
            m_stocked.push_back(std::move(item));
        }
    // Zero stands for "never sold"; other values are Julian day numbers.
    m_lastSale.assign(m_stocked.size(), 0);
}

void LastSaleTally::resolve(SoldLine &line) const
{
    line.stocked = -1;
    if (line.item_id.isEmpty()) return;
    const auto stocked = m_stockedIndex.constFind(line.item_id);
    if (stocked != m_stockedIndex.constEnd()) line.stocked = *stocked;
}

// Keeps the latest day, so sales may arrive in any order.
void LastSaleTally::addSale(const QDate &date, const std::vector<SoldLine> &lines)
{
    if (!date.isValid()) return;
    const qint64 day = date.toJulianDay();
    for (const SoldLine &line : lines) {
        if (line.stocked < 0) continue;
        qint64 &last = m_lastSale[std::size_t(line.stocked)];
        if (last == 0 || day > last) last = day;
    }
}

std::vector<ProductSalesPerformance> LastSaleTally::report(const QDate &today, int minIdleDays) const
{
    std::vector<ProductSalesPerformance> rows;
    for (std::size_t i = 0; i < m_stocked.size(); ++i) {
        const InventoryItem &item = m_stocked[i];
        // Last sold on 1 March and read on 31 March gives 30 days, which a minimum of 30 still
        // lists.
        const int days = m_lastSale[i] == 0 ? 999 : int(QDate::fromJulianDay(m_lastSale[i]).daysTo(today));
        if (days < minIdleDays) continue;
        // Without a cost price, 65 % of the selling price stands in: 10 units priced at 20 tie up
        // 130.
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

// A known id replaces the stored name with the member's present one, so sales made under an
// earlier name join the same row. An unknown id keeps the stored name at a rate of 0.
void StaffTally::resolve(SaleReading &sale) const
{
    sale.commissionRate = 0;
    if (sale.salespersonId.isEmpty()) return;
    const auto member = m_members.constFind(sale.salespersonId);
    if (member == m_members.constEnd()) return;
    sale.salespersonName = member->name;
    sale.commissionRate = member->commission_rate;
}

void StaffTally::addSale(double grandTotal, const SaleReading &sale)
{
    // Trimming only tests for a blank name; the row is keyed by the name as stored.
    StaffSalesRank &row = m_rows[sale.salespersonName.trimmed().isEmpty() ? QString::fromLatin1(kCounterSalesName)
                                                                          : sale.salespersonName];
    row.sales_count += 1;
    row.sales_total += grandTotal;
    // Commission is added sale by sale: 200 at a rate of 5 adds 10.
    row.commission += grandTotal * sale.commissionRate / 100.0;
}

std::vector<StaffSalesRank> StaffTally::report() const
{
    // In text order of the names before the (stable) sort by total.
    const std::map<QString, StaffSalesRank> byName(m_rows.keyValueBegin(), m_rows.keyValueEnd());
    std::vector<StaffSalesRank> ranks;
    ranks.reserve(byName.size());
    // Each pair is copied, so filling in the name and average touches neither the map nor the
    // tally.
    for (auto [name, row] : byName) {
        row.staff_name = name;
        row.average_sale = row.sales_count > 0 ? row.sales_total / row.sales_count : 0.0;
        ranks.push_back(row);
    }
    // Being stable, the sort leaves sellers with equal totals in name order.
    std::stable_sort(ranks.begin(), ranks.end(), [](const StaffSalesRank &a, const StaffSalesRank &b) {
        return a.sales_total > b.sales_total;
    });
    return ranks;
}

} // namespace solvanta
