// The checkout at reference-shop scale (20,000 products, 5,000 customers,
// 200,000 documents), with the till page built offscreen: F9 on a cash sale of
// three lines to the sale posted and the till ready for the next customer
// (the cash dialog built and confirmed, the sale, stock and points written,
// the page reloaded, the cart reset), the used-code guard for a code never
// seen before and one already used, and the return wizard's lookups: a sale by
// its number and the newest returnable sales.
#include "records/Documents.h"
#include "records/Products.h"
#include "ReferenceShop.h"

#include "pages/pos/PosPage.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QShortcut>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;
PosPage *g_page = nullptr;
std::vector<QString> g_numbers;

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

QShortcut *checkoutShortcut()
{
    for (QShortcut *s : g_page->findChildren<QShortcut *>())
        if (s->key() == QKeySequence(Qt::Key_F9)) return s;
    return nullptr;
}

void BM_CheckoutF9ToTillReady_Cash3Lines(benchmark::State &state)
{
    QShortcut *f9 = checkoutShortcut();
    if (!f9) {
        state.SkipWithError("no F9");
        return;
    }
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 3; ++k) {
            const InventoryItem &p =
                g_shop->products[std::size_t((seed * 3 + k) % int(g_shop->products.size()))];
            if (!g_page->handleScannedCode(p.barcode.isEmpty() ? p.sku : p.barcode))
                state.SkipWithError("scan not used");
        }
        ++seed;
        QApplication::processEvents();
        state.ResumeTiming();
        Q_EMIT f9->activated();
        if (!g_page->cartLines().empty()) state.SkipWithError("sale not posted");
    }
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
    ConfirmTenders questions;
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
