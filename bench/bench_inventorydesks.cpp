// The inventory page's industry desks at shop scale (20,000 products),
// offscreen with the real widgets: building the Tools menu with every
// declared inventory desk, the page's refresh after a desk put new goods
// into stock (a scrap weigh-in: one product added, the rest unchanged), and
// a card desk and a row desk over 5,000 records of their family: opening,
// a search keystroke, and an intake to the table back.
// A vault of its own, so the reference shop's cached catalogue stays as it is.
#include "DeskBenchKit.h"
#include "BenchPageKit.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "records/industry/BondedCustomsWarehouseLot.h"
#include "records/industry/WeighbridgeTonnageTicket.h"
#include "shell/mainwindow/InventoryToolsDesks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>

#include "vault/WriteScope.h"

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kProducts = 20000;
constexpr int kRecords = 5000;
const char *const kDesks[] = {"weighbridge_tonnage", "bonded_customs_warehouse"};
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
        row.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Unit |
                     ImportItemField::Stock | ImportItemField::Price | ImportItemField::Cost;
        rows.push_back(std::move(row));
    }
    CatalogueImportResult result;
    QString error;
    return vault.importInventoryItems(vault.currentTenantId(), rows, &result, &error) && result.added == kProducts;
}

bool seedFamilies(VaultDatabase &vault)
{
    std::vector<WeighbridgeTonnageTicket> tickets;
    std::vector<BondedCustomsWarehouseLot> lots;
    for (int i = kRecords; i >= 1; --i) {
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        WeighbridgeTonnageTicket t;
        t.id = QStringLiteral("w-%1").arg(i);
        t.tenant_id = vault.currentTenantId();
        t.weigh_ticket_number = QStringLiteral("WBR-TON-") + number;
        t.tipper_plate_number = QStringLiteral("KD%1 %2T").arg(QChar(u'A' + i % 26)).arg(i % 1000);
        t.invoice_or_receipt_number = QStringLiteral("RCP-%1").arg(i);
        tickets.push_back(t);
        BondedCustomsWarehouseLot l;
        l.id = QStringLiteral("b-%1").arg(i);
        l.tenant_id = vault.currentTenantId();
        l.bond_lot_number = QStringLiteral("BND-WHS-") + number;
        l.importer_name = QStringLiteral("Baraka Importers %1").arg(i);
        l.released_ex_bond_units = i % 4 == 0 ? l.total_bonded_units : 50 * (i % 4);
        if (i % 4 == 0) l.status = QStringLiteral("fully_ex_bonded");
        lots.push_back(l);
    }
    return storeDeskFamily(vault, "weighbridge_tonnage_tickets_", tickets) &&
           storeDeskFamily(vault, "bonded_customs_warehouse_lots_", lots);
}

const DeskSpec &deskOf(const benchmark::State &state) { return *declaredDesk(QLatin1String(kDesks[state.range(0)])); }

void BM_GateDeskOpen(benchmark::State &state)
{
    const DeskSpec &spec = deskOf(state);
    NoQuestions questions;
    for (auto _ : state) {
        DeskDialog desk(g_page, g_vault, spec, &questions);
        desk.show();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
    }
    state.SetLabel(kDesks[state.range(0)]);
}

void BM_GateDeskSearchKeystroke(benchmark::State &state)
{
    NoQuestions questions;
    DeskDialog desk(g_page, g_vault, deskOf(state), &questions);
    desk.show();
    QLineEdit *field = desk.searchField();
    QWidget *view = desk.table()->viewport();
    const QString word = QStringLiteral("baraka 12");
    const int n = int(word.size());
    int step = 0;
    for (auto _ : state) {
        const int at = step % (2 * n);
        if (at < n)
            typeKey(field, Qt::Key_unknown, word.mid(at, 1));
        else
            typeKey(field, Qt::Key_Backspace, QString());
        view->repaint();
        ++step;
    }
    state.SetLabel(kDesks[state.range(0)]);
}

// The intake with its required texts typed: the workflow writes the family
// list (and the receipt), the table is read again and painted.
void BM_GateDeskIntakeToTable(benchmark::State &state)
{
    NoQuestions questions;
    DeskDialog desk(g_page, g_vault, deskOf(state), &questions);
    desk.show();
    int i = 0;
    for (auto _ : state) {
        for (const DeskInput &input : desk.spec().inputs) {
            if (auto *edit = qobject_cast<QLineEdit *>(desk.input(input.name)); edit && input.required)
                edit->setText(QStringLiteral("Bench %1").arg(++i));
        }
        const QSignalBlocker quiet(g_vault); // the page's own refresh is measured apart
        const DeskReply reply = desk.submit();
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        desk.table()->viewport()->repaint();
    }
    state.SetLabel(kDesks[state.range(0)]);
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
        if (!reply.ok) {
            state.SkipWithError(qPrintable(reply.message));
            break;
        }
        state.ResumeTiming();
        g_page->refresh();
        g_page->table()->viewport()->repaint();
    }
    state.counters["products"] = g_page->model()->rowCount();
}

BENCHMARK(BM_ToolsMenuBuild)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RefreshAfterStockIntake)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GateDeskOpen)->Unit(benchmark::kMillisecond)->DenseRange(0, 1)->Iterations(5);
BENCHMARK(BM_GateDeskSearchKeystroke)->Unit(benchmark::kMillisecond)->DenseRange(0, 1);
BENCHMARK(BM_GateDeskIntakeToTable)->Unit(benchmark::kMillisecond)->DenseRange(0, 1)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty() || !seedCatalogue(*fresh.get()) || !seedFamilies(*fresh.get())) {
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
