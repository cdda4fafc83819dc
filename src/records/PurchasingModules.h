#pragma once

// Records of the purchasing, production and stock modules: requests for
// quotation, landed-cost shipments, kits, quality-check lots, production
// batches, produce deliveries and fleet logs.

#include "Products.h"

namespace solvanta {

// One vendor's quote on a request for quotation (an element of its "bids").
struct SupplierRfqBid {
    SOLVANTA_RECORD(SupplierRfqBid)

    QString vendor_id;
    QString vendor_name;
    double quoted_unit_cost = 0;
    int delivery_days = 1; // lead time
    QString notes;
};

// clang-format off
SOLVANTA_RECORD_TABLE(SupplierRfqBid,
    field("vendor_id", &SupplierRfqBid::vendor_id),
    field("vendor_name", &SupplierRfqBid::vendor_name),
    field("quoted_unit_cost", &SupplierRfqBid::quoted_unit_cost),
    field("delivery_days", &SupplierRfqBid::delivery_days),
    field("notes", &SupplierRfqBid::notes))
// clang-format on

// A request for quotation of one item, under "supplier_rfqs_" + tenant id, with
// the bids in the order entered; status "open" until awarded ("awarded").
struct SupplierRfq {
    SOLVANTA_RECORD(SupplierRfq)

    QString id;
    QString tenant_id;
    QString rfq_number;
    QString item_id;
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double requested_qty = 1.0;
    QList<SupplierRfqBid> bids;
    QString status = QStringLiteral("open");
    QString awarded_vendor_name;
    QString awarded_lpo_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(SupplierRfq,
    field("id", &SupplierRfq::id),
    field("tenant_id", &SupplierRfq::tenant_id),
    field("rfq_number", &SupplierRfq::rfq_number),
    field("item_id", &SupplierRfq::item_id),
    field("item_name", &SupplierRfq::item_name),
    field("unit", &SupplierRfq::unit),
    field("requested_qty", &SupplierRfq::requested_qty),
    field("bids", &SupplierRfq::bids),
    field("status", &SupplierRfq::status),
    field("awarded_vendor_name", &SupplierRfq::awarded_vendor_name),
    field("awarded_lpo_number", &SupplierRfq::awarded_lpo_number),
    field("currency", &SupplierRfq::currency),
    field("created_at", &SupplierRfq::created_at))
// clang-format on

// One imported product of a shipment (an element of its "lines"); the
// shipment's freight, duty and clearing are spread over its lines by value or
// weight.
struct LandedCostLine {
    SOLVANTA_RECORD(LandedCostLine)

    QString item_id;
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double qty_received = 1.0;
    double fob_unit_cost = 0;
    double weight_kg_per_unit = 1.0;
    double apportioned_overhead_total = 0; // the line's share of the overheads
    double landed_unit_cost = 0;           // FOB cost plus overhead per unit
};

// clang-format off
SOLVANTA_RECORD_TABLE(LandedCostLine,
    field("item_id", &LandedCostLine::item_id),
    field("item_name", &LandedCostLine::item_name),
    field("unit", &LandedCostLine::unit),
    field("qty_received", &LandedCostLine::qty_received),
    field("fob_unit_cost", &LandedCostLine::fob_unit_cost),
    field("weight_kg_per_unit", &LandedCostLine::weight_kg_per_unit),
    field("apportioned_overhead_total", &LandedCostLine::apportioned_overhead_total),
    field("landed_unit_cost", &LandedCostLine::landed_unit_cost))
// clang-format on

// An import shipment, under "landed_cost_shipments_" + tenant id.
// allocation_basis "weight" spreads the overheads by line weight, anything
// else by line FOB value.
struct LandedCostShipment {
    SOLVANTA_RECORD(LandedCostShipment)

    QString id;
    QString tenant_id;
    QString shipment_number;
    QString supplier_name;
    QString allocation_basis = QStringLiteral("value");
    double freight_cost = 0;
    double customs_duty_cost = 0;
    double clearing_and_insurance_cost = 0;
    QList<LandedCostLine> lines;
    QString journal_number;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(LandedCostShipment,
    field("id", &LandedCostShipment::id),
    field("tenant_id", &LandedCostShipment::tenant_id),
    field("shipment_number", &LandedCostShipment::shipment_number),
    field("supplier_name", &LandedCostShipment::supplier_name),
    field("allocation_basis", &LandedCostShipment::allocation_basis),
    field("freight_cost", &LandedCostShipment::freight_cost),
    field("customs_duty_cost", &LandedCostShipment::customs_duty_cost),
    field("clearing_and_insurance_cost", &LandedCostShipment::clearing_and_insurance_cost),
    field("lines", &LandedCostShipment::lines),
    field("journal_number", &LandedCostShipment::journal_number),
    field("currency", &LandedCostShipment::currency),
    field("created_at", &LandedCostShipment::created_at))
// clang-format on

// One stock item in a product kit (an element of its "components"); selling a
// kit takes qty_per_kit of each component per kit.
struct ProductKitComponent {
    SOLVANTA_RECORD(ProductKitComponent)

    QString item_id;
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double qty_per_kit = 1.0;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ProductKitComponent,
    field("item_id", &ProductKitComponent::item_id),
    field("item_name", &ProductKitComponent::item_name),
    field("unit", &ProductKitComponent::unit),
    field("qty_per_kit", &ProductKitComponent::qty_per_kit))
// clang-format on

// A kit, hamper or bundle sold at one price, under "product_kit_bundles_" +
// tenant id; standalone_sum_price is what the components cost one by one.
struct ProductKitBundle {
    SOLVANTA_RECORD(ProductKitBundle)

    QString id;
    QString tenant_id;
    QString kit_code;
    QString kit_name;
    double bundle_price = 0;
    double standalone_sum_price = 0;
    QList<ProductKitComponent> components;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ProductKitBundle,
    field("id", &ProductKitBundle::id),
    field("tenant_id", &ProductKitBundle::tenant_id),
    field("kit_code", &ProductKitBundle::kit_code),
    field("kit_name", &ProductKitBundle::kit_name),
    field("bundle_price", &ProductKitBundle::bundle_price),
    field("standalone_sum_price", &ProductKitBundle::standalone_sum_price),
    field("components", &ProductKitBundle::components),
    field("currency", &ProductKitBundle::currency),
    field("created_at", &ProductKitBundle::created_at))
// clang-format on

// A supplier lot held in quarantine until inspected, under "supplier_qc_lots_"
// + tenant id; status "quarantine", then "inspected".
struct SupplierQcLot {
    SOLVANTA_RECORD(SupplierQcLot)

    QString id;
    QString tenant_id;
    QString qc_number;
    QString supplier_id;
    QString supplier_name;
    QString item_id;
    QString item_name;
    QString unit = QStringLiteral("pcs");
    double received_lot_qty = 0;
    double passed_qty = 0;
    double rejected_qty = 0;
    double unit_cost = 0;
    QString defect_notes;
    QString status = QStringLiteral("quarantine");
    QString debit_note_number; // supplier return for the rejected quantity
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(SupplierQcLot,
    field("id", &SupplierQcLot::id),
    field("tenant_id", &SupplierQcLot::tenant_id),
    field("qc_number", &SupplierQcLot::qc_number),
    field("supplier_id", &SupplierQcLot::supplier_id),
    field("supplier_name", &SupplierQcLot::supplier_name),
    field("item_id", &SupplierQcLot::item_id),
    field("item_name", &SupplierQcLot::item_name),
    field("unit", &SupplierQcLot::unit),
    field("received_lot_qty", &SupplierQcLot::received_lot_qty),
    field("passed_qty", &SupplierQcLot::passed_qty),
    field("rejected_qty", &SupplierQcLot::rejected_qty),
    field("unit_cost", &SupplierQcLot::unit_cost),
    field("defect_notes", &SupplierQcLot::defect_notes),
    field("status", &SupplierQcLot::status),
    field("debit_note_number", &SupplierQcLot::debit_note_number),
    field("currency", &SupplierQcLot::currency),
    field("created_at", &SupplierQcLot::created_at))
// clang-format on

// One production run of a finished product from its recipe, under
// "production_batches_" + tenant id. computed_unit_cost is (raw material +
// labour and overhead) / planned_qty.
struct ProductionBatch {
    SOLVANTA_RECORD(ProductionBatch)

    QString id;
    QString tenant_id;
    QString batch_number;
    QString finished_item_id;
    QString finished_item_name;
    QString unit = QStringLiteral("pcs");
    double planned_qty = 1.0;
    double raw_material_cost = 0;
    double labour_overhead_cost = 0;
    double computed_unit_cost = 0;
    QString currency = QStringLiteral("KES");
    QString status = QStringLiteral("completed");
    QString notes;
    QString created_at;
    QList<BomComponent> components;
};

// clang-format off
SOLVANTA_RECORD_TABLE(ProductionBatch,
    field("id", &ProductionBatch::id),
    field("tenant_id", &ProductionBatch::tenant_id),
    field("batch_number", &ProductionBatch::batch_number),
    field("finished_item_id", &ProductionBatch::finished_item_id),
    field("finished_item_name", &ProductionBatch::finished_item_name),
    field("unit", &ProductionBatch::unit),
    field("planned_qty", &ProductionBatch::planned_qty),
    field("raw_material_cost", &ProductionBatch::raw_material_cost),
    field("labour_overhead_cost", &ProductionBatch::labour_overhead_cost),
    field("computed_unit_cost", &ProductionBatch::computed_unit_cost),
    field("currency", &ProductionBatch::currency),
    field("status", &ProductionBatch::status),
    field("notes", &ProductionBatch::notes),
    field("created_at", &ProductionBatch::created_at),
    field("components", &ProductionBatch::components).nonObjectsAsDefaults())
// clang-format on

// A farmer's produce delivery weighed at intake, under
// "outgrower_produce_deliveries_" + tenant id: net weight is gross less tare
// less the moisture deduction; the payout is net weight at price_per_kg less
// the input advance set off.
struct OutgrowerProduceDelivery {
    SOLVANTA_RECORD(OutgrowerProduceDelivery)

    QString id;
    QString tenant_id;
    QString delivery_number;
    QString farmer_name;
    QString farmer_phone;
    QString farmer_member_code;
    QString commodity_name;
    QString target_item_id; // stock item receiving the produce
    QString target_variant_id; // its variant receiving it, for a stock item with variants
    double gross_weight_kg = 0;
    double tare_weight_kg = 0;
    double moisture_recorded_percent = 13.5;
    double moisture_deduction_percent = 0;
    double price_per_kg = 0;
    // What a product the delivery creates sells at a kg (one already listed
    // keeps its own price).
    double selling_price_per_kg = 0;
    double input_advance_deducted = 0;
    QString payment_method = QStringLiteral("M-Pesa");
    QString expense_number; // the payout expense
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(OutgrowerProduceDelivery,
    field("id", &OutgrowerProduceDelivery::id),
    field("tenant_id", &OutgrowerProduceDelivery::tenant_id),
    field("delivery_number", &OutgrowerProduceDelivery::delivery_number),
    field("farmer_name", &OutgrowerProduceDelivery::farmer_name),
    field("farmer_phone", &OutgrowerProduceDelivery::farmer_phone),
    field("farmer_member_code", &OutgrowerProduceDelivery::farmer_member_code),
    field("commodity_name", &OutgrowerProduceDelivery::commodity_name),
    field("target_item_id", &OutgrowerProduceDelivery::target_item_id),
    field("target_variant_id", &OutgrowerProduceDelivery::target_variant_id),
    field("gross_weight_kg", &OutgrowerProduceDelivery::gross_weight_kg),
    field("tare_weight_kg", &OutgrowerProduceDelivery::tare_weight_kg),
    field("moisture_recorded_percent", &OutgrowerProduceDelivery::moisture_recorded_percent),
    field("moisture_deduction_percent", &OutgrowerProduceDelivery::moisture_deduction_percent),
    field("price_per_kg", &OutgrowerProduceDelivery::price_per_kg),
    field("selling_price_per_kg", &OutgrowerProduceDelivery::selling_price_per_kg),
    field("input_advance_deducted", &OutgrowerProduceDelivery::input_advance_deducted),
    field("payment_method", &OutgrowerProduceDelivery::payment_method),
    field("expense_number", &OutgrowerProduceDelivery::expense_number),
    field("currency", &OutgrowerProduceDelivery::currency),
    field("created_at", &OutgrowerProduceDelivery::created_at))
// clang-format on

// A fuel, service or inspection entry of a business vehicle, under
// "fleet_vehicle_logs_" + tenant id. log_type is "fuel", "service" or
// "insurance_inspection".
struct FleetVehicleLog {
    SOLVANTA_RECORD(FleetVehicleLog)

    QString id;
    QString tenant_id;
    QString log_number;
    QString plate_number;
    QString vehicle_model;
    QString driver_name;
    QString log_type = QStringLiteral("fuel");
    double prev_odometer_km = 0;
    double odometer_km = 0;
    double fuel_litres = 0;
    double cost_amount = 0;
    QString payment_method = QStringLiteral("M-Pesa");
    QString next_due_expiry_date;
    QString expense_ref_number;
    QString notes;
    QString currency = QStringLiteral("KES");
    QString created_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(FleetVehicleLog,
    field("id", &FleetVehicleLog::id),
    field("tenant_id", &FleetVehicleLog::tenant_id),
    field("log_number", &FleetVehicleLog::log_number),
    field("plate_number", &FleetVehicleLog::plate_number),
    field("vehicle_model", &FleetVehicleLog::vehicle_model),
    field("driver_name", &FleetVehicleLog::driver_name),
    field("log_type", &FleetVehicleLog::log_type),
    field("prev_odometer_km", &FleetVehicleLog::prev_odometer_km),
    field("odometer_km", &FleetVehicleLog::odometer_km),
    field("fuel_litres", &FleetVehicleLog::fuel_litres),
    field("cost_amount", &FleetVehicleLog::cost_amount),
    field("payment_method", &FleetVehicleLog::payment_method),
    field("next_due_expiry_date", &FleetVehicleLog::next_due_expiry_date),
    field("expense_ref_number", &FleetVehicleLog::expense_ref_number),
    field("notes", &FleetVehicleLog::notes),
    field("currency", &FleetVehicleLog::currency),
    field("created_at", &FleetVehicleLog::created_at))
// clang-format on
} // namespace solvanta
