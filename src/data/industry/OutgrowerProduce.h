// What a farmer's delivery puts into stock: gross less tare, less the moisture
// share held between 0 and 90 %. The intake workflow books exactly this
// weight; the desks name it from the stored delivery.
#pragma once

#include "records/PurchasingModules.h"

#include <algorithm>

namespace solvanta {

inline double outgrowerPayableKg(const OutgrowerProduceDelivery &d)
{
    const double net = std::max(d.gross_weight_kg - d.tare_weight_kg, 0.0);
    const double applied = std::clamp(d.moisture_deduction_percent, 0.0, 90.0);
    return std::max(net - net * applied / 100, 0.0);
}

} // namespace solvanta
