/*
 * Saves exchange rates in a write scope of their own and converts amounts with the cached ones.
 * Both conversion calls share one lookup, which tries the pair as asked and then the opposite
 * pair.
 */
#include "data/ledger/FxRates.h"

#include "data/tables/DataTables.h"

namespace solvanta {

FxRates::FxRates(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool FxRates::saveFxRate(const FxRate &rate)
{
    FxRate row = rate;
    if (row.cached_at.isEmpty()) row.cached_at = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    return m_tables.fxRates.upsert(scope, row) && scope.commit();
}

std::vector<FxRate> FxRates::listFxRates(const QString &baseCurrency)
{
    return m_tables.fxRates.list(baseCurrency);
}

double FxRates::convertCurrency(const QString &from, const QString &to, double amount)
{
    // Drops the found flag, so an unconverted amount looks like a converted one here.
    return findCurrencyConversion(from, to, amount).amount;
}

CurrencyConversion FxRates::findCurrencyConversion(const QString &from, const QString &to, double amount)
{
    if (from == to) return {true, amount};
    // An empty code would list every base; it names no currency.
    if (!from.isEmpty()) {
        for (const FxRate &r : listFxRates(from))
            if (r.target_currency == to && r.rate > 0.0) return {true, amount * r.rate};
    }
    if (!to.isEmpty()) {
        // With only USD to KES cached at 130, 1,300 KES becomes 10 USD; requiring a rate above 0
        // also rules out dividing by zero.
        for (const FxRate &r : listFxRates(to))
            if (r.target_currency == from && r.rate > 0.0) return {true, amount / r.rate};
    }
    return {false, amount};
}

} // namespace solvanta
