// The facade's forwarders to the domains of figures and analytics.
#include "data/VaultDatabase.h"

#include "vault/StockMoves.h"

#include "data/DataDomains.h"

namespace solvanta {

// Passes requests for figures to `businessFigures`, `salesAnalytics` and `demoBusiness`, without
// asking the gate for a right at this level. Three of the stock figures are more than a plain
// hand-over: all rest on `computeAccountBalances`, two taking a figure it gives beside the
// balances and one adding up balances from its result. Each such call runs the whole computation
// again, so a caller needing several figures pays for it each time.
DashboardSnapshot VaultDatabase::dashboardSnapshot(const QString &tenantId)
{
    return m_domains->businessFigures.dashboardSnapshot(tenantId);
}

DashboardSnapshot VaultDatabase::dashboardLists(const QString &tenantId)
{
    return m_domains->businessFigures.dashboardLists(tenantId);
}

std::vector<LedgerAccount> VaultDatabase::computeAccountBalances(const QString &tenantId)
{
    return m_domains->businessFigures.computeAccountBalances(tenantId);
}

// The opening value is a by-product of working out the balances, delivered through the third
// argument; the returned accounts are dropped. It starts at 0, so that is the answer if nothing is
// written to it.
double VaultDatabase::openingStockValue(const QString &tenantId)
{
    double opening = 0;
    m_domains->businessFigures.computeAccountBalances(tenantId, nullptr, &opening);
    return opening;
}

std::vector<std::pair<QString, double>> VaultDatabase::stockCounterparts(const QString &tenantId)
{
    return m_domains->businessFigures.stockCounterparts(tenantId);
}

// Same method, but the figure comes through the fourth argument. The two nulls before it hold the
// places of outputs not wanted here, so their number matters: one fewer would fetch the opening
// value instead.
double VaultDatabase::stockDifferenceValue(const QString &tenantId)
{
    double difference = 0;
    m_domains->businessFigures.computeAccountBalances(tenantId, nullptr, nullptr, &difference);
    return difference;
}

// Read from the ledger account itself, unlike `stockDifferenceValue`, which takes the
// computation's separate figure.
double VaultDatabase::stockDifferencesBalance(const QString &tenantId)
{
    double balance = 0;
    // Adds up instead of stopping at the first match, so two accounts with this code and balances
    // of 120 and -20 give 100. With no such account the result stays 0.
    for (const LedgerAccount &a : computeAccountBalances(tenantId))
        if (a.code == QLatin1String(stockmoves::kStockDifferencesAccountCode)) balance += a.balance;
    return balance;
}

// The accounts are passed in, so a caller posting many payments can load the chart once and reuse
// it.
QString VaultDatabase::postingCodeForPaymentMethod(const QString &paymentMethod,
                                                   const std::vector<LedgerAccount> &accounts)
{
    return BusinessFigures::postingCodeForPaymentMethod(paymentMethod, accounts);
}

std::vector<BudgetVarianceLine> VaultDatabase::computeBudgetVariance(const QString &tenantId,
                                                                     const QString &month)
{
    return m_domains->businessFigures.computeBudgetVariance(tenantId, month);
}

bool VaultDatabase::seedDemoBusiness(const QString &role, QString *error)
{
    return m_domains->demoBusiness.seedDemoBusiness(role, error);
}

QString VaultDatabase::demoManagerPin()
{
    return m_domains->demoBusiness.demoManagerPin();
}

QString VaultDatabase::demoCashierPin()
{
    return m_domains->demoBusiness.demoCashierPin();
}

std::vector<CategoryMarginReport> VaultDatabase::computeGrossMarginByCategory(const QString &tenantId)
{
    return m_domains->salesAnalytics.computeGrossMarginByCategory(tenantId);
}

std::vector<StaffSalesRank> VaultDatabase::rankStaffSales(const QString &tenantId)
{
    return m_domains->salesAnalytics.rankStaffSales(tenantId);
}

// The commission is the return value; the count and the total come through the two pointers.
double VaultDatabase::computeStaffCommission(const QString &tenantId, const StaffMember &member,
                                             const QString &period, int *outCount, double *outTotal)
{
    return m_domains->salesAnalytics.computeStaffCommission(tenantId, member, period, outCount, outTotal);
}

std::vector<StaffQuotaProgress> VaultDatabase::computeStaffQuotaProgress(const QString &tenantId,
                                                                         const QString &month)
{
    return m_domains->salesAnalytics.computeStaffQuotaProgress(tenantId, month);
}

std::vector<ProductSalesPerformance> VaultDatabase::computeProductSalesPerformance(const QString &tenantId,
                                                                                   int minIdleDays)
{
    return m_domains->salesAnalytics.computeProductSalesPerformance(tenantId, minIdleDays);
}

// Returns a new list and leaves `lines` in its own order.
std::vector<PickListLine> VaultDatabase::sortPickListByBin(const std::vector<PickListLine> &lines)
{
    return SalesAnalytics::sortPickListByBin(lines);
}

} // namespace solvanta
