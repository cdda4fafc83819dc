// The catalogue import at its largest: a CSV of 1,000,000 products in the
// export's own layout, read and written into a fresh vault in one go, as the
// inventory page's import does: from the file's batches on a worker, in one
// transaction. Its goal: peak RSS within 1 GB, and within
// 30 s. The file is written beforehand a line at a time, so its making adds
// nothing to the peak. Beside it, a small file into a large catalogue whose
// copy the till holds: what that import takes beyond the copy, and how long.
#include "AnonymousPeak.h"
#include "FreshVault.h"
#include "GuiTurnProbe.h"
#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "pages/inventory/CatalogueCsv.h"
#include "services/interchange/DelimitedText.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <malloc.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace solvanta;

namespace {

constexpr int kProducts = 1000000;

double peakRssMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Product `number(i)` for each i below `count`, priced up by `priceUp`.
QString writeCatalogue(const QTemporaryDir &dir, int count = kProducts,
                       const QString &fileName = QStringLiteral("catalog.csv"),
                       const std::function<int(int)> &number = [](int i) { return i; }, int priceUp = 0)
{
    const QString path = dir.filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(kCatalogueCsvHeader);
    f.write("\n");
    QByteArray lines;
    for (int k = 0; k < count; ++k) {
        const int i = number(k);
        lines += QStringLiteral("\"SKU-%1\",\"6%2\",\"Product %1\",\"pcs\",%3,10,%4,%5,16,\"yes\",\"Aisle %6\","
                                "\"Inventory\",\"\"\n")
                     .arg(i)
                     .arg(i, 12, 10, QLatin1Char('0'))
                     .arg(i % 500)
                     .arg(csvNumber(50.0 + i % 900 + priceUp))
                     .arg(csvNumber(30.0 + i % 600))
                     .arg(i % 40)
                     .toUtf8();
        if (lines.size() > (1 << 20)) {
            f.write(lines);
            lines.clear();
        }
    }
    f.write(lines);
    return path;
}

// The file written and a fresh vault opened, both outside the time: closing
// the vault keeps a copy of its file, as the program does when it quits, not
// when it imports.
struct ImportSetup {
    QTemporaryDir dir;
    QString path;
    test::FreshVault<VaultDatabase> fresh;

    bool ready(benchmark::State &state)
    {
        path = writeCatalogue(dir);
        if (path.isEmpty()) {
            state.SkipWithError("the catalogue could not be written");
            return false;
        }
        if (!fresh.open().isEmpty()) {
            state.SkipWithError("no vault");
            return false;
        }
        return true;
    }
};

void BM_CatalogueImportMillion(benchmark::State &state)
{
    ImportSetup setup;
    if (!setup.ready(state)) return;
    const QString &path = setup.path;
    test::FreshVault<VaultDatabase> &fresh = setup.fresh;
    for (auto _ : state) {
        // As the inventory page imports: the file read once to count its
        // rows, then again a batch at a time as they are written.
        CatalogueFileRead read = openCatalogueFile(path, QStringLiteral("KES"));
        if (!read.problems.isEmpty()) {
            state.SkipWithError(qPrintable(read.problems.first()));
            return;
        }
        CatalogueImportJob job;
        job.tenantId = fresh->currentTenantId();
        job.fileName = QStringLiteral("catalog.csv");
        job.rows = std::move(read.batches);
        job.total = read.rowCount;
        read = CatalogueFileRead();
        if (!fresh->importInventoryStream(job)) {
            state.SkipWithError(qPrintable(job.error));
            return;
        }
        const CatalogueImportResult &result = job.result;
        if (result.added != kProducts) state.SkipWithError("not every product was added");
    }
    state.counters["peak_rss_mib"] = peakRssMib();
}

// The same import as the inventory page runs it: the file read on a worker,
// the rows written beside the event loop, the catalogue's copy read again
// and handed to this thread. A 1 ms timer on it: the longest gap between its
// ticks is the longest the window would not answer meanwhile. Past a million
// products the catalogue comes as files of a million each (a file of the
// export's layout is refused past 100 MB), imported one after the other
// into the same vault: the last one's copy is read again with every product.
void BM_LongestTurnDuringCatalogueImport(benchmark::State &state)
{
    const int products = int(state.range(0));
    QTemporaryDir dir;
    std::vector<QString> files;
    for (int from = 0; from < products; from += kProducts) {
        const int count = std::min(kProducts, products - from);
        files.push_back(writeCatalogue(dir, count, QStringLiteral("catalog-%1.csv").arg(files.size()),
                                       [from](int i) { return from + i; }));
        if (files.back().isEmpty()) {
            state.SkipWithError("the catalogue could not be written");
            return;
        }
    }
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty()) {
        state.SkipWithError("no vault");
        return;
    }
    double longestMs = 0;
    for (auto _ : state) {
        int added = 0;
        for (const QString &path : files) {
            bench::GuiTurnProbe turns;
            turns.start();
            QEventLoop waiting;
            CatalogueFileRead read;
            std::thread reading([&] {
                read = openCatalogueFile(path, QStringLiteral("KES"));
                QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
            });
            waiting.exec();
            reading.join();
            if (!read.problems.isEmpty()) {
                state.SkipWithError(qPrintable(read.problems.first()));
                return;
            }
            auto job = std::make_shared<CatalogueImportJob>();
            job->tenantId = fresh->currentTenantId();
            job->fileName = QFileInfo(path).fileName();
            job->rows = std::move(read.batches);
            job->total = read.rowCount;
            read = CatalogueFileRead();
            if (!fresh->importInventoryStreamLater(job, [&] { waiting.quit(); })) {
                state.SkipWithError(qPrintable(job->error));
                return;
            }
            waiting.exec();
            longestMs = std::max(longestMs, turns.stop());
            if (!job->imported) {
                state.SkipWithError(qPrintable(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), job->error)));
                return;
            }
            added += job->result.added;
        }
        if (added != products) state.SkipWithError("not every product was added");
    }
    state.counters["longest_turn_ms"] = longestMs;
    state.counters["peak_rss_mib"] = peakRssMib();
}

// A catalogue of 200,000 products whose copy the till holds, then a file of
// 3,000 rows through the page's own path: of the stored products 2,000 (or,
// with no new ones, all 3,000) priced anew, spread over the whole list, and
// the argument's number of new ones. The
// figures: the time from the import's start until the pages hear of it,
// and the memory it took beyond the copy (the anonymous peak over what the
// process held before it).
void BM_SmallImportIntoLargeCopy(benchmark::State &state)
{
    constexpr int kStored = 200000;
    const int kAdded = int(state.range(0));
    const int kRepriced = 3000 - kAdded;
    QTemporaryDir dir;
    test::FreshVault<VaultDatabase> fresh;
    const QString stored = writeCatalogue(dir, kStored, QStringLiteral("stored.csv"));
    const QString small = writeCatalogue(
        dir, kRepriced + kAdded, QStringLiteral("small.csv"),
        [kRepriced](int k) { return k < kRepriced ? (k * 97) % kStored : kStored + k; }, 7);
    if (stored.isEmpty() || small.isEmpty() || !fresh.open().isEmpty()) {
        state.SkipWithError("no vault or no file");
        return;
    }
    const auto import = [&](const QString &path, bool besideTheTill) -> std::shared_ptr<CatalogueImportJob> {
        CatalogueFileRead read = openCatalogueFile(path, QStringLiteral("KES"));
        if (!read.problems.isEmpty()) return nullptr;
        auto job = std::make_shared<CatalogueImportJob>();
        job->tenantId = fresh->currentTenantId();
        job->fileName = QStringLiteral("list.csv");
        job->rows = std::move(read.batches);
        job->total = read.rowCount;
        if (!besideTheTill) return fresh->importInventoryStream(*job) ? job : nullptr;
        QEventLoop waiting;
        if (!fresh->importInventoryStreamLater(job, [&] { waiting.quit(); })) return nullptr;
        waiting.exec();
        return job->imported ? job : nullptr;
    };
    if (!import(stored, false)) {
        state.SkipWithError("the catalogue could not be stored");
        return;
    }
    double extraMib = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The copy as the till holds it, and a reader holding it meanwhile.
        std::shared_ptr<const CatalogueSnapshot> held = fresh->catalogueSnapshot(fresh->currentTenantId());
        if (held->rows.size() < std::size_t(kStored)) {
            state.SkipWithError("the copy is short");
            break;
        }
        malloc_trim(0);
        const double baseline = bench::anonymousResidentMb();
        state.ResumeTiming();
        bench::AnonymousPeak peak;
        const auto started = std::chrono::steady_clock::now();
        const std::shared_ptr<CatalogueImportJob> job = import(small, true);
        const std::shared_ptr<const CatalogueSnapshot> after = fresh->catalogueSnapshot(fresh->currentTenantId());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        extraMib = peak.stop() - baseline;
        if (!job || job->result.updated != kRepriced || job->result.added != kAdded ||
            after->rows.size() != std::size_t(kStored + kAdded))
            state.SkipWithError("the file was not imported whole");
    }
    state.counters["import_s"] = seconds;
    state.counters["extra_anon_mib"] = extraMib;
}

} // namespace

BENCHMARK(BM_SmallImportIntoLargeCopy)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CatalogueImportMillion)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LongestTurnDuringCatalogueImport)->Arg(kProducts)->Arg(2 * kProducts)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
