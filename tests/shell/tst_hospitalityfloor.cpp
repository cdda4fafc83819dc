// The hospitality floor over the till: carts sent to tables and rooms, bills
// merged, split and brought back to the till, and what the tab and the sale
// hold afterwards. A tab loses only what a sale paid for; an abandoned cart,
// a failed sale or a line sent meanwhile loses nothing. Handed-over lines
// survive a parked cart and a restart.
#include "../desks/DeskFixture.h"
#include "ShotFolder.h"
#include "../pages/TillPageFixture.h"

#include "FaultVfs.h"

#include "data/sales/TabLines.h"
#include "data/store/CollectionStore.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskTableModel.h"
#include "desks/pos/hooks/HospitalityFloor.h"
#include "pages/pos/PosPage.h"
#include "records/Documents.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Swallows the ticket the floor opens in the desktop's viewer.
class ViewerStandIn : public QObject {
    Q_OBJECT
public:
    // Paths pile up in the order they were opened and are never cleared, so a test that wants its
    // own file reads the last entry.
    QStringList opened;
public slots:
    // Qt calls this by the name "open" given in initTestCase(), so it has to stay a slot taking
    // one QUrl; renaming it here alone breaks the handler at run time and not at compile time.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// The till with the floor opened over it, as the till's Tables button opens it.
class Floor {
public:
    Floor()
    {
        // openPage() runs only if the till itself opened. A failure leaves the flag false, which
        // is why tests check it before touching anything else.
        opened = till.opened && till.openPage();
        if (!opened) return;
        // With the clock fixed, whatever takes its time from the vault does not depend on the day
        // the test is run.
        till.vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(19, 30), Qt::UTC));
        InventoryItem wings = product(QStringLiteral("p-wings"), QStringLiteral("Chicken Wings"), 500);
        InventoryItem tusker = product(QStringLiteral("p-tusker"), QStringLiteral("Tusker Lager"), 300);
        // The lager carries no tax and the wings do, so a mixed bill holds both kinds of line: two
        // wings come to 2 x 500 x 1.16 = 1,160.00.
        tusker.is_taxable = false;
        opened = till.save(wings) && till.save(tusker);
    }
    ~Floor() { close(); }

    VaultDatabase *vault() const { return till.vault(); }
    PosPage *page() const { return till.page(); }
    // Builds a new dialog on each call, so it shows the cart and tabs as they stand now. A pointer
    // kept from an earlier call dangles afterwards; go through dialog() again instead.
    HospitalityFloorDialog *open()
    {
        // Assigning the new dialog would destroy the old one only after the new one was built, so
        // for a moment both would exist over the same page. Closing first prevents that.
        close();
        m_dialog = std::make_unique<HospitalityFloorDialog>(page(), *vault(), page(), &till.questions);
        m_dialog->resize(1240, 720);
        m_dialog->show();
        if (!QTest::qWaitForWindowExposed(m_dialog.get())) return nullptr;
        return m_dialog.get();
    }
    void close() { m_dialog.reset(); }
    // Null until open() has been called, and again after close(). row() and click() use the dialog
    // without checking, so a floor must be open before them.
    HospitalityFloorDialog *dialog() const { return m_dialog.get(); }

    // The visible row of a space, or -1.
    int row(const QString &space) const
    {
        // Searches only the rows the model shows at the moment: a space hidden by the filter or
        // the search text gives -1 even though it is stored.
        for (int r = 0; r < m_dialog->model()->rowCount(); ++r)
            if (m_dialog->model()->tab(r).space_name == space) return r;
        return -1;
    }
    // Reads the vault and not the dialog, so it tells what was really saved. An unknown name gives
    // a default tab and no error, so a misspelt space looks like an empty one.
    HospitalityTab tab(const QString &space) const
    {
        for (const HospitalityTab &t : vault()->loadHospitalityTabs(kTillTenant))
            if (t.space_name == space) return t;
        return {};
    }
    // A cart of catalogue products, as a cashier rings it up.
    bool ringUp(const QString &productId, double qty)
    {
        // Starts from the lines already in the cart, so two calls build a cart of two lines.
        // replaceTillCart() takes the whole cart, and passing only the new line would drop the
        // rest.
        std::vector<CartLine> lines = page()->cartLines();
        for (const InventoryItem &p : vault()->listInventoryItems(kTillTenant, false)) {
            if (p.id != productId) continue;
            CartLine line;
            line.item = p;
            line.qty = qty;
            lines.push_back(line);
            // The customer is handed back unchanged, so a name typed at the till beforehand
            // survives the ringing up.
            return page()->replaceTillCart(lines, page()->tillCustomer(), nullptr);
        }
        return false;
    }
    // Clicks the painted button of a row as a person would.
    bool click(const QString &space, int action)
    {
        // Looked up for every click, because a send, merge or filter may have changed which rows
        // there are.
        const int r = row(space);
        if (r < 0) return false;
        QTableView *view = m_dialog->table();
        const QModelIndex index = m_dialog->model()->index(r, HospitalityFloorModel::ActionColumn);
        // The rectangle of a row scrolled out of sight lies outside the viewport, where a click
        // would not reach it, so the row is brought into view before it is measured.
        view->scrollTo(index);
        // The buttons are painted by the delegate and are not widgets, so their place has to be
        // asked for. An empty rectangle means that this row does not offer the action.
        const QRect button = m_dialog->actionDelegate()->buttonRect(view->visualRect(index), index, action);
        if (button.isEmpty()) return false;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        // True says only that the button was there and was pressed. Whether the action worked is
        // for the caller to check from the tab, the cart or the toast.
        return true;
    }
    bool sellForCash() { return till.sellForCash(); }
    // The split dialog answered with these pay-now quantities, in line order.
    void answerSplit(const QList<double> &payNow)
    {
        // The list is captured by value because the handler runs later, when the dialog appears,
        // and by then this function and its argument are gone.
        till.questions.dialogs = [payNow](QDialog *d) {
            const auto spins = d->findChildren<QDoubleSpinBox *>(QStringLiteral("PayNowQty"));
            // Stops at the shorter of the two lists: with more lines than answers, the remaining
            // fields keep the quantity the dialog gave them.
            for (int i = 0; i < spins.size() && i < payNow.size(); ++i)
                typeNumber(spins[i], payNow[i], 2);
            // The button is found by its caption and really pressed, so the dialog's own handling
            // of the load decides the result. If the caption changes, nothing is pressed and
            // result() stays at its rejected default.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Load Split Items to POS Checkout"))
                    QTest::mouseClick(b, Qt::LeftButton);
            return d->result();
        };
    }

    bool opened = false;
    TillPageFixture till;

private:
    // Declared after the till so that it is destroyed before it. The dialog is built on the till's
    // page and vault and must not outlive either.
    std::unique_ptr<HospitalityFloorDialog> m_dialog;
};

// "Chicken Wings 3 kitchen, Tusker Lager 1 bar": a tab's lines as a person reads them.
QString linesOf(const HospitalityTab &tab)
{
    // QString::number() drops trailing zeros, so 3.0 is written "3" and 1.5 stays "1.5"; the
    // expected strings in the data rows rely on it. Lines keep their stored order, and a tab
    // without lines gives an empty string.
    QStringList out;
    for (const KitchenOrderLine &l : tab.items)
        out << QStringLiteral("%1 %2 %3").arg(l.name, QString::number(l.qty), l.station);
    return out.join(QStringLiteral(", "));
}

QString saleLines(VaultDatabase *vault)
{
    // Only the front receipt is read, which is enough because the tests calling this post at most
    // one sale each.
    const std::vector<FinancialDocument> receipts =
        vault->listDocuments(kTillTenant, QStringLiteral("receipt"));
    if (receipts.empty()) return QStringLiteral("no sale");
    QStringList out;
    for (const DocumentLineItem &l : receipts.front().line_items)
        out << QStringLiteral("%1 %2").arg(l.name, QString::number(l.qty));
    return out.join(QStringLiteral(", "));
}

} // namespace

// Every test that needs a till builds its own Floor, so no tab, cart or receipt passes from one
// case to the next. What the cases do share is process-wide: the file handler, the fault layer,
// the theme and the save chooser, and a test that changes one of these has to put it back.
class TestHospitalityFloor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // SQLite ties a connection to its VFS when the connection is opened, so the fault layer
        // has to be in place before the first Floor opens a database.
        FaultVfs::install();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_viewer, "open");
    }
    // Qt keeps a pointer to the handler object, so it is taken out before m_viewer is destroyed
    // with the test class.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void tabs_data();
    void tabs();
    void failedSaleLeavesTab();
    void newFloor();
    void orderLines_data();
    void orderLines();
    void filterAndSearch();
    void orderTicket();
    void mergePicker();
    void changedRowsRedrawn_data();
    void changedRowsRedrawn();
    void handedLinesSurvive_data();
    void handedLinesSurvive();
    void f6OpensTheFloor_data();
    void f6OpensTheFloor();
    void onlyFullCheckoutOpens_data();
    void onlyFullCheckoutOpens();
    void rowButtonsCarryTheirGlyphs_data();
    void rowButtonsCarryTheirGlyphs();
    void screens_data();
    void screens();

private:
    // Lives as long as the whole run, because the handler registered in initTestCase() points at
    // it.
    ViewerStandIn m_viewer;
};

// Each case is a few steps at the till and on the floor; after them, what
// Table 1 holds, what the sale holds and the Tables button's count.
//   ring P Q       the cart gets Q of product P
//   send S         Send Cart on space S (the floor opened now)
//   merge S>T      S merged into T
//   split S Q..    Split on S with these pay-now quantities
//   billout S      Bill Out on S
//   second S P Q   another till sends Q of P to S meanwhile
//   clear / sell   the cart cleared / sold for cash
void TestHospitalityFloor::tabs_data()
{
    // Each entry is one step, its verb first and its arguments after it, separated by single
    // spaces. Space names contain a space themselves, which is why tabs() joins words back
    // together.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("table1");
    QTest::addColumn<QString>("sale");
    // The full caption, with its leading space and the number of occupied spaces in brackets.
    QTest::addColumn<QString>("button");

    QTest::newRow("send") << QStringList{"ring p-wings 2", "ring p-tusker 1", "send Table 1"}
                          << "Chicken Wings 2 kitchen, Tusker Lager 1 bar"
                          << "no sale"
                          << " Tables / KOT (1)";
    // Both sends are the same product at the same price, so 2 + 1 become one line of 3 and not two
    // lines. Table 2 is free afterwards, which leaves one occupied space in the count.
    QTest::newRow("merge combines equal lines")
        << QStringList{"ring p-wings 2", "send Table 1", "ring p-wings 1", "send Table 2",
                       "merge Table 2>Table 1"}
        << "Chicken Wings 3 kitchen"
        << "no sale"
        << " Tables / KOT (1)";
    // A fractional quantity on purpose: 3 - 1.5 leaves 1.5 on the tab and puts 1.5 on the receipt,
    // so rounding on either side would show.
    QTest::newRow("split 1.5 of 3, sold")
        << QStringList{"ring p-wings 3", "send Table 1", "split Table 1 1.5", "sell"}
        << "Chicken Wings 1.5 kitchen"
        << "Chicken Wings 1.5"
        << " Tables / KOT (1)";
    // The same split as the case before, but the cart is cleared. All 3 are still on the table,
    // which shows that the tab is charged by the sale and not by the loading.
    QTest::newRow("split, abandoned")
        << QStringList{"ring p-wings 3", "send Table 1", "split Table 1 1.5", "clear"}
        << "Chicken Wings 3 kitchen"
        << "no sale"
        << " Tables / KOT (1)";
    QTest::newRow("split over a cart, declined")
        << QStringList{"ring p-wings 3", "send Table 1", "ring p-tusker 1", "split-declined Table 1 1"}
        << "Chicken Wings 3 kitchen"
        << "no sale"
        << " Tables / KOT (1)";
    QTest::newRow("bill out, sold") << QStringList{"ring p-wings 2", "send Table 1", "billout Table 1",
                                                   "sell"}
                                    << ""
                                    << "Chicken Wings 2"
                                    << " Tables / KOT (0)";
    // The lager reaches the tab after the bill was loaded, so it is not in the cart being paid.
    // The sale may remove only the wings it carried; emptying the whole tab would lose the lager.
    QTest::newRow("bill out, then a line from a second till, sold")
        << QStringList{"ring p-wings 2", "send Table 1", "billout Table 1", "second Table 1 p-tusker 1",
                       "sell"}
        << "Tusker Lager 1 bar"
        << "Chicken Wings 2"
        << " Tables / KOT (1)";
    QTest::newRow("bill out, abandoned")
        << QStringList{"ring p-wings 2", "send Table 1", "billout Table 1", "clear"}
        << "Chicken Wings 2 kitchen"
        << "no sale"
        << " Tables / KOT (1)";
    // The cart is loaded once and posted twice. The first posting empties the table, so the second
    // has nothing left to settle and must fail without adding a receipt.
    QTest::newRow("bill out twice, the second sale refused")
        << QStringList{"ring p-wings 2", "send Table 1", "billout Table 1", "second-sale Table 1",
                       "sell-refused"}
        << ""
        << "Chicken Wings 2"
        << " Tables / KOT (0)";
}

// Plays the steps in order against one Floor, checking after each what that step alone promises,
// and compares the end state with the row's columns. A new verb in the data needs its own branch
// here, as a step matching no branch does nothing.
void TestHospitalityFloor::tabs()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, table1);
    QFETCH(QString, sale);
    QFETCH(QString, button);
    Floor f;
    QVERIFY(f.opened);
    DeskLauncher launcher;
    // The page asks this which desks exist. Answering yes to the floor gives the page the Tables
    // button, whose caption is compared at the end.
    launcher.has = [](const QString &name) { return name == QLatin1String("hospitality_floor"); };
    // Does nothing because the steps open the floor themselves through Floor::open().
    launcher.open = [](QWidget *, VaultDatabase *, const QString &) {};
    f.page()->setDeskLauncher(launcher);
    // Carries the cart from the "second-sale" step to the "sell-refused" step, so that both post
    // exactly the same lines.
    std::vector<CartLine> refusedCart;

    for (const QString &step : steps) {
        // "ring p-wings 2" gives verb "ring", w[1] "p-wings" and w[2] "2"; "send Table 1" gives
        // w[1] "Table" and w[2] "1", joined again below.
        const QStringList w = step.split(QLatin1Char(' '));
        const QString verb = w[0];
        if (verb == QLatin1String("ring")) {
            QVERIFY(f.ringUp(w[1], w[2].toDouble()));
        } else if (verb == QLatin1String("send")) {
            QVERIFY(f.open());
            QVERIFY(f.click(w.mid(1).join(QLatin1Char(' ')), HospitalityFloorModel::SendAction));
            // A send moves the lines to the tab. Were they left in the cart as well, the next
            // "ring" would add to them and the guest could be charged twice.
            QVERIFY2(f.page()->cartLines().empty(), qPrintable(step));
        } else if (verb == QLatin1String("merge")) {
            // "merge Table 2>Table 1" becomes the pair "Table 2", "Table 1": the source first,
            // then the target.
            const QStringList pair = w.mid(1).join(QLatin1Char(' ')).split(QLatin1Char('>'));
            QVERIFY(f.open());
            // Read before the merge, because the picker shows the target's bill as it stands then.
            // With two wings on Table 1 the entry is "Table 1 (KES 1,160.00)", and the answer has
            // to match that text.
            const HospitalityTab target = f.tab(pair[1]);
            f.till.questions.texts = {
                QStringLiteral("%1 (KES %2)")
                    .arg(target.space_name)
                    .arg(QLocale(QLocale::English).toString(tabRunningBill(target), 'f', 2))};
            QVERIFY(f.click(pair[0], HospitalityFloorModel::MergeAction));
            QCOMPARE(deskToast(f.dialog()),
                     (QStringList{QStringLiteral("Tabs Merged"),
                                  pair[0] + QStringLiteral(" merged into ") + pair[1]}));
            // The source must end up unoccupied, or its lines would exist on two tabs.
            QVERIFY(!tabOccupied(f.tab(pair[0])));
        } else if (verb == QLatin1String("split") || verb == QLatin1String("split-declined")) {
            // Takes exactly two words as the space, so a split step works for names like "Table 1"
            // but not for "Bar Counter 1"; everything from the fourth word on is a quantity.
            const QString space = w[1] + QLatin1Char(' ') + w[2];
            QList<double> payNow;
            for (const QString &q : w.mid(3))
                payNow << q.toDouble();
            const std::vector<CartLine> before = f.page()->cartLines();
            // A No is laid ready for the question about replacing the cart. In the plain split
            // cases the cart is empty after the send, so the split loads without needing it.
            f.till.questions.yesNo = {false};
            f.answerSplit(payNow);
            QVERIFY(f.open());
            QVERIFY(f.click(space, HospitalityFloorModel::SplitAction));
            // The handler is removed at once, so a dialog opened by a later step, such as the
            // sale, is not answered as if it were the split.
            f.till.questions.dialogs = nullptr;
            if (verb == QLatin1String("split-declined")) {
                // The cart held lines: asked first, and No keeps it.
                QCOMPARE(f.till.questions.asked.last(), QStringLiteral("Replace Active Cart?"));
                QCOMPARE(f.page()->cartLines().size(), before.size());
                QVERIFY(f.dialog()->isVisible());
                // The declined split left the lager in the cart. It is cleared so that the case
                // ends with an empty till, and the checks for a loaded cart below are skipped.
                f.page()->clearCart();
                continue;
            }
            // One line, because the tabs split here hold only wings. The cart carries the pay-now
            // quantity and not the tab's.
            QCOMPARE(f.page()->cartLines().size(), std::size_t(1));
            QCOMPARE(f.page()->cartLines()[0].qty, payNow[0]);
            QCOMPARE(f.page()->tillCustomer().name, f.tab(space).guest_name);
            // Loading a part bill changes nothing on the tab yet.
            QCOMPARE(f.tab(space).items.size(), 1);
            // Fixed at 3 because the split cases all send three wings. A new case with another
            // quantity has to change this check too.
            QCOMPARE(f.tab(space).items[0].qty, 3.0);
        } else if (verb == QLatin1String("billout")) {
            QVERIFY(f.open());
            QVERIFY(f.click(w.mid(1).join(QLatin1Char(' ')), HospitalityFloorModel::BillOutAction));
            // Billing out closes the floor by itself, so the cashier is back at the till. The
            // dialog object still exists, since Floor owns it until close(), and can therefore be
            // asked.
            QVERIFY(!f.dialog()->isVisible());
            QCOMPARE(toastOf(f.page()).value(0),
                     w.mid(1).join(QLatin1Char(' ')) + QStringLiteral(" Loaded to Checkout"));
            QVERIFY(!f.page()->cartLines().empty());
        } else if (verb == QLatin1String("second")) {
            // Loads the stored tab, adds a line and saves it straight through the vault, so the
            // page with its loaded cart learns nothing of it. In "second Table 1 p-tusker 1", w[3]
            // is the product and w[4] the quantity.
            HospitalityTab tab = f.tab(w[1] + QLatin1Char(' ') + w[2]);
            CartLine line;
            for (const InventoryItem &p : f.vault()->listInventoryItems(kTillTenant, false))
                if (p.id == w[3]) line.item = p;
            line.qty = w[4].toDouble();
            tab.items.append(tabLineFromCart(line, QStringLiteral("auto"), QString()));
            QVERIFY(f.vault()->saveHospitalityTab(kTillTenant, tab));
        } else if (verb == QLatin1String("second-sale")) {
            // Another till sells the same bill first.
            refusedCart = f.page()->cartLines();
            FinancialDocument doc;
            doc.tenant_id = kTillTenant;
            doc.payment_method = QStringLiteral("Cash");
            doc.status = QStringLiteral("paid");
            QString error;
            // Posted through the vault and not the page, so this till keeps its cart, as it would
            // if the sale had been made elsewhere.
            QVERIFY2(f.vault()->postTillSale(doc, refusedCart, &error), qPrintable(error));
        } else if (verb == QLatin1String("sell-refused")) {
            FinancialDocument doc;
            doc.tenant_id = kTillTenant;
            doc.payment_method = QStringLiteral("Cash");
            doc.status = QStringLiteral("paid");
            QString error;
            QVERIFY2(!f.vault()->postTillSale(doc, refusedCart, &error), "the same bill was sold twice");
            // The message has to name the table, so the cashier knows which bill was already
            // settled.
            QVERIFY2(error.contains(QStringLiteral("no longer on Table 1")), qPrintable(error));
            QCOMPARE(f.vault()->listDocuments(kTillTenant, QStringLiteral("receipt")).size(), std::size_t(1));
            // Both postings went round the page, so its button is told to count again before the
            // caption is compared.
            f.page()->refreshTablesBadge();
        } else if (verb == QLatin1String("clear")) {
            f.page()->clearCart();
        } else if (verb == QLatin1String("sell")) {
            QVERIFY(f.sellForCash());
        }
    }
    // An empty expected string means that no line may be left; the block below then checks that
    // the space itself was reset too.
    QCOMPARE(linesOf(f.tab(QStringLiteral("Table 1"))), table1);
    QCOMPARE(saleLines(f.vault()), sale);
    QCOMPARE(f.page()->deskButton(QStringLiteral("hospitality_floor"))->text(), button);
    if (table1.isEmpty()) {
        // Nothing left: the space is free again, its guest and waiter gone.
        const HospitalityTab t = f.tab(QStringLiteral("Table 1"));
        QCOMPARE(t.status, QStringLiteral("available"));
        QVERIFY(t.waiter_name.isEmpty());
    }
    // contains() on a string list matches whole entries, so "sell-refused" does not count as
    // "sell". That case builds its document by hand and carries no metadata from the page, so it
    // is kept out.
    if (sale != QLatin1String("no sale") && steps.contains(QStringLiteral("sell"))) {
        const std::vector<FinancialDocument> receipts =
            f.vault()->listDocuments(kTillTenant, QStringLiteral("receipt"));
        const QJsonObject meta = QJsonDocument::fromJson(receipts.front().metadata.toUtf8()).object();
        // The steps are joined into one string so that "split" is found inside "split Table 1
        // 1.5"; searching the list itself would need the whole step.
        const bool split = steps.join(QLatin1Char(' ')).contains(QStringLiteral("split"));
        // The receipt records where the bill came from, and a part bill is marked so that it can
        // be told from the full one.
        QCOMPARE(meta.value(QLatin1String("hospitality_space")).toString(),
                 split ? QStringLiteral("Table 1 (Split)") : QStringLiteral("Table 1"));
    }
}

// The sale fails while it writes: the tab keeps every line and no receipt stays.
void TestHospitalityFloor::failedSaleLeavesTab()
{
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 2));
    QVERIFY(f.ringUp(QStringLiteral("p-tusker"), 1));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("Table 3"))));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->billOut(f.row(QStringLiteral("Table 3"))));
    // One copy serves all the attempts below. It stays usable only if a failed sale leaves the
    // tab's lines as they were, since the lines in it point at them.
    const std::vector<CartLine> cart = f.page()->cartLines();
    QCOMPARE(cart.size(), std::size_t(2));
    const QString before = linesOf(f.tab(QStringLiteral("Table 3")));

    FaultVfs &vfs = FaultVfs::install();
    bool failedOnce = false;
    // Attempt n lets the n-th write fail, moving the fault one write further each time. If a sale
    // made nine writes, attempts 1 to 9 would fail and the tenth would post because the fault is
    // never reached. Sixty is the limit on how many writes the loop covers.
    for (int nth = 1; nth <= 60; ++nth) {
        // Built anew for each attempt, so nothing that a failed posting put into the document
        // reaches the next one.
        FinancialDocument doc;
        doc.tenant_id = kTillTenant;
        doc.payment_method = QStringLiteral("Cash");
        doc.status = QStringLiteral("paid");
        vfs.arm(FaultVfs::Write, nth, SQLITE_IOERR_WRITE);
        QString error;
        const bool posted = f.vault()->postTillSale(doc, cart, &error);
        const bool fired = vfs.fired();
        // Disarmed before any check, since the checks use the same database and must not run into
        // the fault themselves.
        vfs.disarm();
        if (posted) {
            // Posted and fired together would mean that the error was swallowed and the sale
            // reported as good with a write missing.
            QVERIFY2(!fired, "a sale reported as posted survived an injected write failure");
            // Proves that at least one fault really struck. If the writes did not pass through the
            // fault layer, the first attempt would post and the test would otherwise pass having
            // tried nothing.
            QVERIFY(failedOnce);
            QVERIFY(!tabOccupied(f.tab(QStringLiteral("Table 3"))));
            return;
        }
        failedOnce = failedOnce || fired;
        QVERIFY2(!error.isEmpty(), "a failed sale says why");
        QCOMPARE(linesOf(f.tab(QStringLiteral("Table 3"))), before);
        // A receipt left behind here would mean that the sale was written in part, with the tab
        // still open beside a document saying it was paid.
        QVERIFY(f.vault()->listDocuments(kTillTenant, QStringLiteral("receipt")).empty());
    }
    // Reached only if all sixty attempts failed. Should a sale grow beyond that many writes, the
    // limit of the loop has to grow with it.
    QFAIL("the sale never went through once the faults ran out");
}

// A business that never used the floor sees its fourteen spaces, and nothing
// is stored until the first change.
void TestHospitalityFloor::newFloor()
{
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.open());
    QCOMPARE(f.dialog()->model()->rowCount(), 14);
    QCOMPARE(f.dialog()->figure(0)->text(), QStringLiteral("0 / 14 Occupied"));
    QCOMPARE(f.dialog()->figure(1)->text(), QStringLiteral("KES 0.00"));
    QCOMPARE(f.dialog()->figure(2)->text(), QStringLiteral("All Printed ✓"));
    // The order bar belongs to sending a cart, so it shows only while the cart has lines; it
    // appears after ringing up and goes again after the send.
    QVERIFY(f.dialog()->orderBar()->isHidden());
    // An empty cart: an available space has no button at all.
    QCOMPARE(
        f.dialog()->model()->index(0, HospitalityFloorModel::ActionColumn).data(Qt::UserRole + 1).toUInt(),
        0u);
    // The fourteen rows above come from defaults built on reading. Merely looking at the floor
    // must not write them.
    QVERIFY(
        !f.vault()->collectionStore().readCollectionList("hospitality_tabs_", kTillTenant, "tabs").stored);

    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 2));
    // The name is typed before the floor opens because the guest field is filled from the till's
    // customer at that point.
    f.till.find<QLineEdit>(QStringLiteral("customerName"))->setText(QStringLiteral("Wanjiru"));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->orderBar()->isVisible());
    QCOMPARE(f.dialog()->guestField()->text(), QStringLiteral("Wanjiru"));
    {
        // The send button names the space the cart goes to where the pointer rests on it.
        const QModelIndex send =
            f.dialog()->model()->index(f.row(QStringLiteral("Room 102")), HospitalityFloorModel::ActionColumn);
        f.dialog()->table()->scrollTo(send);
        const QRect cell = f.dialog()->table()->visualRect(send);
        const QRect button = f.dialog()->actionDelegate()->buttonRect(cell, send, HospitalityFloorModel::SendAction);
        QVERIFY(!button.isEmpty());
        QCOMPARE(f.dialog()->actionDelegate()->toolTipAt(cell, send, button.center()),
                 QStringLiteral("Append current POS cart items to Room 102"));
    }
    QVERIFY(f.click(QStringLiteral("Room 102"), HospitalityFloorModel::SendAction));
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Order Sent to Room 102"));
    QVERIFY(f.dialog()->orderBar()->isHidden());
    // The first change stores the whole list, not only Room 102: a list with one entry would make
    // the other thirteen spaces disappear on the next load.
    QCOMPARE(f.vault()
                 ->collectionStore()
                 .readCollectionList("hospitality_tabs_", kTillTenant, "tabs")
                 .items.size(),
             14);
    const int r = f.row(QStringLiteral("Room 102"));
    const QModelIndex order = f.dialog()->model()->index(r, HospitalityFloorModel::OrderColumn);
    // Two wings make one line, and the line counts as pending until a ticket has been printed for
    // it.
    QCOMPARE(order.data().toString(), QStringLiteral("1 line(s) · 1 Pending KOT"));
    QCOMPARE(order.data(Qt::ForegroundRole).value<QColor>(), QColor("#D97706"));
    // Only the beginning is compared, so whatever follows the guest's name in the cell does not
    // matter here.
    QVERIFY(f.dialog()
                ->model()
                ->index(r, HospitalityFloorModel::StatusColumn)
                .data()
                .toString()
                .startsWith(QStringLiteral("OCCUPIED  ·  Guest: Wanjiru")));
    QCOMPARE(f.dialog()
                 ->model()
                 ->index(r, HospitalityFloorModel::ActionColumn)
                 .data(Qt::UserRole + 3)
                 .toStringList()
                 .value(1),
             QStringLiteral(" KOT (1)"));
    // Each row button says what it does where the pointer rests on it.
    const QModelIndex actions = f.dialog()->model()->index(r, HospitalityFloorModel::ActionColumn);
    f.dialog()->table()->scrollTo(actions);
    const QRect cell = f.dialog()->table()->visualRect(actions);
    const auto tipOf = [&](int action) {
        const QRect button = f.dialog()->actionDelegate()->buttonRect(cell, actions, action);
        // A missing button gives an empty text, so the comparisons below fail for it and do not
        // pass by accident.
        return button.isEmpty() ? QString() : f.dialog()->actionDelegate()->toolTipAt(cell, actions, button.center());
    };
    QCOMPARE(tipOf(HospitalityFloorModel::KotAction),
             QStringLiteral("Generate & open 80mm Kitchen / Bar Order Ticket (KOT / BOT) thermal slip"));
    QCOMPARE(tipOf(HospitalityFloorModel::MergeAction),
             QStringLiteral("Move or merge this open bill into another Table or Room"));
    QCOMPARE(tipOf(HospitalityFloorModel::SplitAction),
             QStringLiteral("Split selected items/quantities onto POS Checkout while keeping remainder open on table"));
    QCOMPARE(tipOf(HospitalityFloorModel::BillOutAction),
             QStringLiteral("Load full running bill to POS Checkout for Cash / M-Pesa / Split / Credit settlement"));
    QCOMPARE(f.dialog()->figure(0)->text(), QStringLiteral("1 / 14 Occupied"));
    // Two wings at 500 plus 16 % tax: 1,000 + 160 = 1,160.00.
    QCOMPARE(f.dialog()->figure(1)->text(), QStringLiteral("KES 1,160.00"));
    // Counts lines and not units: the quantity is 2, the figure says 1.
    QCOMPARE(f.dialog()->figure(2)->text(), QStringLiteral("1 new item(s)"));
    // The guest stays on the tab; the till is ready for the next customer.
    QVERIFY(f.till.find<QLineEdit>(QStringLiteral("customerName"))->text().isEmpty());

    // A custom space: a new id each time, so the same name twice gives two.
    for (int i = 0; i < 2; ++i) {
        // The name is entered with a blank at each end, and the stored one is looked up without
        // them below, so this also checks that the name is trimmed.
        f.till.questions.dialogs = [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("SpaceName"))
                ->setText(QStringLiteral(" Poolside Gazebo 1 "));
            auto *type = d->findChild<QComboBox *>(QStringLiteral("SpaceType"));
            // The type is chosen by its stored value and not by its label, so rewording the list
            // does not break the test.
            type->setCurrentIndex(type->findData(QStringLiteral("room")));
            d->accept();
            return d->result();
        };
        QPushButton *add = nullptr;
        // Found by the part name set on the button, which stays the same when the caption changes.
        for (QPushButton *b : f.dialog()->findChildren<QPushButton *>())
            if (b->property("floorPart").toString() == QLatin1String("addSpace")) add = b;
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    f.till.questions.dialogs = nullptr;
    int gazebos = 0;
    for (const HospitalityTab &t : f.vault()->loadHospitalityTabs(kTillTenant))
        if (t.space_name == QLatin1String("Poolside Gazebo 1") && t.space_type == QLatin1String("room"))
            ++gazebos;
    QCOMPARE(gazebos, 2);
    // 14 default spaces + 2 new ones = 16, already on the open floor without reopening it.
    QCOMPARE(f.dialog()->model()->rowCount(), 16);
}

void TestHospitalityFloor::orderLines_data()
{
    QTest::addColumn<QString>("name");
    // "auto" lets the product's name decide the station; "kitchen" or "bar" overrides the name for
    // every line of the order.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("station");
    QTest::newRow("lager to the bar") << "Tusker Lager"
                                      << "auto"
                                      << "bar";
    QTest::newRow("ginger ale (gin) to the bar") << "Ginger Ale"
                                                 << "auto"
                                                 << "bar";
    QTest::newRow("wings to the kitchen") << "Chicken Wings"
                                          << "auto"
                                          << "kitchen";
    QTest::newRow("steak holds 'tea'") << "Beef Steak"
                                       << "auto"
                                       << "bar";
    QTest::newRow("kitchen chosen for all") << "Tusker Lager"
                                            << "kitchen"
                                            << "kitchen";
    QTest::newRow("bar chosen for all") << "Chicken Wings"
                                        << "bar"
                                        << "bar";
}

// The line a cart line becomes: its station, and its price after the line
// discount (2 at 500 less 10 %, taxed at 16 %: 450 a unit, 1,044.00 on the bill).
void TestHospitalityFloor::orderLines()
{
    // Needs no till: tabLineFromCart() and tabRunningBill() work on plain values, so the line is
    // built here by hand.
    QFETCH(QString, name);
    QFETCH(QString, choice);
    QFETCH(QString, station);
    CartLine line;
    line.item = product(QStringLiteral("p-x"), name, 500);
    line.qty = 2;
    line.discount_percent = 10;
    // The note goes in with a blank at each end and must come out trimmed.
    const KitchenOrderLine sent = tabLineFromCart(line, choice, QStringLiteral(" no chili "));
    QCOMPARE(sent.station, station);
    QCOMPARE(sent.qty, 2.0);
    QCOMPARE(sent.unit_price, 450.0);
    QCOMPARE(sent.tax_rate, 16.0);
    QCOMPARE(sent.notes, QStringLiteral("no chili"));
    HospitalityTab tab;
    tab.items = {sent};
    // 2 x 450 = 900, and 900 x 1.16 = 1,044. Compared as text with two decimals, so the last bits
    // of a double do not matter.
    QCOMPARE(QString::number(tabRunningBill(tab), 'f', 2), QStringLiteral("1044.00"));
}

void TestHospitalityFloor::filterAndSearch()
{
    Floor f;
    QVERIFY(f.opened);
    // The same surname goes on a room and on a table, so the search alone would find two spaces
    // and only the filter together with the search leaves one.
    HospitalityTab room = f.tab(QStringLiteral("Room 103"));
    room.guest_name = QStringLiteral("Mr. Otieno");
    QVERIFY(f.vault()->saveHospitalityTab(kTillTenant, room));
    HospitalityTab table = f.tab(QStringLiteral("Table 2"));
    table.guest_name = QStringLiteral("Otieno Family");
    QVERIFY(f.vault()->saveHospitalityTab(kTillTenant, table));
    QVERIFY(f.open());
    f.dialog()->spaceFilter()->setCurrentIndex(f.dialog()->spaceFilter()->findData(QStringLiteral("room")));
    // Four of the fourteen default spaces are rooms.
    QCOMPARE(f.dialog()->model()->rowCount(), 4);
    // Typed in capitals while both guests are stored as "Otieno": the search ignores case and
    // looks at the guest, not only at the space's name.
    QTest::keyClicks(f.dialog()->searchField(), QStringLiteral("OTIENO"));
    QCOMPARE(f.dialog()->model()->rowCount(), 1);
    QCOMPARE(f.dialog()->model()->tab(0).space_name, QStringLiteral("Room 103"));
    // The figures count every space whatever the filter hides.
    QCOMPARE(f.dialog()->figure(0)->text(), QStringLiteral("0 / 14 Occupied"));
    // The search text is still in its field here. Neither space has an order line, and a guest's
    // name alone does not make a space occupied, so no row is left.
    f.dialog()->spaceFilter()->setCurrentIndex(
        f.dialog()->spaceFilter()->findData(QStringLiteral("occupied")));
    QCOMPARE(f.dialog()->model()->rowCount(), 0);
}

// The ticket lists the unsent lines once and marks them; a second one is a
// reprint of every line. Read back with pdftotext.
void TestHospitalityFloor::orderTicket()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the tool the ticket's text cannot be read back, so the test is skipped and not
    // failed on such a machine.
    if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 2));
    QVERIFY(f.ringUp(QStringLiteral("p-tusker"), 1));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("Bar Counter 1"))));
    QTemporaryDir dir;
    QString proposed;
    int asked = 0;
    // Replaces the save dialog for the whole process. It keeps the proposed name and answers
    // ticket1.pdf, then ticket2.pdf, so the reprint does not overwrite the first ticket. It refers
    // to local variables, so it must not stay installed after this function.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &p, const QString &) {
        proposed = p;
        return dir.filePath(QStringLiteral("ticket%1.pdf").arg(++asked));
    });
    const auto text = [&](const QString &pdf) {
        QProcess run;
        // The final "-" sends the text to standard output, and -layout keeps what stands on one
        // line of the ticket on one line of text, which the "[KIT] Chicken Wings" check needs.
        run.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        run.waitForFinished(20000);
        return QString::fromUtf8(run.readAllStandardOutput());
    };
    QVERIFY(f.click(QStringLiteral("Bar Counter 1"), HospitalityFloorModel::KotAction));
    // The space's name goes into the file name with its blanks turned into underscores; the rest
    // of the name is left open.
    QVERIFY2(QFileInfo(proposed).fileName().startsWith(QStringLiteral("KOT_Bar_Counter_1_")),
             qPrintable(proposed));
    const QString first = text(dir.filePath(QStringLiteral("ticket1.pdf")));
    QVERIFY2(first.contains(QStringLiteral("KITCHEN & BAR TICKET")), qPrintable(first));
    QVERIFY(!first.contains(QStringLiteral("[REPRINT]")));
    QVERIFY(first.contains(QStringLiteral("[KIT] Chicken Wings")));
    QVERIFY(first.contains(QStringLiteral("[BAR] Tusker Lager")));
    // The lines are marked as printed on the stored tab, so the next floor, here or at another
    // till, does not send them to the kitchen again.
    QCOMPARE(tabPendingLines(f.tab(QStringLiteral("Bar Counter 1"))), 0);
    QCOMPARE(f.dialog()->figure(2)->text(), QStringLiteral("All Printed ✓"));
    // The viewer list is shared by the whole run, so the last entry is the one that belongs to
    // this ticket.
    QCOMPARE(m_viewer.opened.value(m_viewer.opened.size() - 1), dir.filePath(QStringLiteral("ticket1.pdf")));
    const int r = f.row(QStringLiteral("Bar Counter 1"));
    QCOMPARE(f.dialog()->model()->index(r, HospitalityFloorModel::OrderColumn).data().toString(),
             QStringLiteral("2 line(s) · KOT Sent ✓"));

    QVERIFY(f.click(QStringLiteral("Bar Counter 1"), HospitalityFloorModel::KotAction));
    const QString again = text(dir.filePath(QStringLiteral("ticket2.pdf")));
    QVERIFY2(again.contains(QStringLiteral("[REPRINT]")), qPrintable(again));
    QVERIFY(again.contains(QStringLiteral("Chicken Wings")) &&
            again.contains(QStringLiteral("Tusker Lager")));

    // Cancelled: no file and nothing marked.
    setSaveFileChooserForTests(
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    // The row number from above still holds, as printing adds and removes no rows. With no file
    // name chosen, printTicket() has to report that nothing was printed.
    QVERIFY(!f.dialog()->printTicket(r));
    // Gives the save dialog back to the tests that follow.
    setSaveFileChooserForTests(nullptr);
}

// The picker lists every other space; a cancelled pick and a space merged
// into a same-named one change nothing but what was chosen.
void TestHospitalityFloor::mergePicker()
{
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 1));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("VIP Lounge 1"))));
    // An empty optional answers the picker as if it had been cancelled.
    f.till.questions.texts = {std::nullopt};
    QVERIFY(!f.dialog()->mergeInto(f.row(QStringLiteral("VIP Lounge 1"))));
    // 14 spaces less the one being merged: a tab cannot be merged into itself.
    QCOMPARE(f.till.questions.choicesOffered.size(), 13);
    QCOMPARE(f.till.questions.choicesOffered.value(0), QStringLiteral("Table 1 (Available)"));
    QVERIFY(tabOccupied(f.tab(QStringLiteral("VIP Lounge 1"))));

    // The answer is the whole entry as offered, with its state in brackets, and not just the name
    // of the space.
    f.till.questions.texts = {QStringLiteral("Room 104 (Available)")};
    QVERIFY(f.dialog()->mergeInto(f.row(QStringLiteral("VIP Lounge 1"))));
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("VIP Lounge 1 merged into Room 104"));
    QCOMPARE(linesOf(f.tab(QStringLiteral("Room 104"))), QStringLiteral("Chicken Wings 1 kitchen"));
    // Room 104 was empty and had no waiter, so it takes the operator who made the merge.
    QCOMPARE(f.tab(QStringLiteral("Room 104")).waiter_name, f.vault()->currentOperatorName());
    QVERIFY(!tabOccupied(f.tab(QStringLiteral("VIP Lounge 1"))));
}

// Every row and figure of the floor as shown.
QStringList shownFloor(HospitalityFloorDialog *floor)
{
    QStringList out;
    // The three figures come first in the list, so a stale total shows up as a difference just
    // like a stale row.
    for (int i = 0; i < 3; ++i) out << floor->figure(i)->text();
    const HospitalityFloorModel *m = floor->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        // The action column is left out of this loop because its content is not display text; its
        // button mask and captions are read through their own roles below.
        for (int c = 0; c < HospitalityFloorModel::ActionColumn; ++c) cells << m->index(r, c).data().toString();
        const QModelIndex actions = m->index(r, HospitalityFloorModel::ActionColumn);
        cells << QString::number(actions.data(DeskTableModel::ActionMaskRole).toUInt())
              << actions.data(DeskTableModel::CaptionsRole).toStringList().join(QLatin1Char('|'));
        out << cells.join(QStringLiteral(" / "));
    }
    return out;
}

void TestHospitalityFloor::changedRowsRedrawn_data()
{
    QTest::addColumn<QString>("filter");
    // Either "send", or "merge" followed by the target; the source of a merge is Table 2 in every
    // row.
    QTest::addColumn<QString>("action");
    // The spaces whose stored tab must differ afterwards. For a send the first entry is also the
    // space that is clicked.
    QTest::addColumn<QStringList>("changed");
    // Every space shown: the changed rows are redrawn in place.
    QTest::newRow("send to an empty table") << "all" << "send" << QStringList{"Table 3"};
    QTest::newRow("send to an open tab") << "all" << "send" << QStringList{"Table 2"};
    QTest::newRow("merge into an open tab") << "all" << "merge Table 5" << QStringList{"Table 2", "Table 5"};
    // A row that leaves or joins the filter changes which rows there are.
    QTest::newRow("occupied: add to a tab") << "occupied" << "send" << QStringList{"Table 2"};
    QTest::newRow("occupied: merge into an empty room")
        << "occupied" << "merge Room 101" << QStringList{"Table 2", "Room 101"};
    // Under the tables filter Room 102 has no row to redraw, yet it must still be written.
    QTest::newRow("tables: merge into a room") << "table" << "merge Room 102" << QStringList{"Table 2", "Room 102"};
}

// A send or a merge writes and redraws only the spaces it changed: the floor
// then shows what a floor opened afresh shows, and every other space is
// stored as it was.
void TestHospitalityFloor::changedRowsRedrawn()
{
    QFETCH(QString, filter);
    QFETCH(QString, action);
    QFETCH(QStringList, changed);
    Floor f;
    QVERIFY(f.opened);
    // Two open tabs are stored before the floor opens: two lagers on Table 2, 600.00 in all, and
    // one on Table 5, 300.00, the amount the picker shows for it below.
    for (const QString &space : {QStringLiteral("Table 2"), QStringLiteral("Table 5")}) {
        HospitalityTab tab = f.tab(space);
        KitchenOrderLine line;
        line.item_id = QStringLiteral("p-tusker");
        line.name = QStringLiteral("Tusker Lager");
        line.qty = space == QLatin1String("Table 2") ? 2 : 1;
        line.unit_price = 300;
        line.station = QStringLiteral("bar");
        tab.items = {line};
        tab.guest_name = space == QLatin1String("Table 5") ? QStringLiteral("Achieng") : QString();
        QVERIFY(f.vault()->saveHospitalityTab(kTillTenant, tab));
    }
    // Taken after the two tabs were saved, so only what the action itself changes can differ.
    // Keyed by id, since names need not be unique.
    QMap<QString, QJsonObject> before;
    for (const HospitalityTab &t : f.vault()->loadHospitalityTabs(kTillTenant)) before.insert(t.id, t.toJson());
    // Rung up before the floor opens so that the send button is there. The merge cases run with an
    // empty cart.
    if (action == QLatin1String("send")) QVERIFY(f.ringUp(QStringLiteral("p-wings"), 2));
    QVERIFY(f.open());
    // Set before the action, because the point is how the floor updates its rows while a filter is
    // on.
    f.dialog()->spaceFilter()->setCurrentIndex(f.dialog()->spaceFilter()->findData(filter));

    if (action == QLatin1String("send")) {
        QVERIFY(f.click(changed.value(0), HospitalityFloorModel::SendAction));
    } else {
        // Cuts off the six characters of "merge ", so "merge Room 101" leaves "Room 101".
        const QString target = action.mid(QStringLiteral("merge ").size());
        const HospitalityTab into = f.tab(target);
        f.till.questions.texts = {QStringLiteral("%1 (%2)").arg(
            target, tabOccupied(into) ? QStringLiteral("KES 300.00") : QStringLiteral("Available"))};
        QVERIFY(f.dialog()->mergeInto(f.row(QStringLiteral("Table 2"))));
        QVERIFY2(deskToast(f.dialog()).value(0) == QLatin1String("Tabs Merged"),
                 qPrintable(deskToast(f.dialog()).join(QLatin1Char(' '))));
    }
    // Must be read before the next line, which destroys this floor and builds the one it is
    // compared with.
    const QStringList shown = shownFloor(f.dialog());
    QVERIFY(f.open());
    f.dialog()->spaceFilter()->setCurrentIndex(f.dialog()->spaceFilter()->findData(filter));
    QCOMPARE(shown, shownFloor(f.dialog()));

    int kept = 0;
    for (const HospitalityTab &t : f.vault()->loadHospitalityTabs(kTillTenant)) {
        if (changed.contains(t.space_name)) {
            // A listed space that is stored unchanged would mean that the action never reached it,
            // so the list is checked in both directions.
            QVERIFY2(t.toJson() != before.value(t.id), qPrintable(t.space_name));
            continue;
        }
        QCOMPARE(t.toJson(), before.value(t.id));
        ++kept;
    }
    // Of fourteen spaces a send must leave 13 alone and a merge 12. The count catches a space
    // missing from the reloaded list, which the loop by itself would not notice.
    QCOMPARE(kept, int(before.size()) - int(changed.size()));
}

void TestHospitalityFloor::handedLinesSurvive_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("parked and resumed") << "park";
    QTest::newRow("draft after a restart") << "draft";
}

// A bill brought to the till (one line of a product no longer stored) and a
// booking line come back from a parked cart or the draft with what they
// settle, and the sale then frees the table.
void TestHospitalityFloor::handedLinesSurvive()
{
    QFETCH(QString, how);
    Floor f;
    QVERIFY(f.opened);
    HospitalityTab tab = f.tab(QStringLiteral("Table 5"));
    tab.guest_name = QStringLiteral("Baraka");
    KitchenOrderLine special;
    // No product with this id is in the catalogue, so name, price and tax rate can come only from
    // the line kept on the tab.
    special.item_id = QStringLiteral("p-gone");
    special.name = QStringLiteral("Chef's Special");
    special.qty = 1;
    special.unit_price = 1200;
    special.tax_rate = 16;
    tab.items = {special};
    CartLine wings;
    for (const InventoryItem &p : f.vault()->listInventoryItems(kTillTenant, false))
        if (p.id == QLatin1String("p-wings")) wings.item = p;
    wings.qty = 2;
    tab.items.append(tabLineFromCart(wings, QStringLiteral("auto"), QString()));
    QVERIFY(f.vault()->saveHospitalityTab(kTillTenant, tab));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->billOut(f.row(QStringLiteral("Table 5"))));
    // The cart as the floor loaded it, kept for comparing field by field with what comes back.
    const std::vector<CartLine> loaded = f.page()->cartLines();
    QCOMPARE(loaded.size(), std::size_t(2));

    if (how == QLatin1String("park")) {
        f.till.questions.texts = {QStringLiteral("Table 5 later")};
        // Keyboard shortcuts are delivered only to the active window, and the floor was in front
        // until now.
        f.page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page()));
        QTest::keyClick(f.page(), Qt::Key_F4);
        QVERIFY(f.page()->cartLines().empty());
        // The recall list holds one parked cart in row 0; the first button in its column 4 brings
        // the cart back.
        f.till.questions.dialogs = [](QDialog *d) {
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("RecallTable"));
            QTest::mouseClick(table->cellWidget(0, 4)->findChildren<QPushButton *>().at(0), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f.till.find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        f.till.questions.dialogs = nullptr;
    } else {
        // Writes the draft now, so the reopened page finds the cart as it is and not an earlier
        // state or none.
        f.page()->flushCartDraft();
        f.close(); // the floor goes with the page it sits on
        f.till.closePage();
        QVERIFY(f.till.openPage());
    }
    const std::vector<CartLine> back = f.page()->cartLines();
    QCOMPARE(back.size(), loaded.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        // Kind, id and line together say which line of which tab a cart line settles. If one were
        // lost, the sale would still go through but the table would stay open.
        QCOMPARE(back[i].handoff_kind, loaded[i].handoff_kind);
        QCOMPARE(back[i].handoff_id, loaded[i].handoff_id);
        QCOMPARE(back[i].handoff_line, loaded[i].handoff_line);
        // Price and tax rate must be those on the bill, which matters most for the special, as it
        // has no catalogue entry to fall back on.
        QCOMPARE(back[i].item.unit_price, loaded[i].item.unit_price);
        QCOMPARE(back[i].item.tax_rate, loaded[i].item.tax_rate);
        QCOMPARE(back[i].qty, loaded[i].qty);
    }
    QCOMPARE(back[0].item.name, QStringLiteral("Chef's Special"));
    QVERIFY2(!back[0].item.track_inventory, "a product no longer stored takes no stock");
    QVERIFY(f.sellForCash());
    QCOMPARE(saleLines(f.vault()), QStringLiteral("Chef's Special 1, Chicken Wings 2"));
    // The real proof that the links survived: a sale made from the restored cart still clears the
    // tab.
    QVERIFY(!tabOccupied(f.tab(QStringLiteral("Table 5"))));
}

// F6 at the till opens the floor through the launcher, as the button does;
// a till whose build has no floor has neither button nor key.
void TestHospitalityFloor::f6OpensTheFloor_data()
{
    QTest::addColumn<bool>("floorBuilt");
    QTest::newRow("floor built") << true;
    QTest::newRow("no floor") << false;
}

void TestHospitalityFloor::f6OpensTheFloor()
{
    QFETCH(bool, floorBuilt);
    Floor f;
    QVERIFY(f.opened);
    QStringList opened;
    DeskLauncher launcher;
    launcher.has = [floorBuilt](const QString &name) {
        // In the case without a floor the launcher still knows another desk, so a launcher that is
        // set but lacks the floor is what gets tested, not one that knows nothing.
        return floorBuilt ? name == QLatin1String("hospitality_floor") : name == QLatin1String("layaway_plans");
    };
    // Records the name only, so a press of F6 can be counted without a dialog blocking the test.
    launcher.open = [&opened](QWidget *, VaultDatabase *, const QString &name) { opened << name; };
    f.page()->setDeskLauncher(launcher);
    f.page()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.page()->window()));
    QCoreApplication::processEvents(); // the new buttons show
    QTest::keyClick(f.page(), Qt::Key_F6);
    // The key asks for the same desk name that the launcher announced in has().
    QCOMPARE(opened, floorBuilt ? QStringList{QStringLiteral("hospitality_floor")} : QStringList{});
    // A launcher set again replaces the key with its button: one press, one floor.
    f.page()->setDeskLauncher(launcher);
    QCoreApplication::processEvents();
    QTest::keyClick(f.page(), Qt::Key_F6);
    // The second press must add exactly one. Had the first shortcut been left behind, Qt would see
    // the same key twice in one window and treat it as ambiguous, and the count would not reach 2.
    QCOMPARE(opened.size(), floorBuilt ? 2 : 0);
}

void TestHospitalityFloor::onlyFullCheckoutOpens_data()
{
    // Both access levels run 0 for locked, 1 for view only and 2 for full, as the row names show.
    QTest::addColumn<int>("modules");
    QTest::addColumn<int>("checkout");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("toast");
    QTest::newRow("full access") << 2 << 2 << true << true << "";
    QTest::newRow("checkout view only") << 2 << 1 << false << false << "";
    QTest::newRow("checkout locked") << 2 << 0 << false << false << "";
    // The one row where the floor opens but may not be written to: view-only modules still let the
    // cashier look, while checkout needs full access to open at all.
    QTest::newRow("modules view only") << 1 << 2 << true << false << "";
    QTest::newRow("modules locked") << 0 << 2 << false << false
                                    << "Business Modules are locked for your role.";
}

void TestHospitalityFloor::onlyFullCheckoutOpens()
{
    QFETCH(int, modules);
    QFETCH(int, checkout);
    QFETCH(bool, opens);
    QFETCH(bool, writable);
    QFETCH(QString, toast);
    Floor f;
    QVERIFY(f.opened);
    // Starts from the cashier's defaults and sets only the two permissions under test, so nothing
    // else decides the outcome.
    PermissionMap map = defaultPermissionsForRole(QStringLiteral("cashier"));
    map[QStringLiteral("modules.use")] = modules;
    map[QStringLiteral("pos.checkout")] = checkout;
    StaffRole role;
    role.id = QStringLiteral("r-floor");
    role.tenant_id = kTillTenant;
    role.name = QStringLiteral("Floor");
    role.permissions_json = permissionMapToJson(map);
    QVERIFY(f.vault()->saveRole(role, false));
    f.vault()->setActiveRoleOverride(role.id);
    // Clears older messages, so that the toast read at the end can only come from this attempt.
    dropToasts(f.page());

    bool ran = false;
    bool canWrite = false;
    QObject guard; // no check outlives the case when nothing opened
    // openHospitalityFloor() does not return while the floor is open, so the check is queued
    // beforehand and runs inside the floor's own event loop. It notes what it finds and closes the
    // floor, which lets the call return.
    QTimer::singleShot(0, &guard, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *floor = qobject_cast<HospitalityFloorDialog *>(w); floor && floor->isVisible()) {
                ran = true;
                canWrite = floor->isWritable();
                floor->reject();
            }
    });
    const bool result = openHospitalityFloor(f.page(), f.vault(), &f.till.questions);
    QCOMPARE(result, opens);
    QCOMPARE(ran, opens);
    QCOMPARE(canWrite, writable);
    // The toast's second text is its message. In the rows where no toast appears, value(1) gives
    // an empty string, as expected there.
    QCOMPARE(toastOf(f.page()).value(1), toast);
}

void TestHospitalityFloor::rowButtonsCarryTheirGlyphs_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("colour");
    QTest::newRow("KOT") << int(HospitalityFloorModel::KotAction) << QStringLiteral("#D97706");
    QTest::newRow("Merge") << int(HospitalityFloorModel::MergeAction) << QStringLiteral("#6366F1");
    QTest::newRow("Split") << int(HospitalityFloorModel::SplitAction) << QStringLiteral("#0EA5E9");
}

// The painted KOT, Merge and Split buttons of an occupied row show their
// coloured glyph beside the caption, as the real buttons would.
void TestHospitalityFloor::rowButtonsCarryTheirGlyphs()
{
    QFETCH(int, action);
    QFETCH(QString, colour);
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 1));
    QVERIFY(f.open());
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("Table 2"))));
    QVERIFY(f.open());
    QTableView *view = f.dialog()->table();
    const QModelIndex index =
        f.dialog()->model()->index(f.row(QStringLiteral("Table 2")), HospitalityFloorModel::ActionColumn);
    view->scrollTo(index);
    // Measured after scrolling, for the same reason as in Floor::click(): only a visible row can
    // be grabbed.
    const QRect button = f.dialog()->actionDelegate()->buttonRect(view->visualRect(index), index, action);
    QVERIFY(!button.isEmpty());
    const QImage shot = view->viewport()->grab(button).toImage();
    const QColor want(colour);
    bool found = false;
    for (int y = 0; y < shot.height() && !found; ++y)
        for (int x = 0; x < shot.width() && !found; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Edges are blended with the background, so an exact match is not asked for: the three
            // channel differences together must stay below 40. For #D97706 (217, 119, 6) a pixel
            // of 210, 125, 20 gives 7 + 6 + 14 = 27 and counts. One such pixel is enough.
            found = std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                        std::abs(c.blue() - want.blue()) <
                    40;
        }
    QVERIFY2(found, qPrintable(colour));
}

void TestHospitalityFloor::screens_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    for (const char *screen : {"floor", "split"}) {
        QTest::addRow("%s light", screen) << QString::fromLatin1(screen) << false;
        QTest::addRow("%s dark", screen) << QString::fromLatin1(screen) << true;
    }
}

// The floor with a few busy spaces and a cart waiting, and the split dialog,
// in both themes, saved to be looked at.
void TestHospitalityFloor::screens()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    // Set before the till and the floor are built, so their widgets are created under the theme
    // being pictured. It applies to the whole application and is put back at the end.
    applyTheme(qApp, dark);
    Floor f;
    QVERIFY(f.opened);
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 2));
    QVERIFY(f.ringUp(QStringLiteral("p-tusker"), 3));
    QVERIFY(f.open());
    f.dialog()->guestField()->setText(QStringLiteral("Achieng & friends"));
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("Table 2"))));
    QVERIFY(f.ringUp(QStringLiteral("p-tusker"), 2));
    QVERIFY(f.open());
    f.dialog()->guestField()->setText(QStringLiteral("Mr. Kamau"));
    QVERIFY(f.dialog()->sendCart(f.row(QStringLiteral("Room 101"))));
    // A last cart stays at the till, so the floor is pictured with its order bar; for the split
    // picture it is also what makes the floor ask before replacing the cart.
    QVERIFY(f.ringUp(QStringLiteral("p-wings"), 1));
    QVERIFY(f.open());

    QWidget *shown = f.dialog();
    QImage shot;
    if (screen == QLatin1String("split")) {
        // Yes to replacing the waiting cart; with a No the split dialog would never appear and
        // there would be no picture.
        f.till.questions.yesNo = {true};
        f.till.questions.dialogs = [&shot](QDialog *d) {
            d->resize(620, 420);
            const auto spins = d->findChildren<QDoubleSpinBox *>(QStringLiteral("PayNowQty"));
            if (!spins.isEmpty()) spins[0]->setValue(1);
            QTest::qWait(50);
            // Grabbed inside the handler, because the split dialog exists only while it runs.
            shot = d->grab().toImage();
            // Leaves the dialog as if cancelled, so no split is loaded. The cast makes the
            // returned type the int that result() gives in the other handlers.
            return int(QDialog::Rejected);
        };
        f.dialog()->split(f.row(QStringLiteral("Table 2")));
        f.till.questions.dialogs = nullptr;
    } else {
        // Messages from the sends would otherwise lie over the floor in the picture.
        dropDeskToasts(shown);
        QTest::qWait(50);
        shot = shown->grab().toImage();
    }
    // Still null if the split dialog never came up, as only its handler fills the picture.
    QVERIFY(!shot.isNull());
    // A pixel near the lower left corner, where plain background is expected, must be darker than
    // middle grey in the dark theme and not in the light one. This catches a theme that was not
    // applied.
    QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
    const QString folder = shotFolder();
    QDir().mkpath(folder);
    QVERIFY(
        shot.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(screen, dark ? "dark" : "light"))));
    // The dialog goes before the theme changes back, so it is not restyled just to be destroyed.
    f.close();
    applyTheme(qApp, false);
}

// Makes the QApplication that the widgets need and runs the private slots. The moc file is
// included below because classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestHospitalityFloor)
#include "tst_hospitalityfloor.moc"
