#include "data/stock/ImportRow.h"

#include "data/stock/CategoryNames.h"
#include "vault/VaultCore.h"

#include <algorithm>

namespace solvanta {

void applyImportRow(InventoryItem &p, const CatalogueImportRow &row, CategoryNames &categories)
{
    namespace F = ImportItemField;
    const InventoryItem &in = row.item;
    // A text as the file writes it (blanks a quoted cell keeps stay); an
    // empty one never clears a stored text.
    auto text = [&](unsigned field, QString InventoryItem::*member) {
        if ((row.fields & field) && !(in.*member).trimmed().isEmpty()) p.*member = in.*member;
    };
    text(F::Sku, &InventoryItem::sku);
    text(F::Barcode, &InventoryItem::barcode);
    text(F::Unit, &InventoryItem::unit);
    text(F::Name, &InventoryItem::name);
    // A category by its exact name: "drinks" is not "Drinks".
    if ((row.fields & F::Category) && !in.category_id.trimmed().isEmpty())
        p.category_id = categories.idFor(in.category_id);
    if (row.fields & CatalogueField::Variants) {
        // Each of the file's variants finds the product's variant of its
        // code (or, without one, of its name) and gives it its fields; a
        // variant the file does not name is kept as it is.
        for (const ProductVariant &v : in.variants) {
            const auto same = std::find_if(p.variants.begin(), p.variants.end(), [&v](const ProductVariant &s) {
                return v.sku.trimmed().isEmpty() ? s.name == v.name : s.sku == v.sku;
            });
            if (same == p.variants.end()) {
                ProductVariant made = v;
                made.id = VaultCore::newUuid();
                p.variants.push_back(made);
                continue;
            }
            same->name = v.name;
            same->sku = v.sku;
            same->barcode = v.barcode;
            same->unit_price = v.unit_price;
            same->cost_price = v.cost_price;
            same->stock_qty = v.stock_qty;
        }
    }
    // Stock and price of a product with variants are its variants'.
    if ((row.fields & F::Stock) && p.variants.isEmpty()) p.stock_qty = in.stock_qty;
    if (row.fields & F::LowStock) p.low_stock_threshold = in.low_stock_threshold;
    if ((row.fields & F::Price) && p.variants.isEmpty()) p.unit_price = in.unit_price;
    if (row.fields & F::Cost) p.cost_price = in.cost_price;
    if (row.fields & F::Tax) p.tax_rate = in.tax_rate;
    if (row.fields & CatalogueField::Taxable) p.is_taxable = in.is_taxable;
    // A service is sold without stock.
    if (row.fields & F::Type) p.track_inventory = in.track_inventory;
}

} // namespace solvanta
