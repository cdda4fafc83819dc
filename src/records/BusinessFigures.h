#pragma once

// The figures the dashboard, the accounting page and the analytics page show:
// plain values computed on demand from the stored records, never stored.

#include "Documents.h"
#include "Products.h"

#include <QString>

#include <vector>

namespace solvanta {

// One day of the dashboard's revenue chart.
struct DailyRevenuePoint {
    QString day; // "Mon" … "Sun", in English whatever the interface language
    double revenue = 0;
};

struct DashboardSnapshot {
    double today_revenue = 0;
    double month_revenue = 0; // from the first of this month on, today (and later) included
    int month_invoice_count = 0;
    int low_stock_count = 0;
    double outstanding_amount = 0; // still owed on open invoices
    int pending_sync_count = 0;
    std::vector<DailyRevenuePoint> revenue_last_7_days; // oldest day first; seven points
    std::vector<FinancialDocument> recent_documents;    // the newest, at most 8
    std::vector<InventoryItem> low_stock_items;
};

// One account's month: what was budgeted against what was earned or spent.
struct BudgetVarianceLine {
    QString account_code;
    QString account_name;
    QString account_type; // "Income", "COGS" or "Expense"
    QString month;        // "yyyy-MM"
    double budget = 0;
    double actual = 0;
};

// One row of the gross margin by product category.
struct CategoryMarginReport {
    QString category;   // path label, or "Uncategorized / General"
    double revenue = 0; // after line discounts, before tax
    double cost = 0;
    double gross_margin = 0;
    double margin_percent = 0;
    double quantity = 0;
};

// One row of the staff sales leaderboard.
struct StaffSalesRank {
    QString staff_name;
    int sales_count = 0;
    double sales_total = 0;
    double average_sale = 0;
    double commission = 0;
};

// One member's month against the sales quota.
struct StaffQuotaProgress {
    QString staff_id;
    QString staff_name;
    QString month;
    double target_revenue = 0;
    double achieved_sales = 0;
    double commission_rate = 0; // percent
    double accelerator_bonus_pct = 0;
    double commission = 0;
    double accelerator_bonus = 0;
    QString currency;
};

// A product sitting in stock without selling.
struct ProductSalesPerformance {
    QString item_id;
    QString sku;
    QString name;
    QString unit;
    double stock_qty = 0;
    double tied_up_value = 0;
    int days_since_last_sale = 0; // 999 when it never sold
};

// One product to pick from the warehouse.
struct PickListLine {
    QString item_id;
    QString sku;
    QString name;
    QString bin_location; // aisle, rack, shelf as one text; may be empty
    QString unit;
    double quantity = 0;
};

} // namespace solvanta
