// The inventory page's stock operations at reference-shop scale (20,000
// products, 200,000 documents), offscreen with their real widgets: each
// dialog opened and painted, an edited count to its row and totals, a
// 1,000-line stock take, a bin save of the changed rows, a 50-line branch
// transfer, the locations table over 20,000 products × 5 locations, and the
// reorder forecast.
#include "ReferenceShop.h"

#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/inventory/LocationBalancesModel.h"
#include "pages/inventory/StockTakeSheet.h"
#include "records/CatalogueRecords.h"
#include "records/LocationBalances.h"
#include "records/ReorderForecast.h"
#include "records/StockModules.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QTableView>

#include <functional>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Google Benchmark cases run against one working copy of the shop and one InventoryPage, both
// built by main and reached through these pointers, which are set only while the benchmarks run.
// The dialog cases call the page's own open methods; the page passes its dialog to PaintAndClose,
// which paints it and returns, so no operator is needed. The remaining cases call the vault
// directly or drive a table model in a view of their own. The stock take, bin and transfer cases
// write to the shared copy and alternate by round, so the next round again has something to
// change.
ReferenceShop *g_shop = nullptr;
InventoryPage *g_page = nullptr;

// Shows each dialog the page builds, paints it once and closes it: the time
// of an opening as the operator sees it.
class PaintAndClose : public FlowQuestions {
public:
    // Questions are answered at once with a no or an empty optional, so a flow that stops to ask
    // cannot hang the run.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *dialog) override
    {
        // show() returns straight away, unlike exec(), so no nested event loop waits for a button.
        dialog->show();
        if (settle) QApplication::processEvents(); // the reorder forecast starts once the dialog is up
        // repaint() paints before it returns; update() would only queue the paint and could leave
        // it out of the timing.
        dialog->repaint();
        if (onShown) onShown(dialog);
        dialog->hide();
        return QDialog::Rejected;
    }
    // Optional hook between the paint and the hide. An empty one is skipped, because calling an
    // empty std::function throws.
    std::function<void(QDialog *)> onShown;
    // When false, queued events are left waiting and the dialog is painted just as it was built.
    bool settle = true;
};

// The same handler main gives the page, so a case can change how dialogs run without going through
// the page.
PaintAndClose *g_questions = nullptr;

// Times one open method, given as a member pointer. The method runs its dialog through
// PaintAndClose, so an iteration covers building, showing, painting and hiding it.
void openDialog(benchmark::State &state, void (InventoryPage::*open)())
{
    for (auto _ : state)
        (g_page->*open)();
}

void BM_OpenStockTake(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openStockTakeDialog);
}
void BM_OpenBinStudio(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openBinPickingStudioDialog);
}
void BM_OpenBranchTransfer(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openStockTransferDialog);
}
void BM_OpenLocations(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openWarehouseLocationsDialog);
}
void BM_OpenWastage(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openStockWastageDialog);
}
void BM_OpenConsignment(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openConsignmentLoadoutDialog);
}
void BM_OpenProduction(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openProductionBatchesDialog);
}
// This open method takes an argument, so it does not fit openDialog's member pointer and has its
// own loop.
void BM_OpenSerialLedger(benchmark::State &state)
{
    for (auto _ : state)
        g_page->openSerialLedgerDialog(nullptr);
}
// Opening includes the forecast over 30 days of sales, run once after the
// dialog is up.
void BM_OpenReorderWithForecast(benchmark::State &s)
{
    openDialog(s, &InventoryPage::openReorderForecastDialog);
}
// The reorder dialog up and painted with its progress line, before the
// forecast runs.
void BM_OpenReorderShown(benchmark::State &s)
{
    // The handler is shared, so the flag must go back to true afterwards: left false,
    // BM_OpenReorderWithForecast would paint its dialog without the forecast having run.
    g_questions->settle = false;
    openDialog(s, &InventoryPage::openReorderForecastDialog);
    g_questions->settle = true;
}

// One typed count: the model takes it, its row and the totals repaint.
void BM_StockTakeEditedCount(benchmark::State &state)
{
    const std::shared_ptr<const CatalogueSnapshot> snap = g_shop->vault->catalogueSnapshot(g_shop->tenant);
    StockTakeModel model(*snap, QStringLiteral("KES"));
    QTableView view;
    view.setModel(&model);
    view.resize(900, 600);
    QLabel totals;
    // The label is the connection's context object, so the lambda is disconnected when the label
    // is destroyed, before the model it reads.
    QObject::connect(&model, &StockTakeModel::totalsChanged, &totals,
                     [&] { totals.setText(model.totalsText()); });
    view.show();
    totals.show();
    // Handles the events of the first showing here, so they do not fall on the first timed edit.
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        const QModelIndex at = model.index(i % 20, StockTakeModel::CountedColumn);
        // Rows repeat every 20 edits and values every 7, so a row gets a new value on its next
        // visit: row 0 takes 40 at i = 0, 46 at i = 20 and 45 at i = 40.
        model.setData(at, 40.0 + (i % 7), Qt::EditRole);
        // visualRect limits this forced paint to the edited cell.
        view.viewport()->repaint(view.visualRect(at));
        totals.repaint();
        ++i;
    }
}

// 1,000 counted products posted with their journal in one write scope.
void BM_StockTake1000Lines(benchmark::State &state)
{
    const std::shared_ptr<const CatalogueSnapshot> snap = g_shop->vault->catalogueSnapshot(g_shop->tenant);
    int round = 0;
    for (auto _ : state) {
        // Building the lines is kept out of the timing; only the posting is measured.
        state.PauseTiming();
        std::vector<StockCountLine> lines;
        // Products with variants are skipped below, so more than 1,000 ids are scanned. With one
        // product in ten skipped, about 1,112 are enough, well under the cap of 2,000.
        for (int i = 0; i < 2000 && lines.size() < 1000; ++i) {
            const CatalogueItem &p = snap->rows[snap->byId.value(productId(i))];
            if (!p.variants.isEmpty()) continue;
            StockCountLine l;
            l.item_id = p.id;
            // The snapshot is taken once, before the loop, so stock_qty stays the starting figure
            // and the odd round must add the 1 posted before it. For a stock of 16, round 0 posts
            // 16 counted as 17, and round 1 posts 17 counted as 16.
            l.system_qty = p.stock_qty + (round % 2 ? 1 : 0);
            l.counted_qty = p.stock_qty + (round % 2 ? 0 : 1); // up, then back
            lines.push_back(l);
        }
        state.ResumeTiming();
        QString error;
        if (!g_shop->vault->postStockTakeVariances(g_shop->tenant, lines, QStringLiteral("Bench count"),
                                                   nullptr, &error))
            state.SkipWithError(qPrintable(error));
        ++round;
    }
}

// 300 changed bin codes of the catalogue saved in one write.
void BM_BinSaveChangedRows(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        QHash<QString, QString> labels;
        // The ids 0, 7, 14 up to 2093 are distinct, so the hash holds 300 entries. Even rounds set
        // codes (i = 13 gives A1-R3-S1) and odd rounds a null string, so a round never repeats the
        // values of the one before. Filling the hash is part of the timing.
        for (int i = 0; i < 300; ++i)
            labels.insert(productId(i * 7),
                          round % 2 ? QString() : QStringLiteral("A%1-R%2-S1").arg(i % 12).arg(i % 5));
        QString error;
        if (!g_shop->vault->setItemBinLocations(g_shop->tenant, labels, &error))
            state.SkipWithError(qPrintable(error));
        ++round;
    }
}

// A 50-line transfer out to a branch and back in.
void BM_BranchTransfer50Lines(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        StockTransfer t;
        t.from_branch = QStringLiteral("Main Store");
        t.to_branch = QStringLiteral("Westlands");
        // Only the direction flips between rounds; the branch names stay as they are, so an
        // inbound round undoes the outbound one before it.
        t.direction = round % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
        for (int i = 0; i < 50; ++i) {
            StockTransferLine l;
            l.item_id = productId(i * 10 + 3); // products without variants
            l.name = QStringLiteral("Product");
            l.qty = 1;
            t.items.append(l);
        }
        QString error;
        if (!g_shop->vault->recordStockTransfer(g_shop->tenant, t, &error))
            state.SkipWithError(qPrintable(error));
        ++round;
    }
}

// The locations table's refresh: every balance in one read, into its model.
void BM_LocationBalances20000x5(benchmark::State &state)
{
    // The model is already attached to a visible view, so the view's reaction to the reset is
    // timed as well.
    LocationBalancesModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1100, 600);
    view.show();
    for (auto _ : state) {
        model.reset(g_shop->vault->catalogueSnapshot(g_shop->tenant),
                    g_shop->vault->warehouseLocationBalances(g_shop->tenant));
        view.viewport()->repaint();
    }
    // main adds locations up to five but removes none, so any other number means the table was not
    // measured at the intended size, and the case ends as an error.
    if (model.sheet().locations.size() != 5) state.SkipWithError("not five locations");
}

void BM_ReorderForecast(benchmark::State &state)
{
    for (auto _ : state) {
        // Calls the vault without page or dialog, which separates the forecast's own cost from
        // BM_OpenReorderWithForecast.
        const std::vector<ReorderForecastRow> rows =
            g_shop->vault->buildStockOutForecast(g_shop->tenant, 30, 30);
        benchmark::DoNotOptimize(rows.size());
    }
}

BENCHMARK(BM_OpenStockTake)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenBinStudio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenBranchTransfer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenLocations)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenWastage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenConsignment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenProduction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSerialLedger)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenReorderShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenReorderWithForecast)->Unit(benchmark::kMillisecond)->Iterations(3);
// No fixed count here: the library repeats the edit until the timing is steady enough.
BENCHMARK(BM_StockTakeEditedCount)->Unit(benchmark::kMillisecond);
// The three writing cases run an even number of rounds, so the last round is one that goes back:
// two up and two down for the stock take.
BENCHMARK(BM_StockTake1000Lines)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BinSaveChangedRows)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BranchTransfer50Lines)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LocationBalances20000x5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReorderForecast)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt gets its own argument list with the offscreen platform added, while the benchmark library
    // parses the original argv and never meets that option. QApplication keeps references to the
    // count and the array, so both are declared before it and outlive it.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-inventoryops"));
    g_shop = &shop;
    // Five locations, three of them holding some stock of every tenth product.
    shop.vault->ensureDefaultWarehouseLocations(shop.tenant);
    // The next number comes from the current size: with two locations present, this adds Bench
    // Store 3, 4 and 5.
    while (shop.vault->loadWarehouseLocations(shop.tenant).size() < 5) {
        WarehouseLocation l;
        l.name =
            QStringLiteral("Bench Store %1").arg(shop.vault->loadWarehouseLocations(shop.tenant).size() + 1);
        shop.vault->saveWarehouseLocation(shop.tenant, l);
    }
    {
        const auto locations = shop.vault->loadWarehouseLocations(shop.tenant);
        // Product 3 at index 1 is the first pair the loop writes, so finding stock there means the
        // seeding was done and can be skipped. The index 1 + i % 3 sends product 3 to location 1,
        // 13 to 2, 23 to 3 and 33 to 1 again, leaving locations 0 and 4 without seeded stock.
        if (shop.vault->warehouseLocationStock(shop.tenant, locations[1].id, productId(3)) < 1)
            for (int i = 3; i < kProducts; i += 10)
                shop.vault->setWarehouseLocationStock(shop.tenant, locations[1 + i % 3].id, productId(i), 2);
    }
    // Declared before the page, which holds a pointer to it, so it is destroyed after the page.
    PaintAndClose questions;
    g_questions = &questions;
    {
        // The inner scope destroys the page while the shop and its vault still exist.
        InventoryPage page(shop.vault.get());
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_questions = nullptr;
    g_shop = nullptr;
    return 0;
}
