// A catalogue product sold on a document, priced as the till prices it: the
// product's price is tax-exclusive and its own VAT goes on top (none for a
// product that is not taxable). The till's cart and every desk that sells a
// product from the catalogue charge it through these, so the same product at
// the same price comes to the same total and the same VAT wherever it is sold.
#pragma once

#include "Documents.h"
#include "Products.h"

#include <QString>

namespace solvanta {

// The VAT rate (percent) a sale of the product charges.
double saleTaxRate(const InventoryItem &product);

// A document line selling `qty` of the product at `unitPrice` (tax-exclusive),
// taxed at the product's rate; it names the product, so its stock and cost
// are read from it.
DocumentLineItem productSaleLine(const InventoryItem &product, const QString &name, const QString &unit, double qty,
                                 double unitPrice);

// What that line comes to on a document of `currency`, rounded as the
// document's totals are.
struct ProductSaleFigures {
    double taxRate = 0;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};
ProductSaleFigures productSaleFigures(const InventoryItem &product, double qty, double unitPrice,
                                      const QString &currency);

} // namespace solvanta
