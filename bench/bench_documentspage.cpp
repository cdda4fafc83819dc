// The documents page at reference-shop scale (200,000 documents, 5,000
// customers, 20,000 products), built offscreen with its real widgets: opening
// the page, a keystroke in its search and a filter change to the table
// repainted, the refresh after a sale, scrolling the list, the search
// indexing of party and notes, one month's screen, and opening the document
// editor.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "records/DocumentQuery.h"
#include "records/Documents.h"

#include "data/documents/DocumentListPages.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/documents/DocumentEditor.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <thread>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
DocumentsPage *g_page = nullptr;

// The process's resident memory in MB, all of it ("VmRSS:", file pages
// mapped for reading included) or its heap and stacks alone ("RssAnon:").
double residentMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The highest resident memory while one lives, sampled every 2 ms.
class ResidentPeak {
public:
    explicit ResidentPeak(const char *field)
        : m_field(field), m_sampler([this] {
              while (!m_stop) {
                  m_peak = std::max(m_peak.load(), residentMb(m_field));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~ResidentPeak() { stop(); }
    double stop()
    {
        m_stop = true;
        if (m_sampler.joinable()) m_sampler.join();
        m_peak = std::max(m_peak.load(), residentMb(m_field));
        return m_peak;
    }

private:
    const char *m_field;
    std::atomic_bool m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_sampler;
};

// The page that the keystroke, filter and refresh cases share, opened and
// indexed when first needed (after the memory case, which wants the process
// without any page).
std::unique_ptr<DocumentsPage> g_shared;
NoQuestions g_questions;

DocumentsPage *sharedPage()
{
    if (!g_shared) {
        g_shared = std::make_unique<DocumentsPage>(g_shop->vault.get(), nullptr);
        g_shared->setQuestions(&g_questions);
        g_shared->resize(1500, 900);
        g_shared->show();
        g_shared->finishIndexing();
        QApplication::processEvents();
        g_page = g_shared.get();
    }
    return g_page;
}

// What opening the page costs in memory over the process without it: from
// nothing to every document listed and its party and notes searchable, the
// peak while that ran and what the page still holds after, in all resident
// memory and in heap alone.
void BM_DocumentsPageMemory(benchmark::State &state)
{
    if (g_page) {
        state.SkipWithError("another documents page is open already");
        return;
    }
    for (auto _ : state) {
        malloc_trim(0);
        const double rssBefore = residentMb("VmRSS:"), anonBefore = residentMb("RssAnon:");
        ResidentPeak rss("VmRSS:"), anon("RssAnon:");
        double heldRss = 0, heldAnon = 0;
        {
            DocumentsPage page(g_shop->vault.get(), nullptr);
            page.resize(1500, 900);
            page.show();
            page.table()->viewport()->repaint();
            page.finishIndexing();
            QApplication::processEvents();
            if (!page.searchIndexed()) state.SkipWithError("not indexed");
            heldRss = residentMb("VmRSS:") - rssBefore;
            heldAnon = residentMb("RssAnon:") - anonBefore;
            state.counters["rows"] = page.model()->entryCount();
        }
        state.counters["peak_rss_mb"] = rss.stop() - rssBefore;
        state.counters["peak_anon_mb"] = anon.stop() - anonBefore;
        state.counters["held_rss_mb"] = heldRss;
        state.counters["held_anon_mb"] = heldAnon;
    }
}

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
    sharedPage();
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
    sharedPage();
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
    sharedPage();
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        {
            const QSignalBlocker quiet(g_shop->vault.get());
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

// One month of the archive as the list shows it, the kind, segment and
// status filters and the month's bounds the read's own conditions: the
// list's first screen and its row count (the reads the page's model makes),
// and the month's totals over the same filters. 0: every document; 1: the
// invoices segment, open ones; 2: receipts alone, settled ones.
void BM_DocumentsMonthScreen(benchmark::State &state)
{
    const QDateTime to = QDateTime::currentDateTimeUtc().addDays(-60);
    DocumentQuery month;
    month.from = to.addMonths(-1).toString(Qt::ISODateWithMs);
    month.until = to.toString(Qt::ISODateWithMs);
    if (state.range(0) == 1) {
        month.docTypes = documentSegments()[1].kinds;
        month.statusClass = DocumentQuery::StatusClass::Open;
    } else if (state.range(0) == 2) {
        month.docType = QStringLiteral("receipt");
        month.statusClass = DocumentQuery::StatusClass::Settled;
    }
    DocumentListPages pages(*g_shop->vault);
    int rows = 0;
    for (auto _ : state) {
        const std::vector<DocumentArchiveEntry> screen = pages.page(g_shop->tenant, month, {}, 20);
        const int count = pages.count(g_shop->tenant, month);
        const DocumentTotals totals = g_shop->vault->documentTotals(g_shop->tenant, month);
        if (screen.empty() || count != totals.count) state.SkipWithError("no documents that month, or no agreement");
        rows = count;
        benchmark::DoNotOptimize(totals);
    }
    state.counters["month_rows"] = rows;
}

// The operator scrolls the page's list down a screen at a time from the top
// (0) or drags the scroll bar to places far down it (1), to the table
// repainted: the rows read as they come into view.
void BM_DocumentsScrollTheList(benchmark::State &state)
{
    sharedPage();
    QTableView *table = g_page->table();
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(0);
    int step = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else {
            // Spread over the list, never two alike in a row.
            bar->setValue(int((qint64(step) * 7919 % 1000) * qint64(bar->maximum()) / 1000));
        }
        table->viewport()->repaint();
        ++step;
    }
    state.counters["held_rows"] = g_page->model()->heldScreenRows();
    bar->setValue(0);
}

void BM_DocumentEditorOpen(benchmark::State &state)
{
    sharedPage();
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

BENCHMARK(BM_DocumentsPageMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentsPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DocumentsArchivePageStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DocumentsSearchIndexing)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DocumentsLongestGuiTurnWhileIndexing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentsFirstSecondAfterSwitch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocumentsSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DocumentsMonthScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsScrollTheList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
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
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-documentspage"));
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    g_page = nullptr;
    g_shared.reset();
    benchmark::Shutdown();
    return 0;
}
