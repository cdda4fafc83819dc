// The accounting page at reference-shop scale plus the books of a busy year
// (20,000 expenses and bills, 500 suppliers, 20,000 journal entries), built
// offscreen with its real widgets: opening the page, a keystroke in the
// expenses search to the table repainted, the refresh after a bill is
// recorded (balances recomputed), after a journal is posted, and when nothing
// moved, and a journal page read; and the first switch to the page in the
// main window over those books. The books are kept in a copy of the
// reference shop of their own, so the other benchmarks measure the shop as
// generated.
#include "BenchPageKit.h"
#include "GuiTurnProbe.h"
#include "ReferenceShop.h"
#include "ShellBenchKit.h"
#include "records/Accounting.h"
#include "records/Parties.h"

#include "pages/accounting/AccountingPage.h"
#include "pages/accounting/AccountingTableModel.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

constexpr int kBills = 20000;
constexpr int kSuppliers = 500;
constexpr int kJournals = 20000;
constexpr char kBooksMarker[] = "/accounting-books-1";

ReferenceShop *g_shop = nullptr;
QString g_booksFolder;
NoQuestions g_questions;
std::unique_ptr<AccountingPage> g_page;

// Turns the event loop until the page has read all its first show reads.
void waitUntilComplete(AccountingPage &page)
{
    QApplication::processEvents();
    while (!page.isComplete())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The page the cases after the first switch share, shown over the shop.
AccountingPage *sharedPage()
{
    if (!g_page) {
        g_page = std::make_unique<AccountingPage>(g_shop->vault.get());
        g_page->setQuestions(&g_questions);
        g_page->resize(1440, 900);
        g_page->show();
        waitUntilComplete(*g_page);
    }
    return g_page.get();
}


QString supplierName(int i)
{
    return QStringLiteral("Supplier %1 Ltd").arg(i, 3, 10, QLatin1Char('0'));
}

JournalEntry journal(int i, const QDate &date)
{
    JournalEntry e;
    e.entry_date = date.toString(Qt::ISODate);
    e.memo = QStringLiteral("Accrual adjustment %1").arg(i);
    JournalLine dr, cr;
    dr.account_code = QStringLiteral("6600");
    dr.account_name = QStringLiteral("Repairs, Maintenance & Misc");
    dr.debit = 100 + i % 900;
    cr.account_code = QStringLiteral("1010");
    cr.account_name = QStringLiteral("Business Bank Account (Checking)");
    cr.credit = dr.debit;
    e.lines = {dr, cr};
    return e;
}

ExpenseBill bill(int i, const QDate &date)
{
    ExpenseBill b;
    const bool supplierBill = i % 3 != 0;
    b.record_type = supplierBill ? QStringLiteral("bill") : QStringLiteral("expense");
    b.vendor_name = supplierName(i % kSuppliers);
    b.expense_account_code = supplierBill ? QStringLiteral("5000") : QStringLiteral("6100");
    b.expense_account_name = supplierBill ? QStringLiteral("Cost of Goods Sold (Purchases)")
                                          : QStringLiteral("Utilities, Power & Internet");
    b.subtotal = 1000 + i % 4000;
    b.tax_amount = b.subtotal * 0.16;
    b.total_amount = b.subtotal + b.tax_amount;
    b.status = supplierBill ? (i % 5 == 0 ? QStringLiteral("partial") : QStringLiteral("unpaid")) : QStringLiteral("paid");
    b.amount_paid = b.status == QLatin1String("partial") ? b.total_amount / 2 : 0;
    b.paid_from_account_code = i % 2 ? QStringLiteral("1010") : QStringLiteral("1020");
    b.expense_date = date.toString(Qt::ISODate);
    b.notes = QStringLiteral("Invoice INV-%1").arg(i);
    return b;
}

// Adds the year's books to the shop's copy once, in one transaction (each
// save nests in it), with the session a start of the window finds.
void addBooks(ReferenceShop &shop, const QString &folder)
{
    if (QFile::exists(folder + QLatin1String(kBooksMarker))) return;
    std::fprintf(stderr, "Adding the accounting books to the shop's copy (once)...\n");
    BenchVault &v = *shop.vault;
    v.ensureDefaultChartOfAccounts(shop.tenant);
    const QDate today = v.today();
    WriteScope scope(v);
    if (!scope.began()) std::exit(1);
    for (int i = 0; i < kSuppliers; ++i) {
        Vendor s;
        s.name = supplierName(i);
        s.phone = QStringLiteral("07%1").arg(20000000 + i, 8, 10, QLatin1Char('0'));
        s.opening_balance = i % 7 == 0 ? 5000 : 0;
        if (!v.saveVendor(s, false)) std::exit(1);
    }
    for (int i = 0; i < kBills; ++i)
        if (!v.saveExpenseBill(bill(i, today.addDays(-(i % 365))), false)) std::exit(1);
    for (int i = 0; i < kJournals; ++i)
        if (!v.postJournalEntry(journal(i, today.addDays(-(i % 365))), false)) std::exit(1);
    if (!scope.commit()) std::exit(1);
    storeSession(v);
    markCopyComplete(folder, kBooksMarker);
}


// A second page opened beside the shared one (the vault's reads warm).
void BM_AccountingPageOpen(benchmark::State &state)
{
    sharedPage();
    for (auto _ : state) {
        AccountingPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        // Everything its first show reads, to the table painted complete.
        waitUntilComplete(page);
        page.expensesTable()->viewport()->repaint();
        benchmark::DoNotOptimize(page.expensesModel()->rowCount());
    }
}

void BM_AccountingSearchKeystroke(benchmark::State &state)
{
    AccountingPage *page = sharedPage();
    auto *field = page->findChild<QLineEdit *>(QStringLiteral("ExpenseSearch"));
    QWidget *view = page->expensesTable()->viewport();
    const QString word = QStringLiteral("supplier 123");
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

// A bill is recorded: the bills, the suppliers' payables, the figures and
// the balances are read again; the journal is not.
void BM_AccountingRefreshAfterBill(benchmark::State &state)
{
    AccountingPage *page = sharedPage();
    int seed = kBills;
    for (auto _ : state) {
        state.PauseTiming();
        // The page is told below, inside the timing, not by the signal.
        const QSignalBlocker quiet(g_shop->vault.get());
        if (!g_shop->vault->saveExpenseBill(bill(seed++, g_shop->vault->today()), false)) {
            state.SkipWithError("bill not saved");
            break;
        }
        state.ResumeTiming();
        page->refresh();
        page->expensesTable()->viewport()->repaint();
    }
}

// A journal is posted: the journal's newest page and the balances.
void BM_AccountingRefreshAfterJournal(benchmark::State &state)
{
    AccountingPage *page = sharedPage();
    int seed = kJournals;
    for (auto _ : state) {
        state.PauseTiming();
        const QSignalBlocker quiet(g_shop->vault.get());
        if (!g_shop->vault->postJournalEntry(journal(seed++, g_shop->vault->today()), false)) {
            state.SkipWithError("journal not posted");
            break;
        }
        state.ResumeTiming();
        page->refresh();
    }
}

// A change elsewhere (a customer saved): no table of the page moved.
void BM_AccountingRefreshNothingMoved(benchmark::State &state)
{
    AccountingPage *page = sharedPage();
    page->refresh();
    for (auto _ : state)
        page->refresh();
}

void BM_AccountingJournalPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            g_shop->vault->listJournalEntriesPage(g_shop->tenant, AccountingPage::kJournalPage, 0).size());
}

void BM_AccountingBalances(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->computeAccountBalances(g_shop->tenant).size());
}

// The first switch to the page in the main window just built over the
// books, a second and a half after the window was painted: the window's
// share and the page's first show, painted.
void BM_AccountingFirstSwitchInWindow(benchmark::State &state)
{
    // The window opens the books itself: the shared vault lets go of them
    // meanwhile (a folder is open in one vault at a time).
    g_page.reset();
    g_shop->vault->close();
    // After the timed switch, untimed: how long the page took to read the
    // rest, and the longest the window went without turning its loop
    // meanwhile (the longest later turn).
    double completeMs = 0, longestTurnMs = 0;
    const auto follow = [&](MainWindow &window) {
        auto *page = window.findChild<AccountingPage *>();
        if (!page) return;
        GuiTurnProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        while (!page->isComplete())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        completeMs = std::max(completeMs, double(clock.nsecsElapsed()) / 1e6);
        longestTurnMs = std::max(longestTurnMs, probe.stop());
    };
    for (auto _ : state)
        if (!timeFirstSwitch(state, g_booksFolder, QStringLiteral("accounting"), 1500, follow)) break;
    state.counters["then_complete_ms"] = completeMs;
    state.counters["longest_later_turn_ms"] = longestTurnMs;
    if (!g_shop->vault->open(g_booksFolder)) {
        std::fprintf(stderr, "cannot reopen the books\n");
        std::exit(1);
    }
    g_shop->vault->waitForBackgroundCheck();
}

BENCHMARK(BM_AccountingFirstSwitchInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AccountingPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AccountingSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountingRefreshAfterBill)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AccountingRefreshAfterJournal)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AccountingRefreshNothingMoved)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AccountingJournalPage)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AccountingBalances)->Unit(benchmark::kMillisecond)->Iterations(10);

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
    registerBundledFonts();
    applyTheme(&app, false);
    benchmark::Initialize(&argc, argv);
    g_booksFolder = referenceShopCopy(QStringLiteral("-books"), kBooksMarker);
    ReferenceShop shop = openShopAt(g_booksFolder);
    addBooks(shop, g_booksFolder);
    g_shop = &shop;
    const QString runStart = shop.vault->clock().nowIso();
    benchmark::RunSpecifiedBenchmarks();
    g_page.reset();
    {
        // Keep the books' copy at its scale for the next run.
        QMutexLocker lock(&shop.vault->mutex());
        for (const char *sql : {"DELETE FROM expenses_bills WHERE tenant_id = ? AND updated_at >= ?;",
                                "DELETE FROM journal_entries WHERE tenant_id = ? AND created_at >= ?;"}) {
            SqlStatement q(shop.vault->connection(), sql);
            q.bind(1, shop.tenant).bind(2, runStart);
            q.exec();
        }
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
