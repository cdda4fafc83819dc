// Opening the reference shop's vault the way the program starts: the key, the
// quick check, the schema and the seeding, then a close (which waits for the
// full check the open started in the background, and takes a snapshot when
// the content changed). Run a case alone (--benchmark_filter) under `/usr/bin/time -v` to read
// the peak memory of an open; the shop is generated first when the build
// folder has none.
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QCoreApplication>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// The bench's own working copy of the reference shop, closed between the
// opens it measures: the change a case makes stays out of the reference shop.
QString g_folder;
QString shopFolder()
{
    return g_folder;
}

void BM_OpenReferenceVault(benchmark::State &state)
{
    for (auto _ : state) {
        VaultDatabase vault;
        QString error;
        if (!vault.open(shopFolder(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        vault.close();
        state.ResumeTiming();
    }
}

// The first start after a day of trading: the content changed since the newest
// snapshot; the session that changed it took the new one as it closed, so the
// open does no more than on any other day.
void BM_OpenReferenceVaultAfterAChange(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            VaultDatabase before;
            if (!before.open(shopFolder()) ||
                !before.writeSecureValue(QStringLiteral("bench_marker"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))) {
                state.SkipWithError("cannot change the reference shop");
                break;
            }
        }
        state.ResumeTiming();
        VaultDatabase vault;
        QString error;
        if (!vault.open(shopFolder(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        vault.close();
        state.ResumeTiming();
    }
}

// The full integrity check the open starts on its worker thread, from the
// open to its end: the time until snapshots may be taken.
void BM_BackgroundCheckAfterOpen(benchmark::State &state)
{
    for (auto _ : state) {
        VaultDatabase vault;
        QString error;
        if (!vault.open(shopFolder(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        if (vault.waitForBackgroundCheck() != VaultCore::BackgroundCheck::Sound)
            state.SkipWithError("the full check did not pass");
        state.PauseTiming();
        vault.close();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenReferenceVault)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenReferenceVaultAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BackgroundCheckAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop copy = openWorkingCopy(QStringLiteral("-work-vaultopen"));
    copy.vault->close();
    g_folder = copy.workingCopy.path();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
