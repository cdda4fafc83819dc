// The business figures at reference-shop scale: the dashboard snapshot and the
// account balances (each to answer within 150 ms), the staff leaderboard, the
// dead stock list and the gross margin by category.
#include "records/BusinessFigures.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

void BM_DashboardSnapshot(benchmark::State &state)
{
    for (auto _ : state) {
        DashboardSnapshot s = g_shop->vault->dashboardSnapshot(g_shop->tenant);
        if (s.recent_documents.size() != 8) state.SkipWithError("no recent documents");
        benchmark::DoNotOptimize(s);
    }
}

void BM_AccountBalances(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<LedgerAccount> accounts = g_shop->vault->computeAccountBalances(g_shop->tenant);
        if (accounts.empty()) state.SkipWithError("no chart");
        benchmark::DoNotOptimize(accounts);
    }
}

void BM_BudgetVarianceOneMonth(benchmark::State &state)
{
    const QString month = QDateTime::currentDateTimeUtc().addMonths(-2).toString(QStringLiteral("yyyy-MM"));
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->computeBudgetVariance(g_shop->tenant, month));
}

void BM_StaffLeaderboard(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->rankStaffSales(g_shop->tenant));
}

void BM_DeadStock60Days(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->computeProductSalesPerformance(g_shop->tenant, 60));
}

void BM_GrossMarginByCategory(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->computeGrossMarginByCategory(g_shop->tenant));
}

BENCHMARK(BM_DashboardSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AccountBalances)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BudgetVarianceOneMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StaffLeaderboard)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeadStock60Days)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GrossMarginByCategory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
