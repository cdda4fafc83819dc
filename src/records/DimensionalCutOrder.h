#pragma once

// A cut-to-size order (boards, glass, fabric, steel sheet), one object of the
// "dimensional_cut_orders_" collection. Only the measure fields live here so
// far; the rest of the family arrives with the other industry records.

#include "RecordFields.h"

namespace solvanta {

struct DimensionalCutOrder {
    SOLVANTA_RECORD(DimensionalCutOrder)

    QString pricing_mode = QStringLiteral("area_sqm"); // or "linear_meter"
    double width_meters = 1.0;
    double height_or_length_meters = 1.0;
    int pieces_count = 1;
    double kerf_wastage_percent = 5;
    double min_chargeable_units_per_piece = 0.25;

    // What the order charges and takes off the material's stock: the per-piece
    // measure (length, or area), at least the per-piece minimum, times the
    // pieces, plus kerf wastage of at most 50 %.
    double chargeableUnits() const;
};

// clang-format off
SOLVANTA_RECORD_TABLE(DimensionalCutOrder,
    field("pricing_mode", &DimensionalCutOrder::pricing_mode),
    field("width_meters", &DimensionalCutOrder::width_meters),
    field("height_or_length_meters", &DimensionalCutOrder::height_or_length_meters),
    field("pieces_count", &DimensionalCutOrder::pieces_count).atLeast(1),
    field("kerf_wastage_percent", &DimensionalCutOrder::kerf_wastage_percent),
    field("min_chargeable_units_per_piece", &DimensionalCutOrder::min_chargeable_units_per_piece))
// clang-format on

} // namespace solvanta
