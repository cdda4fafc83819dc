#pragma once

// Records of the compliance registers of the inventory desks: cold-chain
// temperature readings and fuel/LPG/water tank dips.

#include "RecordFields.h"

namespace solvanta {

// One temperature reading of a fridge, freezer, milk cooler or cold room
// against its allowed band, under "cold_chain_temp_logs_" + tenant id.
struct ColdChainTempLog {
    SOLVANTA_RECORD(ColdChainTempLog)

    QString id;
    QString tenant_id;
    QString log_number;
    QString unit_name;
    double min_allowed_temp_c = 2.0;
    double max_allowed_temp_c = 8.0;
    double recorded_temp_c = 4.5;
    QString inspector_name;
    QString corrective_action;
    QString recorded_at;
};

// clang-format off
SOLVANTA_RECORD_FIELDS(ColdChainTempLog,
    field("id", &ColdChainTempLog::id),
    field("tenant_id", &ColdChainTempLog::tenant_id),
    field("log_number", &ColdChainTempLog::log_number),
    field("unit_name", &ColdChainTempLog::unit_name),
    field("min_allowed_temp_c", &ColdChainTempLog::min_allowed_temp_c).readDefault(2.0),
    field("max_allowed_temp_c", &ColdChainTempLog::max_allowed_temp_c).readDefault(8.0),
    field("recorded_temp_c", &ColdChainTempLog::recorded_temp_c).readDefault(4.5),
    field("inspector_name", &ColdChainTempLog::inspector_name),
    field("corrective_action", &ColdChainTempLog::corrective_action),
    field("recorded_at", &ColdChainTempLog::recorded_at))
// clang-format on

// One dip-stick reading of a tank reconciled against opening stock,
// deliveries and metered sales, under "bulk_tank_dip_logs_" + tenant id.
struct BulkTankDipLog {
    SOLVANTA_RECORD(BulkTankDipLog)

    QString id;
    QString tenant_id;
    QString dip_number;
    QString tank_name;
    double opening_dip_liters = 0;
    double deliveries_added_liters = 0;
    double metered_dispensed_liters = 0;
    double closing_physical_dip_liters = 0;
    double unit_cost_per_liter = 180.0;
    double allowed_tolerance_liters = 15.0;
    QString inspector_name;
    QString currency = QStringLiteral("KES");
    QString recorded_at;
};

// clang-format off
SOLVANTA_RECORD_FIELDS(BulkTankDipLog,
    field("id", &BulkTankDipLog::id),
    field("tenant_id", &BulkTankDipLog::tenant_id),
    field("dip_number", &BulkTankDipLog::dip_number),
    field("tank_name", &BulkTankDipLog::tank_name),
    field("opening_dip_liters", &BulkTankDipLog::opening_dip_liters),
    field("deliveries_added_liters", &BulkTankDipLog::deliveries_added_liters),
    field("metered_dispensed_liters", &BulkTankDipLog::metered_dispensed_liters),
    field("closing_physical_dip_liters", &BulkTankDipLog::closing_physical_dip_liters),
    field("unit_cost_per_liter", &BulkTankDipLog::unit_cost_per_liter).readDefault(180.0),
    field("allowed_tolerance_liters", &BulkTankDipLog::allowed_tolerance_liters).readDefault(15.0),
    field("inspector_name", &BulkTankDipLog::inspector_name),
    field("currency", &BulkTankDipLog::currency).readDefault("KES"),
    field("recorded_at", &BulkTankDipLog::recorded_at))
// clang-format on

} // namespace solvanta
