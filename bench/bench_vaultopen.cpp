// Opening the reference shop's vault the way the program starts: the key, the
// quick check, the schema and the seeding, then a close (which waits for the
// full check the open started in the background, and takes a snapshot when
// the content changed). Run a case alone (--benchmark_filter) under `/usr/bin/time -v` to read
// the peak memory of an open; the shop is generated first when the build
// folder has none.
#include "records/Parties.h"
#include "records/Products.h"
#include "AnonymousPeak.h"
#include "ReferenceShop.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QCoreApplication>
#include <QEventLoop>

#include <sys/resource.h>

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

// A shop of a million products, made once beside the reference shop through
// the catalogue's import (the writer the inventory page uses), then opened
// as the program starts: the vault, then the catalogue's copy that the till
// and the desks share, read ahead as the main window reads it. Its goal:
// within 1 GB. `anon_peak_mib` is the heap the open and the reading took;
// the first run also makes the shop, so its `peak_rss_mib` counts that too.
constexpr int kMillionProducts = 1000000;

QString millionShopFolder()
{
    return QStringLiteral(SOLVANTA_BENCH_DATA "/million-products");
}

bool makeMillionShop(QString *error)
{
    const QString folder = millionShopFolder();
    if (QFile::exists(folder + QStringLiteral("/complete-1"))) return true;
    QDir(folder).removeRecursively();
    VaultDatabase vault;
    if (!vault.open(folder, error)) return false;
    std::fprintf(stderr, "Making the shop of a million products (once)...\n");
    CatalogueImportJob job;
    job.tenantId = vault.currentTenantId();
    job.fileName = QStringLiteral("million.csv");
    job.total = kMillionProducts;
    job.rows = [](const CatalogueBatchTake &take, QString *) {
        constexpr int kBatch = 10000;
        for (int from = 0; from < kMillionProducts; from += kBatch) {
            std::vector<CatalogueImportRow> batch;
            batch.reserve(kBatch);
            for (int i = from; i < from + kBatch; ++i) {
                CatalogueImportRow r;
                r.item.sku = QStringLiteral("SKU-%1").arg(i);
                r.item.barcode = QStringLiteral("6%1").arg(i, 12, 10, QLatin1Char('0'));
                r.item.name = QStringLiteral("Product %1").arg(i);
                r.item.stock_qty = i % 500;
                r.item.unit_price = 50.0 + i % 900;
                r.item.cost_price = 30.0 + i % 600;
                r.fields = ImportItemField::Sku | ImportItemField::Barcode | ImportItemField::Name |
                           ImportItemField::Stock | ImportItemField::Price | ImportItemField::Cost;
                batch.push_back(std::move(r));
            }
            if (!take(batch)) return false;
        }
        return true;
    };
    if (!vault.importInventoryStream(job)) {
        *error = job.error;
        return false;
    }
    vault.close();
    QFile marker(folder + QStringLiteral("/complete-1"));
    return marker.open(QIODevice::WriteOnly);
}

void BM_OpenMillionProductVault(benchmark::State &state)
{
    QString error;
    if (!makeMillionShop(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    double anonPeak = 0;
    for (auto _ : state) {
        AnonymousPeak peak;
        VaultDatabase vault;
        if (!vault.open(millionShopFolder(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const QString tenant = vault.currentTenantId();
        QEventLoop waiting;
        if (vault.readCatalogueAhead(tenant, [&waiting] {
                QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
            }))
            waiting.exec();
        std::shared_ptr<const CatalogueSnapshot> copy = vault.catalogueSnapshot(tenant);
        if (copy->rows.size() != std::size_t(kMillionProducts)) state.SkipWithError("not every product was read");
        anonPeak = std::max(anonPeak, peak.stop());
        state.PauseTiming();
        copy.reset();
        vault.close();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["anon_peak_mib"] = anonPeak;
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_OpenMillionProductVault)->Unit(benchmark::kMillisecond)->Iterations(1);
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
