// The till's register desks on the reference shop (20,000 products): the new
// layaway plan dialog opened over the till, a keystroke in its product search,
// and the till's desk-button counts after a desk closes with 5,000 bookings,
// 5,000 layaway plans and 5,000 container records stored (one read per count).
// The hospitality floor over 200 spaces of 30 lines each: its opening, a
// cart sent to a space and a merge, each with its commit, and the Tables
// count. The bookings, plans, containers and tabs are the bench's own,
// stored in its own working copy of the reference shop.
#include "BenchPageKit.h"
#include "ReferenceShop.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "desks/pos/hooks/HospitalityFloor.h"
#include "desks/pos/hooks/NewLayawayPlanDialog.h"
#include "pages/pos/PosPage.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kRecords = 5000;
ReferenceShop *g_shop = nullptr;
PosPage *g_till = nullptr;

const char *const kPrefixes[] = {"service_appointments_", "layaway_plans_", "returnable_containers_",
                                 "hospitality_tabs_"};
constexpr int kSpaces = 200;
constexpr int kTabLines = 30;

bool storeList(VaultDatabase &vault, const char *prefix, const QJsonArray &items)
{
    WriteScope scope(vault);
    if (!scope.began()) return false;
    CollectionStore &collections = vault.collectionStore();
    const ScopedCollection loaded =
        collections.readCollectionList(scope, prefix, vault.currentTenantId(), "bench");
    if (!collections.writeCollectionList(scope, loaded, items)) return false;
    return scope.commit();
}

bool seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    QJsonArray bookings, plans, containers;
    for (int i = 1; i <= kRecords; ++i) {
        const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
        ServiceAppointment a;
        a.id = QStringLiteral("apt-%1").arg(i);
        a.tenant_id = tenant;
        a.appointment_number = QStringLiteral("APT-") + number;
        a.customer_name = QStringLiteral("Client %1").arg(i);
        a.service_title = QStringLiteral("Braiding");
        a.appointment_date = QStringLiteral("2026-03-02");
        a.status = i % 3 ? QStringLiteral("booked") : QStringLiteral("completed");
        bookings.append(a.toJson());
        LayawayPlan p;
        p.id = QStringLiteral("lpp-%1").arg(i);
        p.tenant_id = tenant;
        p.plan_number = QStringLiteral("LPP-") + number;
        p.customer_name = QStringLiteral("Customer %1").arg(i);
        p.total_amount = 12000;
        p.amount_paid = 3000;
        p.status = i % 4 ? QStringLiteral("active") : QStringLiteral("completed");
        DocumentLineItem line;
        line.name = QStringLiteral("Sofa Set");
        line.unit_price = 12000;
        p.items = {line};
        plans.append(p.toJson());
        ReturnableContainer c;
        c.id = QStringLiteral("dep-%1").arg(i);
        c.tenant_id = tenant;
        c.record_number = QStringLiteral("DEP-") + number;
        c.customer_name = QStringLiteral("Customer %1").arg(i);
        c.qty_issued = 1 + i % 5;
        c.qty_returned = i % 3 == 0 ? c.qty_issued : 0;
        containers.append(c.toJson());
    }
    QJsonArray tabs;
    for (int i = 1; i <= kSpaces; ++i) {
        HospitalityTab t;
        t.id = QStringLiteral("space-%1").arg(i);
        t.tenant_id = tenant;
        t.space_name = QStringLiteral("Table %1").arg(i);
        t.space_type = i % 5 ? QStringLiteral("table") : QStringLiteral("room");
        t.guest_name = QStringLiteral("Guest %1").arg(i);
        t.waiter_name = QStringLiteral("Waiter %1").arg(i % 9);
        t.status = QStringLiteral("occupied");
        for (int l = 0; l < kTabLines; ++l) {
            KitchenOrderLine line;
            line.item_id = QStringLiteral("p-%1").arg(l);
            line.name = QStringLiteral("Dish %1").arg(l);
            line.unit_price = 250 + l;
            line.tax_rate = 16;
            line.kot_printed = l % 2;
            t.items.append(line);
        }
        tabs.append(t.toJson());
    }
    return storeList(vault, kPrefixes[0], bookings) && storeList(vault, kPrefixes[1], plans) &&
           storeList(vault, kPrefixes[2], containers) && storeList(vault, kPrefixes[3], tabs);
}

DeskScope scopeOverTill()
{
    DeskScope scope;
    scope.tenantId = g_shop->tenant;
    scope.currency = QStringLiteral("KES");
    scope.today = g_shop->vault->today();
    scope.owner = g_till;
    return scope;
}

// The dialog built over the till and shown, its first frame laid out.
void BM_NewPlanDialogOpen(benchmark::State &state)
{
    const DeskScope scope = scopeOverTill();
    for (auto _ : state) {
        NewLayawayPlanDialog dialog(*g_shop->vault, scope, nullptr);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.summary()->text());
    }
}

// One keystroke in the product search: the suggestions narrowed over the
// snapshot and the list shown.
void BM_NewPlanProductKeystroke(benchmark::State &state)
{
    NewLayawayPlanDialog dialog(*g_shop->vault, scopeOverTill(), nullptr);
    dialog.show();
    QApplication::processEvents();
    QLineEdit *search = dialog.productSearch();
    const QStringList typed = {QStringLiteral("p"),         QStringLiteral("pr"),
                               QStringLiteral("pro"),       QStringLiteral("prod"),
                               QStringLiteral("product 1"), QStringLiteral("product 19")};
    int i = 0;
    for (auto _ : state) {
        search->setText(typed[i++ % typed.size()]);
        dialog.searchProducts(search->text());
        QApplication::processEvents();
    }
}

// The till's desk buttons after a desk closes: one read of each counted list.
void BM_TillDeskCounts(benchmark::State &state)
{
    for (auto _ : state)
        g_till->refreshDeskBadges();
    state.SetLabel(qPrintable(g_till->deskButton(QStringLiteral("service_appointments"))->text()));
}

// The floor built over the till and shown: one read of the tabs, the map's
// cells and the first frame.
void BM_FloorOpen(benchmark::State &state)
{
    NoQuestions questions;
    for (auto _ : state) {
        HospitalityFloorDialog floor(g_till, *g_shop->vault, g_till, &questions);
        floor.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(floor.model()->rowCount());
    }
}

std::vector<CartLine> benchCart()
{
    std::vector<CartLine> cart;
    const std::vector<InventoryItem> products = g_shop->vault->listInventoryItems(g_shop->tenant, true);
    for (int i = 0; i < 3 && i < int(products.size()); ++i) {
        CartLine line;
        line.item = products[size_t(i)];
        line.qty = 1 + i;
        cart.push_back(line);
    }
    return cart;
}

// The till's cart sent to a space of 30 lines, written and committed; the
// space is put back between rounds.
void BM_FloorSendCart(benchmark::State &state)
{
    NoQuestions questions;
    HospitalityFloorDialog floor(g_till, *g_shop->vault, g_till, &questions);
    const std::vector<CartLine> cart = benchCart();
    const int row = 7;
    const HospitalityTab before = floor.model()->tab(row);
    for (auto _ : state) {
        state.PauseTiming();
        g_till->replaceTillCart(cart, TillCustomer{}, nullptr);
        floor.refresh();
        state.ResumeTiming();
        if (!floor.sendCart(row)) state.SkipWithError("the cart was not sent");
        state.PauseTiming();
        g_shop->vault->saveHospitalityTab(g_shop->tenant, before);
        state.ResumeTiming();
    }
}

// One space's 30 lines merged into another's, written and committed; both
// are put back between rounds.
void BM_FloorMerge(benchmark::State &state)
{
    const std::vector<HospitalityTab> tabs = g_shop->vault->loadHospitalityTabs(g_shop->tenant);
    const HospitalityTab source = tabs[3];
    const HospitalityTab target = tabs[4];
    for (auto _ : state) {
        if (!g_shop->vault->mergeHospitalityTabs(g_shop->tenant, source.id, target.id))
            state.SkipWithError("the merge was refused");
        state.PauseTiming();
        g_shop->vault->saveHospitalityTab(g_shop->tenant, source);
        g_shop->vault->saveHospitalityTab(g_shop->tenant, target);
        state.ResumeTiming();
    }
}

// The Tables button after the floor closes: one read of the tabs.
void BM_TillTablesCount(benchmark::State &state)
{
    for (auto _ : state)
        g_till->refreshTablesBadge();
    state.SetLabel(qPrintable(g_till->deskButton(QStringLiteral("hospitality_floor"))->text()));
}

} // namespace

BENCHMARK(BM_FloorOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorSendCart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillTablesCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewPlanDialogOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NewPlanProductKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillDeskCounts)->Unit(benchmark::kMillisecond);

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
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-registerdesks"));
    g_shop = &shop;
    if (!seed(*shop.vault)) {
        std::fprintf(stderr, "bench_registerdesks: the desk records could not be stored\n");
        return 1;
    }
    // The till holds the catalogue snapshot once its page has loaded; the dialog reads that.
    shop.vault->catalogueSnapshot(shop.tenant);
    {
        PosPage till(shop.vault.get(), nullptr);
        NoQuestions questions;
        till.setQuestions(&questions);
        DeskLauncher launcher;
        launcher.has = [](const QString &name) {
            return name == QLatin1String("layaway_plans") || name == QLatin1String("service_appointments") ||
                   name == QLatin1String("returnable_containers") ||
                   name == QLatin1String("hospitality_floor");
        };
        launcher.open = [](QWidget *, VaultDatabase *, const QString &) {};
        till.setDeskLauncher(launcher);
        g_till = &till;
        benchmark::RunSpecifiedBenchmarks();
        g_till = nullptr;
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
