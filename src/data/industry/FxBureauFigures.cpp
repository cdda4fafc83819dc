/*
 * Works out both figures from the deal's own fields, rounding the spread but not the settlement.
 */
#include "data/industry/FxBureauFigures.h"

#include "data/modules/ModuleStore.h"
#include "records/industry/FxBureauCounterDeal.h"

#include <algorithm>

namespace solvanta {

double fxBureauSpread(const FxBureauCounterDeal &deal)
{
    // Any side but buy_foreign counts as selling: 100 units at 131 against a mid of 130 earn 100.
    const double perUnit = deal.deal_side == QLatin1String("buy_foreign") ? deal.mid_reference_rate - deal.counter_rate
                                                                           : deal.counter_rate - deal.mid_reference_rate;
    return centsOf(std::max(0.0, perUnit * deal.foreign_amount));
}

double fxBureauSettlement(const FxBureauCounterDeal &deal)
{
    return deal.foreign_amount * deal.counter_rate;
}

} // namespace solvanta
