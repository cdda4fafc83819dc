// The checkout at reference-shop scale (20,000 products, 5,000 customers,
// 200,000 documents), with the till page built offscreen: F9 on a cash sale of
// three lines to the sale posted and the till ready for the next customer
// (the cash dialog built and confirmed, the sale, stock and points written,
// the page reloaded, the cart reset), the used-code guard for a code never
// seen before and one already used, and the return wizard's lookups: a sale by
// its number and the newest returnable sales. The same checkout once more with
// a print service: a private print system (tests/support/CupsSandbox.h) whose
// default queue is a PDF printer, the hardware settings as they come, the
// receipt and the drawer on the print worker; the ratio of the two is printed
// at the end.
#include "ReferenceShop.h"
#include "records/Documents.h"
#include "records/Products.h"

#include "CupsSandbox.h"
#include "pages/pos/PosPage.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintQueue.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QShortcut>
#include <QTemporaryDir>

#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
std::vector<QString> g_numbers;
test::CupsSandbox *g_cups = nullptr; // null when no print system could be started
QString g_cupsError;
QString g_deviceRoot; // an empty device tree: no receipt printer node of this machine
double g_plainMs = 0;
double g_printQueueMs = 0;

// Confirms every tender dialog as it opens (the cash dialog is prefilled with
// the amount due); declines every other question.
class ConfirmTenders : public FlowQuestions {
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
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &,
                                     bool) override
    {
        return std::nullopt;
    }
    int runDialog(QDialog *) override { return QDialog::Accepted; }
};

ConfirmTenders g_questions;

QShortcut *checkoutShortcut(PosPage *page)
{
    for (QShortcut *s : page->findChildren<QShortcut *>())
        if (s->key() == QKeySequence(Qt::Key_F9)) return s;
    return nullptr;
}

// The till page, shown as the program shows it; one at a time, so that a
// sale refreshes one page only.
std::unique_ptr<PosPage> openTill(HardwareManager *hardware)
{
    auto page = std::make_unique<PosPage>(g_shop->vault.get(), hardware);
    page->setQuestions(&g_questions);
    page->resize(1440, 900);
    page->show();
    QApplication::processEvents();
    return page;
}

// F9 on a cash sale of three lines to the till ready again; the mean of the
// timed part, in milliseconds.
double ringCheckouts(benchmark::State &state, PosPage *page)
{
    QShortcut *f9 = checkoutShortcut(page);
    if (!f9) {
        state.SkipWithError("no F9");
        return 0;
    }
    int seed = 0;
    qint64 timedNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 3; ++k) {
            const InventoryItem &p =
                g_shop->products[std::size_t((seed * 3 + k) % int(g_shop->products.size()))];
            if (!page->handleScannedCode(p.barcode.isEmpty() ? p.sku : p.barcode))
                state.SkipWithError("scan not used");
        }
        ++seed;
        QApplication::processEvents();
        QElapsedTimer timed;
        timed.start();
        state.ResumeTiming();
        Q_EMIT f9->activated();
        if (!page->cartLines().empty()) state.SkipWithError("sale not posted");
        timedNs += timed.nsecsElapsed();
    }
    return state.iterations() > 0 ? double(timedNs) / 1e6 / double(state.iterations()) : 0;
}

void BM_CheckoutF9ToTillReady_Cash3Lines(benchmark::State &state)
{
    const std::unique_ptr<PosPage> page = openTill(nullptr);
    g_plainMs = ringCheckouts(state, page.get());
    page->clearCart();
}

// The same checkout with the print system's PDF queue as the default printer:
// the receipt is printed, and the drawer tried, on the print worker.
void BM_CheckoutF9ToTillReady_Cash3Lines_PrintQueue(benchmark::State &state)
{
    if (!g_cups) {
        state.SkipWithError(qPrintable(QStringLiteral("no print system: ") + g_cupsError));
        return;
    }
    HardwareManager hardware(g_shop->vault.get());
    hardware.setDeviceRoot(g_deviceRoot);
    PrintQueue queue;
    hardware.setPrintQueue(&queue);
    const PosHardwareConfig original = hardware.loadConfig();
    hardware.saveConfig(PosHardwareConfig());
    {
        const std::unique_ptr<PosPage> page = openTill(&hardware);
        g_printQueueMs = ringCheckouts(state, page.get());
        // The receipts still out are printed before the page goes (untimed).
        while (queue.pendingJobs() > 0)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        page->clearCart();
    }
    hardware.saveConfig(original);
}

void BM_DuplicateGuard_NewCode(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("QX%1Z").arg(i++, 7, 36, QLatin1Char('0')).toUpper();
        if (g_shop->vault->findDocumentByPaymentReference(g_shop->tenant, code))
            state.SkipWithError("an unused code was found");
    }
}

void BM_DuplicateGuard_UsedSplitLegCode(benchmark::State &state)
{
    for (auto _ : state) {
        if (!g_shop->vault->findDocumentByPaymentReference(g_shop->tenant, mpesaCode(1)))
            state.SkipWithError("the split leg's code was not found");
    }
}

void BM_ReturnLookupByNumber(benchmark::State &state)
{
    std::size_t i = 0;
    FinancialDocument found;
    for (auto _ : state) {
        if (!g_shop->vault->findDocumentByNumber(g_shop->tenant, g_numbers[(i++ * 7919) % g_numbers.size()],
                                                 &found))
            state.SkipWithError("sale not found");
    }
}

void BM_ReturnWizardCandidates(benchmark::State &state)
{
    for (auto _ : state) {
        for (const char *kind : {"receipt", "invoice"}) {
            DocumentQuery query;
            query.docType = QString::fromLatin1(kind);
            query.limit = 120;
            benchmark::DoNotOptimize(g_shop->vault->listDocuments(g_shop->tenant, query));
        }
    }
}

BENCHMARK(BM_CheckoutF9ToTillReady_Cash3Lines)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CheckoutF9ToTillReady_Cash3Lines_PrintQueue)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_DuplicateGuard_NewCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateGuard_UsedSplitLegCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnLookupByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReturnWizardCandidates)->Unit(benchmark::kMillisecond);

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
    // The print system, before anything asks for a printer.
    test::CupsSandbox cups;
    if (cups.start() && !cups.addPdfQueue(QStringLiteral("PDF"), QString(), true).isEmpty() &&
        cups.setDefault(QStringLiteral("PDF")))
        g_cups = &cups;
    else
        g_cupsError = cups.lastError;
    QTemporaryDir devices;
    g_deviceRoot = devices.path();
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-checkout"));
    g_shop = &shop;
    {
        QMutexLocker lock(&shop.vault->mutex());
        SqlStatement numbers(shop.vault->connection(),
                             "SELECT doc_number FROM documents WHERE tenant_id = ? LIMIT 5000;");
        numbers.bind(1, shop.tenant);
        while (numbers.next())
            g_numbers.push_back(numbers.text(0));
    }
    benchmark::RunSpecifiedBenchmarks();
    if (g_plainMs > 0 && g_printQueueMs > 0)
        std::printf(
            "Checkout with a print queue / with no printer: %.2f (%.2f ms / %.2f ms, F9 to till ready)\n",
            g_printQueueMs / g_plainMs, g_printQueueMs, g_plainMs);
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
