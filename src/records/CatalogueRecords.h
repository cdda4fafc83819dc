#pragma once

// Categories, serial-numbered units, branch transfers and the lines handed in
// by goods received and the stock-take sheet.

#include "RecordFields.h"

#include <QDate>

namespace solvanta {

// One row of inventory_categories. A product points to it by category_id.
struct InventoryCategory {
    SOLVANTA_RECORD(InventoryCategory)

    QString id;
    QString tenant_id;
    QString name;
    QString color = QStringLiteral("#4F46E5");
    QString parent_id; // empty for a top-level category
};

SOLVANTA_RECORD_FIELDS(InventoryCategory,
    field("id", &InventoryCategory::id),
    field("tenant_id", &InventoryCategory::tenant_id),
    field("name", &InventoryCategory::name),
    field("color", &InventoryCategory::color),
    field("parent_id", &InventoryCategory::parent_id))

// One serial- or IMEI-numbered unit of a product (a row of product_serials).
struct ProductSerial {
    SOLVANTA_RECORD(ProductSerial)

    QString id;
    QString tenant_id;
    QString item_id;
    QString variant_id;
    QString item_name; // "Phone X (Blue)" when registered for a variant
    QString serial_number;
    QString status = QStringLiteral("in_stock"); // or "sold"
    int warranty_months = 0;
    QString sold_doc_id;
    QString sold_doc_number;
    QString customer_name;
    QString customer_phone;
    QString received_at;
    QString sold_at;
    QString warranty_expires_at; // yyyy-MM-dd, the last day of the warranty

    // Days from today to the last day of the warranty: 0 on that day, negative
    // after it, -999999 when there is no readable date.
    static int warrantyDaysRemaining(const ProductSerial &serial, const QDate &today);
};

SOLVANTA_RECORD_FIELDS(ProductSerial,
    field("id", &ProductSerial::id),
    field("tenant_id", &ProductSerial::tenant_id),
    field("item_id", &ProductSerial::item_id),
    field("variant_id", &ProductSerial::variant_id),
    field("item_name", &ProductSerial::item_name),
    field("serial_number", &ProductSerial::serial_number),
    field("status", &ProductSerial::status),
    field("warranty_months", &ProductSerial::warranty_months),
    field("sold_doc_id", &ProductSerial::sold_doc_id),
    field("sold_doc_number", &ProductSerial::sold_doc_number),
    field("customer_name", &ProductSerial::customer_name),
    field("customer_phone", &ProductSerial::customer_phone),
    field("received_at", &ProductSerial::received_at),
    field("sold_at", &ProductSerial::sold_at),
    field("warranty_expires_at", &ProductSerial::warranty_expires_at))

// One product moved by a branch transfer.
struct StockTransferLine {
    SOLVANTA_RECORD(StockTransferLine)

    QString item_id;
    QString variant_id; // set for a product that keeps its stock per variant
    QString sku;
    QString name;
    QString unit = QStringLiteral("pcs");
    double qty = 1.0;
    double unit_cost = 0;
};

SOLVANTA_RECORD_FIELDS(StockTransferLine,
    field("item_id", &StockTransferLine::item_id),
    field("variant_id", &StockTransferLine::variant_id).omitWhenEmpty(),
    field("sku", &StockTransferLine::sku),
    field("name", &StockTransferLine::name),
    field("unit", &StockTransferLine::unit),
    field("qty", &StockTransferLine::qty),
    field("unit_cost", &StockTransferLine::unit_cost))

// A transfer of stock to or from another branch, one element of the
// "stock_transfers_" collection. The tenant is not stored: it comes from the
// key the transfer was read from.
struct StockTransfer {
    SOLVANTA_RECORD(StockTransfer)

    QString id;
    QString tenant_id;
    QString transfer_number; // TRF-0001
    QString from_branch;
    QString to_branch;
    QString direction = QStringLiteral("outbound"); // or "inbound", seen from this branch
    QString notes;
    QString status = QStringLiteral("completed");
    QString created_at;
    QList<StockTransferLine> items;
};

SOLVANTA_RECORD_FIELDS(StockTransfer,
    field("id", &StockTransfer::id),
    field("transfer_number", &StockTransfer::transfer_number),
    field("from_branch", &StockTransfer::from_branch),
    field("to_branch", &StockTransfer::to_branch),
    field("direction", &StockTransfer::direction),
    field("notes", &StockTransfer::notes),
    field("status", &StockTransfer::status),
    field("created_at", &StockTransfer::created_at),
    field("items", &StockTransfer::items))

// One line received against a purchase order (or a direct delivery).
struct GoodsReceiptLine {
    QString item_id; // empty: the product is found by name
    QString variant_id;
    QString name;
    QString unit; // empty is written as "pcs"
    double ordered_qty = 0;
    double received_qty = 0;
    double unit_cost = 0; // tax-exclusive
    double tax_rate = 0;  // percent
    QString batch_number;
    QString expiry_date;
    QStringList serial_numbers;
};

// One counted product of the physical stock-take sheet.
struct StockCountLine {
    QString item_id;
    QString variant_id; // set for a product that keeps its stock per variant
    QString sku;
    QString name;
    QString unit = QStringLiteral("pcs");
    double system_qty = 0;  // what the sheet showed
    double counted_qty = 0; // what was on the shelf
    double unit_cost = 0;   // 0.001 or less: the product's own cost
};

} // namespace solvanta
