// What a product counts for in the books at cost: only an active, tracked
// product with stock and a cost, at its own cost (the rule the journal of
// stock moves values every change by, so a posting worked out with it is
// exactly what the product's move records).
#pragma once

#include "records/Products.h"

namespace solvanta {

inline double stockValueAtCost(const InventoryItem &item)
{
    return item.is_active && item.track_inventory && item.stock_qty > 0 && item.cost_price > 0
               ? item.stock_qty * item.cost_price
               : 0.0;
}

} // namespace solvanta
