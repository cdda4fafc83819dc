// The overview and "Reports & Currency" pages at reference-shop scale (20,000
// products, 5,000 customers, 200,000 documents), built offscreen with their
// real widgets: opening each page, the overview's refresh after a sale, a
// recent document found by id, each key figure's breakdown opened, a filter
// keystroke over its loaded rows and the filtered read behind it, the chart's
// paint, the executive studio ready with its three analyses (read on a worker;
// the longest turn of the window's event loop meanwhile), and the board
// pack PDF with its parts apart (the reading of the sales, the dead stock, the
// HTML and PDF) and after a sale, with the longest wait of the window then.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/KpiBreakdown.h"

#include "pages/analytics/AnalyticsFxPage.h"
#include "pages/dashboard/DashboardPage.h"
#include "pages/dashboard/KpiBreakdownModel.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/dashboard/RevenueChartWidget.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

// Shows a dialog and lets it finish what it does after opening, then closes it.
class ShowAndClose : public FlowQuestions {
public:
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &, bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *dialog) override
    {
        dialog->show();
        for (int i = 0; i < 6; ++i)
            QApplication::processEvents();
        return 0;
    }
};


void BM_DashboardOpen(benchmark::State &state)
{
    for (auto _ : state) {
        DashboardPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        page.repaint();
        benchmark::DoNotOptimize(page.recentTable()->model()->rowCount());
    }
}

void BM_DashboardRefreshAfterSale(benchmark::State &state)
{
    DashboardPage page(g_shop->vault.get());
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        postFiveProductCashSale(*g_shop, 7000 + seed++, doc);
        state.ResumeTiming();
        // The page refreshes once, on the next turn of the event loop.
        QApplication::processEvents();
        page.repaint();
    }
}

void BM_RecentDocumentById(benchmark::State &state)
{
    FinancialDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->findDocument(g_shop->tenant, g_shop->sampleInvoiceId, &doc));
}

void BM_BreakdownOpen(benchmark::State &state)
{
    const int kind = int(state.range(0));
    for (auto _ : state) {
        KpiDetailDialog dialog(kind, g_shop->vault.get());
        dialog.show();
        dialog.table()->viewport()->repaint();
        benchmark::DoNotOptimize(dialog.model()->rowCount());
    }
}

// The two reads behind a breakdown: its tiles, and its first page of rows.
void BM_BreakdownTiles(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->kpiBreakdownFigures(g_shop->tenant, int(state.range(0))));
}

void BM_BreakdownFirstPage(benchmark::State &state)
{
    const int kind = int(state.range(0));
    for (auto _ : state) {
        if (kind == kpi_kind::kLowStock || kind == kpi_kind::kStockValuation)
            benchmark::DoNotOptimize(g_shop->vault->kpiBreakdownItems(g_shop->tenant, kind, QString(), 0, KpiDetailDialog::kPageSize));
        else
            benchmark::DoNotOptimize(g_shop->vault->kpiBreakdownDocuments(g_shop->tenant, kind, QString(), 0, KpiDetailDialog::kPageSize));
    }
}

void BM_BreakdownFilterKeystroke(benchmark::State &state)
{
    KpiDetailDialog dialog(kpi_kind::kPaidSales, g_shop->vault.get());
    dialog.show();
    QApplication::processEvents();
    QLineEdit *field = dialog.filterEdit();
    field->setFocus();
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2 == 0)
            typeKey(field, Qt::Key_R, QStringLiteral("r"));
        else
            typeKey(field, Qt::Key_Backspace, QString());
        dialog.table()->viewport()->repaint();
    }
}

void BM_BreakdownFilteredRead(benchmark::State &state)
{
    // The debounced read once typing pauses: a number, a method or a name.
    const QString filters[] = {QStringLiteral("rcp-2"), QStringLiteral("m-pesa"), QStringLiteral("customer 12")};
    const QString filter = filters[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->kpiBreakdownDocuments(g_shop->tenant, kpi_kind::kPaidSales, filter, 0,
                                                                      KpiDetailDialog::kPageSize));
}

void BM_AnalyticsOpen(benchmark::State &state)
{
    for (auto _ : state) {
        AnalyticsFxPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        page.repaint();
        benchmark::DoNotOptimize(page.kpiValue(0)->text());
    }
}

void BM_ChartPaint(benchmark::State &state)
{
    RevenueChartWidget chart;
    chart.resize(760, 260);
    chart.setData(g_shop->vault->dashboardSnapshot(g_shop->tenant).revenue_last_7_days, QStringLiteral("KES"));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// Shows a dialog and closes it at once: how long it takes to come up.
class ShowOnly : public ShowAndClose {
public:
    int runDialog(QDialog *dialog) override
    {
        dialog->show();
        dialog->repaint();
        return 0;
    }
};

void BM_StudioOpen(benchmark::State &state)
{
    ShowOnly questions;
    AnalyticsFxPage page(g_shop->vault.get());
    page.setQuestions(&questions);
    for (auto _ : state)
        page.openExecutiveBoardPackDialog();
}

// Shows the studio and turns the event loop until its tables are filled,
// keeping the longest single turn: the worst the window waits meanwhile.
class ShowUntilFilled : public ShowAndClose {
public:
    double worstTurnMs = 0;
    int runDialog(QDialog *dialog) override
    {
        dialog->show();
        const auto *loading = dialog->findChild<QLabel *>(QStringLiteral("StudioLoading"));
        const QString waiting = loading ? loading->text() : QString();
        QElapsedTimer turn;
        while (loading && !loading->isHidden() && loading->text() == waiting) {
            turn.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            worstTurnMs = std::max(worstTurnMs, double(turn.nsecsElapsed()) / 1e6);
        }
        return 0;
    }
};

void BM_StudioReady(benchmark::State &state)
{
    ShowUntilFilled questions;
    AnalyticsFxPage page(g_shop->vault.get());
    page.setQuestions(&questions);
    for (auto _ : state)
        page.openExecutiveBoardPackDialog();
    state.counters["worst_gui_turn_ms"] = questions.worstTurnMs;
}

void BM_BoardPackPdf(benchmark::State &state)
{
    AnalyticsFxPage page(g_shop->vault.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board-pack.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(page.exportExecutiveBoardPackPdf(path));
}

// The board pack's parts apart. The analyses share one reading of every
// sale, kept while the tables it read are unchanged: a write to a document
// between iterations makes each one read the sales afresh.
void touchTheSales()
{
    QMutexLocker lock(&g_shop->vault->mutex());
    SqlStatement touch(g_shop->vault->connection(),
                       "UPDATE documents SET status = status WHERE rowid = (SELECT MAX(rowid) FROM documents);");
    touch.exec();
}

void BM_BoardPackSalesPass(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        touchTheSales();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_shop->vault->computeGrossMarginByCategory(g_shop->tenant));
    }
}

void BM_BoardPackDeadStock(benchmark::State &state)
{
    benchmark::DoNotOptimize(g_shop->vault->computeGrossMarginByCategory(g_shop->tenant));
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->computeProductSalesPerformance(g_shop->tenant, 60));
}

// The HTML and its PDF, over analyses already read.
void BM_BoardPackHtmlAndPdf(benchmark::State &state)
{
    AnalyticsFxPage page(g_shop->vault.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board-pack.pdf"));
    page.exportExecutiveBoardPackPdf(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.exportExecutiveBoardPackPdf(path));
}

// The longest the window's event loop goes without a turn while it lives: a
// timer ticking every 2 ms notes the time between its ticks.
class GuiGapProbe {
public:
    GuiGapProbe()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    // From the probe's start (or last restart) to now, the worst gap.
    double worstMs()
    {
        tick();
        return double(m_worst) / 1e6;
    }
    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// The whole export (the time to its file), and the longest the window waited
// meanwhile: after a sale, the sales read afresh on a worker, the HTML and
// the PDF; with no sale since the last, the reading the page holds serves.
void boardPackExports(benchmark::State &state, bool afterASale)
{
    AnalyticsFxPage page(g_shop->vault.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board-pack.pdf"));
    if (!afterASale) page.exportExecutiveBoardPackPdf(path);
    GuiGapProbe probe;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (afterASale) touchTheSales();
        probe.restart();
        state.ResumeTiming();
        benchmark::DoNotOptimize(page.exportExecutiveBoardPackPdf(path));
        state.PauseTiming();
        worst = std::max(worst, probe.worstMs());
        state.ResumeTiming();
    }
    state.counters["worst_gui_gap_ms"] = worst;
}

void BM_BoardPackPdfAfterASale(benchmark::State &state)
{
    boardPackExports(state, true);
}

void BM_BoardPackPdfNoSaleSince(benchmark::State &state)
{
    boardPackExports(state, false);
}

} // namespace

BENCHMARK(BM_DashboardOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DashboardRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RecentDocumentById)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakdownOpen)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BreakdownTiles)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BreakdownFirstPage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BreakdownFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_BreakdownFilteredRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnalyticsOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StudioReady)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BoardPackPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BoardPackSalesPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoardPackDeadStock)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardPackHtmlAndPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoardPackPdfAfterASale)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoardPackPdfNoSaleSince)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-overviewpages"));
    g_shop = &shop;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
