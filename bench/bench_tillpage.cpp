// The till page at reference-shop scale (20,000 products, 5,000 customers),
// built offscreen with its real widgets: a keystroke in the search field to
// the table repainted, a scanned barcode to the cart, the page's refresh after
// a sale, the customer picker's filter per keystroke (with what each customer
// owes shown) and the one read of those balances when it opens, the customer
// fields, and one write of the cart draft.
#include "records/Documents.h"
#include "records/Products.h"
#include "BenchPageKit.h"
#include "ReferenceShop.h"

#include "pages/pos/CatalogueModel.h"
#include "pages/pos/CustomerPickerModel.h"
#include "pages/pos/PosPage.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
PosPage *g_page = nullptr;

// Declines every question: a benchmark never waits on a dialog.

template <class T> T *part(const char *name)
{
    for (T *w : g_page->findChildren<T *>())
        if (w->property("tillPart").toString() == QLatin1String(name)) return w;
    return nullptr;
}

QTableView *catalogueView()
{
    return g_page->findChild<QTableView *>(QStringLiteral("CatalogueTable"));
}

// Sends one key press and release, as a keyboard would.

// Types `word` one key at a time and takes it back with Backspace, so every
// key of the run narrows or widens the list; each key ends with the table
// repainted on screen.
void runKeystrokes(benchmark::State &state, QLineEdit *field, QWidget *view, const QString &word)
{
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

void BM_TillSearchKeystroke(benchmark::State &state)
{
    runKeystrokes(state, part<QLineEdit>("search"), catalogueView()->viewport(),
                  QStringLiteral("product 1234"));
}

void BM_TillSearchKeystroke_VariantCode(benchmark::State &state)
{
    runKeystrokes(state, part<QLineEdit>("search"), catalogueView()->viewport(), QStringLiteral("sku-199"));
}

void BM_TillBarcodeLookup(benchmark::State &state)
{
    auto *model = static_cast<CatalogueModel *>(catalogueView()->model());
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("6001%1").arg((i++ * 7919) % kProducts, 8, 10, QLatin1Char('0'));
        const CatalogueModel::CodeHit hit = model->findCode(code);
        if (!hit.product) state.SkipWithError("code not found");
        benchmark::DoNotOptimize(hit);
    }
}

// One turn of the event loop as the program's own loop takes it between a
// cashier's scans: the posted events delivered, and the objects released
// with deleteLater (the toast a scan replaces) deleted. processEvents()
// alone never deletes them outside a running loop.
void turnTheLoop()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A scan into a cart of a few lines: the lookup, the add and the cart
// redrawn. Between two scans the event loop turns (untimed), so each scan
// meets the page as a cashier's would, not the widgets of every scan before
// piled up.
// The mean of the first and of the last hundred scans show whether a scan
// grows dearer over the run.
void BM_TillScanToCart(benchmark::State &state)
{
    int i = 0;
    std::vector<double> scanMs;
    for (auto _ : state) {
        if (g_page->cartLines().size() >= 5) {
            state.PauseTiming();
            g_page->clearCart();
            turnTheLoop();
            state.ResumeTiming();
        }
        QElapsedTimer scan;
        scan.start();
        const QString code =
            QStringLiteral("6001%1").arg(((i++ * 7919) % kProducts) | 1, 8, 10, QLatin1Char('0'));
        if (!g_page->handleScannedCode(code)) state.SkipWithError("scan not used");
        scanMs.push_back(double(scan.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        turnTheLoop();
        state.ResumeTiming();
    }
    g_page->clearCart();
    turnTheLoop();
    const std::size_t n = std::min<std::size_t>(100, scanMs.size());
    if (n == 0) return;
    const auto mean = [n](auto from) { return std::accumulate(from, from + std::ptrdiff_t(n), 0.0) / double(n); };
    state.counters["first_100_ms"] = mean(scanMs.begin());
    state.counters["last_100_ms"] = mean(scanMs.end() - std::ptrdiff_t(n));
}

// A sale changes a few products' stock; the page then reloads and redraws
// only those rows.
void BM_TillRefreshAfterSale(benchmark::State &state)
{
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
        catalogueView()->viewport()->repaint();
    }
}

// The page's own share of a refresh: the same reload when no product changed
// (the catalogue read is served from the vault's cache).
void BM_TillRefreshNothingChanged(benchmark::State &state)
{
    g_page->refresh();
    for (auto _ : state) {
        g_page->refresh();
        catalogueView()->viewport()->repaint();
    }
}

// The vault's share: reading the catalogue right after a sale.
void BM_CatalogueReadAfterSale(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CartLine> cart(1);
        cart[0].item = g_shop->products[std::size_t(seed++ % int(g_shop->products.size()))];
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        {
            const QSignalBlocker quiet(g_shop->vault.get());
            if (!g_shop->vault->postTillSale(doc, cart)) {
                state.SkipWithError("sale failed");
                break;
            }
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_shop->vault->listInventoryItems(g_shop->tenant, true));
    }
}

void BM_TillCustomerPickerKeystroke(benchmark::State &state)
{
    CustomerPickerModel model;
    std::vector<Customer> customers = g_shop->vault->listCustomers(g_shop->tenant);
    std::vector<double> owed = g_shop->vault->customerBalancesDue(g_shop->tenant, customers);
    model.setCustomers(std::move(customers), std::move(owed), QStringLiteral("KES"));
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setResizeContentsPrecision(0);
    view.resize(620, 320);
    view.show();
    QLineEdit field;
    QObject::connect(&field, &QLineEdit::textChanged, &model, &CustomerPickerModel::setQuery);
    runKeystrokes(state, &field, view.viewport(), QStringLiteral("customer 4321"));
}

// What every customer owes, read once as the picker opens: one grouped read
// of the documents that can leave something owed, not one query per customer.
void BM_TillCustomerBalancesRead(benchmark::State &state)
{
    const std::vector<Customer> customers = g_shop->vault->listCustomers(g_shop->tenant);
    for (auto _ : state) {
        const std::vector<double> owed = g_shop->vault->customerBalancesDue(g_shop->tenant, customers);
        if (owed.size() != customers.size()) state.SkipWithError("balances missing");
        benchmark::DoNotOptimize(owed.data());
    }
}

// The customer fields match an account on every keystroke and redraw the
// summary and the cart.
void BM_TillCustomerFieldKeystroke(benchmark::State &state)
{
    runKeystrokes(state, part<QLineEdit>("customerPhone"), g_page, customerPhone(4321));
}

void BM_TillCartDraftWrite(benchmark::State &state)
{
    std::vector<CartLine> cart;
    for (int k = 0; k < 10; ++k) {
        CartLine l;
        l.item = g_shop->products[std::size_t(k)];
        l.qty = 1 + k;
        cart.push_back(l);
    }
    for (auto _ : state) {
        if (!g_shop->vault->savePosCartDraft(cart, QStringLiteral("Customer 12"), customerPhone(12),
                                             QStringLiteral("Cash")))
            state.SkipWithError("draft not written");
    }
    g_shop->vault->clearPosCartDraft();
}

BENCHMARK(BM_TillSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillSearchKeystroke_VariantCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillBarcodeLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TillScanToCart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TillRefreshNothingChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueReadAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TillCustomerPickerKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillCustomerBalancesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillCustomerFieldKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillCartDraftWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Widgets without a display.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-tillpage"));
    g_shop = &shop;
    NoQuestions questions;
    {
        PosPage page(shop.vault.get(), nullptr);
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        page.clearCart();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
