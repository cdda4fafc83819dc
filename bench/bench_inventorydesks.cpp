// The inventory page's industry desks at shop scale (20,000 products),
// offscreen with the real widgets: building the Tools menu with every
// declared inventory desk, and the page's refresh after a desk put new goods
// into stock (a scrap weigh-in: one product added, the rest unchanged).
// A vault of its own, so the reference shop's cached catalogue stays as it is.
#include "BenchPageKit.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskDialog.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "shell/mainwindow/InventoryToolsDesks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kProducts = 20000;
VaultDatabase *g_vault = nullptr;
InventoryPage *g_page = nullptr;

bool seedCatalogue(VaultDatabase &vault)
{
    std::vector<CatalogueImportRow> rows;
    rows.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        CatalogueImportRow row;
        row.item.name = QStringLiteral("Product %1").arg(i);
        row.item.sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'));
        row.item.unit = QStringLiteral("pcs");
        row.item.stock_qty = 10 + i % 90;
        row.item.unit_price = 50 + i % 500;
        row.item.cost_price = 30 + i % 300;
        row.fields = CatalogueImportRow::Sku | CatalogueImportRow::Name | CatalogueImportRow::Unit |
                     CatalogueImportRow::Stock | CatalogueImportRow::Price | CatalogueImportRow::Cost;
        rows.push_back(std::move(row));
    }
    CatalogueImportResult result;
    QString error;
    return vault.importInventoryItems(vault.currentTenantId(), rows, &result, &error) && result.added == kProducts;
}

// One action per declared desk of the page, each with its glyph icon,
// put into the page's menu; the entries of the run before are taken out
// (untimed) so every run builds the same menu.
void BM_ToolsMenuBuild(benchmark::State &state)
{
    QMenu *menu = g_page->toolsMenu();
    const QList<QAction *> own = menu->actions();
    qsizetype desks = 0;
    for (auto _ : state) {
        g_page->addToolsEntries(inventoryToolsDesks(g_page, g_vault));
        state.PauseTiming();
        const QList<QAction *> now = menu->actions();
        desks = now.size() - own.size() - 1; // and the separator after them
        for (QAction *action : now) {
            if (own.contains(action)) continue;
            menu->removeAction(action);
            delete action;
        }
        state.ResumeTiming();
    }
    state.counters["desks"] = double(desks);
}

// A scrap weigh-in puts its sorted material into stock as a new product; the
// page then shows it with the rest of the catalogue as it stood.
void BM_RefreshAfterStockIntake(benchmark::State &state)
{
    const DeskSpec *spec = declaredDesk(QStringLiteral("scrap_metal_weigh_in"));
    if (!spec) {
        state.SkipWithError("no scrap desk");
        return;
    }
    DeskScope scope;
    scope.tenantId = g_vault->currentTenantId();
    scope.currency = QStringLiteral("KES");
    scope.today = g_vault->today();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeskForm form;
        form.values = {QStringLiteral("Collector %1").arg(n++), QStringLiteral("Bright Copper Wire"), 100.0, 5.0,
                       800.0, QStringLiteral("M-Pesa")};
        DeskReply reply;
        {
            const QSignalBlocker quiet(g_vault);
            reply = spec->binding->submit(*g_vault, scope, form);
        }
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        state.ResumeTiming();
        g_page->refresh();
        g_page->table()->viewport()->repaint();
    }
    state.counters["products"] = g_page->model()->rowCount();
}

BENCHMARK(BM_ToolsMenuBuild)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RefreshAfterStockIntake)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty() || !seedCatalogue(*fresh.get())) {
        std::fprintf(stderr, "could not seed the catalogue\n");
        return 1;
    }
    g_vault = fresh.get();
    NoQuestions questions;
    {
        InventoryPage page(g_vault);
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        page.refresh();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_vault = nullptr;
    return 0;
}
