// The stock operations of the inventory page driven as a person would, on
// the real dialogs offscreen: the stock take (untouched rows never post, a
// variant on its own line), the restock by difference, serials per variant,
// the rights of auditor, storekeeper and owner over every writing action, the
// van shortage settled as receipt plus invoice, a location transfer that
// leaves the default location following sales, and the PDFs read back with
// pdftotext.
#include "InventoryOpsFixture.h"
#include "PdfHeadings.h"
#include "ShotFolder.h"

#include "pages/inventory/LocationBalancesModel.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/LocationBalances.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"
#include "records/industry/IndustryGroup01.h"
#include "uikit/Theme.h"

#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Stocks the shop whose numbers most tests below trace: flour 12 at a cost of 100, sugar 0.125 kg,
// gloves at minus 5, and a shirt holding 6 Small and 4 Large. A changed figure here moves expected
// values in many tests, for instance the 14 in restockKeepsASaleMadeSinceTheRefresh() or the 7 and
// 5 of the location transfer.
void seedShop(InventoryPageFixture &f)
{
    InventoryItem flour = stockItem(QStringLiteral("p-flour"), QStringLiteral("Maize Flour 2kg"), 150, 12);
    flour.cost_price = 100;
    flour.sku = QStringLiteral("FLR-2");
    // Three decimals on purpose: a box with two decimals cannot show 0.125, so a sheet that
    // compared the shown figure with the stored one would find a difference nobody typed.
    InventoryItem sugar = stockItem(QStringLiteral("p-sugar"), QStringLiteral("Loose Sugar"), 200, 0.125);
    sugar.unit = QStringLiteral("kg");
    // Oversold stock: a count box that starts at zero cannot show minus 5, the second way an
    // untouched row could look changed.
    InventoryItem gloves = stockItem(QStringLiteral("p-gloves"), QStringLiteral("Gloves"), 50, -5);
    InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), QStringLiteral("Cotton T-Shirt"), 800, 0);
    // The order counts: tests read the Small as variants.at(0) and the Large as variants.at(1).
    // Neither variant nor the product gets a cost, so valuations fall back on a share of the price
    // or on the price itself.
    shirt.variants = {variantOf(QStringLiteral("v-s"), QStringLiteral("Small / Black"), 800, 6),
                      variantOf(QStringLiteral("v-l"), QStringLiteral("Large / Black"), 900, 4)};
    for (const InventoryItem &p : {flour, sugar, gloves, shirt})
        QVERIFY(f.save(p));
}

// Everything a writing action could leave behind.
QString footprint(InventoryPageFixture &f)
{
    // Squeezes the stock total and eight register sizes into one string, so a test can take it
    // before and after an action and compare. Equal strings mean nothing was posted in these
    // places; a changed one shows, field by field, which register grew.
    VaultDatabase *v = f.vault();
    double stock = 0;
    for (const InventoryItem &p : v->listInventoryItems(kTillTenant, false)) {
        stock += p.stock_qty;
        // Variant stock weighs a thousandfold so that it cannot cancel out against product stock:
        // 2 off a variant and 2 onto a plain product would leave a plain sum unchanged, but here
        // move it by 1998.
        for (const ProductVariant &x : p.variants)
            stock += x.stock_qty * 1000;
    }
    // Four decimals keep a quantity as small as the 0.125 kg of sugar visible in the total.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(stock, 0, 'f', 4)
        .arg(v->loadStockWastage(kTillTenant).size())
        .arg(v->loadConsignmentLoadouts(kTillTenant).size())
        .arg(v->loadProductionBatches(kTillTenant).size())
        .arg(v->listProductSerials(kTillTenant, QString(), QString()).size())
        .arg(v->loadStockTransfers(kTillTenant).size())
        .arg(v->loadWarehouseLocationTransfers(kTillTenant).size())
        .arg(v->itemBinLocations(kTillTenant).size())
        .arg(v->listDocuments(kTillTenant, QStringLiteral("purchase_order")).size());
}

// Finds a button by its raw text, which must match to the character: the leading blanks count, and
// an ampersand shown on the button is written "&&". Searches all descendants, so it also works on
// a cell widget inside a table.
QPushButton *buttonIn(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    // Null means no such button; rights() relies on this to skip a click that a role is not
    // offered.
    return nullptr;
}

// The quantity prompts on the real number dialog, typed into as a person
// does: everything in the box selected, the keys, then Return (or Escape to
// cancel). What the dialog showed is noted first.
class TypedQuantities : public ScriptedQuestions {
public:
    QStringList keys; // one entry per number asked; "<Esc>" cancels
    // What the prompt showed before a key was pressed, so value is the figure the box opened with,
    // not the one typed.
    struct Shown {
        QString title, label;
        double value = 0, minimum = 0, maximum = 0, step = 0;
        // No spin box reports minus one, so this value marks a field that was not read.
        int decimals = -1;
        bool okRefused = false;
    };
    QList<Shown> shown;
    QString shot; // when named: the dialog saved in the light and the dark theme

    // Answers a number question through the real dialog. The call at the end blocks until the
    // dialog closes, so the typing is queued first and runs from the dialog's own event loop.
    std::optional<double> askNumber(QWidget *parent, const QString &title, const QString &prompt,
                                    const NumberLimits &limits) override
    {
        asked << title;
        // A question with no keys left is cancelled; otherwise the modal dialog would wait for
        // input that does not come and the test would hang.
        const QString typed = keys.isEmpty() ? QStringLiteral("<Esc>") : keys.takeFirst();
        // Must be queued before the dialog opens, as no line after the blocking call runs until it
        // has closed. The keys are captured by value, so the retries in typeInto() carry their own
        // copy.
        QTimer::singleShot(0, [this, typed] { typeInto(typed); });
        return dialogQuestions().askNumber(parent, title, prompt, limits);
    }

private:
    // Runs while the dialog is modal: waits for it to appear, notes what it shows, types the keys
    // and closes it with Return or Escape. Each of these endings lets the blocked askNumber()
    // return.
    void typeInto(const QString &typed)
    {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Not up yet: look again on the next turn.
            QTimer::singleShot(10, [this, typed] { typeInto(typed); });
            return;
        }
        // QInputDialog builds its double spin box as a child when it asks for a decimal number;
        // the keys go straight to that box.
        auto *box = dialog->findChild<QDoubleSpinBox *>();
        QVERIFY(box);
        // Filled in the order of the fields of Shown. okRefused is left at false and is set
        // further down, once the keys have been typed.
        shown << Shown{dialog->windowTitle(), dialog->labelText(), box->value(),   box->minimum(),
                       box->maximum(),        box->singleStep(),   box->decimals()};
        if (!shot.isEmpty()) {
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qApp, dark);
                // Lets the style change reach the widgets before the picture is taken; without it
                // the dark shot could still show the light theme.
                QApplication::processEvents();
                dialog->grab().save(shotFolder() + QStringLiteral("/%1-%2.png").arg(shot, dark ? "dark" : "light"));
            }
            // The theme belongs to the whole application, so it goes back to light for the typing
            // that follows and for the tests after this one.
            applyTheme(qApp, false);
        }
        if (typed == QLatin1String("<Esc>")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Selects the zero the box opens with, so the keys replace it instead of being inserted
        // beside it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Real key events pass through the spin box's validator, which setValue() would bypass.
        // That is how "abc5" ends as 5 and "1.259" as 1.25 in the rows of
        // restockPromptsAsTyped_data().
        QTest::keyClicks(box, typed);
        // The dialog's OK is off while the box holds no number: that person
        // would cancel, and the row says so.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("OK") && !b->isEnabled()) {
                // The snapshot was appended before typing, so the last entry belongs to this very
                // prompt.
                shown.last().okRefused = true;
                // Return would do nothing with OK disabled, and the dialog would stay open; Escape
                // ends it as a cancel.
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
        QTest::keyClick(box, Qt::Key_Return);
    }
};

} // namespace

// Each test builds its own InventoryPageFixture, so no stock carries over and the order of the
// slots does not matter. Most tests set f.questions.dialogs, a callback that gets each dialog the
// page opens, works its widgets and returns the result code. The stock take and the branch
// transfer post on Accepted; the other dialogs post through a button clicked inside the callback.
class TestInventoryOperations : public QObject {
    Q_OBJECT

private slots:
    void toolsMenuOpensEachOperation();
    void stockTakeWithoutEditsPostsNothing();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, so the two names must stay in step.
    void stockTakeFigures_data();
    void stockTakeFigures();
    void stockTakeCountsAVariantOnItsOwnLine();
    void stockTakeRestricted();
    void restockKeepsASaleMadeSinceTheRefresh();
    void restockAVariationByDifference();
    void restockPromptsAsTyped_data();
    void restockPromptsAsTyped();
    void restockButtonFollowsTheStockRight();
    void serialsOfAVariantProductAskWhichOne();
    void rights_data();
    void rights();
    void shortageReconciliation();
    void locationTransferThenSaleLowersTheDefault();
    void productionBatchWorkedExample();
    void productionRecipeFollowsTheSearchedProduct();
    void certificateWithoutJournalSaysNone();
    void pickingSlipInBinOrder();
    void transferNoteReadsBack();
    void failedPdfWriteIsShown();
    void variantStockThroughTheDialogs_data();
    void variantStockThroughTheDialogs();
};

// Triggers the menu entries one after another and compares the titles of the dialogs that opened
// with the expected list, in menu order.
void TestInventoryOperations::toolsMenuOpensEachOperation()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    // Rejecting at once closes the dialog without posting, so the next entry can be triggered.
    f.questions.dialogs = [](QDialog *) { return int(QDialog::Rejected); };
    QMenu *menu = f.button(QStringLiteral("  Tools"))->menu();
    QStringList entries;
    for (QAction *a : menu->actions()) {
        // Separators and the entries about managing, breaking and CSV are left out; the expected
        // list below holds no titles for them.
        if (a->isSeparator() || a->text().startsWith(QStringLiteral("Manage")) ||
            a->text().startsWith(QStringLiteral("Break")) || a->text().contains(QStringLiteral("CSV")))
            continue;
        entries << a->text();
        // trigger() returns after the dialog has been answered, so the titles in asked line up
        // with the order of the actions.
        a->trigger();
    }
    // Each entry shows its "&" and opens its own dialog.
    QCOMPARE(entries.first(), QStringLiteral("Physical Stock-Take && Variance Audit..."));
    // The whole list is compared, so a missing, additional or moved entry fails as surely as a
    // wrong title. Titles carry a single ampersand where the menu text needs two.
    QCOMPARE(
        f.questions.asked,
        QStringList(
            {QStringLiteral("Guided Physical Stock-Take & Variance Audit Sheet"),
             QStringLiteral("Multi-Branch & Warehouse Stock Transfers"),
             QStringLiteral("Serial / IMEI Ledger & Customer Warranty Verification"),
             QStringLiteral("Smart Reorder Forecasting & 1-Click Auto-LPO Generator"),
             QStringLiteral("Multi-Material Manufacturing, Recipes & Costing (MFG-XXXX)"),
             QStringLiteral("Field-Agent Van Loadouts & Supplier Consignment (CSG-XXXX)"),
             QStringLiteral("Spoilage, Breakage, Wastage & Tax Write-Off Register (WST-XXXX)"),
             QStringLiteral("Warehouse Bin / Aisle / Shelf Locations & Sorted Picking Slip Studio"),
             QStringLiteral("Multi-Warehouse / Store Locations & Inter-Location Stock Balances (LOC)")}));
}

// Accepts the sheet as it opened. Posting has to follow from an edit, not from a difference
// between the box and the stored stock, because rounding and the floor at zero make such
// differences by themselves.
void TestInventoryOperations::stockTakeWithoutEditsPostsNothing()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    f.questions.dialogs = [](QDialog *) { return int(QDialog::Accepted); };
    // Taken after the page is open, so that anything the opening itself might write does not count
    // against the stock take.
    const QString before = footprint(f);
    f.page()->openStockTakeDialog();
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Stock Verified Exact"));
    QCOMPARE(footprint(f), before);
    // 0.125 kg shows as 0.13 and -5 as 0 in the boxes; neither posts by itself.
    QCOMPARE(f.stored(QStringLiteral("p-sugar")).stock_qty, 0.125);
    // The total in footprint() is rounded to four decimals and sums all products, so the two
    // awkward ones are also checked one by one.
    QCOMPARE(f.stored(QStringLiteral("p-gloves")).stock_qty, -5.0);
}

void TestInventoryOperations::stockTakeFigures_data()
{
    // Maize Flour: 12 in stock at a cost of 100.00.
    QTest::addColumn<QString>("typed");
    // variance and impact are the texts of the product's own row; totals is the line under the
    // sheet; stored is the stock in the vault once the sheet has been accepted.
    QTest::addColumn<QString>("variance");
    QTest::addColumn<QString>("impact");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<double>("stored");
    // 9.5 counted less 12 in stock is -2.5, and at a cost of 100.00 that is -250.00.
    QTest::newRow("a shortage") << "9.5"
                                << "-2.5 pcs"
                                << "KES -250.00"
                                << "1 item(s) adjusted · Net KES -250.00" << 9.5;
    // 15 less 12 is 3, worth 300.00. The row puts a plus before a gain, the totals line does not.
    QTest::newRow("a surplus") << "15"
                               << "+3.0 pcs"
                               << "+KES 300.00"
                               << "1 item(s) adjusted · Net KES 300.00" << 15.0;
    // A box typed into with the same figure counts as no adjustment: the difference is zero, so
    // the row reads Exact, the value a dash, and the totals name 0 items.
    QTest::newRow("the count typed again") << "12"
                                           << "Exact"
                                           << "—"
                                           << "0 item(s) adjusted · Net KES 0.00" << 12.0;
}

// Types one count, reads the row and the totals while the sheet is still open, then accepts it and
// checks what reached the vault. This ties the figures a person sees to the figure that is stored.
void TestInventoryOperations::stockTakeFigures()
{
    QFETCH(QString, typed);
    QFETCH(QString, variance);
    QFETCH(QString, impact);
    QFETCH(QString, totals);
    QFETCH(double, stored);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    QStringList shown;
    f.questions.dialogs = [&](QDialog *d) {
        auto *view = inDialog<QTableView>(d, QStringLiteral("StockTakeTable"));
        // Column 2 takes the count; column 3 shows the variance and column 4 its value. The row is
        // looked up by product name, so the sheet's sorting does not matter here.
        typeIntoCell(view, sheetIndex(view, QStringLiteral("Maize Flour"), 2), typed);
        const QModelIndex row = sheetIndex(view, QStringLiteral("Maize Flour"), 3);
        // Read as display text, so sign, unit and currency format are part of the check.
        shown << row.data().toString() << row.siblingAtColumn(4).data().toString()
              << inDialog<QLabel>(d, QStringLiteral("StockTakeTotals"))->text();
        return int(QDialog::Accepted);
    };
    // Returns after the callback has accepted the sheet and the count has been posted, which is
    // why shown and the vault can be checked straight after.
    f.page()->openStockTakeDialog();
    QCOMPARE(shown, QStringList({variance, impact, totals}));
    QCOMPARE(f.stored(QStringLiteral("p-flour")).stock_qty, stored);
}

void TestInventoryOperations::stockTakeCountsAVariantOnItsOwnLine()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    QString totals;
    f.questions.dialogs = [&](QDialog *d) {
        auto *view = inDialog<QTableView>(d, QStringLiteral("StockTakeTable"));
        // The start of the row's label is enough to find it; the full label goes on with the
        // colour.
        const QModelIndex small = sheetIndex(view, QStringLiteral("Cotton T-Shirt — Small"), 2);
        // Opening and leaving a box unchanged is no count.
        typeIntoCell(view, sheetIndex(view, QStringLiteral("Loose Sugar"), 2), QString());
        typeIntoCell(view, small, QStringLiteral("4"));
        // Must be read inside the callback, while the dialog and its label still exist.
        totals = inDialog<QLabel>(d, QStringLiteral("StockTakeTotals"))->text();
        return int(QDialog::Accepted);
    };
    f.page()->openStockTakeDialog();
    // 2 Small short, valued at 70 % of 800.
    QCOMPARE(totals, QStringLiteral("1 item(s) adjusted · Net KES -1,120.00"));
    // A toast comes back as a list with the title first and the message second; the tests read
    // them by position.
    const QStringList toast = toastOf(f.page());
    QCOMPARE(toast.value(0), QStringLiteral("Stock-Take Committed"));
    // The books carry a product with variants at the product's own cost,
    // here none: the count moves no value there, so no journal is posted.
    QCOMPARE(toast.value(1), QStringLiteral("Updated 1 item(s)."));
    // The Small went from 6 to 4, while the Large had 4 from the start, so the two equal figures
    // below prove different things: one count was posted and the other variant was left alone.
    const InventoryItem shirt = f.stored(QStringLiteral("p-shirt"));
    QCOMPARE(shirt.variants.at(0).stock_qty, 4.0);
    QCOMPARE(shirt.variants.at(1).stock_qty, 4.0);
    QCOMPARE(f.stored(QStringLiteral("p-sugar")).stock_qty, 0.125);
}

// The refusal must come before the sheet opens, so no dialog is recorded as asked and a toast
// tells the auditor why.
void TestInventoryOperations::stockTakeRestricted()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    takeRole(f, Role::Auditor);
    QVERIFY(f.openPage());
    f.page()->openStockTakeDialog();
    QVERIFY(f.questions.asked.isEmpty());
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Restricted"));
}

// Guards the restock against writing back a total worked out from an old row. The row says 12, the
// till sells 3, and adding 5 must give 9 + 5 = 14; a restock that stored 12 + 5 = 17 would wipe
// out the sale.
void TestInventoryOperations::restockKeepsASaleMadeSinceTheRefresh()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    // As the row action opens it: read whole for the listed row.
    QVERIFY(f.page()->model()->productById(QStringLiteral("p-flour")));
    // Copied before the sale on purpose: it stands for the row still on screen and goes on saying
    // 12 after the till has sold.
    const InventoryItem row = f.stored(QStringLiteral("p-flour"));
    // A sale of 3 at the till after the table was drawn.
    FinancialDocument sale;
    sale.tenant_id = kTillTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = f.stored(QStringLiteral("p-flour"));
    line.qty = 3;
    QString error;
    // Posts straight to the vault, past the page, as another till would, and leaves 9 in stock.
    QVERIFY2(f.vault()->postTillSale(sale, {line}, &error), qPrintable(error));
    f.questions.texts = {QStringLiteral("5")};
    // The prompt quotes the 12 of the old row, as the next check shows, yet the 5 typed is applied
    // to the stock as it stands in the vault.
    f.page()->restockProduct(row);
    QCOMPARE(f.questions.lastText,
             QStringLiteral("Enter quantity to add (or negative to deduct) for Maize Flour 2kg "
                            "(current: 12):"));
    QCOMPARE(f.stored(QStringLiteral("p-flour")).stock_qty, 14.0);
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Stock updated"));
}

// The same rule for a variant: the difference goes onto its current stock, not onto the figure in
// the list of choices.
void TestInventoryOperations::restockAVariationByDifference()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    // As the row action opens it: read whole for the listed row.
    QVERIFY(f.page()->model()->productById(QStringLiteral("p-shirt")));
    const InventoryItem row = f.stored(QStringLiteral("p-shirt"));
    // Takes one Large after the row was copied, so the vault holds 3 while the row still says 4.
    QVERIFY(f.vault()->adjustItemStock(kTillTenant, QStringLiteral("p-shirt"), -1, QStringLiteral("v-l")));
    // Two answers, used in order: first the variation, by the full text of its choice, then the
    // quantity.
    f.questions.texts = {QStringLiteral("Large / Black  (Current: 4 pcs)"), QStringLiteral("3")};
    f.page()->restockProduct(row);
    // The choices still show 4 for the Large, because they are built from the row that was passed
    // in.
    QCOMPARE(f.questions.choicesOffered, QStringList({QStringLiteral("Small / Black  (Current: 6 pcs)"),
                                                      QStringLiteral("Large / Black  (Current: 4 pcs)")}));
    const InventoryItem shirt = f.stored(QStringLiteral("p-shirt"));
    QCOMPARE(shirt.variants.at(1).stock_qty, 6.0); // 4 − 1 sold + 3
    QCOMPARE(shirt.variants.at(0).stock_qty, 6.0);
    QCOMPARE(toastOf(f.page()).value(1), QStringLiteral("Cotton T-Shirt (Large / Black)"));
    // A deduction past zero stops at zero; cancelling changes nothing.
    f.questions.texts = {QStringLiteral("Small / Black  (Current: 6 pcs)"), QStringLiteral("-50")};
    // Asks for 50 off a Small that holds 6; the result is held at 0 instead of going to -44.
    f.page()->restockProduct(row);
    QCOMPARE(f.stored(QStringLiteral("p-shirt")).variants.at(0).stock_qty, 0.0);
    const QString before = footprint(f);
    // An empty optional stands for cancelling, here at the first question, the choice of
    // variation.
    f.questions.texts = {std::nullopt};
    f.page()->restockProduct(row);
    QCOMPARE(footprint(f), before);
}

void TestInventoryOperations::restockPromptsAsTyped_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("variation"); // the choice picked; empty for a plain product
    // Sent key by key to the real number box; "<Esc>" cancels the prompt.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("stock");      // of the product, or of the variation picked
    // Title and message joined by a bar. Empty means that no toast may appear and that the books
    // must stay as they were.
    QTest::addColumn<QString>("toast");
    QTest::newRow("five added") << "p-flour" << "" << "5" << 17.0 << "Stock updated|Maize Flour 2kg";
    // 12 - 3.5 = 8.5, which also shows that the box takes a minus sign.
    QTest::newRow("a deduction with its minus") << "p-flour" << "" << "-3.5" << 8.5
                                                << "Stock updated|Maize Flour 2kg";
    // 12 - 50 would be -38, and the stock is held at 0.
    QTest::newRow("a deduction past the stock stops at zero") << "p-flour" << "" << "-50" << 0.0
                                                              << "Stock updated|Maize Flour 2kg";
    // The 9 is refused as it is typed, so 1.25 is added and not a rounded 1.26: 12 + 1.25 = 13.25.
    QTest::newRow("a third decimal is not taken") << "p-flour" << "" << "1.259" << 13.25
                                                  << "Stock updated|Maize Flour 2kg";
    // The limit applies to the quantity typed, not to the resulting stock: 12 + 999999 = 1000011.
    QTest::newRow("the largest quantity") << "p-flour" << "" << "999999" << 1000011.0
                                          << "Stock updated|Maize Flour 2kg";
    // A zero confirmed with Return ends like a cancel: no toast and no change.
    QTest::newRow("zero changes nothing") << "p-flour" << "" << "0" << 12.0 << "";
    QTest::newRow("letters are not taken") << "p-flour" << "" << "abc5" << 17.0 << "Stock updated|Maize Flour 2kg";
    QTest::newRow("escape changes nothing") << "p-flour" << "" << "<Esc>" << 12.0 << "";
    QTest::newRow("a variation restocked") << "p-shirt" << "Large / Black  (Current: 4 pcs)" << "3" << 7.0
                                           << "Variation stock updated|Cotton T-Shirt (Large / Black)";
    // 6 - 9 would be -3; the floor at zero holds for a variation as well.
    QTest::newRow("a variation's deduction past its stock") << "p-shirt" << "Small / Black  (Current: 6 pcs)"
                                                            << "-9" << 0.0
                                                            << "Variation stock updated|Cotton T-Shirt (Small / Black)";
    // The variation is picked first and the cancel comes at the quantity, one question later than
    // the cancel in restockAVariationByDifference().
    QTest::newRow("a variation's prompt cancelled") << "p-shirt" << "Small / Black  (Current: 6 pcs)" << "<Esc>"
                                                    << 6.0 << "";
}

// Sends the same restock through the real number dialog, so the box's range, decimals and key
// filter are tested together with the posting.
void TestInventoryOperations::restockPromptsAsTyped()
{
    QFETCH(QString, product);
    QFETCH(QString, variation);
    QFETCH(QString, keys);
    QFETCH(double, stock);
    QFETCH(QString, toast);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    TypedQuantities typed;
    QVERIFY(f.openPage());
    // Swaps the fixture's scripted answers for the typed ones; the choice of variation still comes
    // from texts, which the class inherits.
    f.page()->setQuestions(&typed);
    // As the row action opens it: read whole for the listed row.
    QVERIFY(f.page()->model()->productById(product));
    const InventoryItem row = f.stored(product);
    if (!variation.isEmpty()) typed.texts = {variation};
    typed.keys = {keys};
    if (QByteArray(QTest::currentDataTag()) == "a variation restocked") typed.shot = QStringLiteral("restock-variation-prompt");
    // Clears toasts left from opening the page, so that a row expecting none does not trip over an
    // older one.
    dropToasts(f.page());
    const QString before = footprint(f);
    f.page()->restockProduct(row);

    // One prompt per restock. Checked before first() is called, which needs an entry in the list.
    QCOMPARE(typed.shown.size(), 1);
    const TypedQuantities::Shown &asked = typed.shown.first();
    if (variation.isEmpty()) {
        QCOMPARE(asked.title, QStringLiteral("Adjust Stock"));
        QCOMPARE(asked.label,
                 QStringLiteral("Enter quantity to add (or negative to deduct) for Maize Flour 2kg (current: 12):"));
    } else {
        // The choice separates name and stock by two blanks, so the part before them is the bare
        // name: "Large / Black  (Current: 4 pcs)" gives "Large / Black".
        const QString name = variation.section(QStringLiteral("  "), 0, 0);
        QCOMPARE(asked.title, QStringLiteral("Adjust Variation Stock"));
        QCOMPARE(asked.label, QStringLiteral("Enter quantity to add (or negative to deduct) for Cotton T-Shirt — %1 "
                                             "(current: %2):")
                                  .arg(name, variation.contains(QLatin1String("Small")) ? "6" : "4"));
    }
    // Opening at zero means that a plain Return changes no stock.
    QCOMPARE(asked.value, 0.0);
    QCOMPARE(asked.minimum, -999999.0);
    QCOMPARE(asked.maximum, 999999.0);
    QCOMPARE(asked.decimals, 2);
    QCOMPARE(asked.step, 1.0);
    QVERIFY(!asked.okRefused);

    const InventoryItem stored = f.stored(product);
    if (variation.isEmpty()) {
        QCOMPARE(stored.stock_qty, stock);
    } else {
        const bool small = variation.contains(QLatin1String("Small"));
        // The picked variation gets the expected figure; its index follows the order in which
        // seedShop() saved them.
        QCOMPARE(stored.variants.at(small ? 0 : 1).stock_qty, stock);
        // The other variation keeps its count.
        QCOMPARE(stored.variants.at(small ? 1 : 0).stock_qty, row.variants.at(small ? 1 : 0).stock_qty);
    }
    // Without a toast the list is empty and joins to an empty string, which is what the rows that
    // change nothing expect.
    QCOMPARE(toastOf(f.page()).mid(0, 2).join(QLatin1Char('|')), toast);
    if (toast.isEmpty()) QCOMPARE(footprint(f), before);
}

// Goes through the button in the table row rather than the page's method, so the right is tested
// where a person would click.
void TestInventoryOperations::restockButtonFollowsTheStockRight()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    takeRole(f, Role::Auditor);
    QVERIFY(f.openPage());
    const QString before = footprint(f);
    // An answer lies ready, so if the click did get through, the restock would post and the
    // footprint would differ.
    f.questions.texts = {QStringLiteral("5")};
    f.clickRowAction(QStringLiteral("Maize Flour 2kg"), RowActionsDelegate::RestockAction);
    QVERIFY(f.questions.asked.isEmpty());
    QCOMPARE(footprint(f), before);
}

// Units of a product with variants must carry the variant picked, and registering them must raise
// that variant's stock.
void TestInventoryOperations::serialsOfAVariantProductAskWhichOne()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    const InventoryItem shirt = f.stored(QStringLiteral("p-shirt"));
    QStringList ledger;
    QStringList toast;
    f.questions.dialogs = [&](QDialog *d) {
        auto *variant = inDialog<QComboBox>(d, QStringLiteral("SerialVariant"));
        // Chosen by the variant's id, so the wording of the entry in the box does not matter.
        variant->setCurrentIndex(variant->findData(QStringLiteral("v-l")));
        // One paste tries both separators, comma and semicolon, and a repeat that differs in case
        // alone: a1 is dropped as a second A1, leaving two units.
        QTest::keyClicks(inDialog<QPlainTextEdit>(d, QStringLiteral("SerialPaste")),
                         QStringLiteral("A1, a1;B2"));
        QTest::mouseClick(buttonIn(d, QStringLiteral("  + Register Serials into Stock")), Qt::LeftButton);
        // This dialog shows its toast on itself, not on the page, so the toast is read from the
        // dialog while it is open.
        toast = toastOf(d);
        auto *table = inDialog<QTableWidget>(d, QStringLiteral("SerialLedgerTable"));
        for (int r = 0; r < table->rowCount(); ++r)
            ledger << table->item(r, 0)->text();
        return int(QDialog::Accepted);
    };
    f.page()->openSerialLedgerDialog(&shirt);
    QCOMPARE(toast.value(1), QStringLiteral("Added 2 unique Serial / IMEI unit(s) into stock."));
    // Sorted because the test is about which serials are listed, not about their order in the
    // ledger.
    ledger.sort();
    QCOMPARE(ledger, QStringList({QStringLiteral("A1"), QStringLiteral("B2")}));
    const auto units = f.vault()->listProductSerials(kTillTenant, QStringLiteral("p-shirt"), QString());
    QCOMPARE(int(units.size()), 2);
    for (const ProductSerial &u : units)
        QCOMPARE(u.variant_id, QStringLiteral("v-l"));
    // 4 Large in stock and two units registered make 6.
    QCOMPARE(f.stored(QStringLiteral("p-shirt")).variants.at(1).stock_qty, 6.0);
}

void TestInventoryOperations::rights_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("writes");
    // Nine actions with three roles each make 27 rows. A new writing action needs its name here
    // and a branch of the same name in rights().
    for (const char *action : {"restock", "wastage", "bins", "location transfer", "dispatch", "batch",
                               "serials", "branch transfer", "reorder"}) {
        QTest::addRow("%s as auditor", action) << QString::fromLatin1(action) << int(Role::Auditor) << false;
        QTest::addRow("%s as storekeeper", action)
            << QString::fromLatin1(action) << int(Role::Storekeeper) << true;
        QTest::addRow("%s as owner", action) << QString::fromLatin1(action) << int(Role::Owner) << true;
    }
}

// Drives the same steps for every role and judges by the footprint alone. Whether an auditor is
// stopped by a toast, a missing button or a refused post is left open; what counts is that nothing
// was written.
void TestInventoryOperations::rights()
{
    QFETCH(QString, action);
    QFETCH(int, role);
    QFETCH(bool, writes);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    takeRole(f, Role(role));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    // Cancels the saving of PDFs. The branch transfer ends in a transfer note, and the roles with
    // the right must still change the books without it.
    pdfs.cancel = true;
    const QString before = footprint(f);
    InventoryPage *page = f.page();
    // Tolerates a missing button, so a dialog that offers an auditor no such button leads to no
    // click instead of a crash.
    auto click = [](QDialog *d, const QString &text) {
        QPushButton *b = buttonIn(d, text);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    };
    if (action == QLatin1String("restock")) {
        f.questions.texts = {QStringLiteral("5")};
        page->restockProduct(f.stored(QStringLiteral("p-flour")));
    } else if (action == QLatin1String("wastage")) {
        f.questions.dialogs = [&](QDialog *d) {
            // Typing in the search moves the product choice to the flour; the quantity stays at
            // what the dialog proposes.
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("WastageProductSearch")),
                             QStringLiteral("maize"));
            click(d, QStringLiteral("  + Record Write-Off && Post GL"));
            return int(QDialog::Accepted);
        };
        page->openStockWastageDialog();
    } else if (action == QLatin1String("bins")) {
        f.questions.dialogs = [&](QDialog *d) {
            auto *view = inDialog<QTableView>(d, QStringLiteral("BinTable"));
            typeIntoCell(view, sheetIndex(view, QStringLiteral("Maize Flour"), 2), QStringLiteral("A1"));
            click(d, QStringLiteral("  Save Bin Locations"));
            return int(QDialog::Accepted);
        };
        page->openBinPickingStudioDialog();
    } else if (action == QLatin1String("location transfer")) {
        // Product, places and quantity stay as proposed. The location transfers have their own
        // count in the footprint, so the write shows even if the stock total stays the same.
        f.questions.dialogs = [&](QDialog *d) {
            click(d, QStringLiteral("  Transfer Between Locations"));
            return int(QDialog::Accepted);
        };
        page->openWarehouseLocationsDialog();
    } else if (action == QLatin1String("dispatch")) {
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("ConsignmentParty")),
                             QStringLiteral("Otieno"));
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("ConsignmentProductSearch")),
                             QStringLiteral("maize"));
            inDialog<QDoubleSpinBox>(d, QStringLiteral("ConsignmentQty"))->setValue(2);
            click(d, QStringLiteral("  + Dispatch Loadout"));
            return int(QDialog::Accepted);
        };
        page->openConsignmentLoadoutDialog();
    } else if (action == QLatin1String("batch")) {
        f.questions.dialogs = [&](QDialog *d) {
            // Maize flour made from a little of the loose sugar in stock.
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("FinishedProductSearch")),
                             QStringLiteral("maize"));
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("RecipeProductSearch")),
                             QStringLiteral("sugar"));
            // Below the 0.125 kg in stock, so the batch is not short of material.
            inDialog<QDoubleSpinBox>(d, QStringLiteral("RecipeQty"))->setValue(0.1);
            click(d, QStringLiteral("  + Execute Multi-Material Batch"));
            return int(QDialog::Accepted);
        };
        page->openProductionBatchesDialog();
    } else if (action == QLatin1String("serials")) {
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(inDialog<QPlainTextEdit>(d, QStringLiteral("SerialPaste")),
                             QStringLiteral("SN-1"));
            click(d, QStringLiteral("  + Register Serials into Stock"));
            return int(QDialog::Accepted);
        };
        // Null opens the ledger without a product given, unlike the test above, which passes the
        // shirt.
        page->openSerialLedgerDialog(nullptr);
    } else if (action == QLatin1String("branch transfer")) {
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("TransferTo")),
                             QStringLiteral("Westlands"));
            auto *view = inDialog<QTableView>(d, QStringLiteral("TransferTable"));
            typeIntoCell(view, sheetIndex(view, QStringLiteral("Maize Flour"), 3), QStringLiteral("2"));
            // There is no posting button to click here: accepting the dialog is what posts the
            // transfer.
            return int(QDialog::Accepted);
        };
        page->openStockTransferDialog();
    } else if (action == QLatin1String("reorder")) {
        f.questions.dialogs = [&](QDialog *d) {
            // The forecast is not ready when the dialog opens. Waiting keeps the event loop
            // running until the progress label hides; a click before that would come ahead of the
            // figures it needs.
            QTest::qWaitFor(
                [&] { return !inDialog<QLabel>(d, QStringLiteral("ReorderProgress"))->isVisible(); });
            click(d, QStringLiteral("  Generate Grouped Supplier LPO(s)"));
            return int(QDialog::Accepted);
        };
        page->openReorderForecastDialog();
    }
    // The writing roles matter as much as the auditor: without them a branch whose clicks hit
    // nothing would pass as a right well guarded.
    if (writes)
        QVERIFY2(footprint(f) != before, qPrintable(footprint(f)));
    else
        QCOMPARE(footprint(f), before);
}

// Follows one load through to its settlement: 20 crates at 55 go out, 5 come back, so 15 x 55 =
// 825 is due. 700 is handed in, which gives a receipt for 700 and an invoice for the missing 125.
void TestInventoryOperations::shortageReconciliation()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    InventoryItem soda = stockItem(QStringLiteral("p-soda"), QStringLiteral("Soda Crate"), 55, 100);
    QVERIFY(f.save(soda));
    QVERIFY(f.openPage());
    QStringList row;
    double proposedPrice = 0;
    QString dispatched;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("ConsignmentParty")),
                         QStringLiteral("Otieno"));
        // Read before dispatching, to show that the price is proposed from the product's selling
        // price.
        proposedPrice = inDialog<QDoubleSpinBox>(d, QStringLiteral("ConsignmentPrice"))->value();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  + Dispatch Loadout")), Qt::LeftButton);
        auto *table = inDialog<QTableWidget>(d, QStringLiteral("ConsignmentTable"));
        // The dialog proposes 20 crates, so the row expects 20 x 55 = 1,100.
        dispatched = table->item(0, 4)->text();
        // Has to be set before the click, because the click runs both questions to the end: first
        // the crates unsold, then the cash.
        f.questions.texts = {QStringLiteral("5"), QStringLiteral("700")};
        // The button sits in a cell widget of the last column, so the search starts from that cell
        // and cannot hit another row's button.
        QTest::mouseClick(buttonIn(table->cellWidget(0, 5), QStringLiteral(" Reconcile")), Qt::LeftButton);
        // The same row is read again after settling, when state and documents have replaced the
        // expected amount.
        for (int c = 0; c < 5; ++c)
            row << table->item(0, c)->text();
        return int(QDialog::Accepted);
    };
    f.page()->openConsignmentLoadoutDialog();
    QCOMPARE(proposedPrice, 55.0);
    QCOMPARE(dispatched, QStringLiteral("Expected KES 1,100.00"));
    // The second question shows the amount the settlement books.
    QCOMPARE(f.questions.lastText,
             QStringLiteral("Sold 15.00 pcs = Expected KES 825.00.\nEnter actual cash / M-Pesa remitted:"));
    QCOMPARE(f.questions.lastInitial, QStringLiteral("825.00"));
    // Two number boxes: the unsold from 0 to the 20 loaded, the cash from 0
    // to twice the expected and 100,000 more, both to cents in steps of 1.
    QCOMPARE(f.questions.numbersAsked.size(), 2);
    const NumberLimits unsold = f.questions.numbersAsked[0];
    const NumberLimits remitted = f.questions.numbersAsked[1];
    QCOMPARE((QList<double>{unsold.value, unsold.minimum, unsold.maximum, double(unsold.decimals), unsold.step}),
             (QList<double>{0, 0, 20, 2, 1}));
    QCOMPARE((QList<double>{remitted.value, remitted.minimum, remitted.maximum, double(remitted.decimals),
                            remitted.step}),
             (QList<double>{825, 0, 825 * 2 + 100000, 2, 1}));
    // The loadout keeps the numbers of both documents, which is how the receipt and the invoice
    // are found below.
    const ConsignmentLoadout done = f.vault()->loadConsignmentLoadouts(kTillTenant).front();
    QCOMPARE(row.value(3), QStringLiteral("Sold 15.0 · Ret 5.0"));
    QCOMPARE(row.value(4), done.settlement_doc_number + QStringLiteral(" · SHORT KES 125.00"));
    FinancialDocument receipt;
    QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, done.settlement_doc_number, &receipt));
    QCOMPARE(receipt.grand_total, 700.0);
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    FinancialDocument invoice;
    QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, done.shortage_doc_number, &invoice));
    QCOMPARE(invoice.grand_total, 125.0);
    QCOMPARE(invoice.status, QStringLiteral("unpaid"));
    // 100 - 20 loaded + 5 returned = 85; the settlement must not take the 15 sold a second time.
    QCOMPARE(f.stored(QStringLiteral("p-soda")).stock_qty, 85.0);
}

// The flour's 12 are split into 7 at the counter and 5 in the backroom. A sale must then lower the
// counter, the default location, and leave the other figure as it is.
void TestInventoryOperations::locationTransferThenSaleLowersTheDefault()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    QVERIFY(f.openPage());
    // Opens the dialog afresh for each reading, so the figures come from the vault and not from a
    // table already drawn. It replaces the dialogs callback, so anything set there before is gone
    // after a call.
    auto balances = [&](double *counter, double *backroom) {
        f.questions.dialogs = [&](QDialog *d) {
            auto *view = inDialog<QTableView>(d, QStringLiteral("LocationBalances"));
            // The cast is right as long as the view shows this model directly; with a proxy model
            // in between it would have to be unwrapped first.
            auto *model = static_cast<LocationBalancesModel *>(view->model());
            const int row = model->rowOf(QStringLiteral("p-flour"));
            *counter = model->index(row, 2).data().toDouble();
            *backroom = model->index(row, 3).data().toDouble();
            return int(QDialog::Accepted);
        };
        f.page()->openWarehouseLocationsDialog();
    };
    QStringList toast;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("LocationProductSearch")),
                         QStringLiteral("maize"));
        auto *qty = inDialog<QDoubleSpinBox>(d, QStringLiteral("LocationQty"));
        qty->setValue(5);
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Transfer Between Locations")), Qt::LeftButton);
        toast = toastOf(d);
        return int(QDialog::Accepted);
    };
    f.page()->openWarehouseLocationsDialog();
    // The first transfer in a new vault, hence number 0001.
    QCOMPARE(toast.value(0), QStringLiteral("Location Transfer Logged — TRF-LOC-0001"));
    QCOMPARE(toast.value(1), QStringLiteral("Main Shop Counter → Backroom Warehouse Store"));
    double counter = 0, backroom = 0;
    balances(&counter, &backroom);
    QCOMPARE(counter, 7.0);
    QCOMPARE(backroom, 5.0);
    FinancialDocument sale;
    sale.tenant_id = kTillTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = f.stored(QStringLiteral("p-flour"));
    line.qty = 2;
    // Takes 2 from the default location: 7 - 2 = 5. Both places then read 5, the backroom because
    // it was not touched.
    QVERIFY(f.vault()->postTillSale(sale, {line}));
    balances(&counter, &backroom);
    QCOMPARE(counter, 5.0);
    QCOMPARE(backroom, 5.0);
}

void TestInventoryOperations::productionBatchWorkedExample()
{
    // 50 in stock at 10.00; a batch of 100 costing 1,000 of material and
    // 200 of labour: unit cost 12.00, new cost (500 + 1,200) / 150 = 11.33.
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // Neither product is picked in the dialog, so the test rests on its first proposals: the soap
    // as the finished product and the oil as the ingredient. The names and ids put the soap first.
    InventoryItem soap = stockItem(QStringLiteral("a-soap"), QStringLiteral("Bar Soap"), 20, 50);
    soap.cost_price = 10;
    InventoryItem oil = stockItem(QStringLiteral("b-oil"), QStringLiteral("Palm Oil"), 20, 500);
    oil.cost_price = 10;
    QVERIFY(f.save(soap));
    QVERIFY(f.save(oil));
    QVERIFY(f.openPage());
    QString breakdown;
    QStringList toast;
    f.questions.dialogs = [&](QDialog *d) {
        // 100 of the oil at a cost of 10 are the 1,000 of material.
        inDialog<QDoubleSpinBox>(d, QStringLiteral("RecipeQty"))->setValue(100);
        inDialog<QDoubleSpinBox>(d, QStringLiteral("BatchLabour"))->setValue(200);
        // Read before the batch is run, while the label still describes the batch about to be
        // made.
        breakdown = inDialog<QLabel>(d, QStringLiteral("RecipeBreakdown"))->text();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  + Execute Multi-Material Batch")), Qt::LeftButton);
        toast = toastOf(d);
        return int(QDialog::Accepted);
    };
    f.page()->openProductionBatchesDialog();
    QVERIFY2(
        breakdown.contains(QStringLiteral("Exact Unit Cost: <b style='color:#059669;'>KES 12.00 / unit</b>")),
        qPrintable(breakdown));
    // 12.00 x 1.35 = 16.20.
    QVERIFY(breakdown.contains(
        QStringLiteral("Suggested Retail (+35%): <b style='color:#0284C7;'>KES 16.20</b>")));
    const InventoryItem after = f.stored(QStringLiteral("a-soap"));
    QCOMPARE(after.stock_qty, 150.0);
    // 1,700 / 150 goes on without end, so the cost is compared as text with two decimals.
    QCOMPARE(QString::number(after.cost_price, 'f', 2), QStringLiteral("11.33"));
    QCOMPARE(f.stored(QStringLiteral("b-oil")).stock_qty, 400.0);
    // Running the batch also saves its one material as the product's recipe.
    QCOMPARE(after.bom.size(), 1);
    QCOMPARE(toast.value(0), QStringLiteral("Batch Completed — MFG-0001"));
    QCOMPARE(toast.value(1), QStringLiteral("Consumed 1 raw material(s) → +100.0 pcs at KES 12.00 / pcs."));
}

void TestInventoryOperations::productionRecipeFollowsTheSearchedProduct()
{
    // Searching the finished product moves the choice to another product: its
    // own saved recipe must load, or the batch would consume the first
    // product's materials under the second product's name.
    InventoryPageFixture f;
    QVERIFY(f.opened);
    InventoryItem soap = stockItem(QStringLiteral("a-soap"), QStringLiteral("Bar Soap"), 20, 0);
    InventoryItem candle = stockItem(QStringLiteral("b-candle"), QStringLiteral("Candle"), 20, 0);
    InventoryItem oil = stockItem(QStringLiteral("c-oil"), QStringLiteral("Palm Oil"), 20, 500);
    InventoryItem wax = stockItem(QStringLiteral("d-wax"), QStringLiteral("Paraffin Wax"), 20, 500);
    oil.cost_price = 10;
    wax.cost_price = 4;
    BomComponent oilPart;
    oilPart.component_item_id = oil.id;
    oilPart.component_name = oil.name;
    // Quantities in a recipe are per finished unit: 2 oil for a soap and, below, 0.5 wax for a
    // candle.
    oilPart.qty_per_unit = 2;
    soap.bom = {oilPart};
    BomComponent waxPart;
    waxPart.component_item_id = wax.id;
    waxPart.component_name = wax.name;
    waxPart.qty_per_unit = 0.5;
    candle.bom = {waxPart};
    for (const InventoryItem &p : {soap, candle, oil, wax}) QVERIFY(f.save(p));
    QVERIFY(f.openPage());
    QString firstIngredient;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("FinishedProductSearch")),
                         QStringLiteral("candle"));
        // Ten candles at 0.5 wax use 5 of the 500, which gives the 495 checked below.
        inDialog<QDoubleSpinBox>(d, QStringLiteral("BatchOutput"))->setValue(10);
        firstIngredient = inDialog<QComboBox>(d, QStringLiteral("RecipeProduct"))->currentText();
        QTest::mouseClick(buttonIn(d, QStringLiteral("  + Execute Multi-Material Batch")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    f.page()->openProductionBatchesDialog();
    QVERIFY2(firstIngredient.startsWith(QStringLiteral("Paraffin Wax")), qPrintable(firstIngredient));
    QCOMPARE(f.stored(QStringLiteral("b-candle")).stock_qty, 10.0);
    QCOMPARE(f.stored(QStringLiteral("a-soap")).stock_qty, 0.0);
    QCOMPARE(f.stored(QStringLiteral("d-wax")).stock_qty, 495.0);
    // With the soap's recipe still loaded, ten units would have taken 20 oil.
    QCOMPARE(f.stored(QStringLiteral("c-oil")).stock_qty, 500.0);
}

void TestInventoryOperations::certificateWithoutJournalSaysNone()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // No price and no cost, so the write-off is worth nothing and there is no amount to post in a
    // journal.
    InventoryItem free = stockItem(QStringLiteral("p-free"), QStringLiteral("Free Sample"), 0, 10);
    QVERIFY(f.save(free));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::mouseClick(buttonIn(d, QStringLiteral("  + Record Write-Off && Post GL")), Qt::LeftButton);
        auto *table = inDialog<QTableWidget>(d, QStringLiteral("WastageTable"));
        // The certificate is asked for from the first row of the register, the write-off recorded
        // a moment before.
        QTest::mouseClick(buttonIn(table->cellWidget(0, 5), QStringLiteral(" PDF")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    f.page()->openStockWastageDialog();
    QCOMPARE(pdfs.proposals, QStringList{QStringLiteral("WST-0001_Certificate.pdf")});
    QCOMPARE(pdfs.opened, QStringList{pdfs.path(QStringLiteral("WST-0001_Certificate.pdf"))});
    const QString text = pdfToText(pdfs.opened.front());
    // The wording must follow what was really booked: None appears, and no claim of a posting
    // anywhere on the page.
    QVERIFY2(text.contains(QStringLiteral("GL Journal Entry: None")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Posted")));
    QVERIFY(text.contains(QStringLiteral("Verified physical destruction / write-off.")));
}

// The slip is sorted by bin code as text: A10 comes before A2 because the character 1 sorts before
// 2, then b2, and a product without a bin goes last. The products are saved in another order, so
// the sorting must come from the slip.
void TestInventoryOperations::pickingSlipInBinOrder()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    const QList<QPair<QString, QString>> products = {
        {QStringLiteral("Sugar 1kg"), QStringLiteral("b2-r1-s1")},
        {QStringLiteral("Beans"), QStringLiteral("A10-R1-S1")},
        {QStringLiteral("Rice"), QStringLiteral("  A2-R1-S1 ")},
        {QStringLiteral("Oil"), QString()}};
    int n = 0;
    // Ids run from p1 in the order of the list, so the rice is p3 in the check further down.
    for (const auto &p : products)
        QVERIFY(f.save(stockItem(QStringLiteral("p%1").arg(++n), p.first, 10, 5)));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    QString binPlaceholder;
    f.questions.dialogs = [&](QDialog *d) {
        auto *view = inDialog<QTableView>(d, QStringLiteral("BinTable"));
        // A product without a bin: its cell, opened, shows the form a code takes.
        const QModelIndex oil = sheetIndex(view, QStringLiteral("Oil"), 2);
        view->setCurrentIndex(oil);
        view->edit(oil);
        // The editor exists while the cell is open and is a child of the view's viewport, hence
        // the search there by name.
        auto *binEdit = view->viewport()->findChild<QLineEdit *>(QStringLiteral("BinCodeEdit"));
        // Without an editor the text stays empty, so the comparison after the dialog fails with a
        // message instead of the test crashing here.
        binPlaceholder = binEdit ? binEdit->placeholderText() : QString();
        // Closes the editor without entering a code, so the oil keeps its place among the
        // unassigned.
        if (binEdit) QTest::keyClick(binEdit, Qt::Key_Escape);
        for (const auto &p : products) {
            if (!p.second.isEmpty()) typeIntoCell(view, sheetIndex(view, p.first, 2), p.second);
            // All four get a quantity to pick, so each has a line on the slip.
            typeIntoCell(view, sheetIndex(view, p.first, 3), QStringLiteral("2"));
        }
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Export Sorted Picking Slip PDF")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    f.page()->openBinPickingStudioDialog();
    QCOMPARE(binPlaceholder, QStringLiteral("e.g. Aisle A · Rack 02 · Shelf 1"));
    QCOMPARE(pdfs.opened.size(), 1);
    // The code was typed with blanks around it and is stored trimmed. The save button was not
    // clicked, so exporting the slip and accepting the dialog are enough to keep it.
    QCOMPARE(f.vault()->itemBinLocations(kTillTenant).value(QStringLiteral("p3")),
             QStringLiteral("A2-R1-S1"));
    // The catalogue table shows the saved code at once.
    const int rice = f.rowOf(QStringLiteral("Rice"));
    QVERIFY2(f.page()->model()->index(rice, 0).data().toString().contains(QStringLiteral("A2-R1-S1")),
             qPrintable(f.page()->model()->index(rice, 0).data().toString()));
    const QString text = pdfToText(pdfs.opened.front());
    const qsizetype a10 = text.indexOf(QStringLiteral("A10-R1-S1"));
    const qsizetype a2 = text.indexOf(QStringLiteral("A2-R1-S1"));
    const qsizetype b2 = text.indexOf(QStringLiteral("b2-r1-s1"));
    const qsizetype none = text.indexOf(QStringLiteral("UNASSIGNED"));
    // Testing the first position against zero is enough: a text that was not found gives -1 and
    // breaks the rising chain.
    QVERIFY2(a10 >= 0 && a10 < a2 && a2 < b2 && b2 < none, qPrintable(text));
}

// Sends 2 of 4 tiles to a branch and reads the finished note as text, so the stock, the proposed
// file name and the printed page are checked in one go.
void TestInventoryOperations::transferNoteReadsBack()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    InventoryItem tiles = stockItem(QStringLiteral("p-tiles"), QStringLiteral("Floor Tiles"), 250, 4);
    QVERIFY(f.save(tiles));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("TransferTo")),
                         QStringLiteral("Westlands Branch"));
        auto *view = inDialog<QTableView>(d, QStringLiteral("TransferTable"));
        typeIntoCell(view, sheetIndex(view, QStringLiteral("Floor Tiles"), 3), QStringLiteral("2"));
        return int(QDialog::Accepted);
    };
    f.page()->openStockTransferDialog();
    QCOMPARE(f.stored(QStringLiteral("p-tiles")).stock_qty, 2.0);
    QCOMPARE(pdfs.proposals, QStringList{QStringLiteral("TRF-0001_TransferNote.pdf")});
    QCOMPARE(pdfs.opened.size(), 1);
    const QString text = pdfToText(pdfs.opened.front());
    QVERIFY2(text.contains(QStringLiteral("STOCK TRANSFER NOTE · TRF-0001")), qPrintable(text));
    // Checks the first word of the branch typed above, not its full name.
    QVERIFY(text.contains(QStringLiteral("To Location: Westlands")));
    QVERIFY(text.contains(QStringLiteral("OUTBOUND")));
    // No cost price: valued at the selling price, 2 × 250.
    QVERIFY(text.contains(QStringLiteral("Total Transfer Value: KES 500.00")));
    // Each column heading reads whole on the page.
    const QStringList broken =
        headingWordsBroken(text, {QStringLiteral("SKU"), QStringLiteral("ITEM DESCRIPTION"),
                                  QStringLiteral("QTY TRANSFERRED"), QStringLiteral("EST. COST VALUE")});
    // On failure, prints the broken heading words followed by the whole page text.
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' ')) + QStringLiteral(" broken in:\n") + text));
}

void TestInventoryOperations::failedPdfWriteIsShown()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p1"), QStringLiteral("Rice"), 10, 5)));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    // Makes writing the PDF fail, so the export has to report it in the dialog and must not open a
    // file that was not written.
    pdfs.failing = true;
    QStringList toast;
    f.questions.dialogs = [&](QDialog *d) {
        QTest::mouseClick(buttonIn(d, QStringLiteral("  Export Sorted Picking Slip PDF")), Qt::LeftButton);
        toast = toastOf(d);
        return int(QDialog::Accepted);
    };
    f.page()->openBinPickingStudioDialog();
    QCOMPARE(toast.value(0), QStringLiteral("Export Failed"));
    QVERIFY(pdfs.opened.isEmpty());
}

// Defines main() and nothing else. The two members defined after it are declared in the class, so
// their place below it makes no difference.
QTEST_MAIN(TestInventoryOperations)
void TestInventoryOperations::variantStockThroughTheDialogs_data()
{
    // small and large are the stock each variant should have left. In the first row 3 of 4 Large
    // are written off, leaving 1, at 65 % of 900 = 585.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("small");
    QTest::addColumn<double>("large");
    QTest::addColumn<double>("figure"); // the unit cost or price the record carries
    // The shirt of seedShop(): Small / Black 6 at 800, Large / Black 4 at 900;
    // the Small costs 500, the Large and the product have no cost.
    QTest::newRow("write off a Large at 65 % of its price") << "wastage" << "v-l" << 3.0 << 6.0 << 1.0 << 585.0;
    // Where a variant has a cost, that cost is used and the share of the price is not: 500, and
    // not 65 % of 800 = 520.
    QTest::newRow("write off a Small at its cost") << "wastage" << "v-s" << 2.0 << 4.0 << 4.0 << 500.0;
    // A van load is valued for sale, so it takes the price of 800 although this variant has a
    // cost.
    QTest::newRow("load Smalls on the van at their price") << "dispatch" << "v-s" << 2.0 << 4.0 << 4.0 << 800.0;
    // Takes the Large to exactly zero: the whole stock of a variant may go out.
    QTest::newRow("load Larges on the van at their price") << "dispatch" << "v-l" << 4.0 << 6.0 << 0.0 << 900.0;
    // Without a cost a transfer carries the full price of 900, unlike the write-off, which takes
    // 65 % of it.
    QTest::newRow("send Larges to a branch") << "transfer" << "v-l" << 2.0 << 6.0 << 2.0 << 900.0;
    // Half units pass through a variant as well: 6 - 1.5 = 4.5.
    QTest::newRow("send Smalls to a branch at their cost") << "transfer" << "v-s" << 1.5 << 4.5 << 4.0 << 500.0;
}

// Runs one action on one variant and checks three things: the record names the variant, it carries
// the right unit figure, and the other variant's stock stays as it was.
void TestInventoryOperations::variantStockThroughTheDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, variant);
    QFETCH(double, qty);
    QFETCH(double, small);
    QFETCH(double, large);
    QFETCH(double, figure);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    seedShop(f);
    InventoryItem shirt = f.stored(QStringLiteral("p-shirt"));
    // Gives the Small a cost and leaves the Large without one, so the rows cover both ways of
    // valuing a variant.
    shirt.variants[0].cost_price = 500;
    QVERIFY(f.save(shirt));
    QVERIFY(f.openPage());
    PdfSink pdfs;
    pdfs.cancel = true;
    InventoryPage *page = f.page();
    const QString name = variant == QLatin1String("v-s") ? QStringLiteral("Small / Black")
                                                         : QStringLiteral("Large / Black");
    // Picks the shirt and then the variant in a dialog with a product search. The widget names are
    // built from the picker's name, so "WastageProduct" leads to "WastageProductSearch".
    auto pick = [&](QDialog *d, const QString &picker, const QString &variants) {
        // A plain product first: the variant choice hides, and comes back
        // when the search moves the pick to the shirt.
        auto *search = inDialog<QLineEdit>(d, picker + QStringLiteral("Search"));
        QTest::keyClicks(search, QStringLiteral("maize"));
        QVERIFY(!inDialog<QComboBox>(d, variants)->isVisibleTo(d));
        // Without clearing, the next keys would be added to the old search and give "maizeshirt".
        search->clear();
        QTest::keyClicks(search, QStringLiteral("shirt"));
        auto *choice = inDialog<QComboBox>(d, variants);
        QVERIFY(choice->isVisibleTo(d));
        choice->setCurrentIndex(choice->findData(variant));
        QVERIFY(choice->currentText().startsWith(name));
    };
    double proposed = 0;
    bool perVariant = false;
    if (action == QLatin1String("wastage")) {
        f.questions.dialogs = [&](QDialog *d) {
            pick(d, QStringLiteral("WastageProduct"), QStringLiteral("WastageVariant"));
            // Set after the pick, so that a change of product or variant cannot replace the
            // quantity.
            inDialog<QDoubleSpinBox>(d, QStringLiteral("WastageQty"))->setValue(qty);
            QTest::mouseClick(buttonIn(d, QStringLiteral("  + Record Write-Off && Post GL")), Qt::LeftButton);
            return int(QDialog::Accepted);
        };
        page->openStockWastageDialog();
        const std::vector<StockWastageEntry> kept = f.vault()->loadStockWastage(kTillTenant);
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept.front().unit_cost, figure);
        QCOMPARE(kept.front().item_name, QStringLiteral("Cotton T-Shirt (") + name + QLatin1Char(')'));
    } else if (action == QLatin1String("dispatch")) {
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("ConsignmentParty")),
                             QStringLiteral("Otieno"));
            pick(d, QStringLiteral("ConsignmentProduct"), QStringLiteral("ConsignmentVariant"));
            // Read after the variant was picked: the proposal must be that variant's price, 900
            // for the Large, and not the product's 800.
            proposed = inDialog<QDoubleSpinBox>(d, QStringLiteral("ConsignmentPrice"))->value();
            inDialog<QDoubleSpinBox>(d, QStringLiteral("ConsignmentQty"))->setValue(qty);
            QTest::mouseClick(buttonIn(d, QStringLiteral("  + Dispatch Loadout")), Qt::LeftButton);
            return int(QDialog::Accepted);
        };
        page->openConsignmentLoadoutDialog();
        QCOMPARE(proposed, figure);
        const std::vector<ConsignmentLoadout> kept = f.vault()->loadConsignmentLoadouts(kTillTenant);
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept.front().variant_id, variant);
        QCOMPARE(kept.front().unit_price, figure);
    } else {
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(inDialog<QLineEdit>(d, QStringLiteral("TransferTo")), QStringLiteral("Westlands"));
            auto *view = inDialog<QTableView>(d, QStringLiteral("TransferTable"));
            // A product with variants has a row per variant.
            perVariant = sheetIndex(view, QStringLiteral("Cotton T-Shirt — Small / Black"), 0).isValid() &&
                         sheetIndex(view, QStringLiteral("Cotton T-Shirt — Large / Black"), 0).isValid();
            // The dash and the variant's name are part of the row label; column 3 takes the
            // quantity to send.
            typeIntoCell(view, sheetIndex(view, QStringLiteral("Cotton T-Shirt — ") + name, 3),
                         QString::number(qty));
            return int(QDialog::Accepted);
        };
        page->openStockTransferDialog();
        // Noted in the callback and checked here, after the dialog has closed in the normal way.
        QVERIFY(perVariant);
        const std::vector<StockTransfer> kept = f.vault()->loadStockTransfers(kTillTenant);
        QCOMPARE(kept.size(), std::size_t(1));
        // One line was typed, so one line is sent; the sheet's other rows must not come along with
        // zero.
        QCOMPARE(kept.front().items.size(), 1);
        QCOMPARE(kept.front().items.at(0).variant_id, variant);
        QCOMPARE(kept.front().items.at(0).unit_cost, figure);
    }
    const InventoryItem after = f.stored(QStringLiteral("p-shirt"));
    QCOMPARE(after.variants.at(0).stock_qty, small);
    QCOMPARE(after.variants.at(1).stock_qty, large);
    // The product's own stock must follow its variants. After 3 Large are written off that is 6 +
    // 1 = 7.
    QCOMPARE(after.stock_qty, small + large);
}

#include "tst_inventoryoperations.moc"
