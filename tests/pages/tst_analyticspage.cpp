// "Reports & Currency" driven as a person would: the all-time cards, the
// converter over saved rates and the rate editor, what the rights hide and
// lock, the foreign-bill and referral desks with their postings, the FX
// bureau's list, and the board pack read back with pdftotext.
#include "OverviewFixture.h"

#include "pages/analytics/AnalyticsFxPage.h"
#include "records/Accounting.h"
#include "records/FinanceModules.h"
#include "records/SalesSideModules.h"
#include "records/StaffRecords.h"
#include "records/industry/FxBureauCounterDeal.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Searches all descendants for an exact text, so the two leading spaces many of these buttons
// carry are part of what has to be passed. Gives the first match, or null, which
// bureauListsItsDeals() uses to tell one desk from another.
QPushButton *buttonIn(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// A cell without an item, or an index outside the table, gives an empty string, so a missing row
// shows up as a failed comparison instead of a crash.
QString cellText(QTableWidget *t, int row, int col)
{
    return t->item(row, col) ? t->item(row, col)->text() : QString();
}

// findChild looks below the cell's widget and not at the widget itself, so the button has to sit
// inside a container. Null when the cell holds no widget, as with a row whose action is done.
QPushButton *rowButton(QTableWidget *t, int row, int col)
{
    QWidget *w = t->cellWidget(row, col);
    return w ? w->findChild<QPushButton *>() : nullptr;
}

// The result points into the caller's vector, so that vector must stay alive and unchanged while
// the entry is used; a temporary list would leave it dangling.
const JournalEntry *journal(const std::vector<JournalEntry> &all, const QString &number)
{
    for (const JournalEntry &j : all)
        if (j.entry_number == number) return &j;
    return nullptr;
}

// A business whose studio has something in each table: a category's sales
// by a member on commission, a product that sold and one that never did.
void seedStudioBusiness(InventoryPageFixture &f)
{
    // The category is saved before the hammer that refers to its id. The anvil below gets no
    // category and appears in no seeded sale, which makes it the idle product the later tests look
    // for.
    InventoryCategory tools;
    tools.id = QStringLiteral("cat-tools");
    tools.tenant_id = kTillTenant;
    tools.name = QStringLiteral("Tools");
    QVERIFY(f.vault()->saveInventoryCategory(tools, false));
    InventoryItem hammer = stockItem(QStringLiteral("p-hammer"), QStringLiteral("Claw Hammer"), 100, 20);
    hammer.category_id = tools.id;
    hammer.cost_price = 60;
    QVERIFY(f.save(hammer));
    InventoryItem anvil = stockItem(QStringLiteral("p-anvil"), QStringLiteral("Anvil"), 900, 2);
    anvil.cost_price = 500;
    QVERIFY(f.save(anvil));
    StaffMember wanjiku;
    wanjiku.id = QStringLiteral("staff-wanjiku");
    wanjiku.tenant_id = kTillTenant;
    wanjiku.name = QStringLiteral("Wanjiku");
    wanjiku.commission_rate = 5;
    QVERIFY(f.vault()->saveStaffMember(wanjiku, false));
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Three receipts of 2 hammers at 100 give 6 sold and 600 on the lines, with a margin of 6 x
    // (100 - 60) = 240 over the cost price. Each total of 232 is 200 x 1.16.
    for (int i = 0; i < 3; ++i) {
        FinancialDocument d = saleDoc("receipt", "paid", now, 232);
        DocumentLineItem line;
        line.item_id = hammer.id;
        line.name = hammer.name;
        line.qty = 2;
        line.unit_price = 100;
        d.line_items = {line};
        // The salesperson travels in the document's metadata as JSON. The id has to equal that of
        // the member saved above, whose commission rate is 5.
        d.metadata = QStringLiteral("{\"salesperson_id\":\"staff-wanjiku\",\"salesperson_name\":\"Wanjiku\"}");
        QVERIFY(f.vault()->saveDocument(d, false));
    }
}

// The studio's business in the fixture's fresh vault; false when either failed.
bool seededStudio(InventoryPageFixture &f)
{
    if (!f.opened) return false;
    seedStudioBusiness(f);
    // A QVERIFY that fails in the helper leaves just the helper, so the test's failed state is
    // asked here and passed on for the caller to stop on.
    return !QTest::currentTestFailed();
}

// Keeps one entry per row, empty cells included, so positions in the list are row numbers.
QStringList columnOf(QTableWidget *t, int col)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << cellText(t, r, col);
    return out;
}

// Looks at the first line on the account and returns the side asked for. The -1 stands for an
// account that is absent from the entry, which can't be taken for one of the positive amounts the
// tests compare with.
double lineAmount(const JournalEntry &j, const char *code, bool debit)
{
    for (const JournalLine &l : j.lines)
        if (l.account_code == QLatin1String(code)) return debit ? l.debit : l.credit;
    return -1;
}

// Needs the pdftotext program on the path; the "-" sends its text to standard output. simplified()
// turns line breaks and runs of spaces into single spaces, so a phrase wrapped in the PDF is still
// found by contains(). Empty when the program can't start or takes over 30 seconds.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A sale at the till of one anvil, the studio's never-sold product.
bool sellAnAnvil(InventoryPageFixture &f)
{
    // The total is 900 x 1.16 = 1044 and the quantity stays at the line's default. It goes
    // straight to the vault and not through the page, so the page has to notice the change by
    // itself.
    FinancialDocument late = saleDoc("receipt", "paid", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), 1044);
    DocumentLineItem line;
    line.item_id = QStringLiteral("p-anvil");
    line.name = QStringLiteral("Anvil");
    line.unit_price = 900;
    late.line_items = {line};
    return f.vault()->saveDocument(late, false);
}

// Holds each reading of the sales once its read transaction began, until
// released, and counts them.
struct HeldReadings {
    // Atomic because the hook runs on the thread that reads while the test looks at the count and
    // sets the flag from the GUI thread.
    std::atomic_int began{0};
    // Starts out true, so readings pass straight through until a test sets it to false. A test
    // that does so must set it back, or the held reading never ends.
    std::atomic_bool release{true};
    HeldReadings()
    {
        AnalyticsFxPage::setStudioReadingHookForTests([this]() {
            ++began;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    // The hook captures this object, so it is taken out again before the object goes.
    ~HeldReadings() { AnalyticsFxPage::setStudioReadingHookForTests({}); }
};

} // namespace

// Where the studio's Export would open the file it wrote.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Takes over "file" links for the whole application, so openUrl() calls the slot here and
    // starts no viewer. The slot is given by name: renaming open() without changing the string
    // would leave the handler without effect.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Qt keeps a plain pointer to the handler, so it has to be withdrawn before the object is
    // destroyed.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public slots:
    // Kept as local paths, so they can be compared directly with the path the file chooser handed
    // out.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Drives the reports and currency page against a fresh vault per test or data row, and checks both
// what the page shows and what the vault stored. Dialogs are answered by a handler set on the
// fixture's questions before the page opens them; it works the widgets and copies what it sees
// into locals, which are compared once the dialog is gone. The reading tests hold the page's
// background reading with a hook, sell something meanwhile and then let it go. Hooks and handlers
// left by one test would reach the next, so they are taken out again.
class TestAnalyticsPage : public QObject {
    Q_OBJECT

private slots:
    void cardsCountSalesNotVoids();
    void converterAndRateEditor();
    void viewOnlyCurrencyRights();
    void lockedRevenueHidesTheCards();
    void foreignBillBookedAndSettled_data();
    void foreignBillBookedAndSettled();
    void desksNeedFullAccess();
    void referralLoggedAndPaid();
    void bureauListsItsDeals();
    void bureauExecutesDeals_data();
    void bureauExecutesDeals();
    void boardPackPdf();
    void studioReadsOffTheGuiThread();
    void studioClosedWhileReading();
    void boardPackReadsOffTheGuiThread();
    void boardPackCancelledWritesNothing();
    void studioExportTakesTheStudiosReading();
    void boardPackProgressScreens_data();
    void boardPackProgressScreens();
    void screens_data();
    void screens();

private:
    std::unique_ptr<AnalyticsFxPage> openPage(InventoryPageFixture &f)
    {
        auto page = std::make_unique<AnalyticsFxPage>(f.vault());
        page->setQuestions(&f.questions);
        page->resize(1280, 860);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return nullptr;
        return page;
    }
};

// Four cards from three documents and one product. The void receipt carries the largest amounts,
// so counting it by mistake could not go unnoticed.
void TestAnalyticsPage::cardsCountSalesNotVoids()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", now, 1160, 160), false));
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "void", now, 5800, 800), false));
    // Dated years before the others and of another type: the cards take in all time and invoices
    // as well as receipts.
    QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "paid", QStringLiteral("2023-05-01T08:00:00.000Z"), 2320, 320), false));
    InventoryItem dear = stockItem(QStringLiteral("p-1"), QStringLiteral("Imported Cheese"), 100, 10);
    dear.cost_price = 150;
    QVERIFY(f.save(dear));
    auto page = openPage(f);
    QVERIFY(page);
    // Sales are 1,160 + 2,320 = 3,480 and tax is 160 + 320 = 480, the void 5,800 and 800 being
    // left out. Stock is 10 x 100 = 1,000 at the selling price, and the last card is 10 x (100 -
    // 150) = -500.
    QCOMPARE(page->kpiValue(0)->text(), QStringLiteral("KES 3,480.00"));
    QCOMPARE(page->kpiValue(1)->text(), QStringLiteral("KES 480.00"));
    QCOMPARE(page->kpiValue(2)->text(), QStringLiteral("KES 1,000.00"));
    // Priced below its cost: the potential profit is a loss, shown as one.
    QCOMPARE(page->kpiValue(3)->text(), QStringLiteral("KES -500.00"));
}

// Follows one currency pair through the converter: no rate, a rate saved twice, the conversion,
// the inverse and a pair that has none.
void TestAnalyticsPage::converterAndRateEditor()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    auto page = openPage(f);
    QVERIFY(page);
    // The converter starts on this pair, and a fresh vault has no rate for it; the message takes
    // the place of a result.
    QCOMPARE(page->resultLabel()->text(), QStringLiteral("No saved rate for KES → USD"));
    // The editor, driven as a person would: KES → USD at 0.00775, saved twice.
    for (int round = 0; round < 2; ++round) {
        // Empties the box before typing, since the keys would otherwise join the number already in
        // it. The value returned is the result the Save click left on the dialog, so the page sees
        // what a person's click would give.
        f.questions.dialogs = [](QDialog *d) {
            auto *rate = d->findChild<QDoubleSpinBox *>(QStringLiteral("RateValue"));
            rate->clear();
            QTest::keyClicks(rate, QStringLiteral("0.00775"));
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(page->updateRateButton(), Qt::LeftButton);
        QCOMPARE(toastOf(page.get()), QStringList({"Exchange rate saved", "KES → USD"}));
    }
    // Two saves of the same pair leave one rate, updated in place; the table below must agree with
    // the vault.
    QCOMPARE(int(f.vault()->listFxRates(QString()).size()), 1);
    QCOMPARE(page->ratesTable()->model()->rowCount(), 1);
    QCOMPARE(page->ratesTable()->model()->index(0, 2).data().toString(), QStringLiteral("0.0077")); // 0.00775 is stored a hair below
    // The amount box is still at its starting value: 10,000 x 0.00775 = 77.50.
    QCOMPARE(page->resultLabel()->text(), QStringLiteral("= USD 77.50"));
    // And back through the inverse.
    page->fromBox()->setCurrentText(QStringLiteral("USD"));
    page->toBox()->setCurrentText(QStringLiteral("KES"));
    // No USD to KES rate was saved, so the page divides by the one it has: 77.5 / 0.00775 =
    // 10,000.
    page->amountBox()->setValue(77.5);
    QCOMPARE(page->resultLabel()->text(), QStringLiteral("= KES 10,000.00"));
    page->toBox()->setCurrentText(QStringLiteral("EUR"));
    // Neither this pair nor its inverse is saved, and no rate is made up from the pair that is.
    QCOMPARE(page->resultLabel()->text(), QStringLiteral("No saved rate for USD → EUR"));
    // A cancelled editor saves nothing.
    f.questions.dialogs = [](QDialog *) { return int(QDialog::Rejected); };
    // Clears the toasts of the earlier saves, so that the check after the cancel can't meet an old
    // one.
    dropToasts(page.get());
    QTest::mouseClick(page->updateRateButton(), Qt::LeftButton);
    QVERIFY(toastOf(page.get()).isEmpty());
}

// The role is changed before the page is opened, so the page is built under the reduced right.
void TestAnalyticsPage::viewOnlyCurrencyRights()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.becomeRole(QStringLiteral("viewer"), {{QStringLiteral("analytics.fx"), AccessLevel::ViewOnly}});
    auto page = openPage(f);
    QVERIFY(page);
    QVERIFY(page->converterCard()->isVisible());
    QVERIFY(!page->updateRateButton()->isEnabled());
    QCOMPARE(page->updateRateButton()->toolTip(), QStringLiteral("View-only access for your current role"));
    // Calls the method directly, past the disabled button, to show that it checks the right
    // itself: a toast appears and, by the empty list below, no dialog was opened.
    page->addOrUpdateFxRate();
    QCOMPARE(toastOf(page.get()).value(0), QStringLiteral("View-only access"));
    QVERIFY(f.questions.asked.isEmpty());
}

// Locks the revenue right alone, so the cards and the board pack button go while the converter,
// which is under another right, stays.
void TestAnalyticsPage::lockedRevenueHidesTheCards()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.becomeRole(QStringLiteral("till"), {{QStringLiteral("analytics.revenue"), AccessLevel::Locked}});
    auto page = openPage(f);
    QVERIFY(page);
    QVERIFY(!page->kpiRow()->isVisible());
    QVERIFY(!page->boardPackButton()->isVisible());
    QVERIFY(page->converterCard()->isVisible());
}

// Both rows settle a bill of 5,000 booked at 129.50, or 647,500. At 130 it costs 650,000, a loss
// of 2,500; at 129 it costs 645,000, a gain of 2,500. The outcome decides the account and the
// colour.
void TestAnalyticsPage::foreignBillBookedAndSettled_data()
{
    QTest::addColumn<QString>("spot");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("color");
    QTest::addRow("loss at 130") << "130" << "LOSS KES -2,500.00" << "6800" << "#dc2626";
    QTest::addRow("gain at 129") << "129" << "GAIN +KES 2,500.00" << "4900" << "#059669";
}

// Books a bill at the desk, settles it in the same visit, then follows the two journal numbers on
// the stored bill to their entries.
void TestAnalyticsPage::foreignBillBookedAndSettled()
{
    QFETCH(QString, spot);
    QFETCH(QString, result);
    QFETCH(QString, account);
    QFETCH(QString, color);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    auto page = openPage(f);
    QVERIFY(page);
    QString booked, settled, toast;
    QList<QString> rows;
    // Settling asks for the day's rate as text. The answer has to be queued before the click,
    // since the question comes up inside it.
    f.questions.texts << spot;
    f.questions.dialogs = [&](QDialog *d) {
        // The supplier is the one field typed; the amount and the booking rate are the values the
        // desk opens with, and the 647,500 checked below depends on them.
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("BillSupplier")), QStringLiteral("Dubai Electronics FZE"));
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Book Foreign Vendor Bill (FX-SET)")), Qt::LeftButton);
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("DeskTable"));
        // Cells are copied into strings here because the table goes away with the dialog. The bar
        // joins the two cells so that one string can be checked at both ends.
        booked = cellText(table, 0, 2) + QLatin1Char('|') + cellText(table, 0, 4);
        QPushButton *settle = rowButton(table, 0, 5);
        // Without a settle button there is nothing more to do. Leaving here lets the checks after
        // the dialog report what the row did hold.
        if (!settle) return int(QDialog::Rejected);
        QTest::mouseClick(settle, Qt::LeftButton);
        settled = cellText(table, 0, 4);
        rows << table->item(0, 4)->foreground().color().name();
        toast = toastOf(d).value(0);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("ForeignBillsBtn")), Qt::LeftButton);
    // The cell has the amount on its first line and the journal number on the second. The number
    // is matched by its prefix alone.
    QVERIFY2(booked.startsWith(QStringLiteral("KES 647,500.00\nJRN-")), qPrintable(booked));
    QVERIFY(booked.endsWith(QStringLiteral("|Pending Wire")));
    QVERIFY2(settled.startsWith(result + QLatin1Char('\n')), qPrintable(settled));
    QCOMPARE(rows.value(0), color);
    QVERIFY2(toast.startsWith(QStringLiteral("FX Bill Settled — FX-SET-0001")), qPrintable(toast));
    // A fresh vault holds just the bill booked above, so the first one is it.
    const ForeignVendorBill bill = f.vault()->loadForeignVendorBills(kTillTenant).front();
    const auto journals = f.vault()->listJournalEntries(kTillTenant);
    const JournalEntry *booking = journal(journals, bill.booking_journal_number);
    QVERIFY(booking);
    // Booking debits 5000 and credits 2000 with the same amount, so the entry balances at the
    // booking rate.
    QCOMPARE(lineAmount(*booking, "5000", true), 647500.0);
    QCOMPARE(lineAmount(*booking, "2000", false), 647500.0);
    const JournalEntry *settlement = journal(journals, bill.settlement_journal_number);
    QVERIFY(settlement);
    // The comparison picks the side along with the account: a loss is looked for as a debit on
    // 6800, a gain as a credit on 4900. The wrong side would not hold the 2,500.
    QCOMPARE(lineAmount(*settlement, account.toLatin1().constData(), account == QLatin1String("6800")), 2500.0);
}

// Opens the three desks in turn under a view-only right and checks that their buttons are off and
// that the vault is unchanged at the end.
void TestAnalyticsPage::desksNeedFullAccess()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // Saved straight to the vault while the role still allows everything, so that the desk has a
    // row with a settle button to look at.
    ForeignVendorBill open;
    open.supplier_name = QStringLiteral("Guangzhou Machinery");
    open.foreign_amount = 100;
    QVERIFY(f.vault()->saveForeignVendorBill(kTillTenant, open));
    f.becomeRole(QStringLiteral("viewer"), {{QStringLiteral("analytics.fx"), AccessLevel::ViewOnly}});
    auto page = openPage(f);
    QVERIFY(page);
    // The flags start as true, the failing value, so a desk that never opened can't pass for one
    // with its buttons off. The two flags further down work the same way.
    bool bookEnabled = true, settleEnabled = true;
    f.questions.dialogs = [&](QDialog *d) {
        QPushButton *book = buttonIn(d, QStringLiteral("  Book Foreign Vendor Bill (FX-SET)"));
        bookEnabled = book->isEnabled();
        settleEnabled = rowButton(d->findChild<QTableWidget *>(QStringLiteral("DeskTable")), 0, 5)->isEnabled();
        return int(QDialog::Accepted);
    };
    page->openForeignVendorBillsFxDialog();
    QVERIFY(!bookEnabled);
    QVERIFY(!settleEnabled);
    bool logEnabled = true;
    f.questions.dialogs = [&](QDialog *d) {
        logEnabled = buttonIn(d, QStringLiteral("  Log Referral Commission (AGT)"))->isEnabled();
        return int(QDialog::Accepted);
    };
    page->openExternalReferralAgentsDialog();
    QVERIFY(!logEnabled);
    bool executeEnabled = true;
    f.questions.dialogs = [&](QDialog *d) {
        QPushButton *execute = buttonIn(d, QStringLiteral("  Execute FX Deal"));
        executeEnabled = execute->isEnabled();
        // Even when the button is reached, the desk checks the right again.
        execute->setEnabled(true);
        execute->click();
        return int(QDialog::Accepted);
    };
    page->openFxBureauCounterDeskDialog();
    QVERIFY(!executeEnabled);
    // The forced click stored no deal, and the bill saved at the start is still open.
    QVERIFY(f.vault()->loadFxBureauCounterDeals(kTillTenant).empty());
    QCOMPARE(f.vault()->loadForeignVendorBills(kTillTenant).front().status, QStringLiteral("open_payable"));
}

// Logs a commission after a refused first try, pays it, and checks that the payout and an expense
// in the books belong together.
void TestAnalyticsPage::referralLoggedAndPaid()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    auto page = openPage(f);
    QVERIFY(page);
    QString logged, gross, paidRow, missing;
    f.questions.dialogs = [&](QDialog *d) {
        // Clicked with the agent's name still empty. The refusal is read at once, before the
        // second click brings up its own toast.
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Log Referral Commission (AGT)")), Qt::LeftButton);
        missing = toastOf(d).value(0);
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ReferralAgent")), QStringLiteral("Otieno Architects"));
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ReferralClient")), QStringLiteral("INV-0042"));
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Log Referral Commission (AGT)")), Qt::LeftButton);
        logged = toastOf(d).join(QLatin1Char('|'));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("DeskTable"));
        // The cell shows the commission and the 5 percent held back: 7,500 - 375 = 7,125, the net
        // payout in the toast.
        gross = cellText(table, 0, 3);
        // Paying replaces the button in column 5 with text, so the same cell that held the button
        // reads "Settled" right after.
        QTest::mouseClick(rowButton(table, 0, 5), Qt::LeftButton);
        paidRow = cellText(table, 0, 4) + QLatin1Char('|') + cellText(table, 0, 5);
        return int(QDialog::Accepted);
    };
    page->openExternalReferralAgentsDialog();
    QCOMPARE(missing, QStringLiteral("Missing Agent Name"));
    QCOMPARE(logged, QStringLiteral("Referral Logged — AGT-0001|Net Payout: KES 7,125.00"));
    QCOMPARE(gross, QStringLiteral("Gross 7,500\nWHT -375"));
    QVERIFY2(paidRow.startsWith(QStringLiteral("KES 7,125.00\nPAID · EXP-")), qPrintable(paidRow));
    QVERIFY(paidRow.endsWith(QStringLiteral("|Settled")));
    const ExternalReferralPayout p = f.vault()->loadExternalReferralPayouts(kTillTenant).front();
    QCOMPARE(p.status, QStringLiteral("paid"));
    bool found = false;
    // Finds the expense by the reference number kept on the payout, and then compares the amount
    // with a small tolerance, as both are doubles. It stays false when no expense carries the
    // number.
    for (const ExpenseBill &e : f.vault()->listExpenseBills(kTillTenant, QString()))
        if (e.ref_number == p.expense_ref_number) found = qAbs(e.total_amount - 7125.0) < 0.001;
    QVERIFY(found);
}

// Reaches the bureau in two ways: from the button inside the bill desk, and directly on the page
// with a deal already stored.
void TestAnalyticsPage::bureauListsItsDeals()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    auto page = openPage(f);
    QVERIFY(page);
    bool entryShown = true;
    int rows = -1;
    QString title;
    // One handler serves both dialogs. The bill desk has the bureau button, so it is clicked and
    // the desk's own result returned; the bureau has no such button and is simply accepted.
    f.questions.dialogs = [&](QDialog *d) {
        if (QPushButton *bureau = buttonIn(d, QStringLiteral("  FX Bureau Spread Desk (FX-BUR)"))) {
            QTest::mouseClick(bureau, Qt::LeftButton);
            return d->result();
        }
        return int(QDialog::Accepted);
    };
    // The bill desk closes first, then the bureau opens.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("ForeignBillsBtn")), Qt::LeftButton);
    // Titles are recorded in the order the dialogs opened, so the second entry is the one the
    // button led to.
    QCOMPARE(f.questions.asked.value(1), QStringLiteral("Multi-Currency Petty FX Bureau & Money-Changer Spread Desk (FX-BUR)"));
    // Stored without the desk, so the row counted below must have been read from the vault when
    // the dialog opened.
    FxBureauCounterDeal earlier;
    earlier.customer_name = QStringLiteral("Amina Yusuf");
    earlier.foreign_amount = 200;
    QVERIFY(f.vault()->recordFxBureauCounterDeal(kTillTenant, earlier));
    f.questions.dialogs = [&](QDialog *d) {
        title = d->windowTitle();
        entryShown = d->findChild<QFrame *>(QStringLiteral("Card"))->isVisible();
        rows = d->findChild<QTableWidget *>(QStringLiteral("DeskTable"))->rowCount();
        return int(QDialog::Accepted);
    };
    page->openFxBureauCounterDeskDialog();
    QVERIFY(entryShown);
    QCOMPARE(rows, 1);
}

// The rows give the counter rate and the texts it should lead to, against a mid rate of 129. The
// side is the stored key and not the label in the box.
void TestAnalyticsPage::bureauExecutesDeals_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("counter");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("sideCell");
    QTest::addColumn<QString>("clientCell");
    QTest::addColumn<QString>("settlement");
    QTest::addColumn<QString>("spreadStart");
    QTest::addColumn<bool>("receipted");

    // The client pays 500 x 131.5 = 65,750 and the margin is 500 x (131.5 - 129) = 1,250. The
    // receipt's number is not known ahead, so the expected text stops at its prefix.
    QTest::newRow("selling USD 500 at 131.5 against 129")
        << "Amina Yusuf" << "sell_foreign" << 131.5 << "FX Deal Settled — FX-BUR-0001|Spread Margin: KES 1,250.00"
        << "SELL USD 500.00" << "Amina Yusuf (A1234567)" << "KES 65,750.00" << "+KES 1,250.00 (RCP-" << true;
    // Buying turns the difference round: 500 x (129 - 127) = 1,000 earned on 63,500 paid out. In
    // the row after it, 500 x (128 - 129) would be -500, and the desk shows 0.00.
    QTest::newRow("buying USD 500 at 127 against 129")
        << "Amina Yusuf" << "buy_foreign" << 127.0 << "FX Deal Settled — FX-BUR-0001|Spread Margin: KES 1,000.00"
        << "BUY USD 500.00" << "Amina Yusuf (A1234567)" << "KES 63,500.00" << "+KES 1,000.00 (RCP-" << true;
    // A counter rate on the wrong side of the mid earns nothing: the deal is
    // kept, with no receipt.
    QTest::newRow("selling below the mid rate, blank client")
        << "" << "sell_foreign" << 128.0 << "FX Deal Settled — FX-BUR-0001|Spread Margin: KES 0.00"
        << "SELL USD 500.00" << "Walk-in FX Client (A1234567)" << "KES 64,000.00" << "+KES 0.00" << false;
}

// Executes one deal from a data row at the desk, then compares the toast, the new table row, the
// emptied form, the stored deal and the receipts.
void TestAnalyticsPage::bureauExecutesDeals()
{
    QFETCH(QString, client);
    QFETCH(QString, side);
    QFETCH(double, counter);
    QFETCH(QString, toast);
    QFETCH(QString, sideCell);
    QFETCH(QString, clientCell);
    QFETCH(QString, settlement);
    QFETCH(QString, spreadStart);
    QFETCH(bool, receipted);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    auto page = openPage(f);
    QVERIFY(page);
    QString settled, row, clientAfter;
    double amountShown = 0;
    f.questions.dialogs = [&](QDialog *d) {
        // Read before anything is typed: the settlement figures in the rows count on the desk
        // opening with 500.
        amountShown = d->findChild<QDoubleSpinBox *>(QStringLiteral("FxAmount"))->value();
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("FxClient")), client);
        // Typed with spaces around it on purpose. The table cell and the stored deal are both
        // expected to have the bare number.
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("FxKyc")), QStringLiteral("  A1234567 "));
        auto *sides = d->findChild<QComboBox *>(QStringLiteral("FxSide"));
        // Chosen by the data behind the entry, so a change to the visible wording does not matter
        // here.
        sides->setCurrentIndex(sides->findData(side));
        d->findChild<QDoubleSpinBox *>(QStringLiteral("FxCounterRate"))->setValue(counter);
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Execute FX Deal")), Qt::LeftButton);
        settled = toastOf(d).join(QLatin1Char('|'));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("DeskTable"));
        // Six cells travel out of the dialog as one string and are split at the bar again below,
        // which works as long as no cell contains a bar.
        row = QStringList{cellText(table, 0, 0), cellText(table, 0, 1), cellText(table, 0, 2), cellText(table, 0, 3),
                          cellText(table, 0, 4), cellText(table, 0, 5)}
                  .join(QLatin1Char('|'));
        // The two texts are joined, so the result is empty just when both fields were cleared for
        // the next client.
        clientAfter = d->findChild<QLineEdit *>(QStringLiteral("FxClient"))->text() +
                      d->findChild<QLineEdit *>(QStringLiteral("FxKyc"))->text();
        return int(QDialog::Accepted);
    };
    page->openFxBureauCounterDeskDialog();
    QCOMPARE(amountShown, 500.0);
    QCOMPARE(settled, toast);
    const QStringList cells = row.split(QLatin1Char('|'));
    QCOMPARE(cells.value(0), QStringLiteral("FX-BUR-0001"));
    QCOMPARE(cells.value(1), clientCell);
    QCOMPARE(cells.value(2), sideCell);
    QCOMPARE(cells.value(3), QStringLiteral("%1 vs 129.00").arg(counter, 0, 'f', 2));
    QCOMPARE(cells.value(4), settlement);
    // Compares the start alone, because a receipted deal goes on with the receipt's number; the
    // last check of this test takes care of that end.
    QVERIFY2(cells.value(5).startsWith(spreadStart), qPrintable(cells.value(5)));
    QCOMPARE(clientAfter, QString());
    const FxBureauCounterDeal stored = f.vault()->loadFxBureauCounterDeals(kTillTenant).front();
    QCOMPARE(stored.customer_kyc_doc, QStringLiteral("A1234567"));
    QCOMPARE(stored.deal_side, side);
    const std::vector<FinancialDocument> receipts = f.vault()->listDocuments(kTillTenant, QStringLiteral("receipt"));
    // The fresh vault had no receipts, so the count shows whether the deal made one: one where
    // there was a margin, none where it was zero.
    QCOMPARE(receipts.size(), std::size_t(receipted ? 1 : 0));
    if (receipted) {
        QCOMPARE(stored.spread_receipt_number, receipts.front().doc_number);
        QVERIFY(cells.value(5).endsWith(QStringLiteral("(%1)").arg(receipts.front().doc_number)));
    }
}

// Writes a pack for a business with one unsold product and no sales, and reads the text back to
// check the fallbacks and the figures.
void TestAnalyticsPage::boardPackPdf()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    TenantProfile business = f.vault()->loadTenantProfile();
    // With no business name the title falls back to the product's own, which is looked for in the
    // text further down.
    business.name = QString();
    f.vault()->saveTenantProfile(business);
    // The name has characters that mean something in HTML. It must come out in the PDF just as
    // typed, and not be swallowed as a tag. The 40 in stock at a cost of 12 make the 480.00 tied
    // up.
    InventoryItem idle = stockItem(QStringLiteral("p-9"), QStringLiteral("Bolts & <Nuts>"), 20, 40);
    idle.sku = QStringLiteral("BN-1");
    idle.cost_price = 12;
    QVERIFY(f.save(idle));
    auto page = openPage(f);
    QVERIFY(page);
    QTemporaryDir dir;
    // A path of nothing but spaces is refused before a file is written.
    QVERIFY(!page->exportExecutiveBoardPackPdf(QStringLiteral("   ")));
    const QString path = dir.filePath(QStringLiteral("pack.pdf"));
    QVERIFY(page->exportExecutiveBoardPackPdf(path));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains(QStringLiteral("Solvanta Desk Enterprise — Executive Board Pack")), qPrintable(text.left(300)));
    QVERIFY(text.contains(QStringLiteral("No settled category sales recorded yet.")));
    QVERIFY(text.contains(QStringLiteral("Bolts & <Nuts> [BN-1]")));
    QVERIFY(text.contains(QStringLiteral("Never Sold (60d+)")));
    QVERIFY(text.contains(QStringLiteral("KES 480.00 (1 SKUs)")));
}

// Light and dark, also borrowed by boardPackProgressScreens_data(), so a row added here gives more
// pictures there too.
void TestAnalyticsPage::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

// Pictures of the page, its three desks, the studio and the rate editor. The records are saved
// before the page opens, one for each table that would otherwise be empty.
void TestAnalyticsPage::screens()
{
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), 11600, 1600), false));
    InventoryItem bread = stockItem(QStringLiteral("p-1"), QStringLiteral("Bread"), 60, 40);
    bread.cost_price = 42;
    QVERIFY(f.save(bread));
    FxRate rate;
    rate.base_currency = QStringLiteral("KES");
    rate.target_currency = QStringLiteral("USD");
    rate.rate = 0.00775;
    QVERIFY(f.vault()->saveFxRate(rate));
    ForeignVendorBill bill;
    bill.supplier_name = QStringLiteral("Dubai Electronics FZE");
    bill.foreign_amount = 5000;
    bill.booking_spot_rate = 129.5;
    QVERIFY(f.vault()->saveForeignVendorBill(kTillTenant, bill));
    ExternalReferralPayout referral;
    referral.agent_name = QStringLiteral("Otieno Architects");
    referral.category_or_specialty = QStringLiteral("Architect / Project Broker");
    referral.client_or_invoice_ref = QStringLiteral("INV-0042");
    referral.referred_sale_amount = 150000;
    QVERIFY(f.vault()->saveExternalReferralPayout(kTillTenant, referral));
    FxBureauCounterDeal deal;
    deal.customer_name = QStringLiteral("Amina Yusuf");
    deal.customer_kyc_doc = QStringLiteral("A1234567");
    deal.foreign_amount = 500;
    QVERIFY(f.vault()->recordFxBureauCounterDeal(kTillTenant, deal));
    auto page = openPage(f);
    QVERIFY(page);
    page->refresh();
    QVERIFY(page->grab().toImage().save(QDir(shotsFolder()).filePath(QStringLiteral("analytics-%1.png").arg(suffix))));
    // Arms the handler for the next dialog, so it has to be called before the dialog is opened.
    // The name and suffix are captured by copy, because the handler runs after this call has
    // returned.
    const auto shoot = [&](const QString &name) {
        f.questions.dialogs = [name, suffix](QDialog *d) {
            // Gives the dialog a moment with the event loop running, to lay itself out and paint
            // before it is grabbed.
            QTest::qWait(50);
            d->grab().toImage().save(QDir(shotsFolder()).filePath(QStringLiteral("%1-%2.png").arg(name, suffix)));
            return int(QDialog::Accepted);
        };
    };
    shoot(QStringLiteral("desk-foreign-bills"));
    page->openForeignVendorBillsFxDialog();
    shoot(QStringLiteral("desk-fx-bureau"));
    page->openFxBureauCounterDeskDialog();
    shoot(QStringLiteral("desk-referrals"));
    page->openExternalReferralAgentsDialog();
    shoot(QStringLiteral("executive-studio"));
    page->openExecutiveBoardPackDialog();
    f.questions.dialogs = [suffix](QDialog *d) {
        d->grab().toImage().save(QDir(shotsFolder()).filePath(QStringLiteral("rate-editor-%1.png").arg(suffix)));
        // Rejected and not accepted, so taking the picture saves no rate.
        return int(QDialog::Rejected);
    };
    page->addOrUpdateFxRate();
    // The page goes before the theme is switched back, so it does not have to restyle itself on
    // the way out.
    page.reset();
    applyTheme(qApp, false);
}

// The studio comes up before its reading ends, a sale goes through while it
// reads, and the tables then show the figures of the moment the reading
// began, as the vault's own analyses gave them then.
void TestAnalyticsPage::studioReadsOffTheGuiThread()
{
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    // The vault's own answers are taken before the studio opens and before the late sale. They are
    // what the tables must show at the end.
    const auto margins = f.vault()->computeGrossMarginByCategory(kTillTenant);
    const auto ranks = f.vault()->rankStaffSales(kTillTenant);
    const auto idle = f.vault()->computeProductSalesPerformance(kTillTenant, 60);
    // Empty results would let the loops and row counts below pass without comparing anything.
    QVERIFY(!margins.empty() && !ranks.empty() && !idle.empty());

    std::atomic_bool began{false};
    std::atomic_bool release{false};
    // Parks the reading at its start: it reports that it began, then sleeps in steps of 2 ms until
    // released. That opens a gap in which the sale can be made at a known moment.
    AnalyticsFxPage::setStudioReadingHookForTests([&]() {
        began.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    auto page = openPage(f);
    QVERIFY(page);
    int studios = 0;
    bool checked = false;
    f.questions.dialogs = [&](QDialog *d) {
        ++studios;
        auto *loading = d->findChild<QLabel *>(QStringLiteral("StudioLoading"));
        auto *marginTable = d->findChild<QTableWidget *>(QStringLiteral("MarginTable"));
        auto *staffTable = d->findChild<QTableWidget *>(QStringLiteral("StaffTable"));
        auto *deadTable = d->findChild<QTableWidget *>(QStringLiteral("DeadStockTable"));
        // QVERIFY and its relatives return without a value, which a handler that must return an
        // int can't do. They run in an inner lambda, so a failed check ends just that part and the
        // release after it still happens.
        [&]() {
            QVERIFY(loading && marginTable && staffTable && deadTable);
            d->show();
            // Keeps the event loop turning until the reading thread has reached the hook. The
            // short wait after it gives rows filled too early a chance to show.
            QTRY_VERIFY(began.load());
            QTest::qWait(20);
            QVERIFY(loading->isVisible());
            QCOMPARE(loading->text(), QStringLiteral("Loading…"));
            QCOMPARE(marginTable->rowCount(), 0);
            QCOMPARE(deadTable->rowCount(), 0);
            QVERIFY(d->grab().toImage().save(QDir(shotsFolder()).filePath(QStringLiteral("executive-studio-loading.png"))));
            // Asked again while it reads: no second studio, no second reading.
            page->openExecutiveBoardPackDialog();
            // A sale at the till while the studio reads.
            FinancialDocument late = saleDoc("receipt", "paid", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), 1044);
            DocumentLineItem line;
            line.item_id = QStringLiteral("p-anvil");
            line.name = QStringLiteral("Anvil");
            line.unit_price = 900;
            late.line_items = {line};
            // The save succeeds while the reading is parked, so a reader does not keep the till
            // waiting.
            QVERIFY(f.vault()->saveDocument(late, false));
            release.store(true);
            QTRY_VERIFY(!loading->isVisible());
            QCOMPARE(marginTable->rowCount(), int(margins.size()));
            QCOMPARE(staffTable->rowCount(), int(ranks.size()));
            QCOMPARE(deadTable->rowCount(), int(idle.size()));
            // Row order has to match the vault's too. The figures are compared by their ends,
            // since the cells put something before the number.
            for (int r = 0; r < int(margins.size()); ++r) {
                QCOMPARE(cellText(marginTable, r, 0), margins[std::size_t(r)].category);
                QVERIFY2(cellText(marginTable, r, 2).endsWith(QString::number(margins[std::size_t(r)].revenue, 'f', 2)),
                         qPrintable(cellText(marginTable, r, 2)));
                QVERIFY2(cellText(marginTable, r, 4).endsWith(QString::number(margins[std::size_t(r)].gross_margin, 'f', 2)),
                         qPrintable(cellText(marginTable, r, 4)));
            }
            QVERIFY2(cellText(staffTable, 0, 0).endsWith(ranks.front().staff_name), qPrintable(cellText(staffTable, 0, 0)));
            QCOMPARE(cellText(staffTable, 0, 1), QString::number(ranks.front().sales_count));
            QVERIFY(cellText(staffTable, 0, 4).endsWith(QString::number(ranks.front().commission, 'f', 2)));
            // The anvil sold only after the reading began: still dead stock here.
            QVERIFY2(columnOf(deadTable, 0).join(QLatin1Char('|')).contains(QStringLiteral("Anvil")),
                     qPrintable(columnOf(deadTable, 0).join(QLatin1Char('|'))));
            checked = true;
        }();
        // Repeats the release for the case that a check above stopped early; the reading would
        // otherwise sleep on forever.
        release.store(true);
        return int(QDialog::Accepted);
    };
    page->openExecutiveBoardPackDialog();
    AnalyticsFxPage::setStudioReadingHookForTests({});
    // Set as the last step of the inner lambda, so it also fails when the handler was never
    // called.
    QVERIFY(checked);
    QCOMPARE(studios, 1);
    // The vault's own analyses now count the sale made meanwhile.
    bool anvilIdle = false;
    // Asks the vault again: the anvil has left the idle list, which shows that the sale was really
    // stored and that the studio's table was the older picture.
    for (const ProductSalesPerformance &p : f.vault()->computeProductSalesPerformance(kTillTenant, 60))
        anvilIdle = anvilIdle || p.name == QLatin1String("Anvil");
    QVERIFY(!anvilIdle);
}

// Closed before its reading is done, the studio is never filled (its tables
// are gone) and opens again afresh.
void TestAnalyticsPage::studioClosedWhileReading()
{
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    std::atomic_bool release{false};
    AnalyticsFxPage::setStudioReadingHookForTests([&]() {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    auto page = openPage(f);
    QVERIFY(page);
    // Releases the reading and closes in the same breath, without running the event loop in
    // between, so the result arrives with no dialog left to fill.
    f.questions.dialogs = [&](QDialog *) {
        release.store(true);
        return int(QDialog::Rejected);
    };
    page->openExecutiveBoardPackDialog();
    AnalyticsFxPage::setStudioReadingHookForTests({});
    // Turns the event loop for a while, so that a late result is delivered now, where a use of the
    // destroyed tables would show.
    QTest::qWait(50);
    int filledRows = -1;
    f.questions.dialogs = [&](QDialog *d) {
        auto *marginTable = d->findChild<QTableWidget *>(QStringLiteral("MarginTable"));
        [&]() {
            QVERIFY(marginTable);
            QTRY_VERIFY(marginTable->rowCount() > 0);
            filledRows = marginTable->rowCount();
        }();
        return int(QDialog::Accepted);
    };
    page->openExecutiveBoardPackDialog();
    // The reading of the second studio has the same number of categories as the vault reports.
    QCOMPARE(filledRows, int(f.vault()->computeGrossMarginByCategory(kTillTenant).size()));
}

// The board pack reads the sales on a worker under a progress dialog while
// the window keeps answering: a second export asked meanwhile starts none,
// nothing is written until the reading is done, and the PDF shows the
// figures of the moment the reading began, as the vault's analyses gave them.
void TestAnalyticsPage::boardPackReadsOffTheGuiThread()
{
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    // Taken before the export and the late sale, as the figures the first PDF must contain.
    const auto margins = f.vault()->computeGrossMarginByCategory(kTillTenant);
    const auto ranks = f.vault()->rankStaffSales(kTillTenant);
    QVERIFY(!margins.empty() && !ranks.empty());
    auto page = openPage(f);
    QVERIFY(page);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.pdf"));

    HeldReadings held;
    // Set before the export begins; the first reading would otherwise run through before the
    // checks could look at it.
    held.release.store(false);
    bool checked = false;
    // The export below does not return until it is done, but runs an event loop meanwhile. The
    // checks are therefore queued first and run from inside that loop, while the reading is held.
    QTimer::singleShot(0, page.get(), [&]() {
        [&]() {
            QTRY_COMPARE(held.began.load(), 1);
            auto *progress = page->findChild<QProgressDialog *>(QStringLiteral("BoardPackProgress"));
            QVERIFY(progress);
            QTRY_VERIFY(progress->isVisible());
            QTRY_VERIFY(progress->labelText().startsWith(QStringLiteral("Reading the sales")));
            // The window answers meanwhile: timers fire and the page paints.
            QElapsedTimer turn;
            turn.start();
            QTest::qWait(30);
            // A wait of 30 ms that comes back within a second shows that the GUI thread is free
            // and not stuck behind the held reading.
            QVERIFY(turn.elapsed() < 1000);
            page->repaint();
            QString error;
            // Refused with a message and not queued. Together with the count of one reading and
            // the missing second.pdf below, this shows that the first export runs alone.
            QVERIFY(!page->exportExecutiveBoardPackPdf(dir.filePath(QStringLiteral("second.pdf")), &error));
            QCOMPARE(error, QStringLiteral("A board pack is being prepared already."));
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(sellAnAnvil(f));
            checked = true;
        }();
        // Outside the inner lambda, so it runs even when a check failed. Without it the export
        // would never return and the test would hang.
        held.release.store(true);
    });
    QString error;
    QVERIFY2(page->exportExecutiveBoardPackPdf(path, &error), qPrintable(error));
    QVERIFY(checked);
    QCOMPARE(held.began.load(), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("second.pdf"))));
    // Either is fine after the export: the dialog is gone, or it still exists but is hidden.
    QVERIFY(!page->findChild<QProgressDialog *>(QStringLiteral("BoardPackProgress")) ||
            !page->findChild<QProgressDialog *>(QStringLiteral("BoardPackProgress"))->isVisible());

    const QString text = pdfText(path);
    QVERIFY2(text.contains(f.vault()->loadTenantProfile().name + QStringLiteral(" — Executive Board Pack")), qPrintable(text.left(300)));
    // Writes amounts as the pack does, with English grouping whatever the machine's locale: 1234.5
    // becomes "KES 1,234.50".
    const auto money = [](double v) { return QStringLiteral("KES ") + QLocale(QLocale::English).toString(v, 'f', 2); };
    for (const CategoryMarginReport &m : margins) {
        QVERIFY2(text.contains(m.category), qPrintable(m.category));
        QVERIFY2(text.contains(money(m.revenue)), qPrintable(money(m.revenue)));
        QVERIFY2(text.contains(money(m.gross_margin)), qPrintable(money(m.gross_margin)));
    }
    QVERIFY2(text.contains(QStringLiteral("#1 ") + ranks.front().staff_name), qPrintable(text));
    QVERIFY(text.contains(money(ranks.front().commission)));
    // The anvil sold only after the reading began: still dead stock here.
    QVERIFY2(text.contains(QStringLiteral("Anvil")), qPrintable(text));

    // The sale changed the sales: the next board pack reads them afresh.
    QVERIFY2(page->exportExecutiveBoardPackPdf(path, &error), qPrintable(error));
    // The sale made during the first export makes the kept reading out of date, so the count goes
    // up to two and the anvil drops out of the idle list.
    QCOMPARE(held.began.load(), 2);
    const QString after = pdfText(path);
    QVERIFY2(!after.contains(QStringLiteral("Anvil")), qPrintable(after));
    QVERIFY(after.contains(QStringLiteral("Zero dead-stock items")));
    // Nothing changed since: the reading the page holds serves.
    QVERIFY2(page->exportExecutiveBoardPackPdf(path, &error), qPrintable(error));
    QCOMPARE(held.began.load(), 2);
    // Compares what follows the first "Base Currency", so anything printed ahead of it may differ
    // between the two packs.
    QCOMPARE(pdfText(path).section(QStringLiteral("Base Currency"), 1), after.section(QStringLiteral("Base Currency"), 1));
}

// Cancel while the sales are read: nothing is written, an existing file is
// left as it was, and the next export reads and writes as usual.
void TestAnalyticsPage::boardPackCancelledWritesNothing()
{
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    auto page = openPage(f);
    QVERIFY(page);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.pdf"));
    {
        // In a block of its own, so that the file is flushed and closed before the export gets the
        // same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older pack");
    }
    HeldReadings held;
    held.release.store(false);
    // Queued before the export for the same reason as in the test above: the click has to come
    // while the export is waiting.
    QTimer::singleShot(0, page.get(), [&]() {
        [&]() {
            QTRY_COMPARE(held.began.load(), 1);
            auto *progress = page->findChild<QProgressDialog *>(QStringLiteral("BoardPackProgress"));
            QVERIFY(progress);
            QPushButton *cancel = buttonIn(progress, QStringLiteral("Cancel"));
            QVERIFY(cancel);
            // Cancels while the reading is still held. The release after it is needed all the
            // same, since the parked thread looks at nothing but that flag.
            QTest::mouseClick(cancel, Qt::LeftButton);
        }();
        held.release.store(true);
    });
    QString error;
    QVERIFY(!page->exportExecutiveBoardPackPdf(path, &error));
    QCOMPARE(error, QStringLiteral("The board pack was cancelled; nothing was written."));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old content is still there byte for byte, so the file was not opened for writing before
    // the reading was through.
    QCOMPARE(old.readAll(), QByteArray("an older pack"));
    old.close();
    // The flag is released by now, so this reading passes the hook at once; the cancel has left no
    // state that would refuse a new export.
    QVERIFY2(page->exportExecutiveBoardPackPdf(path, &error), qPrintable(error));
    QVERIFY(pdfText(path).contains(QStringLiteral("Executive Board Pack")));
}

// In the studio, Export waits for the studio's own reading (disabled until
// it came), then writes the pack from it without reading the sales again,
// and says so; after a sale it reads them afresh.
void TestAnalyticsPage::studioExportTakesTheStudiosReading()
{
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    auto page = openPage(f);
    QVERIFY(page);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("studio-pack.pdf"));
    // Counts how often a file name was asked for, which tells a click that did nothing from one
    // that started an export.
    int chosen = 0;
    // Answers the file chooser with a fixed path, so no system dialog opens. It captures locals of
    // this test and is therefore taken out again after the studio closes.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
        ++chosen;
        return path;
    });
    OpenedFiles opened;
    HeldReadings held;
    held.release.store(false);
    QStringList toasts;
    bool checked = false;
    f.questions.dialogs = [&](QDialog *d) {
        auto *loading = d->findChild<QLabel *>(QStringLiteral("StudioLoading"));
        QPushButton *exportButton = buttonIn(d, QStringLiteral("  Export Executive Board Pack PDF"));
        [&]() {
            QVERIFY(loading && exportButton);
            QTRY_COMPARE(held.began.load(), 1);
            QVERIFY(!exportButton->isEnabled());
            // A click on a disabled button is ignored, so the chooser is not asked and the count
            // stays at zero.
            QTest::mouseClick(exportButton, Qt::LeftButton);
            QCOMPARE(chosen, 0);
            held.release.store(true);
            QTRY_VERIFY(!loading->isVisible());
            QVERIFY(exportButton->isEnabled());
            QTest::mouseClick(exportButton, Qt::LeftButton);
            QCOMPARE(chosen, 1);
            // Still the studio's one reading: the pack was written from what the tables already
            // show.
            QCOMPARE(held.began.load(), 1);
            QCOMPARE(opened.paths, QStringList{path});
            toasts = toastOf(d);
            QVERIFY(exportButton->isEnabled());
            QCOMPARE(exportButton->text(), QStringLiteral("  Export Executive Board Pack PDF"));
            // A sale while the studio is open: the pack reads the sales afresh.
            QVERIFY(sellAnAnvil(f));
            // This click returns after the pack is written, so the second reading and the second
            // opened file can be checked directly after it.
            QTest::mouseClick(exportButton, Qt::LeftButton);
            QCOMPARE(held.began.load(), 2);
            QCOMPARE(opened.paths.size(), 2);
            checked = true;
        }();
        held.release.store(true);
        return int(QDialog::Accepted);
    };
    page->openExecutiveBoardPackDialog();
    setSaveFileChooserForTests({});
    QVERIFY(checked);
    QCOMPARE(toasts, (QStringList{QStringLiteral("Executive Board Pack Exported"), path}));
    // The second pack went to the same path, so the file now holds the figures after the sale,
    // without the anvil among the idle products.
    QVERIFY(!pdfText(path).contains(QStringLiteral("Anvil")));
}

// The studio while its board pack is prepared, light and dark: the Export
// button busy under the progress dialog.
void TestAnalyticsPage::boardPackProgressScreens_data()
{
    screens_data();
}

// Catches the busy state, which lasts only as long as a reading does, by holding that reading for
// the length of two pictures.
void TestAnalyticsPage::boardPackProgressScreens()
{
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
    InventoryPageFixture f;
    QVERIFY(seededStudio(f));
    auto page = openPage(f);
    QVERIFY(page);
    QTemporaryDir dir;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
        return dir.filePath(QStringLiteral("pack.pdf"));
    });
    OpenedFiles opened;
    HeldReadings held;
    bool shot = false;
    f.questions.dialogs = [&](QDialog *d) {
        auto *loading = d->findChild<QLabel *>(QStringLiteral("StudioLoading"));
        QPushButton *exportButton = buttonIn(d, QStringLiteral("  Export Executive Board Pack PDF"));
        [&]() {
            QVERIFY(loading && exportButton);
            // The studio's own reading passes freely, since the flag starts as released; the hold
            // is set after it, for the pack's reading alone.
            QTRY_VERIFY(!loading->isVisible());
            // A sale since the studio read: the pack reads the sales again.
            QVERIFY(sellAnAnvil(f));
            held.release.store(false);
            // Queued before the click, which does not return until the export is over. The
            // pictures are taken from inside the export's event loop.
            QTimer::singleShot(0, d, [&]() {
                [&]() {
                    // Reading one was the studio's and reading two is the pack's, made necessary
                    // by the sale just above.
                    QTRY_VERIFY(held.began.load() == 2);
                    auto *progress = d->findChild<QProgressDialog *>(QStringLiteral("BoardPackProgress"));
                    QVERIFY(progress);
                    QTRY_VERIFY(progress->isVisible() && progress->labelText().startsWith(QStringLiteral("Reading")));
                    QVERIFY(!exportButton->isEnabled());
                    QCOMPARE(exportButton->text(), QStringLiteral("  Preparing Board Pack…"));
                    QTest::qWait(50);
                    QVERIFY(d->grab().toImage().save(
                        QDir(shotsFolder()).filePath(QStringLiteral("board-pack-busy-%1.png").arg(suffix))));
                    QVERIFY(progress->grab().toImage().save(
                        QDir(shotsFolder()).filePath(QStringLiteral("board-pack-progress-%1.png").arg(suffix))));
                    shot = true;
                }();
                held.release.store(true);
            });
            QTest::mouseClick(exportButton, Qt::LeftButton);
            // The click has returned, so the export is complete and its file was handed over to be
            // opened once.
            QCOMPARE(opened.paths.size(), 1);
        }();
        held.release.store(true);
        return int(QDialog::Accepted);
    };
    page->openExecutiveBoardPackDialog();
    setSaveFileChooserForTests({});
    applyTheme(qApp, false);
    // Checked after the chooser and the theme are put back, so a missing picture fails the test
    // without leaving either changed.
    QVERIFY(shot);
}

// Supplies main() with the application object that the pages and qApp need.
QTEST_MAIN(TestAnalyticsPage)
#include "tst_analyticspage.moc"
