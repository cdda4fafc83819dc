/*
 * Prices the sale of one product by putting a single line on a temporary document and letting
 * fillDocumentTotals work out subtotal, tax and total.
 */
#include "ProductSale.h"

#include "DocumentArchive.h"

namespace solvanta {

double saleTaxRate(const InventoryItem &product)
{
    // The flag wins over the rate: a non-taxable product still holding the default 16 charges 0.
    return product.is_taxable ? product.tax_rate : 0.0;
}

DocumentLineItem productSaleLine(const InventoryItem &product, const QString &name, const QString &unit, double qty,
                                 double unitPrice)
{
    DocumentLineItem line;
    line.item_id = product.id;
    line.name = name;
    line.unit = unit;
    line.qty = qty;
    line.unit_price = unitPrice;
    line.discount_percent = 0;
    line.tax_rate = saleTaxRate(product);
    return line;
}

ProductSaleFigures productSaleFigures(const InventoryItem &product, double qty, double unitPrice,
                                      const QString &currency)
{
    FinancialDocument doc;
    doc.currency = currency;
    doc.line_items = {productSaleLine(product, product.name, product.unit, qty, unitPrice)};
    // Needs currency and line set first; the return below reads its results.
    fillDocumentTotals(doc);
    return {saleTaxRate(product), doc.subtotal, doc.tax_total, doc.grand_total};
}

} // namespace solvanta
