// The facade's forwarders to the key-figure breakdowns and the conversion
// that says whether a saved rate made it.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"

namespace solvanta {

// Hands key-figure reads to kpiBreakdowns and one currency conversion to fxRates, returning the
// results as they come. No method here asks the gate, and kind travels as a plain int that this
// layer does not check.
KpiBreakdownFigures VaultDatabase::kpiBreakdownFigures(const QString &tenantId, int kind)
{
    return m_domains->kpiBreakdowns.kpiBreakdownFigures(tenantId, kind);
}

std::vector<FinancialDocument> VaultDatabase::kpiBreakdownDocuments(const QString &tenantId, int kind,
                                                                    const QString &filter, int offset, int limit)
{
    // Both paging numbers are int, so a swapped pair still compiles: offset 50 with limit 25 would
    // become offset 25 with limit 50.
    return m_domains->kpiBreakdowns.kpiBreakdownDocuments(tenantId, kind, filter, offset, limit);
}

std::vector<InventoryItem> VaultDatabase::kpiBreakdownItems(const QString &tenantId, int kind,
                                                            const QString &filter, int offset, int limit)
{
    return m_domains->kpiBreakdowns.kpiBreakdownItems(tenantId, kind, filter, offset, limit);
}

KpiCardTotals VaultDatabase::kpiCardTotals(const QString &tenantId)
{
    return m_domains->kpiBreakdowns.kpiCardTotals(tenantId);
}

SalesAndStockTotals VaultDatabase::salesAndStockTotals(const QString &tenantId)
{
    return m_domains->kpiBreakdowns.salesAndStockTotals(tenantId);
}

// Asks the same domain as convertCurrency, but the struct can carry more than a bare amount.
CurrencyConversion VaultDatabase::findCurrencyConversion(const QString &from, const QString &to, double amount)
{
    return m_domains->fxRates.findCurrencyConversion(from, to, amount);
}

} // namespace solvanta
