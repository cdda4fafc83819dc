#pragma once

// One line of the till's cart: a full copy of the product as it was when the
// line was made, with the quantity, line discount, chosen variant and serials,
// and the pricing arithmetic every view of the cart and the sale posting share.
// Prices are tax-exclusive; nothing is rounded while computing.

#include "LineFigures.h"
#include "Products.h"

#include <QDate>

namespace solvanta {

struct CartLine {
    InventoryItem item;
    double qty = 1.0;
    double discount_percent = 0; // used as stored, no clamping
    QString variant_id;
    QString variant_name;
    QStringList serial_numbers;

    // The unit price before any customer tier: the chosen variant's own price
    // and wholesale rule when it has them, else the product's.
    double effectiveUnitPrice() const;
    // The product name, with the variant in brackets unless the name already
    // says it.
    QString displayName() const;
    // The name written on the sales document: the display name with the
    // serials and the warranty expiry (counted from `today`) in brackets.
    QString documentLineText(const QDate &today) const;

    // Line amounts at a given unit price (the effective one, or a tier price).
    LineFigures figures(double unitPrice) const;
    double lineNet(double unitPrice) const;
    double lineTax(double unitPrice) const; // 0 for an untaxed product
    double lineTotal(double unitPrice) const;
};

} // namespace solvanta
