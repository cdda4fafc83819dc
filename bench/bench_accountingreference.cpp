// The three exports of the books on the reference shop (20,000 products,
// 5,000 customers, 200,000 documents): the workbook, the IIF file and the CSV
// pack, each whole (the books read on a connection of their own and written
// on the calling thread, the documents handed to the writer one at a time),
// and the read alone (the lists; the documents are read as they are written).
// Run each case alone (--benchmark_filter) to read its own peak memory.
#include "AnonymousPeak.h"
#include "ReferenceShop.h"

#include "services/interchange/AccountingExport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
QTemporaryDir *g_out = nullptr;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_ReadBooks(benchmark::State &state)
{
    AnonymousPeak heap;
    for (auto _ : state) {
        AccountingBooks books;
        if (!readAccountingBooks(*g_shop->vault, &books)) state.SkipWithError("the books could not be read");
        benchmark::DoNotOptimize(books.items.size());
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

void BM_Workbook(benchmark::State &state)
{
    AnonymousPeak heap;
    for (auto _ : state) {
        QString error;
        if (!exportAccountingWorkbookXlsx(*g_shop->vault, g_out->filePath(QStringLiteral("books.xlsx")), &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

void BM_Iif(benchmark::State &state)
{
    AnonymousPeak heap;
    for (auto _ : state) {
        QString error;
        if (!exportAccountingIif(*g_shop->vault, g_out->filePath(QStringLiteral("books.iif")), &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

void BM_CsvPack(benchmark::State &state)
{
    AnonymousPeak heap;
    for (auto _ : state) {
        QString error;
        if (!exportAccountingCsvPack(*g_shop->vault, g_out->filePath(QStringLiteral("pack")), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["peak_anon_MB"] = heap.stop();
}

BENCHMARK(BM_ReadBooks)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Iif)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CsvPack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Workbook)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir out;
    g_out = &out;
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
