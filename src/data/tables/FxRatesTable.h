// The owner of `fx_rates`, the exchange-rate cache every business of the
// vault shares: one rate per (base, target) pair, currency codes as given.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/Accounting.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(FxRate, "fx_rates", "fx:",
    plain(&FxRate::base_currency),
    plain(&FxRate::target_currency),
    plain(&FxRate::rate).positive(),
    plain(&FxRate::cached_at))
// clang-format on

class FxRatesTable : public RecordTable<FxRate> {
public:
    using RecordTable::RecordTable;

    // The rates of one base (every base when empty), by target currency.
    std::vector<FxRate> list(const QString &baseCurrency);

    // Insert, or replace the rate and time of an existing pair, in the
    // caller's scope.
    bool upsert(WriteScope &scope, const FxRate &rate);
};

} // namespace solvanta
