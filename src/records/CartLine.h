#pragma once

// One line of the till's cart: a full copy of the product as it was when the
// line was made, with the quantity, line discount, chosen variant and serials.

#include "Products.h"

namespace solvanta {

struct CartLine {
    InventoryItem item;
    double qty = 1.0;
    double discount_percent = 0; // used as stored, no clamping
    QString variant_id;
    QString variant_name;
    QStringList serial_numbers;
};

} // namespace solvanta
