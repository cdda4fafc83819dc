#pragma once

// Records of the stock modules: write-offs, supplier returns, stock locations
// and consignment loadouts.

#include "RecordFields.h"

#include <QMetaType>

namespace solvanta {

// One write-off of spoiled, broken, expired or missing stock with its cost value
// and journal, under "stock_wastage_" + tenant id. reason_category is "expired",
// "breakage", "spoilage_kitchen", "damaged_transit" or "shrinkage".
struct StockWastageEntry {
    SOLVANTA_RECORD(StockWastageEntry)

    QString id;
    QString tenant_id;
    QString wastage_number;
    QString item_id;
    QString item_name;
    QString sku;
    QString unit = QStringLiteral("pcs");
    double qty_written_off = 0;
    double unit_cost = 0;
    double total_cost_value = 0; // cost value written off
    QString reason_category = QStringLiteral("expired");
    QString notes; // batch, witness, claim or disposal notes
    QString approved_by;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StockWastageEntry,
    field("id", &StockWastageEntry::id),
    field("tenant_id", &StockWastageEntry::tenant_id),
    field("wastage_number", &StockWastageEntry::wastage_number),
    field("item_id", &StockWastageEntry::item_id),
    field("item_name", &StockWastageEntry::item_name),
    field("sku", &StockWastageEntry::sku),
    field("unit", &StockWastageEntry::unit),
    field("qty_written_off", &StockWastageEntry::qty_written_off),
    field("unit_cost", &StockWastageEntry::unit_cost),
    field("total_cost_value", &StockWastageEntry::total_cost_value),
    field("reason_category", &StockWastageEntry::reason_category),
    field("notes", &StockWastageEntry::notes),
    field("approved_by", &StockWastageEntry::approved_by),
    field("journal_number", &StockWastageEntry::journal_number),
    field("currency", &StockWastageEntry::currency),
    field("created_at", &StockWastageEntry::created_at))
// clang-format on

// Goods returned to a supplier (a debit note), set against what is owed or
// refunded in cash, under "supplier_purchase_returns_" + tenant id.
// settlement_mode is "ap_credit_offset" or "cash_refund".
struct SupplierPurchaseReturn {
    SOLVANTA_RECORD(SupplierPurchaseReturn)

    QString id;
    QString tenant_id;
    QString return_number;
    QString vendor_id;
    QString vendor_name;
    QString item_id;
    QString item_name;
    QString sku;
    QString unit = QStringLiteral("pcs");
    double qty_returned = 0;
    double unit_cost = 0;
    double total_return_amount = 0;
    QString settlement_mode = QStringLiteral("ap_credit_offset");
    QString reason;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(SupplierPurchaseReturn,
    field("id", &SupplierPurchaseReturn::id),
    field("tenant_id", &SupplierPurchaseReturn::tenant_id),
    field("return_number", &SupplierPurchaseReturn::return_number),
    field("vendor_id", &SupplierPurchaseReturn::vendor_id),
    field("vendor_name", &SupplierPurchaseReturn::vendor_name),
    field("item_id", &SupplierPurchaseReturn::item_id),
    field("item_name", &SupplierPurchaseReturn::item_name),
    field("sku", &SupplierPurchaseReturn::sku),
    field("unit", &SupplierPurchaseReturn::unit),
    field("qty_returned", &SupplierPurchaseReturn::qty_returned),
    field("unit_cost", &SupplierPurchaseReturn::unit_cost),
    field("total_return_amount", &SupplierPurchaseReturn::total_return_amount),
    field("settlement_mode", &SupplierPurchaseReturn::settlement_mode),
    field("reason", &SupplierPurchaseReturn::reason),
    field("journal_number", &SupplierPurchaseReturn::journal_number),
    field("currency", &SupplierPurchaseReturn::currency),
    field("created_at", &SupplierPurchaseReturn::created_at))
// clang-format on

// A place where stock is held, under "warehouse_locations_" + tenant id.
// location_type is "warehouse" or "retail_floor"; is_default marks the tenant's
// default location.
struct WarehouseLocation {
    SOLVANTA_RECORD(WarehouseLocation)

    QString id;
    QString tenant_id;
    QString location_code;
    QString name;
    QString location_type = QStringLiteral("warehouse");
    QString manager_name;
    bool is_default = false;
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(WarehouseLocation,
    field("id", &WarehouseLocation::id),
    field("tenant_id", &WarehouseLocation::tenant_id),
    field("location_code", &WarehouseLocation::location_code),
    field("name", &WarehouseLocation::name),
    field("location_type", &WarehouseLocation::location_type),
    field("manager_name", &WarehouseLocation::manager_name),
    field("is_default", &WarehouseLocation::is_default),
    field("created_at", &WarehouseLocation::created_at))
// clang-format on

// A load of one product given to a field agent or van ("outward_agent") or
// received from a supplier on consignment ("inward_supplier"), under
// "consignment_loadouts_" + tenant id; status "dispatched" until reconciled,
// then "reconciled".
struct ConsignmentLoadout {
    SOLVANTA_RECORD(ConsignmentLoadout)

    QString id;
    QString tenant_id;
    QString consignment_number;
    QString direction = QStringLiteral("outward_agent");
    QString party_name; // agent or supplier
    QString party_phone;
    QString vehicle_or_route;
    QString item_id;
    QString variant_id; // set for a product that keeps its stock per variant
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double loaded_qty = 0;
    double returned_qty = 0;
    double sold_qty = 0;
    double unit_price = 0;
    double cash_remitted = 0;
    double shortage_amount = 0;
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("dispatched");
    QString settlement_doc_number; // receipt or bill booked at reconciliation
    QString shortage_doc_number;   // unpaid invoice to the agent for a cash shortage
    QString created_at;
    QString reconciled_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ConsignmentLoadout,
    field("id", &ConsignmentLoadout::id),
    field("tenant_id", &ConsignmentLoadout::tenant_id),
    field("consignment_number", &ConsignmentLoadout::consignment_number),
    field("direction", &ConsignmentLoadout::direction),
    field("party_name", &ConsignmentLoadout::party_name),
    field("party_phone", &ConsignmentLoadout::party_phone),
    field("vehicle_or_route", &ConsignmentLoadout::vehicle_or_route),
    field("item_id", &ConsignmentLoadout::item_id),
    field("variant_id", &ConsignmentLoadout::variant_id).omitWhenEmpty(),
    field("item_name", &ConsignmentLoadout::item_name),
    field("unit", &ConsignmentLoadout::unit),
    field("loaded_qty", &ConsignmentLoadout::loaded_qty),
    field("returned_qty", &ConsignmentLoadout::returned_qty),
    field("sold_qty", &ConsignmentLoadout::sold_qty),
    field("unit_price", &ConsignmentLoadout::unit_price),
    field("cash_remitted", &ConsignmentLoadout::cash_remitted),
    field("shortage_amount", &ConsignmentLoadout::shortage_amount),
    field("currency", &ConsignmentLoadout::currency),
    field("status", &ConsignmentLoadout::status),
    field("settlement_doc_number", &ConsignmentLoadout::settlement_doc_number),
    field("shortage_doc_number", &ConsignmentLoadout::shortage_doc_number),
    field("created_at", &ConsignmentLoadout::created_at),
    field("reconciled_at", &ConsignmentLoadout::reconciled_at))
// clang-format on
} // namespace solvanta

// The accounting page passes these through queued slot connections.
Q_DECLARE_METATYPE(solvanta::SupplierPurchaseReturn)
