// The exchange-rate cache (`fx_rates`), shared by every business of the vault:
// one rate per (base, target) pair. Currency codes are used exactly as given.
#pragma once

#include "data/store/DataContext.h"
#include "records/Accounting.h"
#include "records/KpiBreakdown.h"
#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class FxRates {
public:
    explicit FxRates(const DataContext &ctx);
    // Insert, or replace the rate and time of an existing pair; an empty
    // cached_at is stamped now.
    bool saveFxRate(const FxRate &rate);
    // The rates of one base (all bases when empty), by target currency.
    std::vector<FxRate> listFxRates(const QString &baseCurrency);
    // Direct rate first, then the inverse of the opposite pair; the amount
    // unchanged when neither is cached above 0.
    double convertCurrency(const QString &from, const QString &to, double amount);
    // The same conversion, saying whether a rate made it (the same currency
    // needs none): a pair with no rate gives no figure to show.
    CurrencyConversion findCurrencyConversion(const QString &from, const QString &to, double amount);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
