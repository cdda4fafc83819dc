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
#include <QString>

#include <map>
#include <vector>

namespace solvanta {

// What the analyses read of one line of a sale, by the line's own rules, and
// where each tally puts it (set by the tallies' resolve()).
struct SoldLine {
    QString item_id; // empty for a free-text line
    double qty = 1.0;
    double unit_price = 0;
    double discount_percent = 0;
    double recordedCost = 0; // the unit cost the sale recorded, 0 when none
    int marginRow = -1;   // the margin row of the line's category
    double unitCost = 0;  // the cost of goods of one unit
    int stocked = -1;     // the stocked product it names, if any
};

// One sale as the analyses read it, from its opened lines and metadata.
struct SaleReading {
    QDate date; // invalid when the stored timestamp has no readable date
    std::vector<SoldLine> lines;
    QString salespersonId;
    QString salespersonName;
    double commissionRate = 0; // set by StaffTally::resolve
    bool returned = false;     // a credit note: its goods come back, and count against the margins
    double depositPart = 0; // the refundable deposit it holds or hands back, and another party's money
};

// Reads a sale from its opened fields (`createdAt` is its stored timestamp).
// Touches nothing shared: sales are read on several threads at once.
SaleReading readSale(const QString &createdAt, const QString &openedLines, const QString &openedMetadata);

// Units, revenue and cost of goods per category label: what each line sold
// (soldLineAmounts: a deposit's line sold nothing), so the rows add up to the
// revenue of the profit and loss.
class MarginTally {
public:
    MarginTally(const std::vector<InventoryCategory> &categories, const std::vector<InventoryItem> &products);
    // Where a line goes and what a unit of it cost. Reads only: safe on the
    // threads that read the sales, while nothing is added.
    void resolve(SoldLine &line) const;
    // A sale whose lines this tally resolved; a return's count against the margins.
    void addSale(const SaleReading &sale);
    // Largest gross margin first.
    std::vector<CategoryMarginReport> report() const;

private:
    struct Costing {
        int row = 0; // of the product's category label
        double cost = 0;
    };
    int rowOf(const QString &label);
    QHash<QString, Costing> m_products;
    QHash<QString, int> m_rowByLabel;
    std::vector<QString> m_labels;             // by row
    std::vector<CategoryMarginReport> m_rows;  // by row
    std::vector<char> m_sold;                  // by row: some line went there
    int m_uncategorized = 0;
};

// The newest sale date of every stocked product a sale names, in whatever
// order the sales come.
class LastSaleTally {
public:
    // Of `catalogue`, the tracked products with stock on hand are followed.
    explicit LastSaleTally(std::vector<InventoryItem> catalogue);
    // Which stocked product a line names; reads only, as MarginTally::resolve.
    void resolve(SoldLine &line) const;
    // A sale without a readable date names no last sale. Lines resolved by
    // this tally.
    void addSale(const QDate &date, const std::vector<SoldLine> &lines);
    // Stocked products idle at least `minIdleDays` (999 when never sold),
    // largest capital tied up first.
    std::vector<ProductSalesPerformance> report(const QDate &today, int minIdleDays) const;

private:
    std::vector<InventoryItem> m_stocked;
    QHash<QString, int> m_stockedIndex;
    std::vector<qint64> m_lastSale; // by stocked product: Julian day, 0 when never sold
};

// Sales count, total and commission per salesperson.
class StaffTally {
public:
    explicit StaffTally(std::vector<StaffMember> members);
    // The member a sale's salesperson id names: their name and commission
    // rate in the sale; reads only, as MarginTally::resolve.
    void resolve(SaleReading &sale) const;
    // A sale resolved by this tally.
    void addSale(double grandTotal, const SaleReading &sale);
    // Largest total first.
    std::vector<StaffSalesRank> report() const;

private:
    QHash<QString, StaffMember> m_members;
    QHash<QString, StaffSalesRank> m_rows; // by name
};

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
