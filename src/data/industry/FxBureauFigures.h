// The figures of a money-changer's counter deal: the spread the bureau earns
// over the mid rate (nothing when the counter rate is on the wrong side of
// it), as its receipt is written, and what the deal settles in the base
// currency.
#pragma once

namespace solvanta {

struct FxBureauCounterDeal;

// Buying foreign currency earns mid − counter, selling it counter − mid, per
// foreign unit; to the cent, never below 0.
double fxBureauSpread(const FxBureauCounterDeal &deal);
// Foreign amount × counter rate.
double fxBureauSettlement(const FxBureauCounterDeal &deal);

} // namespace solvanta
