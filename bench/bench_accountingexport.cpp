// The three exports of the books at shop scale, on a fixture of their own
// (20,000 products, 5,000 customers, 50,000 documents and 10,000 bills,
// committed once through the import): the workbook, the IIF file and the
// CSV pack. Peak memory is reported for the workbook, which streams its rows.
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "records/AccountingImport.h"
#include "services/interchange/AccountingExport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace solvanta;

namespace {

// Made in buildShop() and deleted by main once the benchmarks have shut down. `**g_vault` goes
// through this pointer and then through the FreshVault to the VaultDatabase the exporters take.
solvanta::test::FreshVault<VaultDatabase> *g_vault = nullptr;
QTemporaryDir *g_out = nullptr;

// The kernel's high-water mark, in kilobytes on Linux. It does not fall when memory is freed, so
// the difference of two readings shows growth past the earlier peak, not memory in use.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Gives false when the vault does not open (open() answers with a non-empty text) or the import is
// refused; main then ends with 1 before a benchmark runs.
bool buildShop()
{
    g_vault = new solvanta::test::FreshVault<VaultDatabase>();
    if (!g_vault->open().isEmpty()) return false;
    AccountingImportBundle b;
    for (int i = 0; i < 20000; ++i) {
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.name = QStringLiteral("Product %1").arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.unit_price = 100 + i % 900;
        p.stock_qty = i % 50;
        b.items.push_back(p);
    }
    for (int i = 0; i < 5000; ++i) {
        Customer c;
        c.id = VaultCore::newUuid();
        c.name = QStringLiteral("Customer %1, Nairobi").arg(i);
        // Padded to six digits, so the numbers are equally long: customer 42 gets 0712000042.
        c.phone = QStringLiteral("0712%1").arg(i, 6, 10, QLatin1Char('0'));
        b.customers.push_back(c);
    }
    for (int i = 0; i < 50000; ++i) {
        FinancialDocument d;
        d.id = d.local_uuid = VaultCore::newUuid();
        // Type and status turn on the same test and so agree: document 3 is a sent invoice,
        // document 4 a paid receipt.
        d.doc_type = i % 3 == 0 ? QStringLiteral("invoice") : QStringLiteral("receipt");
        d.doc_number = QStringLiteral("D-%1").arg(i);
        d.status = i % 3 == 0 ? QStringLiteral("sent") : QStringLiteral("paid");
        // Repeats the names given to the customers above, ten documents to each: document 5003
        // belongs to "Customer 3, Nairobi".
        d.customer_name = QStringLiteral("Customer %1, Nairobi").arg(i % 5000);
        d.subtotal = 1000 + i % 700;
        // Document 50 has a subtotal of 1050, tax of 168 and a grand total of 1218.
        d.tax_total = d.subtotal * 0.16;
        d.grand_total = d.subtotal + d.tax_total;
        d.created_at = QStringLiteral("2025-%1-10T09:00:00Z").arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        DocumentLineItem line;
        line.name = QStringLiteral("Cement");
        line.unit_price = d.subtotal;
        d.line_items = {line};
        b.documents.push_back(d);
    }
    for (int i = 0; i < 10000; ++i) {
        ExpenseBill e;
        e.id = VaultCore::newUuid();
        e.record_type = QStringLiteral("bill");
        e.ref_number = QStringLiteral("B-%1").arg(i);
        e.vendor_name = QStringLiteral("Supplier %1").arg(i % 200);
        e.status = QStringLiteral("unpaid");
        e.subtotal = e.total_amount = 500 + i % 300;
        e.expense_date = e.due_date = QStringLiteral("2025-03-04");
        b.bills.push_back(e);
    }
    AccountingImportOptions all;
    AccountingImportSummary summary;
    QString error;
    return (*g_vault)->commitAccountingImport(b, all, &summary, &error);
}

void BM_ExportWorkbook(benchmark::State &state)
{
    // Read after the shop was built, so that peak is already in it: the growth stays 0 until the
    // export needs more than the building did.
    const long before = peakRssKb();
    for (auto _ : state) {
        QString error;
        if (!exportAccountingWorkbookXlsx(**g_vault, g_out->filePath(QStringLiteral("books.xlsx")), &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["peak_rss_growth_MB"] = double(peakRssKb() - before) / 1024.0;
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
// Registered first and so run first: the peaks it reports hold nothing of the other two exports.
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportIif(benchmark::State &state)
{
    for (auto _ : state) {
        QString error;
        if (!exportAccountingIif(**g_vault, g_out->filePath(QStringLiteral("books.iif")), &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ExportIif)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsvPack(benchmark::State &state)
{
    for (auto _ : state) {
        QString error;
        if (!exportAccountingCsvPack(**g_vault, g_out->filePath(QStringLiteral("pack")), nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ExportCsvPack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The shop is built before the benchmark flags are read, so a run filtered to one export still
// pays for the whole fixture.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_out = new QTemporaryDir;
    if (!buildShop()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_vault;
    delete g_out;
    return 0;
}
