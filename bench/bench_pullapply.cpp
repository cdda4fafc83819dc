// A pulled catalogue written into a fresh vault: 10,000 to 80,000 products
// in one page, applied as the sync engine applies a pull reply (one scope,
// one savepoint per row), on the calling thread, which is the desk's GUI
// thread. What grows with the page should be the rows written, not a search
// of the rows written before them.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("bench-pull");

QJsonObject pageOf(int products)
{
    QJsonArray rows;
    for (int i = 0; i < products; ++i)
        rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                                {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {QStringLiteral("barcode"), QStringLiteral("6001%1").arg(i, 8, 10, QLatin1Char('0'))},
                                {QStringLiteral("unit_price"), 50.0 + i % 400},
                                {QStringLiteral("cost_price"), 35.0 + i % 280},
                                {QStringLiteral("stock_qty"), 40.0},
                                {QStringLiteral("tax_rate"), 16.0},
                                {QStringLiteral("unit"), QStringLiteral("pcs")}});
    return QJsonObject{{QStringLiteral("inventory_items"), rows},
                       {QStringLiteral("server_time"), QStringLiteral("2030-01-01T00:00:00.000Z")}};
}

void BM_PullPageOfProducts(benchmark::State &state)
{
    const int products = int(state.range(0));
    const QJsonObject page = pageOf(products);
    for (auto _ : state) {
        state.PauseTiming();
        FreshVault<VaultDatabase> fresh;
        if (!fresh.openFor(kTenant).isEmpty()) {
            state.SkipWithError("no vault");
            break;
        }
        // A desk that has shown its catalogue once keeps a copy in step with its writes.
        fresh->listInventoryItems(kTenant, false);
        state.ResumeTiming();
        SyncPullOutcome outcome;
        const bool applied = fresh->applyPulledChanges(kTenant, page, QStringLiteral("2030-01-01T00:00:00.000Z"),
                                                       &outcome);
        state.PauseTiming();
        if (!applied || outcome.applied != products) {
            state.SkipWithError("the page was not applied whole");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["products"] = products;
}
BENCHMARK(BM_PullPageOfProducts)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
