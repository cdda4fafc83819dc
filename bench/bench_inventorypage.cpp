// The inventory page at reference-shop scale (20,000 products, a tenth with
// variants), built offscreen with its real widgets: opening the page, a
// keystroke in its search to the table repainted, the refresh after a sale,
// opening the product editor, the category manager and the label studio, a
// 5,000-row CSV import and the catalogue's CSV export.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/CatalogueCsv.h"
#include "pages/inventory/CategoryManager.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/inventory/LabelStudio.h"
#include "pages/inventory/ProductEditor.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Google Benchmark cases time the inventory page and its dialogs on a working copy of the shop.
// main builds one page and shares it through g_page; only BM_InventoryPageOpen makes pages of its
// own. The sale and import cases write through the vault and then call refresh() on the shared
// page, so its table follows the data for the cases after them. Painting is forced with repaint(),
// which draws before it returns and so falls inside the timing. Both pointers are set before the
// benchmarks run and cleared afterwards.
ReferenceShop *g_shop = nullptr;
InventoryPage *g_page = nullptr;



// The page is a local of the loop body, so its destruction is timed along with its construction
// and first paint.
void BM_InventoryPageOpen(benchmark::State &state)
{
    for (auto _ : state) {
        InventoryPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        page.table()->viewport()->repaint();
        benchmark::DoNotOptimize(page.model()->rowCount());
    }
}

void BM_InventorySearchKeystroke(benchmark::State &state)
{
    // Found by object name: findChild returns null if the page's search field is renamed, and the
    // calls below need it.
    auto *field = g_page->findChild<QLineEdit *>(QStringLiteral("InventorySearch"));
    QWidget *view = g_page->table()->viewport();
    const QString word = QStringLiteral("product 1234");
    field->clear();
    field->setFocus();
    int step = 0;
    const int n = int(word.size());
    for (auto _ : state) {
        // One cycle types the word and then deletes it. With 12 characters, steps 0 to 11 type,
        // steps 12 to 23 press Backspace, and step 24 starts again from an empty field.
        const int at = step % (2 * n);
        if (at < n)
            typeKey(field, Qt::Key_unknown, word.mid(at, 1));
        else
            typeKey(field, Qt::Key_Backspace, QString());
        view->repaint();
        ++step;
    }
    // The library picks the number of iterations, so the loop can stop halfway through the word.
    // Clearing the field leaves the shared page unfiltered for the next case.
    field->clear();
}

// A sale moves five products; the page reloads and redraws only those rows.
void BM_InventoryRefreshAfterSale(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        {
            // Silences the vault's signals while the sale is posted, so nothing connected to them
            // can update the page in the untimed part and leave refresh() less to do. The inner
            // scope lets signals through again before the timed refresh.
            const QSignalBlocker quiet(g_shop->vault.get());
            // The seed rises with each iteration and is passed on to vary the sale.
            if (!postFiveProductCashSale(*g_shop, seed++, doc)) {
                state.SkipWithError("sale failed");
                break;
            }
        }
        state.ResumeTiming();
        g_page->refresh();
        g_page->table()->viewport()->repaint();
    }
}

void BM_ProductEditorOpen(benchmark::State &state)
{
    // As the page opens it: read whole by id.
    InventoryItem product; // one with variants
    // Read once before the loop, so the figure covers the dialog and not the read.
    g_shop->vault->inventoryItemById(g_shop->tenant, productId(10), &product);
    for (auto _ : state) {
        ProductEditorDialog dialog(g_shop->vault.get(), g_page, &product);
        dialog.show();
        dialog.repaint();
    }
}

void BM_CategoryManagerOpen(benchmark::State &state)
{
    // Passed to the dialogs by reference, so it is declared outside the loop and outlives them.
    NoQuestions questions;
    for (auto _ : state) {
        CategoryManagerDialog dialog(g_shop->vault.get(), questions, true, g_page);
        dialog.show();
        dialog.repaint();
    }
}

void BM_LabelStudioOpen(benchmark::State &state)
{
    for (auto _ : state) {
        // The snapshot is requested inside the loop, so its cost counts towards opening the
        // studio.
        LabelStudioDialog dialog(g_shop->vault.get(), g_shop->vault->catalogueSnapshot(g_shop->tenant), nullptr,
                                 g_page);
        dialog.show();
        dialog.repaint();
    }
}

// 5,000 rows of an earlier export, read and written in one scope (matched by
// SKU). An import writes only the products a file changes: each run's file
// sets the low-stock level to the other of two values, so every row is
// written, as in an import that changes them.
void BM_CatalogueImport5000(benchmark::State &state)
{
    const auto fileWithLowStockAt = [](int lowStock) {
        QString text = QString::fromLatin1(kCatalogueCsvHeader) + QLatin1Char('\n');
        for (int i = 0; i < 5000; ++i) {
            // Gives 1, 5, 9 up to 19997: always odd, so never a multiple of ten, and within the
            // 20,000 products.
            const int at = i * 4 + 1; // skips the variant products (every tenth)
            // Each arg() call fills the lowest-numbered marker left, wherever it stands, so the
            // low-stock level goes into %5 although that comes before %3 and %4. For at = 1 the
            // row has SKU-1, the code 600100000001, and 51 and 31 for %3 and %4.
            text += QStringLiteral("\"SKU-%1\",\"6001%2\",\"Product %1\",\"pcs\",100000,%5,%3,%4,16\n")
                        .arg(at)
                        .arg(at, 8, 10, QLatin1Char('0'))
                        .arg(csvNumber(50.0 + at % 500), csvNumber(30.0 + at % 300))
                        .arg(lowStock);
        }
        return text;
    };
    // Both texts are built before the loop; parsing them is timed, generating them is not. Runs
    // take 11, 10, 11 in turn.
    const QString texts[] = {fileWithLowStockAt(11), fileWithLowStockAt(10)};
    int run = 0;
    for (auto _ : state) {
        const std::vector<CatalogueImportRow> rows = catalogueRowsFromCsv(texts[run++ % 2]);
        CatalogueImportResult result;
        QString error;
        if (!g_shop->vault->importInventoryItems(g_shop->tenant, rows, &result, &error))
            state.SkipWithError(qPrintable(error));
        // A run counts only if all 5,000 rows were matched and written. Rows reported as unchanged
        // would make the import look faster than it is, so the message gives all four counts.
        if (result.updated != 5000 || result.added != 0) {
            const QByteArray why = "rows not matched: " + QByteArray::number(result.updated) + " updated, " +
                                   QByteArray::number(result.unchanged) + " unchanged, " +
                                   QByteArray::number(result.added) + " added, " +
                                   QByteArray::number(result.skipped) + " skipped";
            state.SkipWithError(why.constData());
        }
        // The shared page's reload is part of the measured import.
        g_page->refresh();
    }
}

void BM_CatalogueExportCsv(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.csv"));
    for (auto _ : state) {
        const std::shared_ptr<const CatalogueSnapshot> snap = g_shop->vault->catalogueSnapshot(g_shop->tenant);
        // These point into snap->rows, so the snapshot must be held until the CSV is written.
        std::vector<const CatalogueItem *> products;
        products.reserve(snap->rows.size());
        for (const CatalogueItem &p : snap->rows)
            if (p.is_active) products.push_back(&p);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target only on commit(). The
        // checks short-circuit, so a failed open or write never reaches the commit.
        if (!file.open(QIODevice::WriteOnly) || file.write(writeCatalogueCsv(products)) < 0 || !file.commit())
            state.SkipWithError("not written");
    }
}

BENCHMARK(BM_InventoryPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InventorySearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InventoryRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProductEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CategoryManagerOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LabelStudioOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CatalogueImport5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CatalogueExportCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The platform option goes only to Qt's copy of the arguments; the benchmark library reads the
    // original argv. The arrays, the vector and qtArgc must outlive app, which keeps using them.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-inventorypage"));
    g_shop = &shop;
    // Lives longer than the page, which keeps a pointer to it.
    NoQuestions questions;
    {
        InventoryPage page(shop.vault.get());
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        // Finishes the page's first showing before any case starts its clock.
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        // Cleared before the page is destroyed at the end of this scope, while the vault it uses
        // is still open.
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
