// The running sums behind the analyses over every sale: gross margin by
// category, the staff leaderboard and the last sale of each stocked product.
// Each analysis feeds its tally one sale at a time, so one reading of the
// sales can serve one analysis or all three (the board pack) and give the
// same figures either way.
#pragma once

#include "data/analytics/SalesAnalytics.h"
#include "data/tables/TableVersions.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"
#include "records/StaffRecords.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include <map>
#include <vector>

namespace solvanta {

// Units, revenue after line discounts and cost of goods per category label.
class MarginTally {
public:
    MarginTally(const std::vector<InventoryCategory> &categories, const std::vector<InventoryItem> &products);
    void addSale(const QJsonArray &lines);
    // Largest gross margin first.
    std::vector<CategoryMarginReport> report() const;

private:
    struct Costing {
        QString label;
        double cost = 0;
    };
    QHash<QString, Costing> m_products;
    std::map<QString, CategoryMarginReport> m_rows; // by label, in text order
};

// The newest sale date of every product a sale names, in whatever order the
// sales come.
class LastSaleTally {
public:
    // Of `catalogue`, the tracked products with stock on hand are followed.
    explicit LastSaleTally(std::vector<InventoryItem> catalogue);
    // `createdAt` is the sale's stored timestamp; a sale without a readable
    // date names no last sale.
    void addSale(const QString &createdAt, const QJsonArray &lines);
    // Stocked products idle at least `minIdleDays` (999 when never sold),
    // largest capital tied up first.
    std::vector<ProductSalesPerformance> report(const QDate &today, int minIdleDays) const;

private:
    std::vector<InventoryItem> m_stocked;
    QHash<QString, QDate> m_lastSale;
};

// Sales count, total and commission per salesperson.
class StaffTally {
public:
    explicit StaffTally(std::vector<StaffMember> members);
    // `metadata` is the sale's opened metadata (who sold it).
    void addSale(double grandTotal, const QString &metadata);
    // Largest total first.
    std::vector<StaffSalesRank> report() const;

private:
    QHash<QString, StaffMember> m_members;
    std::map<QString, StaffSalesRank> m_rows; // by name, in text order
};

// A sale's opened lines as JSON.
QJsonArray saleLines(const QString &opened);

// One reading of every sale for the three analyses, and the stamps of the
// tables it read: valid while they are unchanged.
struct SalesAnalytics::SalesPass {
    QString tenant;
    std::vector<TableStamp> stamps;
    MarginTally margins;
    StaffTally staff;
    LastSaleTally lastSales;
};

} // namespace solvanta
