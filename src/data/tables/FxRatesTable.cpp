/*
 * Lists and stores cached exchange rates, which carry no tenant. The read takes the vault's mutex
 * itself, while the write relies on the caller's scope and lets the currency pair decide between
 * insert and update.
 */
#include "data/tables/FxRatesTable.h"

#include <QMutexLocker>

namespace solvanta {

std::vector<FxRate> FxRatesTable::list(const QString &baseCurrency)
{
    std::vector<FxRate> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    const bool all = baseCurrency.isEmpty();
    // With every base listed, rows that share a target currency come in no set order among
    // themselves.
    SqlStatement q(connection(), selectSql() + (all ? QStringLiteral("ORDER BY target_currency ASC;")
                                                    : QStringLiteral("WHERE base_currency = ? "
                                                                     "ORDER BY target_currency ASC;")));
    if (!all) q.bind(1, baseCurrency);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

bool FxRatesTable::upsert(WriteScope &scope, const FxRate &rate)
{
    Q_UNUSED(scope);
    // The pair is the key and the table holds no business: the shared upsert
    // by id does not apply.
    CachedStatement q = prepared(QStringLiteral("INSERT INTO fx_rates(%1) VALUES(?, ?, ?, ?) "
                                                "ON CONFLICT(base_currency, target_currency) DO UPDATE SET "
                                                "rate = excluded.rate, cached_at = excluded.cached_at;")
                                     .arg(columnList()));
    // The four placeholders take the header's four columns in their order, and a row that cannot
    // be bound is not written.
    return bindRow(*q, rate) && q->exec();
}

} // namespace solvanta
