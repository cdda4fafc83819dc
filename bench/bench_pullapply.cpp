// A pulled catalogue written into a fresh vault: 10,000 to 80,000 products
// in one page, applied in one transaction on the calling thread, which is
// the desk's GUI thread. What grows with the page should be the rows
// written, not a search of the rows written before them. Beside it, the
// same page handed in for later, as the sync engine hands in a large one:
// read on a worker, written in one turn of the GUI thread; the longest turn
// is what a cashier waits at most while it applies.
#include "FreshVault.h"
#include "GuiTurnProbe.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

using namespace solvanta;
using namespace solvanta::test;
using solvanta::bench::GuiTurnProbe;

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

// The page applied through applyPulledChangesLater(): the time until it is
// written, and the longest the GUI thread went without turning its event
// loop meanwhile (a 1 ms timer's longest gap).
void BM_PullPageInBackground(benchmark::State &state)
{
    const int products = int(state.range(0));
    const QJsonObject page = pageOf(products);
    double longestTurnMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshVault<VaultDatabase> fresh;
        if (!fresh.openFor(kTenant).isEmpty()) {
            state.SkipWithError("no vault");
            break;
        }
        fresh->listInventoryItems(kTenant, false);
        SyncApply *apply = SyncApply::of(*fresh.get());
        if (!apply) {
            state.SkipWithError("no applier");
            break;
        }
        state.ResumeTiming();
        QEventLoop loop;
        GuiTurnProbe turns;
        bool applied = false;
        int written = -1;
        turns.start();
        apply->applyPulledChangesLater(kTenant, page, QStringLiteral("2030-01-01T00:00:00.000Z"),
                                       [&](bool ok, const SyncPullOutcome &outcome, const QString &) {
                                           applied = ok;
                                           written = outcome.applied;
                                           loop.quit();
                                       });
        loop.exec();
        // The turn that wrote the page ends with the callback: it counts too.
        const double longestMs = turns.stop();
        state.PauseTiming();
        longestTurnMs = std::max(longestTurnMs, longestMs);
        if (!applied || written != products) {
            state.SkipWithError("the page was not applied whole");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["products"] = products;
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
}
BENCHMARK(BM_PullPageInBackground)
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
