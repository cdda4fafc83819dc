// The "Cloud & Backups" page on the reference shop, built offscreen with its
// real widgets: opening it (construction and the first refresh, the cards,
// the safe-folder settings and the newest outbox entries) and a refresh as
// every committed change of the vault runs it.
#include "BenchPageKit.h"

#include "pages/sync/SyncVaultPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

void BM_SyncPageOpen(benchmark::State &state)
{
    NoQuestions questions;
    for (auto _ : state) {
        SyncVaultPage page(g_shop->vault.get());
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.isVisible());
    }
}

void BM_SyncPageRefresh(benchmark::State &state)
{
    NoQuestions questions;
    SyncVaultPage page(g_shop->vault.get());
    page.setQuestions(&questions);
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        page.refresh();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SyncPageOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SyncPageRefresh)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
