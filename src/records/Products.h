#pragma once

// Products with their variants and recipe or kit components.

#include "RecordFields.h"

#include <QDate>

namespace solvanta {

// One size, colour or pack of a product. Older stores wrote "label", "price"
// and "qty"; the reader still takes them, the writer uses the current keys.
struct ProductVariant {
    SOLVANTA_RECORD(ProductVariant)

    QString id;
    QString name;
    QString sku;
    QString barcode;
    double unit_price = 0;
    double wholesale_price = 0;
    double wholesale_min_qty = 0;
    double cost_price = 0;
    double stock_qty = 0;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ProductVariant,
    field("id", &ProductVariant::id),
    field("name", &ProductVariant::name).orElse("label"),
    field("sku", &ProductVariant::sku),
    field("barcode", &ProductVariant::barcode),
    field("unit_price", &ProductVariant::unit_price).orElse("price"),
    field("wholesale_price", &ProductVariant::wholesale_price),
    field("wholesale_min_qty", &ProductVariant::wholesale_min_qty),
    field("cost_price", &ProductVariant::cost_price),
    field("stock_qty", &ProductVariant::stock_qty).orElse("qty"))
// clang-format on

// One input of a recipe, a kit or a production run: qty_per_unit of the
// component goes into one unit of the finished item.
struct BomComponent {
    SOLVANTA_RECORD(BomComponent)

    QString component_item_id;
    QString component_name;
    double qty_per_unit = 1.0;
    double unit_cost = 0;
};

// clang-format off
SOLVANTA_RECORD_TABLE(BomComponent,
    field("component_item_id", &BomComponent::component_item_id).orElse("item_id"),
    field("component_name", &BomComponent::component_name).orElse("name"),
    field("qty_per_unit", &BomComponent::qty_per_unit).orElse("qty").atLeast(0.0001),
    field("unit_cost", &BomComponent::unit_cost).atLeast(0).omitUnlessPositive())
// clang-format on

// The wholesale rule of a product or a variant, the one every price reads: it
// has one when its wholesale price is above 0.001 and its minimum quantity
// above one unit (a minimum of 1 or less never switches a line to the
// wholesale price), and a quantity meets it from the minimum on (within 1e-6).
bool hasWholesaleRule(double wholesalePrice, double minQty);
bool meetsWholesaleRule(double wholesalePrice, double minQty, double qty);

// One row of inventory_items. Prices are tax-exclusive amounts in currency; a
// wholesale price of 0.001 or less or a minimum quantity of 1 or less means no
// wholesale price. For an item with variants stock_qty is the sum of theirs.
struct InventoryItem {
    SOLVANTA_RECORD(InventoryItem)

    QString id;
    QString tenant_id;
    QString category_id;
    QString sku;
    QString barcode;
    QString name;
    QString unit = QStringLiteral("pcs");
    double stock_qty = 0;
    double low_stock_threshold = 10; // at or below this the item counts as low
    double unit_price = 0;
    double wholesale_price = 0;
    double wholesale_min_qty = 0;
    double cost_price = 0; // moving weighted average
    QString currency = QStringLiteral("KES");
    double tax_rate = 16; // percent
    bool is_taxable = true;
    bool track_inventory = true;
    bool is_active = true;
    QString image_data;
    QString batch_number;
    QString expiry_date;
    QString updated_at;
    QList<ProductVariant> variants;
    bool track_serials = false;
    int warranty_months = 0; // given to each serial unit at sale
    QList<BomComponent> bom;
    QString bin_location; // kept per tenant apart from the product row

    // An expiry date is valid when its first ten characters are an ISO date
    // (a stored time part is ignored).
    bool hasValidExpiry() const;
    // Days from `today` to the expiry date, negative once it has passed;
    // 999999 without a valid expiry date.
    int daysUntilExpiry(const QDate &today) const;
};

// clang-format off
SOLVANTA_RECORD_TABLE(InventoryItem,
    field("id", &InventoryItem::id),
    field("tenant_id", &InventoryItem::tenant_id),
    field("category_id", &InventoryItem::category_id),
    field("sku", &InventoryItem::sku),
    field("barcode", &InventoryItem::barcode),
    field("name", &InventoryItem::name),
    field("unit", &InventoryItem::unit),
    field("stock_qty", &InventoryItem::stock_qty),
    field("low_stock_threshold", &InventoryItem::low_stock_threshold),
    field("unit_price", &InventoryItem::unit_price),
    field("wholesale_price", &InventoryItem::wholesale_price),
    field("wholesale_min_qty", &InventoryItem::wholesale_min_qty),
    field("cost_price", &InventoryItem::cost_price),
    field("currency", &InventoryItem::currency),
    field("tax_rate", &InventoryItem::tax_rate),
    field("is_taxable", &InventoryItem::is_taxable),
    field("track_inventory", &InventoryItem::track_inventory),
    field("is_active", &InventoryItem::is_active),
    field("image_data", &InventoryItem::image_data),
    field("batch_number", &InventoryItem::batch_number),
    field("expiry_date", &InventoryItem::expiry_date),
    field("updated_at", &InventoryItem::updated_at),
    field("variants", &InventoryItem::variants),
    field("track_serials", &InventoryItem::track_serials),
    field("warranty_months", &InventoryItem::warranty_months),
    field("bom_components", &InventoryItem::bom),
    field("bin_location", &InventoryItem::bin_location))
// clang-format on

// A weight or price label printed by a shop scale.
struct ScaleBarcode {
    bool valid = false;
    bool price_embedded = false; // the value is a price, not a weight
    QString item_code;           // five digits, leading zeros kept
    double weight_kg = 0;
    double price = 0; // whole currency units
};

} // namespace solvanta
