// The inventory operations desks on a shop of 20,000 products with 5,000
// records in each family they list: opening a desk to its table painted, a
// two-line landed-cost receipt, a kit sale and a QC inspection with their
// commits, a stock-making intake (the bakery's morning bake) through the
// desk and the inventory page's refresh after it, and the HACCP register of
// 10,000 readings printed to a PDF.
// A vault of its own, seeded in bulk: the reference shop keeps none of these
// families.
#include "DeskBenchKit.h"
#include "BenchPageKit.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "desks/inventory/hooks/OperationsHooks.h"
#include "pages/inventory/InventoryPage.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/industry/BakeryKitchenYieldBatch.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kProducts = 20000;
constexpr int kRecords = 5000;
constexpr int kReadings = 10000;
VaultDatabase *g_vault = nullptr;
QWidget *g_owner = nullptr;
NoQuestions g_questions;

// The desks whose families are seeded, in declaration order where present.
std::vector<const DeskSpec *> seededDesks()
{
    std::vector<const DeskSpec *> desks;
    for (const char *name : {"cold_chain_log", "consignment_in_stock", "bulk_tank_dips", "collateral_pledges",
                             "bakery_yield_markdown", "cooperative_weighments", "landed_cost_studio",
                             "equipment_rentals", "product_kits", "supplier_qc_quarantine"})
        if (const DeskSpec *spec = declaredDesk(QLatin1String(name))) desks.push_back(spec);
    return desks;
}

bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    std::vector<CatalogueImportRow> rows;
    for (int i = 0; i < kProducts; ++i) {
        CatalogueImportRow row;
        row.item.sku = QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.item.name = QStringLiteral("Shop Product %1").arg(i);
        row.item.unit_price = 100 + i % 900;
        row.item.cost_price = 60 + i % 500;
        row.item.stock_qty = 1000000;
        row.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price |
                     ImportItemField::Cost | ImportItemField::Stock;
        rows.push_back(row);
    }
    QString error;
    if (!vault.importInventoryItems(tenant, rows, nullptr, &error)) {
        std::fprintf(stderr, "import: %s\n", qPrintable(error));
        return false;
    }
    std::vector<ColdChainTempLog> logs;
    for (int i = kReadings; i >= 1; --i) {
        ColdChainTempLog l;
        l.id = QStringLiteral("cc-%1").arg(i);
        l.tenant_id = tenant;
        l.log_number = QStringLiteral("COLD-LOG-%1").arg(i, 4, 10, QLatin1Char('0'));
        l.unit_name = i % 2 ? QStringLiteral("Pharmacy Vaccine Fridge #1") : QStringLiteral("Dairy <Cooler> & Co");
        l.min_allowed_temp_c = 2;
        l.max_allowed_temp_c = 8;
        l.recorded_temp_c = 2 + (i % 80) / 10.0;
        l.inspector_name = QStringLiteral("Shift Pharmacist");
        l.corrective_action = i % 13 ? QString() : QStringLiteral("Door resealed, stock moved");
        l.recorded_at = QStringLiteral("2026-03-02T09:30:00.000Z");
        logs.push_back(l);
    }
    std::vector<ConsignmentInBatch> batches;
    std::vector<BulkTankDipLog> dips;
    std::vector<CollateralPledgeTicket> pledges;
    std::vector<BakeryKitchenYieldBatch> bakes;
    std::vector<CooperativeWeighment> weighments;
    for (int i = kRecords; i >= 1; --i) {
        const QString n = QString::number(i).rightJustified(4, QLatin1Char('0'));
        ConsignmentInBatch b;
        b.id = QStringLiteral("cs-%1").arg(i);
        b.tenant_id = tenant;
        b.batch_number = QStringLiteral("CSG-IN-") + n;
        b.supplier_name = QStringLiteral("Consignor %1").arg(i % 40);
        b.item_name = QStringLiteral("Consigned Item %1").arg(i);
        b.qty_received = 50;
        b.qty_sold_settled = i % 50;
        b.supplier_payout_per_unit = 750;
        b.retail_selling_price = 1050;
        batches.push_back(b);
        BulkTankDipLog d;
        d.id = QStringLiteral("td-%1").arg(i);
        d.tenant_id = tenant;
        d.dip_number = QStringLiteral("TNK-DIP-") + n;
        d.tank_name = QStringLiteral("Underground PMS Tank #%1").arg(i % 4 + 1);
        d.opening_dip_liters = 10000;
        d.metered_dispensed_liters = 1500;
        d.closing_physical_dip_liters = 8480 + i % 30;
        dips.push_back(d);
        CollateralPledgeTicket t;
        t.id = QStringLiteral("pw-%1").arg(i);
        t.tenant_id = tenant;
        t.ticket_number = QStringLiteral("PWN-PLG-") + n;
        t.pledgor_name = QStringLiteral("Pledgor %1").arg(i);
        t.collateral_description = QStringLiteral("Laptop %1").arg(i);
        t.principal_disbursed = 25000;
        t.storage_fee_amount = 3500;
        t.status = i % 3 ? QStringLiteral("in_vault_custody") : QStringLiteral("redeemed");
        pledges.push_back(t);
        BakeryKitchenYieldBatch k;
        k.id = QStringLiteral("bk-%1").arg(i);
        k.tenant_id = tenant;
        k.batch_number = QStringLiteral("BKR-YLD-") + n;
        k.product_name = QStringLiteral("Bake %1").arg(i % 30);
        k.status = i % 2 ? QStringLiteral("fresh_on_shelf") : QStringLiteral("day_closed");
        bakes.push_back(k);
        CooperativeWeighment w;
        w.id = QStringLiteral("cw-%1").arg(i);
        w.tenant_id = tenant;
        w.cumulator_number = QStringLiteral("AG-CUM-") + n;
        w.member_code = QStringLiteral("MBR-") + n;
        w.farmer_name = QStringLiteral("Farmer %1").arg(i);
        w.morning_kg = 40;
        w.evening_kg = 35;
        weighments.push_back(w);
    }
    return storeDeskFamily(vault, "cold_chain_temp_logs_", logs) && storeDeskFamily(vault, "consignment_in_batches_", batches) &&
           storeDeskFamily(vault, "bulk_tank_dip_logs_", dips) && storeDeskFamily(vault, "collateral_pledge_tickets_", pledges) &&
           storeDeskFamily(vault, "bakery_kitchen_yield_batches_", bakes) &&
           storeDeskFamily(vault, "cooperative_weighments_", weighments);
}

DeskScope benchScope()
{
    DeskScope scope;
    scope.tenantId = g_vault->currentTenantId();
    scope.currency = QStringLiteral("KES");
    scope.today = g_vault->today();
    return scope;
}

QString productId(int i)
{
    static std::vector<QString> ids;
    if (ids.empty())
        for (const InventoryItem &p : g_vault->searchInventoryItems(g_vault->currentTenantId(), QStringLiteral("Shop Product"), true, 64))
            ids.push_back(p.id);
    return ids[size_t(i) % ids.size()];
}

void BM_DeskOpen(benchmark::State &state)
{
    const DeskSpec &spec = *seededDesks()[size_t(state.range(0))];
    for (auto _ : state) {
        DeskDialog desk(g_owner, g_vault, spec, &g_questions);
        desk.resize(1100, 720);
        desk.show();
        desk.table()->viewport()->repaint();
        benchmark::DoNotOptimize(desk.model()->rowCount());
    }
    state.SetLabel(qPrintable(spec.name));
}

// A keystroke in the landed-cost desk's product picker, over 20,000 products:
// the suggestions narrowed and shown.
void BM_PickerKeystroke(benchmark::State &state)
{
    DeskDialog desk(g_owner, g_vault, *declaredDesk(QStringLiteral("landed_cost_studio")), &g_questions);
    desk.resize(1180, 720);
    desk.show();
    QApplication::processEvents();
    auto *picker = qobject_cast<QLineEdit *>(desk.input(QStringLiteral("product1")));
    picker->setFocus();
    const QString word = QStringLiteral("shop product 12");
    const int n = int(word.size());
    int step = 0;
    for (auto _ : state) {
        const int at = step % (2 * n);
        if (at < n)
            typeKey(picker, Qt::Key_unknown, word.mid(at, 1));
        else
            typeKey(picker, Qt::Key_Backspace, QString());
        ++step;
    }
}

// The bakery's 5,000 batches read again and painted: what an intake adds to
// its own write.
void BM_BakeryReload(benchmark::State &state)
{
    DeskDialog desk(g_owner, g_vault, *declaredDesk(QStringLiteral("bakery_yield_markdown")), &g_questions);
    desk.resize(1100, 720);
    desk.show();
    QApplication::processEvents();
    for (auto _ : state) {
        desk.reload();
        desk.table()->viewport()->repaint();
    }
}

// Two lines over the shop's products: apportioned, both products' stock and
// weighted cost written and the journal posted, in one commit.
void BM_LandedCostReceipt(benchmark::State &state)
{
    const DeskScope scope = benchScope();
    int i = 0;
    for (auto _ : state) {
        LandedCostShipment shipment;
        DeskForm form;
        form.values = {QStringLiteral("Bench Supplier"), QStringLiteral("value"), 18000.0, 24000.0, 8000.0,
                       productId(i), 50.0, 1200.0, 2.0, productId(i + 1), 20.0, 2000.0, 5.0};
        form.labels.assign(form.values.size(), QStringLiteral("Bench Product"));
        const DeskReply reply = onReceiveLandedCostClicked(*g_vault, scope, shipment, form);
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        i += 2;
    }
}

void BM_KitSale(benchmark::State &state)
{
    const DeskScope scope = benchScope();
    ProductKitBundle kit;
    DeskForm form;
    form.values = {QStringLiteral("Bench Hamper"), 1500.0, productId(10), 1.0, productId(11), 2.0};
    form.labels.assign(form.values.size(), QStringLiteral("Bench Product"));
    if (!onSaveKitClicked(*g_vault, scope, kit, form).ok) {
        state.SkipWithError("the kit could not be saved");
        return;
    }
    for (auto _ : state) {
        FinancialDocument receipt;
        QString error;
        if (!g_vault->sellKitBundle(scope.tenantId, kit.id, QStringLiteral("Cash"), QStringLiteral("Walk-in Client"),
                                    &receipt, 1, &error))
            state.SkipWithError(qPrintable(error));
    }
}

// The inspector's answer to the rejection-reason prompt, as a person types it
// (without it the prompt would wait for a person who is not there).
class TypesRejectionReason : public NoQuestions {
public:
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QStringLiteral("Crushed cartons");
    }
};

void BM_QcInspection(benchmark::State &state)
{
    TypesRejectionReason inspector;
    DeskScope scope = benchScope();
    scope.questions = &inspector;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SupplierQcLot lot;
        lot.item_id = productId(20 + i % 20);
        lot.item_name = QStringLiteral("Bench Product");
        lot.received_lot_qty = 50;
        QString error;
        g_vault->quarantineSupplierQcLot(scope.tenantId, lot, &error);
        state.ResumeTiming();
        DeskForm answers;
        answers.values = {42.0};
        const DeskReply reply = onInspectReleaseClicked(*g_vault, scope, lot, answers);
        if (!reply.ok) state.SkipWithError(reply.cancelled ? "the inspection was cancelled" : qPrintable(reply.message));
        ++i;
    }
}

// The bakery desk shown, taking the morning bake of one of fifty loaves at a
// time: the stock item filled or made, the batch stored.
class BakeryDesk {
public:
    BakeryDesk() : m_desk(g_owner, g_vault, *declaredDesk(QStringLiteral("bakery_yield_markdown")), &g_questions)
    {
        m_desk.resize(1100, 720);
        m_desk.show();
        QApplication::processEvents();
        m_product = qobject_cast<QLineEdit *>(m_desk.input(QStringLiteral("product")));
    }
    DeskReply bake()
    {
        m_product->setText(QStringLiteral("Bench Loaf %1").arg(m_next++ % 50));
        return m_desk.submit();
    }
    DeskDialog &desk() { return m_desk; }

private:
    DeskDialog m_desk;
    QLineEdit *m_product = nullptr;
    int m_next = 0;
};

// The morning bake through the desk, the table read again and painted.
void BM_StockMakingIntake(benchmark::State &state)
{
    BakeryDesk bakery;
    for (auto _ : state) {
        const DeskReply reply = bakery.bake();
        if (!reply.ok) state.SkipWithError(qPrintable(reply.message));
        bakery.desk().table()->viewport()->repaint();
    }
}

// The same bake as the data layer takes it, without the desk's table: the
// product matched or made, the batch stored, the commit and the kept
// catalogue brought up to date while a page holds the copy it last read.
void BM_StockMakingIntakeCommit(benchmark::State &state)
{
    const QString tenant = g_vault->currentTenantId();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<const CatalogueSnapshot> shown = g_vault->catalogueSnapshot(tenant);
        BakeryKitchenYieldBatch batch;
        batch.product_name = QStringLiteral("Bench Loaf %1").arg(i++ % 50);
        batch.expected_yield_units = 120;
        batch.actual_produced_units = 110;
        batch.unit_production_cost = 35;
        batch.regular_selling_price = 60;
        QString error;
        state.ResumeTiming();
        if (!g_vault->logBakeryKitchenYieldBatch(tenant, batch, &error)) state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(shown);
    }
}

// The inventory page beside the bakery desk: after each morning bake (not
// timed) the page reads again what moved and repaints.
void BM_InventoryRefreshAfterIntake(benchmark::State &state)
{
    InventoryPage page(g_vault);
    page.resize(1440, 900);
    page.show();
    page.table()->viewport()->repaint();
    BakeryDesk bakery;
    for (auto _ : state) {
        state.PauseTiming();
        DeskReply reply;
        {
            // The page is told by the refresh below, not by the signal.
            const QSignalBlocker quiet(g_vault);
            reply = bakery.bake();
        }
        if (!reply.ok) {
            state.SkipWithError(qPrintable(reply.message));
            break;
        }
        state.ResumeTiming();
        page.refresh();
        page.table()->viewport()->repaint();
    }
}

// Every stored reading rendered and printed to an A4 PDF, page by page.
void BM_HaccpPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haccp.pdf"));
    for (auto _ : state) {
        const std::vector<ColdChainTempLog> logs = g_vault->loadColdChainTempLogs(g_vault->currentTenantId());
        QString error;
        if (!writeHaccpRegisterPdf(path, logs, QStringLiteral("Bench Pharmacy"), &error))
            state.SkipWithError(qPrintable(error));
        state.counters["readings"] = double(logs.size());
    }
}

} // namespace

BENCHMARK(BM_DeskOpen)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BakeryReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandedCostReceipt)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KitSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QcInspection)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StockMakingIntake)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StockMakingIntakeCommit)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InventoryRefreshAfterIntake)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HaccpPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    test::FreshVault<VaultDatabase> fresh;
    if (!fresh.open().isEmpty() || !seed(*fresh)) {
        std::fprintf(stderr, "bench_inventorydesks: the vault could not be seeded: %s\n", qPrintable(fresh.lastError));
        return 1;
    }
    QWidget owner;
    g_vault = fresh.get();
    g_owner = &owner;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_owner = nullptr;
    g_vault = nullptr;
    return 0;
}
