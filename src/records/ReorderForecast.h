#pragma once

// One reorder candidate of the stock-out forecast.

#include <QString>

namespace solvanta {

struct ReorderForecastRow {
    QString item_id;
    QString sku;
    QString name;
    QString unit;
    QString supplier_name;
    double stock_qty = 0;
    double low_stock_threshold = 0;
    double unit_cost = 0;      // cost price, else 0.7 × the selling price
    double sold_qty = 0;       // units sold in the look-back window
    double daily_velocity = 0; // units per day
    double days_of_cover = 0;  // 999 for a product that does not sell
    double suggested_qty = 0;  // whole units, at least 1
    friend bool operator==(const ReorderForecastRow &, const ReorderForecastRow &) = default;
};

} // namespace solvanta
