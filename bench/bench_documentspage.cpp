// The documents page at reference-shop scale (200,000 documents, 5,000
// customers, 20,000 products), built offscreen with its real widgets: opening
// the page, a keystroke in its search and a filter change to the table
// repainted, the refresh after a sale, the search indexing of party and notes,
// and opening the document editor.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "records/Documents.h"

#include "data/tables/CatalogueSnapshot.h"
#include "pages/documents/DocumentEditor.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>
#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
DocumentsPage *g_page = nullptr;

// From nothing to the newest rows painted and the cards filled; the search
// indexing runs afterwards, off this path.
void BM_DocumentsPageOpen(benchmark::State &state)
{
    for (auto _ : state) {
        DocumentsPage page(g_shop->vault.get(), nullptr);
        page.resize(1500, 900);
        page.show();
        page.table()->viewport()->repaint();
        benchmark::DoNotOptimize(page.model()->rowCount());
    }
}

// One idle step after opening: the next 15,000 older documents' plain
// columns read and listed (no sealed column opened).
void BM_DocumentsArchivePageStep(benchmark::State &state)
{
    DocumentsModel model;
    model.setEntries(g_shop->vault->archiveEntries(g_shop->tenant, QString(), 400));
    for (auto _ : state) {
        const auto older = g_shop->vault->archiveEntries(g_shop->tenant, QString(), 15000, model.oldestCreated());
        if (model.appendOlder(older) == 0) state.SkipWithError("nothing older");
    }
}

// The party and notes of every document made searchable: the worker's
// whole reading and the batches it hands over (the whole pass, for the record).
void BM_DocumentsSearchIndexing(benchmark::State &state)
{
    for (auto _ : state) {
        DocumentsPage page(g_shop->vault.get(), nullptr);
        page.show();
        page.finishIndexing();
        if (!page.searchIndexed()) state.SkipWithError("not indexed");
    }
}

// The window in use while the archive and its search texts come in: every
// turn of the event loop from the page shown to the search complete, the
// longest of them (what a keystroke or a paint may wait behind) and how long
// the whole indexing took.
void BM_DocumentsLongestGuiTurnWhileIndexing(benchmark::State &state)
{
    double longestMs = 0, indexedMs = 0;
    int turns = 0;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        DocumentsPage page(g_shop->vault.get(), nullptr);
        page.resize(1500, 900);
        page.show();
        page.table()->viewport()->repaint();
        while (!page.searchIndexed()) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            page.table()->viewport()->repaint();
            longestMs = std::max(longestMs, turn.nsecsElapsed() / 1e6);
            ++turns;
        }
        indexedMs = whole.nsecsElapsed() / 1e6;
    }
    state.counters["longest_turn_ms"] = longestMs;
    state.counters["indexed_after_ms"] = indexedMs;
    state.counters["turns"] = turns;
}

// The first second after start, while the archive and its search texts come
// in: the switch from another page to the documents page (its newest rows
// read and painted), and the page's refresh after a dataChanged (nothing
// moved) to the table repainted; the longest of those refreshes.
void BM_DocumentsFirstSecondAfterSwitch(benchmark::State &state)
{
    double switchMs = 0, refreshMs = 0;
    for (auto _ : state) {
        QStackedWidget stack;
        auto *other = new QLabel(QStringLiteral("Page"), &stack);
        auto *page = new DocumentsPage(g_shop->vault.get(), nullptr, &stack);
        stack.addWidget(other);
        stack.addWidget(page);
        stack.resize(1500, 900);
        stack.show();
        QApplication::processEvents();
        QElapsedTimer since;
        since.start();
        QElapsedTimer turn;
        turn.start();
        stack.setCurrentWidget(page);
        QApplication::processEvents();
        stack.repaint();
        switchMs = std::max(switchMs, turn.nsecsElapsed() / 1e6);
        while (since.elapsed() < 1000) {
            turn.restart();
            emit g_shop->vault->dataChanged();
            QApplication::processEvents();
            page->table()->viewport()->repaint();
            refreshMs = std::max(refreshMs, turn.nsecsElapsed() / 1e6);
        }
    }
    state.counters["switch_ms"] = switchMs;
    state.counters["longest_refresh_ms"] = refreshMs;
}

// One keystroke of a customer's name, number or amount search, to the
// table repainted.
void BM_DocumentsSearchKeystroke(benchmark::State &state)
{
    auto *field = g_page->findChild<QLineEdit *>(QStringLiteral("DocumentSearch"));
    QWidget *view = g_page->table()->viewport();
    const QString word = QStringLiteral("customer 1234");
    field->clear();
    field->setFocus();
    int step = 0;
    const int n = int(word.size());
    for (auto _ : state) {
        const int at = step % (2 * n);
        if (at < n)
            typeKey(field, Qt::Key_unknown, word.mid(at, 1));
        else
            typeKey(field, Qt::Key_Backspace, QString());
        view->repaint();
        ++step;
    }
    field->clear();
}

void BM_DocumentsFilterChange(benchmark::State &state)
{
    auto *status = g_page->findChild<QComboBox *>(QStringLiteral("StatusFilter"));
    auto *kind = g_page->findChild<QComboBox *>(QStringLiteral("KindFilter"));
    QWidget *view = g_page->table()->viewport();
    int step = 0;
    for (auto _ : state) {
        if (step % 2)
            status->setCurrentIndex((step / 2) % status->count());
        else
            kind->setCurrentIndex((step / 2) % kind->count());
        view->repaint();
        ++step;
    }
    status->setCurrentIndex(0);
    kind->setCurrentIndex(0);
}

// A sale adds one document; the page reads only the documents that moved.
void BM_DocumentsRefreshAfterSale(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        {
            const QSignalBlocker quiet(g_shop->vault.get());
            if (!postFiveProductCashSale(*g_shop, seed++, doc)) state.SkipWithError("sale failed");
        }
        state.ResumeTiming();
        g_page->refresh();
        g_page->table()->viewport()->repaint();
    }
}

void BM_DocumentEditorOpen(benchmark::State &state)
{
    VaultDatabase *vault = g_shop->vault.get();
    for (auto _ : state) {
        DocumentEditorDialog dialog(QStringLiteral("invoice"), vault->listCustomers(g_shop->tenant),
                                    vault->listVendors(g_shop->tenant), vault->catalogueSnapshot(g_shop->tenant),
                                    g_page);
        dialog.restoreDraft(vault->loadDocEditorDraft(), true);
        dialog.show();
        dialog.repaint();
    }
}

BENCHMARK(BM_DocumentsPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DocumentsArchivePageStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DocumentsSearchIndexing)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DocumentsLongestGuiTurnWhileIndexing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentsFirstSecondAfterSwitch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocumentsSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DocumentEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    const QString runStart = shop.vault->clock().nowIso();
    NoQuestions questions;
    {
        DocumentsPage page(shop.vault.get(), nullptr);
        page.setQuestions(&questions);
        page.resize(1500, 900);
        page.show();
        page.finishIndexing();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    // Keep the cached shop at reference scale for the next run.
    dropRunWrites(shop, runStart);
    benchmark::Shutdown();
    return 0;
}
