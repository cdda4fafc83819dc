// The catalogue import at its largest: a CSV of 1,000,000 products in the
// export's own layout, read and written into a fresh vault in one go, as the
// inventory page's import does: from the file's batches on a worker, in one
// transaction. Its goal: peak RSS within 1 GB, and within
// 30 s. The file is written beforehand a line at a time, so its making adds
// nothing to the peak.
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
#include <QTemporaryDir>

#include <sys/resource.h>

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

QString writeCatalogue(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("catalog.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(kCatalogueCsvHeader);
    f.write("\n");
    QByteArray lines;
    for (int i = 0; i < kProducts; ++i) {
        lines += QStringLiteral("\"SKU-%1\",\"6%2\",\"Product %1\",\"pcs\",%3,10,%4,%5,16,\"yes\",\"Aisle %6\","
                                "\"Inventory\",\"\"\n")
                     .arg(i)
                     .arg(i, 12, 10, QLatin1Char('0'))
                     .arg(i % 500)
                     .arg(csvNumber(50.0 + i % 900))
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
// ticks is the longest the window would not answer meanwhile.
void BM_LongestTurnDuringCatalogueImport(benchmark::State &state)
{
    ImportSetup setup;
    if (!setup.ready(state)) return;
    const QString &path = setup.path;
    test::FreshVault<VaultDatabase> &fresh = setup.fresh;
    double longestMs = 0;
    for (auto _ : state) {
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
        job->fileName = QStringLiteral("catalog.csv");
        job->rows = std::move(read.batches);
        job->total = read.rowCount;
        read = CatalogueFileRead();
        if (!fresh->importInventoryStreamLater(job, [&] { waiting.quit(); })) {
            state.SkipWithError(qPrintable(job->error));
            return;
        }
        waiting.exec();
        longestMs = std::max(longestMs, turns.stop());
        if (!job->imported || job->result.added != kProducts) state.SkipWithError("not every product was added");
    }
    state.counters["longest_turn_ms"] = longestMs;
    state.counters["peak_rss_mib"] = peakRssMib();
}

} // namespace

BENCHMARK(BM_CatalogueImportMillion)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LongestTurnDuringCatalogueImport)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
