// Keeping and paying for a sale at the till: holding and recalling carts,
// the cart draft across a restart, the payment chips the settings switch on,
// the change line and the cash drawer slips.
#include "TillPageFixture.h"

#include "records/CashModules.h"
#include "records/LedgerAccounts.h"
#include "services/hardware/HardwareManager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>

using namespace solvanta;
using namespace solvanta::test;

// Drives a real till page with scans, typed text, clicks and F4, then checks both what the page
// shows and what the vault stored. Before each test init() builds a new fixture with a fixed clock
// and four products; the test opens the page itself, so settings or a draft can be put in the
// vault first. Questions and dialogs are answered from f->questions, which has to be filled before
// the action that raises them, because the answer is taken while the click or key is still being
// handled. Expected amounts follow from the catalogue in init(): a Bread comes to 116 with tax,
// the other goods to their plain price.
class TestTillHold : public QObject {
    Q_OBJECT
    std::unique_ptr<TillPageFixture> f;

    // A failed QVERIFY returns from this helper only. The test is marked as failed but its next
    // lines still run, so a bad scan can bring further failures after it.
    void scan(const QString &code) { QVERIFY(f->page()->handleScannedCode(code)); }
    void typeInto(const QString &part, const QString &text)
    {
        // The text arrives as key presses, so textEdited fires as it does for a cashier; setText()
        // would not emit it. Nothing is cleared first: the keys add to what the field already
        // holds.
        auto *edit = f->find<QLineEdit>(part);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void pressF4()
    {
        // Qt matches shortcuts against the active window, so the page has to be active before the
        // key is sent. Without the wait the result would depend on how quickly the window system
        // hands over the focus.
        f->page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->page()));
        QTest::keyClick(f->page(), Qt::Key_F4);
    }
    QJsonObject storedDraft() const
    {
        // A missing or emptied draft parses to an empty object, so its "items" read as an array of
        // size 0. That lets a test poll this while the draft is still unwritten.
        return QJsonDocument::fromJson(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft")).toUtf8())
            .object();
    }
    // Clicks a button of the recall list's row (0: Resume, 1: discard).
    static int clickRecallRow(QDialog *dialog, int row, int button)
    {
        // Runs as the scripted answer to the recall dialog. A missing table or row ends as
        // Rejected, so the test goes on to fail at its own comparisons instead of crashing here.
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("RecallTable"));
        if (!table || row >= table->rowCount()) return QDialog::Rejected;
        // Column 4 carries a widget with the row's buttons. They are told apart by their order as
        // children alone, so adding or reordering buttons in that cell shifts the indexes the
        // tests pass.
        const auto buttons = table->cellWidget(row, 4)->findChildren<QPushButton *>();
        QTest::mouseClick(buttons.at(button), Qt::LeftButton);
        // The dialog's own slot has run by now, and this hands back whatever result it set, as
        // exec() would.
        return dialog->result();
    }

private slots:
    void init()
    {
        // A new fixture per test gives each one a vault with no parked carts, draft or settings
        // left over from the test before.
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        // The clock stands at 15:30 local time because a hold without any name is labelled with
        // the time of day; holdLabels() expects exactly "15:30".
        f->vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), QTime(15, 30), Qt::LocalTime));
        // Bread keeps the tax settings product() gives it, while the other three are made untaxed
        // below. The totals show the rate at work: two Bread and one Rice come to 532, which is
        // 200 x 1.16 + 300.
        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 100);
        bread.barcode = QStringLiteral("1001");
        InventoryItem rice = product(QStringLiteral("p-rice"), QStringLiteral("Rice 5kg"), 300);
        rice.barcode = QStringLiteral("1005");
        rice.is_taxable = false;
        InventoryItem tv = product(QStringLiteral("p-tv"), QStringLiteral("TV"), 1234.5);
        tv.barcode = QStringLiteral("1007");
        tv.is_taxable = false;
        InventoryItem shirt = product(QStringLiteral("p-shirt"), QStringLiteral("T-Shirt"), 500);
        shirt.is_taxable = false;
        // The shirt itself gets no barcode here, only its XL variant does. Scanning 1008 therefore
        // has to find the product through the variant and put the variant's id on the cart line.
        ProductVariant xl;
        xl.id = QStringLiteral("v-xl");
        xl.name = QStringLiteral("XL");
        xl.barcode = QStringLiteral("1008");
        xl.unit_price = 500;
        shirt.variants = {xl};
        for (const InventoryItem &p : {bread, rice, tv, shirt})
            QVERIFY(f->save(p));
    }
    void cleanup() { f.reset(); }

    void holdAndRecall()
    {
        // Follows one sale the whole way: built, held, refused over a busy cart, then resumed. The
        // steps depend on each other, since the recall further down needs the cart parked here.
        QVERIFY(f->openPage());
        scan(QStringLiteral("1001"));
        // The second scan of the same code raises the quantity and adds no line. That is why the
        // parked cart counts 3 items while its JSON has 2 entries.
        scan(QStringLiteral("1001"));
        scan(QStringLiteral("1005"));
        typeInto(QStringLiteral("customerName"), QStringLiteral("Achieng"));
        // The spaces around the answer are there to show that the label is trimmed before it is
        // stored and shown.
        f->questions.texts = {QStringLiteral("  Table 4 ")};
        pressF4();
        QCOMPARE(f->questions.asked.last(), QStringLiteral("Hold / Park Current Sale (F4)"));
        // The label question starts out with the customer's name, so accepting it unchanged files
        // the sale under that name.
        QCOMPARE(f->questions.lastInitial, QStringLiteral("Achieng"));
        QVERIFY(f->page()->cartLines().empty());
        QVERIFY(f->find<QLineEdit>(QStringLiteral("customerName"))->text().isEmpty());
        QCOMPARE(f->find<QPushButton>(QStringLiteral("recall"))->text(), QStringLiteral(" Recall (1)"));
        QCOMPARE(toastOf(f->page()),
                 (QStringList{QStringLiteral("Sale Parked on Hold"),
                              QStringLiteral("Table 4 — click Recall anytime to resume.")}));
        // The draft has to go together with the cart. Were it left behind, a restart would bring
        // back a sale that is also waiting in the parked list.
        QVERIFY(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft")).isEmpty());

        const std::vector<ParkedCart> parked = f->vault()->loadParkedCarts(kTillTenant);
        QCOMPARE(parked.size(), std::size_t(1));
        QCOMPARE(parked[0].label, QStringLiteral("Table 4"));
        QCOMPARE(parked[0].customer_name, QStringLiteral("Achieng"));
        QCOMPARE(parked[0].item_count, 3);
        // 2 x 100 with 16% tax is 232, and the untaxed Rice adds 300. The total is stored with the
        // parked cart, beside the JSON of its lines.
        QCOMPARE(parked[0].grand_total, 532.0);
        const QJsonObject cart = QJsonDocument::fromJson(parked[0].cart_json.toUtf8()).object();
        QCOMPARE(cart.value(QLatin1String("payment_method")).toString(), QStringLiteral("Cash"));
        QCOMPARE(cart.value(QLatin1String("items")).toArray().size(), 2);

        // Resuming over a cart that has items asks first; No keeps both.
        scan(QStringLiteral("1007"));
        f->questions.yesNo = {false};
        // Stays in place for both recall clicks in this test; only the yes or no answer changes
        // between them.
        f->questions.dialogs = [](QDialog *dialog) { return clickRecallRow(dialog, 0, 0); };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        QCOMPARE(f->questions.asked.last(), QStringLiteral("Replace Active Cart?"));
        QCOMPARE(f->questions.lastText,
                 QStringLiteral("Your active cart currently has items. Replace it with \"Table 4\"?"));
        // After No the TV is still the one line in the cart and the parked sale is still in the
        // vault, so declining costs neither of them.
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->vault()->loadParkedCarts(kTillTenant).size(), std::size_t(1));

        // With Yes the TV line is replaced, not merged: the cart has the two lines of the parked
        // sale, and that sale leaves the list so that it can't be resumed twice.
        f->questions.yesNo = {true};
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        QCOMPARE(f->page()->cartLines().size(), std::size_t(2));
        QCOMPARE(f->page()->cartLines()[0].qty, 2.0);
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("customerName"))->text(), QStringLiteral("Achieng"));
        QVERIFY(f->vault()->loadParkedCarts(kTillTenant).empty());
        QCOMPARE(f->find<QPushButton>(QStringLiteral("recall"))->text(), QStringLiteral(" Recall (0)"));
        QCOMPARE(toastOf(f->page()),
                 (QStringList{QStringLiteral("Parked Sale Resumed"), QStringLiteral("Table 4")}));
        // Writes the draft now instead of waiting for the pause. A resumed sale has to be in the
        // draft again, because the vault no longer has it as a parked cart.
        f->page()->flushCartDraft();
        QCOMPARE(storedDraft().value(QLatin1String("items")).toArray().size(), 2);
    }

    void holdLabels_data()
    {
        // Label rules when the cashier gives no usable answer: the customer's name stands in, and
        // without a name the counter and the time do. An answer of three blanks counts as no
        // answer.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("label");
        QTest::addRow("empty answer, no name") << ""
                                               << ""
                                               << "Counter Hold · 15:30";
        QTest::addRow("empty answer keeps the name") << "Baraka"
                                                     << "   "
                                                     << "Baraka";
    }
    void holdLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        QFETCH(QString, label);
        // The same path for both rows; typing an empty name sends no keys at all, so the customer
        // field stays as the page opened it.
        QVERIFY(f->openPage());
        scan(QStringLiteral("1005"));
        typeInto(QStringLiteral("customerName"), name);
        f->questions.texts = {answer};
        pressF4();
        // One cart was held in a vault that started without any, so the front entry is that cart.
        QCOMPARE(f->vault()->loadParkedCarts(kTillTenant).front().label, label);
    }

    void emptyCartHoldOpensRecall()
    {
        QVERIFY(f->openPage());
        // With nothing in the cart F4 turns to the recall list, and with nothing parked either,
        // that ends in a toast. No dialog answer is scripted because none should be asked for.
        pressF4();
        QCOMPARE(toastOf(f->page()),
                 (QStringList{QStringLiteral("No Parked Carts"),
                              QStringLiteral(
                                  "Press Hold (F4) while items are in the cart to park a customer order.")}));
        // A cancelled label parks nothing.
        scan(QStringLiteral("1005"));
        // No text answer is set, so the label question comes back cancelled. The cart then has to
        // keep its line: a cancelled hold must not lose the sale.
        pressF4();
        QVERIFY(f->vault()->loadParkedCarts(kTillTenant).empty());
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
    }

    void discardParkedCart()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1005"));
        f->questions.texts = {QStringLiteral("Aside")};
        pressF4();
        // Button 1 discards the row. The page takes an emptied list as nothing to recall, hence
        // the same toast as for an empty start, and the count on the button falls back to 0.
        f->questions.dialogs = [](QDialog *dialog) { return clickRecallRow(dialog, 0, 1); };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        QVERIFY(f->vault()->loadParkedCarts(kTillTenant).empty());
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("No Parked Carts"));
        QCOMPARE(f->find<QPushButton>(QStringLiteral("recall"))->text(), QStringLiteral(" Recall (0)"));
    }

    // The draft is written a moment after the last change, at once when the
    // page goes, and brings the sale back on the next start.
    void draftSurvivesRestart()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1001"));
        scan(QStringLiteral("1008"));
        typeInto(QStringLiteral("customerName"), QStringLiteral("Achieng"));
        // Card is picked because Cash is what a new page starts with; restoring Cash would prove
        // nothing.
        QTest::mouseClick(f->chip(QStringLiteral("Card")), Qt::LeftButton);
        // A run of changes is not a write per change.
        QVERIFY(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft")).isEmpty());
        // Closing comes before the pause has run out, so whatever the reopened page shows was
        // written by the close itself.
        f->closePage();

        QVERIFY(f->openPage());
        // Taken only after the page is open again: the reference points into that page's own cart,
        // and the earlier page is gone.
        const std::vector<CartLine> &cart = f->page()->cartLines();
        QCOMPARE(cart.size(), std::size_t(2));
        QCOMPARE(cart[0].item.name, QStringLiteral("Bread"));
        QCOMPARE(cart[1].variant_id, QStringLiteral("v-xl"));
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("customerName"))->text(), QStringLiteral("Achieng"));
        QCOMPARE(f->page()->paymentMethod(), QStringLiteral("Card"));
        QVERIFY(f->chip(QStringLiteral("Card"))->isChecked());
        QVERIFY(!f->find<QFrame>(QStringLiteral("cashPanel"))->isVisible());
        // One taxed Bread at 116 plus the XL shirt at 500. Price and tax setting both have to come
        // through the draft for this to match.
        QCOMPARE(f->text(QStringLiteral("total")), QStringLiteral("KES 616.00"));
    }

    void draftWrittenAfterAPause()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1005"));
        // Retries while the event loop runs, so the page's delayed write gets the time to happen;
        // a plain QCOMPARE would look before it.
        QTRY_COMPARE(storedDraft().value(QLatin1String("items")).toArray().size(), 1);
        scan(QStringLiteral("1001"));
        // Hiding the page (another page shown, the window closed) writes now.
        f->page()->hide();
        // Compared at once and without a retry, which proves that hiding the page wrote the second
        // line without waiting for the pause.
        QCOMPARE(storedDraft().value(QLatin1String("items")).toArray().size(), 2);
    }

    void chips_data()
    {
        // Each row gives the stored settings and the grid cells expected. Five shown methods wrap
        // into rows of three, while four or fewer stay in one row. A method the JSON leaves out
        // keeps its default, so turning off only credit still shows Wallet and Split. With every
        // method off the till falls back to Cash, so that a sale can still be paid.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("shown"); // method@row,column
        QTest::addColumn<bool>("extras");
        QTest::addRow("defaults") << ""
                                  << QStringList{"Cash@0,0", "M-Pesa Manual@0,1", "Card@0,2",
                                                 "Bank Transfer@1,0", "Credit@1,1"}
                                  << true;
        QTest::addRow("cash and card") << "{\"mpesa_manual\":false,\"bank_transfer\":false,\"credit\":false,"
                                          "\"wallet\":false,\"split_tender\":false}"
                                       << QStringList{"Cash@0,0", "Card@0,1"} << false;
        QTest::addRow("four in a row")
            << "{\"credit\":false}"
            << QStringList{"Cash@0,0", "M-Pesa Manual@0,1", "Card@0,2", "Bank Transfer@0,3"} << true;
        QTest::addRow("STK without a verified provider")
            << "{\"mpesa_stk\":true,\"card\":false}"
            << QStringList{"Cash@0,0", "M-Pesa Manual@0,1", "Bank Transfer@0,2", "Credit@0,3"} << true;
        QTest::addRow("all off reads as cash") << "{\"cash\":false,\"mpesa_manual\":false,\"card\":false,"
                                                  "\"bank_transfer\":false,\"credit\":false,\"wallet\":false,"
                                                  "\"split_tender\":false}"
                                               << QStringList{"Cash@0,0"} << false;
    }
    void chips()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, shown);
        QFETCH(bool, extras);
        if (!settings.isEmpty())
            QVERIFY(f->vault()->writeSecureValue(QStringLiteral("pos_payment_methods"), settings));
        // The settings are already stored when the page is built, so this covers the first layout.
        // A change under an open page is the business of methodFallsBackWhenSwitchedOff().
        QVERIFY(f->openPage());
        // This takes the first grid layout found under the page, which has to be the one with the
        // chips. With another grid indexOf() gives -1, the position stays at -1 and the comparison
        // fails with "Cash@-1,-1".
        QGridLayout *grid = f->page()->findChild<QGridLayout *>();
        QVERIFY(grid);
        QStringList got;
        // The list fixes the order of the result, so it has to match the order used in the data
        // rows. Plain "M-Pesa" is included although no row expects it: without a verified provider
        // it must stay hidden.
        for (const QString method : {"Cash", "M-Pesa", "M-Pesa Manual", "Card", "Bank Transfer", "Credit"}) {
            QPushButton *chip = f->chip(method);
            if (!chip->isVisible()) continue;
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(chip), &row, &column, &rowSpan, &columnSpan);
            got << QStringLiteral("%1@%2,%3").arg(method).arg(row).arg(column);
        }
        QCOMPARE(got, shown);
        // Wallet and Split are checked apart because the rows list only the methods of the grid.
        QCOMPARE(f->chip(QStringLiteral("Wallet"))->isVisible(), extras);
        QCOMPARE(f->chip(QStringLiteral("Split"))->isVisible(), extras);
        QCOMPARE(f->page()->paymentMethod(), QStringLiteral("Cash"));
        QVERIFY(f->chip(QStringLiteral("Cash"))->isChecked());
    }

    void methodFallsBackWhenSwitchedOff()
    {
        // Switches off the method that is in use. The page must not stay on a tender whose chip is
        // no longer offered.
        QVERIFY(f->openPage());
        QTest::mouseClick(f->chip(QStringLiteral("Card")), Qt::LeftButton);
        QCOMPARE(f->page()->paymentMethod(), QStringLiteral("Card"));
        QVERIFY(f->vault()->writeSecureValue(QStringLiteral("pos_payment_methods"),
                                             QStringLiteral("{\"card\":false}")));
        // Raised by hand to tell the page that the vault changed. The checks follow at once, so
        // the page has to react within the signal and not at a later turn of the event loop.
        emit f->vault()->dataChanged();
        QCOMPARE(f->page()->paymentMethod(), QStringLiteral("Cash"));
        QVERIFY(f->chip(QStringLiteral("Cash"))->isChecked());
        QVERIFY(f->find<QFrame>(QStringLiteral("cashPanel"))->isVisible());
    }

    void restoredMethod_data()
    {
        // The method named in a draft is matched without regard to case, then checked against what
        // the till offers now. M-Pesa by prompt is not offered here, as no gateway is set, so it
        // falls back to Cash. The last column tells whether the cash panel shows.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("cash");
        QTest::addRow("any letter case") << "m-pesa manual"
                                         << "M-Pesa Manual" << false;
        QTest::addRow("switched off") << "M-Pesa"
                                      << "Cash" << true;
        QTest::addRow("wallet") << "Wallet"
                                << "Wallet" << false;
    }
    void restoredMethod()
    {
        QFETCH(QString, stored);
        QFETCH(QString, method);
        QFETCH(bool, cash);
        // The draft has no items, only a method, so the method has to be restored even when there
        // is no sale to bring back.
        QVERIFY(f->vault()->writeSecureValue(
            QStringLiteral("pos_cart_draft"),
            QStringLiteral("{\"items\":[],\"payment_method\":\"%1\"}").arg(stored)));
        QVERIFY(f->openPage());
        QCOMPARE(f->page()->paymentMethod(), method);
        QVERIFY(f->chip(method)->isChecked());
        QCOMPARE(f->find<QFrame>(QStringLiteral("cashPanel"))->isVisible(), cash);
    }

    void changeDisplay_data()
    {
        // The rows trace the change line against the amount due: for the TV, 1300 - 1234.50 gives
        // 65.50 back and 1000 leaves 234.50 owed. A quick-cash button on an empty field starts
        // from the amount due, so +500 on 300 gives 800. On a filled field it adds to what is
        // there: 250 + 1000 = 1250. With nothing due, typed cash gives no change.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("input"); // typed text, or "#" and a quick-cash caption
        QTest::addColumn<QString>("cashText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addRow("change") << "1007" << QStringList{"1300"} << "1300"
                                << "Change / Balance to Give Back"
                                << "KES 65.50";
        QTest::addRow("owed") << "1007" << QStringList{"1000"} << "1000"
                              << "Short / Balance Still Owed"
                              << "KES 234.50";
        QTest::addRow("exact") << "1007" << QStringList{"#Exact"} << "1234.50"
                               << "Change / Balance to Give Back"
                               << "KES 0.00";
        QTest::addRow("+500 on nothing typed") << "1005" << QStringList{"#+500"} << "800.00"
                                               << "Change / Balance to Give Back"
                                               << "KES 500.00";
        QTest::addRow("+500 twice") << "1005" << QStringList{"#+500", "#+500"} << "1300.00"
                                    << "Change / Balance to Give Back"
                                    << "KES 1,000.00";
        QTest::addRow("+1,000 on typed cash") << "1005" << QStringList{"250", "#+1,000"} << "1250.00"
                                              << "Change / Balance to Give Back"
                                              << "KES 950.00";
        QTest::addRow("nothing typed") << "1005" << QStringList() << ""
                                       << "Change / Balance to Customer"
                                       << "Enter cash above or on Complete Sale";
        QTest::addRow("nothing due") << "" << QStringList{"50"} << "50"
                                     << "Change / Balance to Customer"
                                     << "KES 0.00";
    }
    void changeDisplay()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, input);
        QFETCH(QString, cashText);
        QFETCH(QString, title);
        QFETCH(QString, value);
        QVERIFY(f->openPage());
        if (!code.isEmpty()) scan(code);
        auto *cash = f->find<QLineEdit>(QStringLiteral("cashTendered"));
        for (const QString &step : input) {
            // Steps run in order on the same field, so a button sees what earlier steps left in
            // it.
            if (step.startsWith(QLatin1Char('#'))) {
                QPushButton *quick = nullptr;
                for (QPushButton *b :
                     f->find<QFrame>(QStringLiteral("cashPanel"))->findChildren<QPushButton *>())
                    if (b->text() == step.mid(1)) quick = b;
                // Checked before the click because a caption that no longer matches would leave a
                // null pointer here.
                QVERIFY(quick);
                QTest::mouseClick(quick, Qt::LeftButton);
            } else {
                cash->setFocus();
                QTest::keyClicks(cash, step);
            }
        }
        // Typed text stays as typed ("1300"), while amounts set by a button get two decimals
        // ("800.00").
        QCOMPARE(cash->text(), cashText);
        QCOMPARE(f->text(QStringLiteral("changeTitle")), title);
        QCOMPARE(f->text(QStringLiteral("changeValue")), value);
    }

    void drawerSlips()
    {
        HardwareManager hardware(f->vault());
        PosHardwareConfig config = hardware.loadConfig();
        // With the drawer disabled the pop button gives a toast instead of driving a device, so
        // the test needs no hardware.
        config.cash_drawer_mode = QStringLiteral("disabled");
        hardware.saveConfig(config);
        QVERIFY(f->openPage(&hardware));
        QStringList toasts;
        // Results are collected here and compared after the dialog. QCOMPARE leaves with a plain
        // return, which does not compile in a lambda that returns an int.
        f->questions.dialogs = [&toasts](QDialog *dialog) -> int {
            auto *type = dialog->findChild<QComboBox *>(QStringLiteral("DrawerMovementType"));
            auto *amount = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("DrawerAmount"));
            auto *reason = dialog->findChild<QLineEdit *>(QStringLiteral("DrawerReason"));
            QPushButton *record = nullptr;
            QPushButton *pop = nullptr;
            QPushButton *done = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QLatin1String("  + Record Slip")) record = b;
                if (b->text() == QLatin1String("  Pop Open Physical Drawer")) pop = b;
                if (b->text() == QLatin1String("Done")) done = b;
            }
            reason->setFocus();
            QTest::keyClicks(reason, QStringLiteral("Afternoon drop"));
            // Type and amount are left as the dialog opens them: the slip recorded is a safe drop
            // of 5,000.
            QTest::mouseClick(record, Qt::LeftButton);
            toasts << toastOf(dialog).value(0);
            // The reason field has to be empty after a slip, or the next slip would carry the
            // reason of the one before.
            toasts << QStringLiteral("reason: ") + reason->text();
            // Index 2 is money put in. Its slip is FLOAT-0002, not 0001: the number runs on across
            // the types of slip.
            type->setCurrentIndex(2);
            amount->setValue(2000);
            QTest::mouseClick(record, Qt::LeftButton);
            toasts << toastOf(dialog).value(0);
            QTest::mouseClick(pop, Qt::LeftButton);
            toasts << toastOf(dialog).join(QLatin1Char('|'));
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("DrawerSlips"));
            // The newest slip is listed first, so row 0 is the float and row 1 the drop. The float
            // was given no reason and shows a dash.
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 5; ++c)
                    cells << table->item(r, c)->text();
                toasts << cells.join(QLatin1Char('|'));
            }
            // Money in and money out have different colours, read here from the amount column of
            // both rows.
            toasts << table->item(0, 4)->foreground().color().name() + QLatin1Char(' ') +
                          table->item(1, 4)->foreground().color().name();
            QTest::mouseClick(done, Qt::LeftButton);
            return dialog->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("drawer")), Qt::LeftButton);
        const QString op = f->vault()->currentOperatorName();
        QCOMPARE(toasts,
                 (QStringList{QStringLiteral("Recorded DROP-0001"), QStringLiteral("reason: "),
                              QStringLiteral("Recorded FLOAT-0002"),
                              QStringLiteral("Money Box|Cash drawer trigger is disabled in Settings."),
                              QStringLiteral("FLOAT-0002|CASH_IN|—|%1|+KES 2,000.00").arg(op),
                              QStringLiteral("DROP-0001|SAFE_DROP|Afternoon drop|%1|-KES 5,000.00").arg(op),
                              QStringLiteral("#059669 #d97706")}));
        const std::vector<SecurityAuditEvent> events = f->vault()->listSecurityAuditEvents(kTillTenant, 10);
        // Asking for the drawer to open is recorded even though the disabled drawer did not move.
        QCOMPARE(events.front().event_type, QStringLiteral("drawer_open"));
        QCOMPARE(events.front().summary, QStringLiteral("Manual cash drawer open triggered without sale"));
    }

    // The payout is booked to the expense picked in the dialog; the list
    // starts at the petty-cash expenses and offers only expense accounts.
    void drawerPayoutBookedToThePickedExpense()
    {
        // The accounts have to exist before the dialog opens, since its account list is read from
        // them.
        f->vault()->ensureDefaultChartOfAccounts(kTillTenant);
        QVERIFY(f->openPage());
        QStringList offered;
        f->questions.dialogs = [&offered](QDialog *dialog) -> int {
            auto *type = dialog->findChild<QComboBox *>(QStringLiteral("DrawerMovementType"));
            auto *account = dialog->findChild<QComboBox *>(QStringLiteral("DrawerAccount"));
            auto *amount = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("DrawerAmount"));
            QPushButton *record = nullptr;
            QPushButton *done = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == QLatin1String("  + Record Slip")) record = b;
                if (b->text() == QLatin1String("Done")) done = b;
            }
            // Read before the type is changed: a safe drop offers the safe, and switching to a
            // payout fills the list anew.
            offered << account->itemText(0);
            type->setCurrentIndex(1);
            for (int i = 0; i < account->count(); ++i)
                offered << account->itemData(i).toString();
            // Picked after the type was changed, because the refill would drop an earlier choice.
            account->setCurrentIndex(account->findData(QStringLiteral("6600")));
            amount->setValue(500);
            QTest::mouseClick(record, Qt::LeftButton);
            QTest::mouseClick(done, Qt::LeftButton);
            return dialog->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("drawer")), Qt::LeftButton);
        QCOMPARE(offered.value(0), QStringLiteral("1005 · Cash Safe (Drawer Drops & Float)"));
        QCOMPARE(offered.value(1), QStringLiteral("6450"));
        // The first expense is only a suggestion; another expense can be picked, but accounts 4000
        // and 1000 are not on the list.
        QVERIFY(offered.contains(QStringLiteral("6600")));
        QVERIFY(!offered.contains(QStringLiteral("4000")));
        QVERIFY(!offered.contains(QStringLiteral("1000")));
        const auto slips = f->vault()->loadCashDrawerMovements(kTillTenant);
        QCOMPARE(int(slips.size()), 1);
        QCOMPARE(slips.front().account_code, QStringLiteral("6600"));
        double repairs = 0, drawer = 0;
        for (const LedgerAccount &a : f->vault()->computeAccountBalances(kTillTenant)) {
            if (a.code == QLatin1String("6600")) repairs = a.balance;
            if (a.code == QLatin1String("1000")) drawer = a.balance;
        }
        // Both sides of the entry: the 500 raises the picked expense and lowers the drawer
        // account, which started at nothing and so ends at -500.
        QCOMPARE(repairs, 500.0);
        QCOMPARE(drawer, -500.0);
    }
};

// The test class is declared in this source file, so its moc output is included right below;
// without it the class's meta-object would be undefined at link time.
QTEST_MAIN(TestTillHold)
#include "tst_tillhold.moc"
