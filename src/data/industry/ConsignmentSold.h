// What a consignor is owed for: the units of a batch sold since the last
// settlement. Those no longer on the shelf (received, less returned and
// less what the product still holds), less those settled before. The
// settlement refuses more, and the desk offers it only for these.
#pragma once

#include "records/industry/ConsignmentInBatch.h"

#include <algorithm>

namespace solvanta {

inline double consignmentSoldSince(const ConsignmentInBatch &batch, double onHand)
{
    const double gone = std::max(batch.qty_received - std::max(batch.qty_returned_unsold, 0.0), 0.0);
    return std::max(std::min(gone, gone - onHand) - std::max(batch.qty_sold_settled, 0.0), 0.0);
}

} // namespace solvanta
