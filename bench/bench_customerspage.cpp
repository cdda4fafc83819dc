// The customers page at reference-shop scale (5,000 customers, 200,000
// documents), built offscreen with its real widgets: opening the page with
// every customer's balance, a keystroke in its search and a filter change to
// the table repainted, the refresh after a customer is saved (no document
// moved) and after a sale (documents moved), a 200-document statement, the
// "Deni" list and the wallet dialog's customer picker.
#include "BenchPageKit.h"
#include "ReferenceShop.h"
#include "records/Documents.h"

#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomersPage.h"
#include "uikit/FlowQuestions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include <cstdio>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Times the customers page's reads, repaints and dialogs against one shared shop and, except when
// opening is measured, one shared page. The entry point opens the shop, makes sure the
// long-statement customer is there, builds the page and lets the benchmarks reach both through
// these pointers. Changes to the data are made with the clock paused and the vault's signals
// blocked, so the timed part is the explicit refresh and paint that follow. Sales posted by one
// benchmark stay in the shop for the next.
ReferenceShop *g_shop = nullptr;
CustomersPage *g_page = nullptr;
// Goes unescaped into the JSON metadata of the seeded invoices, so it must stay free of quotes,
// backslashes and percent signs.
const QString kStatementCustomer = QStringLiteral("bench-statement-customer");

// Shows each dialog the page builds, paints it once and closes it.
class ShowOnce : public FlowQuestions {
public:
    // Questions are answered as declined or cancelled, so no flow waits for an operator.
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
        // show() returns at once where exec() would wait in its own event loop. The repaint puts
        // the painting inside the timed iteration, and Rejected then reports the dialog as
        // cancelled.
        dialog->show();
        dialog->repaint();
        return QDialog::Rejected;
    }
};


// A sale that moves the documents table, made outside the timing.
void moveDocuments(benchmark::State &state, int &seed)
{
    state.PauseTiming();
    FinancialDocument doc;
    {
        // While this lives, nothing connected to the vault's signals reacts to the sale; it is
        // gone again before the clock restarts.
        const QSignalBlocker quiet(g_shop->vault.get());
        // The seed belongs to the caller and moves on with each sale, so a run does not use the
        // same one twice.
        if (!postFiveProductCashSale(*g_shop, seed++, doc)) {
            // Resumed after an error, the timing would stop the whole program.
            state.SkipWithError("sale failed");
            return;
        }
    }
    state.ResumeTiming();
}

// Opening the page after documents moved: the customers from their cache and
// every balance from one grouped read.
void BM_CustomersPageOpen(benchmark::State &state)
{
    // Five iterations use seeds 1000 to 1004, apart from the 5000 to 5019 of the refresh after a
    // sale.
    int seed = 1000;
    for (auto _ : state) {
        moveDocuments(state, seed);
        // Built and destroyed within the timed part, so the figure includes tearing the page down.
        CustomersPage page(g_shop->vault.get());
        page.resize(1440, 900);
        page.show();
        page.directoryTable()->viewport()->repaint();
        benchmark::DoNotOptimize(page.directoryModel()->rowCount());
    }
}

void BM_CustomerSearchKeystroke(benchmark::State &state)
{
    auto *field = g_page->findChild<QLineEdit *>(QStringLiteral("CustomerSearch"));
    QWidget *view = g_page->directoryTable()->viewport();
    const QString word = QStringLiteral("customer 123");
    // The library may call this function several times while it settles on an iteration count.
    // Each call starts at step 0, which expects an empty field.
    field->clear();
    field->setFocus();
    int step = 0;
    const int n = int(word.size());
    for (auto _ : state) {
        // The word has 12 characters, so a round is 24 steps: steps 0 to 11 type one character
        // each, 12 to 23 take one back, and step 24 types the first again. The field is empty at
        // each round's end.
        const int at = step % (2 * n);
        if (at < n)
            typeKey(field, Qt::Key_unknown, word.mid(at, 1));
        else
            typeKey(field, Qt::Key_Backspace, QString());
        view->repaint();
        ++step;
    }
    // The page is shared, so a leftover search would shrink the table for the benchmarks that
    // follow.
    field->clear();
}

void BM_CustomerFilterChange(benchmark::State &state)
{
    auto *filter = g_page->findChild<QComboBox *>(QStringLiteral("CustomerFilter"));
    QWidget *view = g_page->directoryTable()->viewport();
    int step = 0;
    for (auto _ : state) {
        // Counting up first makes the opening step choose entry 1. Choosing entry 0 while it is
        // current would signal no change. With four entries the order is 1, 2, 3, 0.
        filter->setCurrentIndex(++step % filter->count());
        view->repaint();
    }
    filter->setCurrentIndex(0);
}

// A customer saved elsewhere: the documents did not move, so no balance is
// read from them again.
void BM_CustomersRefreshAfterCustomerSave(benchmark::State &state)
{
    Customer c;
    g_shop->vault->findCustomerById(g_shop->tenant, customerId(42), &c);
    int points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new value each round, so every save carries a record that differs from the last.
        c.loyalty_points = ++points;
        {
            const QSignalBlocker quiet(g_shop->vault.get());
            if (!g_shop->vault->saveCustomer(c, false)) {
                state.SkipWithError("not saved");
                // The range-for loop does not end by itself on an error, so it has to be left
                // here.
                break;
            }
        }
        state.ResumeTiming();
        g_page->refresh();
        g_page->directoryTable()->viewport()->repaint();
    }
}

void BM_CustomersRefreshAfterSale(benchmark::State &state)
{
    int seed = 5000;
    for (auto _ : state) {
        moveDocuments(state, seed);
        g_page->refresh();
        g_page->directoryTable()->viewport()->repaint();
    }
}

void BM_Statement200Documents(benchmark::State &state)
{
    Customer c;
    // Looked up before the loop, so the timing holds the statement alone and not the search for
    // its customer.
    g_shop->vault->findCustomerById(g_shop->tenant, kStatementCustomer, &c);
    for (auto _ : state)
        g_page->openCustomerStatementDialog(c);
}

void BM_StatementPdf200Documents(benchmark::State &state)
{
    Customer c;
    g_shop->vault->findCustomerById(g_shop->tenant, kStatementCustomer, &c);
    // The iterations share this path, so repeated runs do not pile up files.
    const QString path = QStringLiteral(SOLVANTA_BENCH_DATA "/statement.pdf");
    for (auto _ : state)
        if (!g_page->exportCustomerStatementPdf(c, path)) state.SkipWithError("not written");
}

void BM_DeniList(benchmark::State &state)
{
    for (auto _ : state)
        g_page->openBatchDebtRemindersDialog();
}

void BM_WalletPickerOpen(benchmark::State &state)
{
    for (auto _ : state)
        g_page->openCustomerWalletsDialog();
}

// The benchmarks that post sales have fixed counts, which limits their growth of the shop to 5 and
// 20 sales. Only the keystroke and filter runs leave the count to the library.
BENCHMARK(BM_CustomersPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CustomerSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomersRefreshAfterCustomerSave)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CustomersRefreshAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Statement200Documents)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StatementPdf200Documents)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeniList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WalletPickerOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// One customer with 200 invoices of their own, written once into the cached
// shop through the documents' owner.
void ensureStatementCustomer()
{
    VaultDatabase *v = g_shop->vault.get();
    // A customer already in the shop means the invoices are not written a second time.
    if (v->findCustomerById(g_shop->tenant, kStatementCustomer)) return;
    Customer c;
    c.id = kStatementCustomer;
    c.tenant_id = g_shop->tenant;
    c.name = QStringLiteral("Statement Bench Customer");
    c.phone = QStringLiteral("0799000200");
    c.opening_debt = 5000;
    v->saveCustomer(c, false);
    for (int i = 0; i < 200; ++i) {
        FinancialDocument d;
        d.id = QStringLiteral("bench-stmt-%1").arg(i, 3, 10, QLatin1Char('0'));
        d.tenant_id = g_shop->tenant;
        d.doc_type = QStringLiteral("invoice");
        d.doc_number = QStringLiteral("INV-STMT-%1").arg(i, 4, 10, QLatin1Char('0'));
        // Each third invoice is paid in full, the others have 400 paid. Invoice 3 totals 1003 with
        // 1003 paid; invoice 4 totals 1004 with 400 paid, leaving 604 open. That gives 67 paid and
        // 133 partial.
        d.status = i % 3 == 0 ? QStringLiteral("paid") : QStringLiteral("partial");
        d.currency = QStringLiteral("KES");
        d.customer_name = c.name;
        d.customer_phone = c.phone;
        d.subtotal = 1000 + i;
        d.grand_total = 1000 + i;
        // One invoice a day, from 200 days ago for the first to yesterday for the last, so none
        // lies in the future.
        d.created_at = QDateTime::currentDateTimeUtc().addDays(-200 + i).toString(Qt::ISODateWithMs);
        d.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":%2}")
                         .arg(kStatementCustomer)
                         .arg(i % 3 == 0 ? 1000 + i : 400);
        v->saveDocument(d, false);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt gets its own argument list with the offscreen platform added, while the benchmark library
    // parses the original. QApplication keeps referring to the list and its count, so both are
    // declared before it and outlive it.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-customerspage"));
    g_shop = &shop;
    // Needs the shop pointer set, and runs before the page is built so that the page starts with
    // this customer present.
    ensureStatementCustomer();
    ShowOnce questions;
    {
        // The inner block destroys the page before the questions object and the shop it points to.
        CustomersPage page(shop.vault.get());
        page.setQuestions(&questions);
        page.resize(1440, 900);
        page.show();
        // Handles the events left over from showing the page, so they do not fall into the first
        // timing.
        QApplication::processEvents();
        g_page = &page;
        benchmark::RunSpecifiedBenchmarks();
        g_page = nullptr;
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
