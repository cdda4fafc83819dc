// The import of books from other software at shop scale, on fixtures of its
// own (the reference shop holds no export files): reading a 100,000-row CSV
// and a 10 MB workbook (off the GUI thread in the program; here on the bench
// thread), the studio's preview of 100,000 records and a category toggle, and
// the commit of 20,000 products and 50,000 transactions in one transaction,
// and a workbook of 1,000,000 rows (customers, products and invoices) read
// and stored into a fresh vault as the import window does.
// Peak memory of the reads is reported against the file's size.
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "pages/interchange/ImportPreviewModel.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "services/interchange/AccountingImportReaders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

using namespace solvanta;

namespace {

// Points at main's local folder while the benchmarks run. The fixtures are written here, and the
// commit benchmarks open their fresh vaults under it.
QTemporaryDir *g_dir = nullptr;
// Empty when the file could not be opened for writing; readFile() then skips its benchmark instead
// of timing a missing file.
QString g_csv;
QString g_xlsx;

// A high-water mark for the whole process, in kilobytes on Linux. The benchmarks share one
// process, so a case that needs less than an earlier one reports a rise of 0, and changing the
// order they are registered in changes the figures.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Gives the file's path, or an empty string when it cannot be opened. The QFile closes on return,
// which flushes the last rows before a reader opens the path.
QString writeCsv()
{
    const QString path = g_dir->filePath(QStringLiteral("transactions.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write("Date,Transaction Type,Num,Name,Memo/Description,Account,Amount,Open Balance\n");
    for (int i = 0; i < 100000; ++i) {
        const char *type = i % 3 == 0 ? "Invoice" : i % 3 == 1 ? "Bill" : "Sales Receipt";
        // The name is quoted because it holds a comma. Days stop at 28, so each date exists in its
        // month. Row 30 comes out as 07/03/2025,Invoice,D-30,"Customer 30, Nairobi",Cement and
        // paint,Sales,130.50,50.
        f.write(QStringLiteral("%1/%2/2025,%3,D-%4,\"Customer %5, Nairobi\",Cement and paint,Sales,%6.50,%7\n")
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(QLatin1String(type))
                    .arg(i)
                    .arg(i % 997)
                    .arg(100 + i % 5000)
                    .arg(i % 4 == 0 ? 0 : 50)
                    .toUtf8());
    }
    return path;
}

QString writeWorkbook(const QString &fileName = QStringLiteral("books.xlsx"), int rows = 200000, int sheets = 1)
{
    // openpyxl writes it, as a workbook from elsewhere would be. The rows are
    // shared among the sheets: one sheet of a 10 MB catalogue would inflate
    // past what the reader takes of one part.
    const QString path = g_dir->filePath(fileName);
    // Sheet s takes the rows from s * rows / sheets up to the start of the next, so none is lost
    // or doubled when the division leaves a remainder: 10 rows on 3 sheets split into 0-2, 3-5 and
    // 6-9. With 306000 rows on 2 sheets, each holds 153000 below its header.
    const QString script = QStringLiteral(
        "import sys\nfrom openpyxl import Workbook\nwb = Workbook(write_only=True)\n"
        "rows, sheets = int(sys.argv[2]), int(sys.argv[3])\n"
        "for s in range(sheets):\n"
        "    ws = wb.create_sheet('Products' if s == 0 else 'Products %d' % (s + 1))\n"
        "    ws.append(['Item Name', 'SKU', 'Sales Price', 'Purchase Cost', 'Qty On Hand', 'Category'])\n"
        "    for i in range(s * rows // sheets, (s + 1) * rows // sheets):\n"
        "        ws.append(['Product number %d of the shop' % i, 'SKU-%06d' % i, 100 + i % 900, "
        "50 + i % 400, i % 70, 'Hardware and building'])\nwb.save(sys.argv[1])\n");
    QProcess p;
    // With -c, Python puts "-c" itself in sys.argv[0], so the path, the rows and the sheets arrive
    // as argv[1] to argv[3], the order the script reads them in.
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStringLiteral("python3"),
            {QStringLiteral("-c"), script, path, QString::number(rows), QString::number(sheets)});
    // Waits up to five minutes; QProcess's default of 30 seconds could cut a large workbook short.
    p.waitForFinished(300000);
    return p.exitCode() == 0 ? path : QString();
}

// The shared body of the three whole-file reads: each iteration parses the file from disk into a
// new bundle. The counters are set after the loop, so records and bundle_MB are those of the last
// iteration.
void readFile(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    std::size_t records = 0;
    double keptMb = 0;
    const long before = peakRssKb();
    for (auto _ : state) {
        const auto heapInUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd; // small blocks and the mapped large ones
        };
        // The bundle lives within one iteration, so the one before is already freed here and does
        // not count towards this difference.
        const std::size_t heapBefore = heapInUse();
        const AccountingImportBundle b = parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
        records = b.items.size() + std::size_t(b.transactionCount());
        // What the finished bundle itself holds, so the peak can be read as
        // the result plus the reader's own working memory.
        keptMb = double(heapInUse() - heapBefore) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
    // In millions of bytes, while the memory counters divide by 1024 twice: 10,000,000 bytes show
    // as 10 here and would show as about 9.54 there.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["peak_rise_MB"] = double(peakRssKb() - before) / 1024.0;
    state.counters["bundle_MB"] = keptMb;
}

// The package and sheet reading alone, without mapping rows to records.
void BM_ReadWorkbookSheets(benchmark::State &state)
{
    QFile f(g_xlsx);
    // The name is tested first, so no open is tried on an empty path.
    if (g_xlsx.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("fixture missing");
        return;
    }
    // Loaded before the loop and before the baseline, so neither the disk nor the packed bytes
    // count in the time or the rise.
    const QByteArray bytes = f.readAll();
    std::size_t rows = 0;
    const long before = peakRssKb();
    for (auto _ : state) {
        QStringList errors;
        const auto sheets = readXlsxSheets(bytes, QStringLiteral("books.xlsx"), errors);
        // Counts the first sheet, which is enough as books.xlsx is written with one. The test for
        // an empty list must stay: first() may not be called on an empty QList.
        rows = sheets.isEmpty() ? 0 : std::size_t(sheets.first().second.size());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_rise_MB"] = double(peakRssKb() - before) / 1024.0;
}

void BM_ReadCsv100k(benchmark::State &state) { readFile(state, g_csv); }
void BM_ReadWorkbook(benchmark::State &state) { readFile(state, g_xlsx); }
// The same catalogue grown to a 10 MB workbook on two sheets, written on
// first use.
void BM_ReadWorkbook10MB(benchmark::State &state)
{
    // A local static, so that it is written when the benchmark first runs: by then main has set
    // g_dir, which writeWorkbook() dereferences. A repeated run reuses the file. It is made before
    // readFile() takes its baseline and starts timing.
    static const QString path = writeWorkbook(QStringLiteral("books10.xlsx"), 306000, 2);
    readFile(state, path);
}

// Each pass adds one product and one bill, which makes the 100,000 records out of 50,000 passes.
AccountingImportBundle previewBundle()
{
    AccountingImportBundle b;
    b.sourceKinds = {QStringLiteral("QuickBooks Online / Desktop (.CSV)")};
    for (int i = 0; i < 50000; ++i) {
        InventoryItem p; // without an id, as the readers give it: the list keeps it compact
        p.name = QStringLiteral("Product %1").arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.unit_price = 100 + i % 900;
        p.stock_qty = i % 70;
        b.items.push_back(p);
        ExpenseBill e;
        e.id = VaultCore::newUuid();
        e.ref_number = QStringLiteral("B-%1").arg(i);
        e.vendor_name = QStringLiteral("Supplier %1").arg(i % 300);
        e.total_amount = 1000 + i;
        b.bills.push_back(e);
    }
    return b;
}

void BM_PreviewShow100k(benchmark::State &state)
{
    // The model is handed this bundle's address, so it is declared before the model and outlives
    // it; the model is also detached at the end.
    const AccountingImportBundle bundle = previewBundle();
    QTableView view;
    view.resize(1000, 500);
    view.show();
    ImportPreviewModel model;
    view.setModel(&model);
    for (auto _ : state) {
        model.setBundle(&bundle, QStringLiteral("KES"));
        // repaint() draws at once, where update() would leave the drawing to an event loop that
        // does not turn here, outside the measured time.
        view.repaint();
        benchmark::DoNotOptimize(model.rowCount());
    }
    model.setBundle(nullptr, QString());
}

// The first iteration hides the products and the next shows them again. Ten iterations time five
// of each, so the result is the mean of both directions; an odd count would lean towards hiding.
void BM_PreviewToggle100k(benchmark::State &state)
{
    const AccountingImportBundle bundle = previewBundle();
    QTableView view;
    view.resize(1000, 500);
    view.show();
    ImportPreviewModel model;
    view.setModel(&model);
    model.setBundle(&bundle, QStringLiteral("KES"));
    bool shown = true;
    for (auto _ : state) {
        shown = !shown;
        model.setShown(PreviewCategory::Products, shown);
        view.repaint();
    }
    model.setBundle(nullptr, QString());
}

// The 50,000 transactions are 20,000 documents, 15,000 bills and 15,000 journals. Records get
// their ids here, unlike the products of previewBundle().
AccountingImportBundle commitBundle()
{
    AccountingImportBundle b;
    for (int i = 0; i < 20000; ++i) {
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.name = QStringLiteral("Product %1").arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.unit_price = 100 + i % 900;
        // Price and cost run on different cycles, so the cost can pass the price: product 950
        // sells at 150 and costs 510.
        p.cost_price = 60 + i % 500;
        p.stock_qty = i % 70;
        b.items.push_back(p);
    }
    for (int i = 0; i < 20000; ++i) {
        FinancialDocument d;
        d.id = d.local_uuid = VaultCore::newUuid();
        d.doc_number = QStringLiteral("QB-INV-%1").arg(1001 + i);
        // Keyed by the document's id, so the id has to be assigned before this line.
        b.madeUpNumbers.insert(d.id);
        d.status = QStringLiteral("sent");
        d.customer_name = QStringLiteral("Customer %1").arg(i % 997);
        DocumentLineItem line;
        line.name = QStringLiteral("Imported line");
        line.unit_price = 500 + i % 100;
        line.tax_rate = 0;
        d.line_items = {line};
        // With a tax rate of 0 the line's price is both totals: document 250 stands at 550
        // throughout.
        d.subtotal = d.grand_total = line.unit_price;
        d.created_at = QStringLiteral("2025-03-01T10:00:00Z");
        b.documents.push_back(d);
    }
    for (int i = 0; i < 15000; ++i) {
        ExpenseBill e;
        e.id = VaultCore::newUuid();
        e.record_type = QStringLiteral("bill");
        e.ref_number = QStringLiteral("BILL-IMP-%1").arg(i);
        e.vendor_name = QStringLiteral("Supplier %1").arg(i % 300);
        e.status = QStringLiteral("unpaid");
        e.total_amount = e.subtotal = 1000 + i;
        e.expense_date = e.due_date = QStringLiteral("2025-03-02");
        b.bills.push_back(e);
        JournalEntry j;
        j.id = VaultCore::newUuid();
        j.entry_number = QStringLiteral("QBO-%1").arg(10000000 + i);
        j.entry_date = QStringLiteral("2025-03-03");
        JournalLine dr;
        dr.account_code = QStringLiteral("1010");
        dr.debit = 200 + i % 50;
        JournalLine cr;
        cr.account_code = QStringLiteral("4000");
        // Taken from the debit so that the entry balances: journal 75 has 225 on each side and in
        // both totals.
        cr.credit = dr.debit;
        j.lines = {dr, cr};
        j.total_debit = j.total_credit = dr.debit;
        b.journals.push_back(j);
    }
    return b;
}

void BM_Commit20kProducts50kTransactions(benchmark::State &state)
{
    // Built once, outside the loop; the commit takes it as const, so a further iteration would
    // store the same records again.
    const AccountingImportBundle bundle = commitBundle();
    for (auto _ : state) {
        state.PauseTiming();
        // A new vault for each iteration, so that the commit does not meet the records of the one
        // before.
        solvanta::test::FreshVault<VaultDatabase> fresh(g_dir->path());
        if (!fresh.open().isEmpty()) {
            state.SkipWithError("vault did not open");
            return;
        }
        // Done before the signal is connected and while the clock is stopped, so the chart of
        // accounts enters neither the time nor the count of notices.
        fresh->ensureDefaultChartOfAccounts(QString::fromLatin1(kDefaultTenantId));
        int notices = 0;
        // Connected without a receiver object, so the lambda runs directly when the signal is
        // emitted, and the count needs no event loop.
        QObject::connect(fresh.get(), &VaultDatabase::dataChanged, [&notices]() { ++notices; });
        state.ResumeTiming();
        AccountingImportSummary summary;
        QString error;
        if (!fresh->commitAccountingImport(bundle, {}, &summary, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        state.counters["records"] = summary.total();
        state.counters["dataChanged"] = notices;
        // The library stops the clock itself when the loop ends and expects it to be running, so
        // the pause has to be undone before the body closes.
        state.ResumeTiming();
    }
}

// A million rows in one workbook, read and then stored in one transaction;
// the peak is the process's, fixtures included.
void BM_ImportWorkbook1M(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("books1m.xlsx"));
    QProcess python;
    // The macro is joined to the script's name by the compiler, so it must be defined as a string
    // literal. The workbook is written before the loop and stays out of the time.
    python.start(QStringLiteral("python3"), {QStringLiteral(SOLVANTA_TEST_SCRIPTS "/make_accounting_workbook.py"), path,
                                             QStringLiteral("1000000")});
    // Ten minutes at most; a script that runs longer or ends with an error skips the benchmark.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        state.SkipWithError("fixture missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        solvanta::test::FreshVault<VaultDatabase> fresh(g_dir->path());
        if (!fresh.open().isEmpty()) {
            state.SkipWithError("vault did not open");
            return;
        }
        state.ResumeTiming();
        AccountingImportSummary summary;
        QString error;
        {
            const auto heapInUse = [] {
                const struct mallinfo2 m = mallinfo2();
                return m.uordblks + m.hblkhd;
            };
            const std::size_t heapBefore = heapInUse();
            // Times the read apart from the benchmark's own clock, which covers the read and the
            // commit together: the reported time less read_s is about what storing took.
            QElapsedTimer reading;
            reading.start();
            const AccountingImportBundle bundle =
                parseAccountingImportFiles({path}, QStringLiteral("KES"), QStringLiteral("1010"));
            state.counters["read_s"] = double(reading.elapsed()) / 1000.0;
            // Taken before the commit, so comparing it with peak_MB below shows how far storing
            // raised the peak beyond reading. It is the process's whole peak, not a rise.
            state.counters["read_peak_MB"] = double(peakRssKb()) / 1024.0;
            // Must be read while the bundle is alive, or it would show next to nothing.
            state.counters["bundle_MB"] = double(heapInUse() - heapBefore) / (1024.0 * 1024.0);
            if (!fresh->commitAccountingImport(bundle, {}, &summary, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        state.counters["records"] = summary.total();
    }
    state.counters["peak_MB"] = double(peakRssKb()) / 1024.0;
}

BENCHMARK(BM_ReadCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWorkbook10MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWorkbookSheets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewShow100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PreviewToggle100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Commit20kProducts50kTransactions)->Unit(benchmark::kMillisecond)->Iterations(1);
// Registered last: the peak it leaves behind is carried by the process and would hide the rises of
// the reads if they ran after it.
BENCHMARK(BM_ImportWorkbook1M)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Qt gets a copy of the arguments with "-platform offscreen" added, so the views need no display,
// while the benchmark library parses the untouched originals and does not see the Qt option.
int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    // QApplication keeps a reference to this count and uses the argument array for as long as it
    // lives, so both are declared before it and nothing may be added to args afterwards.
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // Both fixtures are written whichever benchmarks the filter picks. An empty path does not end
    // the run: the cases that need that file are skipped and the rest go on.
    g_csv = writeCsv();
    g_xlsx = writeWorkbook();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir = nullptr;
    return 0;
}
