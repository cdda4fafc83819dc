#include "data/ledger/FxRates.h"

#include <QMutexLocker>

namespace solvanta {

FxRates::FxRates(const DataContext &ctx) : m_core(ctx.core) {}

bool FxRates::saveFxRate(const FxRate &rate)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    SqlStatement stmt(
        scope.connection(),
        "INSERT INTO fx_rates (base_currency, target_currency, rate, cached_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(base_currency, target_currency) DO UPDATE SET rate = excluded.rate, "
        "cached_at = excluded.cached_at;");
    stmt.bind(1, rate.base_currency).bind(2, rate.target_currency).bind(3, rate.rate);
    stmt.bind(4, rate.cached_at.isEmpty() ? m_core.nowIso() : rate.cached_at);
    return stmt.exec() && scope.commit();
}

std::vector<FxRate> FxRates::listFxRates(const QString &baseCurrency)
{
    std::vector<FxRate> out;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    const bool all = baseCurrency.isEmpty();
    SqlStatement q(m_core.connection(),
                   all ? "SELECT base_currency, target_currency, rate, cached_at FROM fx_rates "
                         "ORDER BY target_currency ASC;"
                       : "SELECT base_currency, target_currency, rate, cached_at FROM fx_rates "
                         "WHERE base_currency = ? ORDER BY target_currency ASC;");
    if (!all) q.bind(1, baseCurrency);
    while (q.next()) {
        FxRate r;
        r.base_currency = q.text(0);
        r.target_currency = q.text(1);
        r.rate = q.real(2);
        r.cached_at = q.text(3);
        out.push_back(std::move(r));
    }
    return out;
}

double FxRates::convertCurrency(const QString &from, const QString &to, double amount)
{
    if (from == to) return amount;
    // An empty code would list every base; it names no currency.
    if (!from.isEmpty()) {
        for (const FxRate &r : listFxRates(from))
            if (r.target_currency == to && r.rate > 0.0) return amount * r.rate;
    }
    if (!to.isEmpty()) {
        for (const FxRate &r : listFxRates(to))
            if (r.target_currency == from && r.rate > 0.0) return amount / r.rate;
    }
    return amount;
}

} // namespace solvanta
