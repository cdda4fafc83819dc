// The exchange-rate cache (`fx_rates`), shared by every business of the vault:
// one rate per (base, target) pair. Currency codes are used exactly as given.
#pragma once

#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

struct FxRate {
    SOLVANTA_RECORD(FxRate)

    QString base_currency;
    QString target_currency;
    double rate = 0; // units of the target per unit of the base
    QString cached_at;
};

SOLVANTA_RECORD_FIELDS(FxRate,
    field("base_currency", &FxRate::base_currency),
    field("target_currency", &FxRate::target_currency),
    field("rate", &FxRate::rate),
    field("cached_at", &FxRate::cached_at))

class FxRates : public virtual VaultCore {
public:
    // Insert, or replace the rate and time of an existing pair; an empty
    // cached_at is stamped now.
    bool saveFxRate(const FxRate &rate);
    // The rates of one base (all bases when empty), by target currency.
    std::vector<FxRate> listFxRates(const QString &baseCurrency);
    // Direct rate first, then the inverse of the opposite pair; the amount
    // unchanged when neither is cached above 0.
    double convertCurrency(const QString &from, const QString &to, double amount);
};

} // namespace solvanta
