#include "records/industry/DimensionalCutOrder.h"

#include <algorithm>

namespace solvanta {

// What the order charges and takes off the material's stock: the per-piece
// measure (length, or area), at least the per-piece minimum, times the pieces,
// plus kerf wastage of at most 50 %.
double DimensionalCutOrder::chargeableUnits() const
{
    const double measure = pricing_mode == QLatin1String("linear_meter")
                               ? height_or_length_meters
                               : height_or_length_meters * width_meters;
    const double perPiece = std::max(std::max(measure, 0.0), std::max(min_chargeable_units_per_piece, 0.0));
    const int pieces = pieces_count > 0 ? pieces_count : 1;
    const double waste = 1.0 + std::clamp(kerf_wastage_percent, 0.0, 50.0) / 100.0;
    return waste * perPiece * pieces;
}

} // namespace solvanta
