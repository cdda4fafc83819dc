// Opening the reference shop's vault the way the program starts: the key, the
// integrity check, the schema, the seeding and the recovery point, then a
// close. Run a case alone (--benchmark_filter) under `/usr/bin/time -v` to read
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

QString shopFolder()
{
    return QStringLiteral(SOLVANTA_BENCH_DATA "/reference-shop");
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
// snapshot, so the open also takes (copies, checks, hashes, flushes) a new one.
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

BENCHMARK(BM_OpenReferenceVault)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenReferenceVaultAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!QFile::exists(shopFolder() + QLatin1String(kReferenceShopMarker))) {
        ReferenceShop shop = openReferenceShop();
        shop.vault->close();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
