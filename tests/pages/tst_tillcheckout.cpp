// Finishing a sale at the till, driven as a cashier would: the cash dialog
// with its note buttons and change, a split tender with change, a wallet sale
// whose draw fails, a voucher that redeems only what it gave, credit over the
// limit with and without a manager's PIN, a reused M-Pesa code in a split
// leg, a return of part of a sale and the kitchen ticket read back.
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "TillPageFixture.h"

#include "SqliteProbe.h"
#include "pages/pos/DeskPieces.h"
#include "records/SalesModules.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Text that is empty or not valid JSON gives an empty object, so a missing key reads as 0 or an
// empty string and the comparison on it fails.
QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

// A button by the text it shows ("&&" shows as "&").
QPushButton *buttonByText(QWidget *parent, const QString &text)
{
    // The whole caption must match, leading spaces included. Callers may pass the raw text, as in
    // "  Confirm && Complete Sale", or the text as shown, as in "Issue Credit Note & Restock".
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text || QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text)
            return b;
    // Null when no caption matches, so a caption changed in a dialog has to be changed in the
    // literals of these tests too.
    return nullptr;
}

// The Approve dialog answered with a manager and a PIN.
int answerManager(QDialog *dialog, const QString &pin)
{
    // A dialog without these two fields, or one with no approver to pick, is turned down
    // untouched. The combo stays on the approver it opened with, so the tests save a single
    // manager.
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("ApproverCombo"));
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("ApproverPin"));
    if (!combo || !edit || combo->count() == 0) return QDialog::Rejected;
    QTest::keyClicks(edit, pin);
    QTest::mouseClick(buttonByText(dialog, QStringLiteral("Approve")), Qt::LeftButton);
    // The result is still Rejected unless the click accepted the dialog, so a wrong PIN comes back
    // to the page as a refusal.
    return dialog->result();
}

} // namespace

// Runs each test on a fresh fixture. A test fills the cart, sets f->questions.dialogs and
// f->questions.yesNo, and only then starts the checkout: the handler is given each dialog while
// that call is still running, and its return value stands for the cashier's answer. What the
// handler saw goes into locals captured by reference, which are checked after the call returns.
class TestTillCheckout : public QObject {
    Q_OBJECT
    std::unique_ptr<TillPageFixture> f;

    // A failed QVERIFY leaves only the helper it stands in. The test is marked as failed but goes
    // on to its next statement.
    void scan(const QString &code) { QVERIFY(f->page()->handleScannedCode(code)); }
    // Types through key events and does not clear the field first, so the text is added to
    // whatever is already there.
    void typeInto(const QString &part, const QString &text)
    {
        auto *edit = f->find<QLineEdit>(part);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Qt fires a window shortcut only in the active window, so the page is activated and waited
    // for before the key is sent.
    void pressF9()
    {
        f->page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->page()));
        QTest::keyClick(f->page(), Qt::Key_F9);
    }
    void choose(const QString &method) { QTest::mouseClick(f->chip(method), Qt::LeftButton); }
    // Called without a kind where a test counts the posted documents whatever their type. A credit
    // sale, for one, is found as an invoice and not as a receipt.
    std::vector<FinancialDocument> sales(const QString &kind = QString())
    {
        return f->vault()->listDocuments(kTillTenant, kind);
    }
    // An unknown id gives -1, which no test expects, so a missing item cannot pass for one that is
    // sold out.
    double stockOf(const QString &id)
    {
        for (const InventoryItem &i : f->vault()->listInventoryItems(kTillTenant, false))
            if (i.id == id) return i.stock_qty;
        return -1;
    }
    bool audited(const QString &eventType)
    {
        for (const SecurityAuditEvent &e : f->vault()->listSecurityAuditEvents(kTillTenant, 200))
            if (e.event_type == eventType) return true;
        return false;
    }
    // The role is passed as an id, so a role made by a test, such as r-till, is saved before its
    // staff member. The PIN is kept only as a hash; a test that answers the approval must hold the
    // plain digits itself.
    void addStaff(const QString &id, const QString &name, const QString &role, const QString &pin)
    {
        StaffMember m;
        m.id = id;
        m.tenant_id = kTillTenant;
        m.name = name;
        m.employee_id = id.toUpper();
        m.role_id = role;
        m.role_name = role;
        m.position = role;
        m.login_pin_hash = VaultDatabase::hashStaffPin(pin);
        QVERIFY(f->vault()->saveStaffMember(m, false));
    }
    // Items from product() carry tax: two loaves at 100 come to 232, which is 16% on top. Clearing
    // both the rate and the flag makes the amount due equal the price, so the cash sums in the
    // tests stay round.
    InventoryItem untaxed(const QString &id, const QString &name, double price, const QString &barcode)
    {
        InventoryItem p = product(id, name, price);
        p.tax_rate = 0;
        p.is_taxable = false;
        p.barcode = barcode;
        return p;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // another row's cart, staff or page.
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        // The vault's clock is pinned before anything is saved, so what it derives from the time
        // does not depend on when the tests run.
        f->vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), QTime(15, 30), Qt::LocalTime));
        // The barcode of each untaxed item is its price: scanning 1250 puts KES 1,250 in the cart.
        // The taxed loaf breaks the pattern with 1001, since 1000 is the grill pan.
        QVERIFY(f->save(untaxed(QStringLiteral("p-tv"), QStringLiteral("Smart TV Stand"), 1250, "1250")));
        QVERIFY(f->save(untaxed(QStringLiteral("p-grill"), QStringLiteral("Grill Pan"), 1000, "1000")));
        QVERIFY(f->save(untaxed(QStringLiteral("p-lamp"), QStringLiteral("Desk Lamp"), 300, "300")));
        QVERIFY(f->save(untaxed(QStringLiteral("p-kettle"), QStringLiteral("Kettle"), 500, "500")));
        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 100);
        bread.barcode = QStringLiteral("1001");
        QVERIFY(f->save(bread));
        // Opened last, so the items and the clock are in place before the page reads either.
        QVERIFY(f->openPage());
    }
    // Also called after a test that failed halfway, so the page and its vault are gone before the
    // next one starts.
    void cleanup() { f.reset(); }

    void cashDueShowsNotesAndChange()
    {
        scan(QStringLiteral("1250"));
        QStringList captions;
        QString changeShown;
        f->questions.dialogs = [&](QDialog *d) {
            // Any other dialog is cancelled, which leaves the captions empty and makes the test
            // fail on them.
            if (d->objectName() != QLatin1String("CashTenderDialog")) return int(QDialog::Rejected);
            // The note buttons are told apart by a property and not by caption, so the comparison
            // below also catches a button too many.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->property("quickCash").isValid()) captions << b->text();
            // 2,000 handed over for 1,250 leaves 750 to give back.
            QTest::mouseClick(buttonByText(d, QStringLiteral("KES 2,000")), Qt::LeftButton);
            // Read before Return closes the dialog, while the cashier would still see it.
            changeShown = d->findChild<QLabel *>(QStringLiteral("ChangeAmount"))->text();
            // Sent to whatever has the focus after the click on a note, which shows that Enter
            // completes the sale from there.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            return d->result();
        };
        pressF9();
        // The exact amount comes first, then rising round sums. None of them is below the 1,250
        // due, so every button offers enough to pay.
        QCOMPARE(captions, (QStringList{"Exact (1,250.00)", "KES 1,300", "KES 1,400", "KES 1,500",
                                        "KES 2,000", "KES 5,000"}));
        QCOMPARE(changeShown, QStringLiteral("KES 750.00"));
        const auto posted = sales(QStringLiteral("receipt"));
        QCOMPARE(posted.size(), std::size_t(1));
        QCOMPARE(metaOf(posted[0]).value("cash_tendered").toDouble(), 2000.0);
        QCOMPARE(metaOf(posted[0]).value("change_due").toDouble(), 750.0);
        QVERIFY(f->page()->cartLines().empty());
        // The reminder is on the page itself, so the change can still be read once the dialog has
        // closed and the cart is empty.
        QVERIFY(f->find<QFrame>(QStringLiteral("changeReminder"))->isVisible());
        QVERIFY(f->text(QStringLiteral("changeReminderText"))
                    .endsWith(QStringLiteral("GIVE CHANGE: KES 750.00")));
        // Entry 0 of the toast is its title and entry 1 the detail line, which the return test
        // below reads.
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("Sale completed — ") + posted[0].doc_number);
    }

    void shortCashKeepsConfirmOff()
    {
        scan(QStringLiteral("1250"));
        // Starts as true so that the test fails if the dialog never opens and the handler never
        // runs.
        bool confirmEnabled = true;
        QString hint;
        f->questions.dialogs = [&](QDialog *d) {
            setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField")),
                     QStringLiteral("1000"));
            // Uses the raw caption with its doubled "&&" and leading spaces, which buttonByText
            // matches as it stands.
            confirmEnabled =
                buttonByText(d, QStringLiteral("  Confirm Cash && Complete Sale (Enter)"))->isEnabled();
            hint = d->findChild<QLabel *>(QStringLiteral("ChangeHint"))->text();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("completeSale")), Qt::LeftButton);
        QVERIFY(!confirmEnabled);
        // 1,250 due less 1,000 entered is 250 short. The hint names both the gap and the least
        // amount that will do.
        QCOMPARE(hint, QStringLiteral(
                           "Customer is short by KES 250.00. Enter at least KES 1,250.00 to complete cash "
                           "sale."));
        QVERIFY(sales().empty());
        // Cancelling the tender leaves the cart as it was, so the cashier can start again without
        // scanning.
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
    }

    void splitGivesChange()
    {
        scan(QStringLiteral("1000"));
        choose(QStringLiteral("Split"));
        QString status;
        f->questions.dialogs = [&](QDialog *d) {
            if (d->objectName() != QLatin1String("SplitTenderDialog")) return int(QDialog::Rejected);
            // The legs add up to 1,100 against 1,000 due. M-Pesa covers exactly 600, so the 100
            // over can only come out of the cash.
            setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitMpesa")), QStringLiteral("600"));
            setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitCash")), QStringLiteral("500"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitPhone")),
                             QStringLiteral("0712 345 678"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitCode")),
                             QStringLiteral("sjk84l92pq"));
            // Read before the click, since it tells the cashier what to hand back before the sale
            // is completed.
            status = d->findChild<QLabel *>(QStringLiteral("SplitStatus"))->text();
            QTest::mouseClick(buttonByText(d, QStringLiteral("Complete Split Sale")), Qt::LeftButton);
            return d->result();
        };
        pressF9();
        QCOMPARE(status, QStringLiteral("✓ Balanced — Cash Change to Give Customer: KES 100.00"));
        const auto posted = sales(QStringLiteral("receipt"));
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted[0]);
        const QJsonArray legs = meta.value("split_tenders").toArray();
        // Cash is the first leg although M-Pesa was entered first, so the stored order does not
        // follow the typing.
        QCOMPARE(legs.size(), 2);
        QCOMPARE(legs[0].toObject().value("method").toString(), QStringLiteral("Cash"));
        // The leg holds what the till keeps, 500 less 100 change, so the two legs add up to the
        // sale's 1,000. The 500 handed over is stored apart, as cash_tendered.
        QCOMPARE(legs[0].toObject().value("amount").toDouble(), 400.0);
        QCOMPARE(legs[1].toObject().value("method").toString(), QStringLiteral("M-Pesa Manual"));
        QCOMPARE(legs[1].toObject().value("amount").toDouble(), 600.0);
        // The spaces are dropped and the leading 0 becomes 254, so 0712 345 678 is stored as
        // 254712345678. The code below is stored in capitals in the same way.
        QCOMPARE(legs[1].toObject().value("phone").toString(), QStringLiteral("254712345678"));
        QCOMPARE(legs[1].toObject().value("reference").toString(), QStringLiteral("SJK84L92PQ"));
        QCOMPARE(meta.value("cash_tendered").toDouble(), 500.0);
        QCOMPARE(meta.value("change_due").toDouble(), 100.0);
        // The leg's code is in the reference index.
        FinancialDocument found;
        // Searched in small letters although it is stored in capitals, so the lookup must not
        // depend on case.
        QVERIFY(
            f->vault()->findDocumentByPaymentReference(kTillTenant, QStringLiteral("sjk84l92pq"), &found));
        QCOMPARE(found.doc_number, posted[0].doc_number);
    }

    void reusedCodeInSplitLegIsRefused_data()
    {
        // askManager is the answer to the duplicate question, and the PIN matters only when it is
        // yes. A declined question ends the attempt before any approval dialog.
        QTest::addColumn<bool>("askManager");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("posted");
        QTest::addRow("cashier declines") << false << QString() << false;
        QTest::addRow("wrong manager PIN") << true << QStringLiteral("0000") << false;
        QTest::addRow("manager approves") << true << QStringLiteral("4321") << true;
    }
    void reusedCodeInSplitLegIsRefused()
    {
        QFETCH(bool, askManager);
        QFETCH(QString, pin);
        QFETCH(bool, posted);
        // Without a manager on file the approval dialog would have nobody to pick, and
        // answerManager would turn it down even with the right PIN.
        addStaff(QStringLiteral("m-wanjiru"), QStringLiteral("Wanjiru"), QStringLiteral("manager"),
                 QStringLiteral("4321"));
        // An earlier sale paid by a single manual M-Pesa tender.
        scan(QStringLiteral("300"));
        choose(QStringLiteral("M-Pesa Manual"));
        f->questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPhone")),
                             QStringLiteral("0712345678"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaCode")),
                             QStringLiteral("QWE12RT45Y"));
            QTest::mouseClick(buttonByText(d, QStringLiteral("  Confirm && Complete Sale")), Qt::LeftButton);
            return d->result();
        };
        pressF9();
        QCOMPARE(sales().size(), std::size_t(1));

        scan(QStringLiteral("1000"));
        choose(QStringLiteral("Split"));
        bool stayedOpen = false;
        // Set after the first sale is posted, so the answer is there for the duplicate question of
        // the second.
        f->questions.yesNo = {askManager};
        f->questions.dialogs = [&](QDialog *d) {
            // The approval opens while the click on "Complete Split Sale" is still being handled,
            // so this handler is entered a second time, for the inner dialog, before the outer
            // call goes on.
            if (d->objectName() == QLatin1String("ManagerApproval")) return answerManager(d, pin);
            setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitCash")), QStringLiteral("500"));
            setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitMpesa")), QStringLiteral("500"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitPhone")),
                             QStringLiteral("0712345678"));
            // The code of the first sale in small letters: it must still be recognised as used.
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitCode")),
                             QStringLiteral("qwe12rt45y"));
            QTest::mouseClick(buttonByText(d, QStringLiteral("Complete Split Sale")), Qt::LeftButton);
            // By now the duplicate question and any approval have been answered, so the result
            // already tells whether the split was accepted.
            if (d->result() == QDialog::Accepted) return int(QDialog::Accepted);
            // A refused code must leave the split dialog open with its entries, so that the
            // cashier can correct the code. This is read before returning Rejected.
            stayedOpen = d->isVisible();
            return int(QDialog::Rejected);
        };
        pressF9();
        QVERIFY(f->questions.asked.contains(QStringLiteral("Duplicate M-Pesa Transaction Code")));
        // The first sale counts as one, and only an approved duplicate adds the second.
        QCOMPARE(sales().size(), std::size_t(posted ? 2 : 1));
        QCOMPARE(stayedOpen, !posted);
        QCOMPARE(audited(QStringLiteral("mpesa_duplicate_override")), posted);
        // A wrong PIN leaves its own audit entry. A cashier who declines never gets as far as a
        // PIN, so that row is left out.
        if (askManager && !posted) QVERIFY(audited(QStringLiteral("manager_approval_failed")));
    }

    // A role without the right to sell is refused by the page, and the same
    // sale posted straight to the data layer is refused there too.
    void checkoutNeedsTheRight()
    {
        // Scanned while the role still allows it, so there is a filled cart to try to sell.
        scan(QStringLiteral("1250"));
        StaffRole role;
        role.id = QStringLiteral("r-browser");
        role.tenant_id = kTillTenant;
        role.name = QStringLiteral("Browser");
        // In these levels 2 is full use and 1 is view only. Checkout alone is held at 1, so the
        // refusal comes from that right and not from losing the till or the catalogue.
        role.permissions_json = QStringLiteral("{\"pos\":2,\"pos.catalog\":2,\"pos.checkout\":1}");
        QVERIFY(f->vault()->saveRole(role, false));
        f->vault()->setActiveRoleOverride(role.id);
        // Sent by hand after the override, so that the page works out its buttons again for the
        // new role.
        emit f->vault()->permissionsChanged();
        f->questions.dialogs = [](QDialog *d) { return int(d->result()); };
        const std::vector<CartLine> cart = f->page()->cartLines();

        auto *complete = f->find<QPushButton>(QStringLiteral("completeSale"));
        QVERIFY(!complete->isEnabled());
        QCOMPARE(complete->toolTip(), QStringLiteral("View-only access for your current role"));
        pressF9();
        QVERIFY(sales(QStringLiteral("receipt")).empty());

        FinancialDocument doc;
        doc.tenant_id = kTillTenant;
        doc.doc_type = QStringLiteral("receipt");
        doc.payment_method = QStringLiteral("Cash");
        QString error;
        // Skips the page and hands the vault the same cart, so the refusal here cannot be owed to
        // the disabled button.
        QVERIFY(!f->vault()->completeTillSale(doc, cart, CheckoutDraws{}, &error));
        QCOMPARE(error, QStringLiteral("Your current role is not permitted to complete sales."));
        QVERIFY(sales(QStringLiteral("receipt")).empty());
        // The stock is still at its opening 50, so the refused call took nothing off the shelf.
        QCOMPARE(stockOf(QStringLiteral("p-tv")), 50.0);
    }

    void walletDrawFailurePostsNothing()
    {
        Customer c;
        c.id = QStringLiteral("c-amani");
        c.tenant_id = kTillTenant;
        c.name = QStringLiteral("Amani Wekesa");
        c.phone = QStringLiteral("0711222333");
        QVERIFY(f->vault()->saveCustomer(c, false));
        // The wallet is filled before the trigger exists, because the trigger would refuse this
        // change of balance too.
        QVERIFY(f->vault()->topUpCustomerWallet(kTillTenant, c.id, QStringLiteral("Cash"), QString(), nullptr,
                                                1000));
        scan(QStringLiteral("500"));
        typeInto(QStringLiteral("customerName"), c.name);
        QVERIFY(f->page()->customerMatched());
        choose(QStringLiteral("Wallet"));
        // Writes out a pending draft now, so that saving it later is not what runs into the
        // trigger.
        f->page()->flushCartDraft();
        // The top-up issued a receipt of its own.
        const std::size_t receipts = sales(QStringLiteral("receipt")).size();
        // The wallet's stored balance refuses to change, as a full disk would.
        SqliteProbe probe(f->vault()->databasePath());
        // ABORT undoes only the failing statement and leaves the transaction open, so it falls to
        // the vault to take back the receipt and the stock movement around it. Inserts are not
        // caught, only updates.
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_kv BEFORE UPDATE ON secure_kv "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
        pressF9();
        // Document count, stock and balance are checked together, because a sale that was half
        // undone would show in just one of them.
        QCOMPARE(sales(QStringLiteral("receipt")).size(), receipts);
        QCOMPARE(stockOf(QStringLiteral("p-kettle")), 50.0);
        QCOMPARE(f->vault()->customerWalletBalance(kTillTenant, c.id), 1000.0);
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("Unable to complete sale"));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1)); // kept for another try
        QVERIFY(probe.exec(QStringLiteral("DROP TRIGGER refuse_kv;")));
        // Pressed again with nothing typed in between: the cart, the customer and the Wallet
        // choice must all have outlived the failure. The draw then leaves 1,000 less 500.
        pressF9();
        QCOMPARE(sales(QStringLiteral("receipt")).size(), receipts + 1);
        QCOMPARE(f->vault()->customerWalletBalance(kTillTenant, c.id), 500.0);
    }

    void voucherRedeemsWhatItGave()
    {
        // The hours 0 to 23 cover the whole day, so the 10% applies at the pinned time. It takes
        // 30 off the 300 lamp before the voucher is counted.
        PromoVoucherRule happy;
        happy.rule_type = QStringLiteral("happy_hour");
        happy.title = QStringLiteral("All Day 10%");
        happy.value = 10;
        happy.start_hour = 0;
        happy.end_hour = 23;
        QVERIFY(f->vault()->savePromoVoucherRule(kTillTenant, happy));
        PromoVoucherRule gift;
        gift.rule_type = QStringLiteral("gift_voucher");
        gift.code = QStringLiteral("GIFT-500");
        gift.value = 500;
        QVERIFY(f->vault()->savePromoVoucherRule(kTillTenant, gift));
        scan(QStringLiteral("300"));
        // Typed in small letters against the stored GIFT-500, so the match must not depend on
        // case.
        typeInto(QStringLiteral("voucher"), QStringLiteral("gift-500"));
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("applyVoucher")), Qt::LeftButton);
        // 300 less 30 leaves 270, which the 500 voucher covers in full.
        QCOMPARE(f->page()->amountDue(), 0.0);
        pressF9(); // nothing due: no tender dialog
        QCOMPARE(sales(QStringLiteral("receipt")).size(), std::size_t(1));
        // Stays at -1 if the voucher is no longer listed, which fails the check instead of reading
        // as an empty voucher.
        double left = -1;
        for (const PromoVoucherRule &r : f->vault()->loadPromoVoucherRules(kTillTenant))
            if (r.code == QLatin1String("GIFT-500")) left = r.remaining_balance;
        QCOMPARE(left, 230.0); // 500 less the 270 it took off, not less the cart's 300
        // The code is dropped with the finished sale, so the next customer does not start with it
        // applied.
        QVERIFY(f->page()->appliedVoucherCode().isEmpty());
    }

    void overLimitCredit_data()
    {
        // cashier picks who is at the till, and answer is the reply to the first question. An
        // owner decides with that reply alone, while a cashier's yes only leads on to the
        // manager's PIN.
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("posted");
        QTest::addRow("owner approves") << false << true << QString() << true;
        QTest::addRow("owner cancels") << false << false << QString() << false;
        QTest::addRow("cashier with manager PIN") << true << true << QStringLiteral("4321") << true;
        QTest::addRow("cashier, wrong PIN") << true << true << QStringLiteral("9999") << false;
        QTest::addRow("cashier without a manager") << true << false << QString() << false;
    }
    void overLimitCredit()
    {
        QFETCH(bool, cashier);
        QFETCH(bool, answer);
        QFETCH(QString, pin);
        QFETCH(bool, posted);
        addStaff(QStringLiteral("m-wanjiru"), QStringLiteral("Wanjiru"), QStringLiteral("manager"),
                 QStringLiteral("4321"));
        // A till role that may sell but may only view customer accounts.
        StaffRole till;
        // Customer rights stop at 1, so this role can find the account and sell to it but cannot
        // lift its limit. That is what sends the cashier rows to a manager.
        till.id = QStringLiteral("r-till");
        till.tenant_id = kTillTenant;
        till.name = QStringLiteral("Till Clerk");
        till.slug = QStringLiteral("till_clerk");
        till.permissions_json = QStringLiteral("{\"pos\":2,\"pos.catalog\":2,\"pos.checkout\":2,"
                                               "\"customers\":1,\"customers.directory\":1}");
        QVERIFY(f->vault()->saveRole(till, false));
        addStaff(QStringLiteral("m-otis"), QStringLiteral("Otis"), QStringLiteral("r-till"),
                 QStringLiteral("1111"));
        Customer c;
        c.id = QStringLiteral("c-baraka");
        c.tenant_id = kTillTenant;
        c.name = QStringLiteral("Baraka Hardware");
        c.phone = QStringLiteral("0722000111");
        // 900 is already owed against a limit of 1,000, so a sale of 500 brings the debt to 1,400
        // and goes 400 over.
        c.credit_limit = 1000;
        c.opening_debt = 900;
        QVERIFY(f->vault()->saveCustomer(c, false));
        if (cashier) {
            // The owner rows skip this and keep the operator the fixture starts with. After the
            // switch the page has to be told to read the rights again.
            f->vault()->setActiveOperatorStaffId(QStringLiteral("m-otis"));
            f->page()->applyPermissions();
        }
        scan(QStringLiteral("500"));
        typeInto(QStringLiteral("customerName"), c.name);
        choose(QStringLiteral("Credit"));
        f->questions.yesNo = {answer};
        // Set for every row, but it has work to do only when a cashier goes on to the approval.
        f->questions.dialogs = [&](QDialog *d) { return answerManager(d, pin); };
        pressF9();
        // If no question came up, the toast says why the page stopped, so it is printed with the
        // failure.
        QVERIFY2(!f->questions.asked.isEmpty(), qPrintable(toastOf(f->page()).join(" | ")));
        QCOMPARE(f->questions.asked.value(0),
                 cashier ? QStringLiteral("Customer Credit Limit Exceeded")
                         : QStringLiteral("Approve Over-Limit Credit ('Deni') Sale?"));
        // The title is found only when a cashier answered yes. An owner must never be sent to a
        // second person.
        QCOMPARE(f->questions.asked.contains(QStringLiteral("Manager Approval Required")), cashier && answer);
        QCOMPARE(sales(QStringLiteral("invoice")).size(), std::size_t(posted ? 1 : 0));
        // The override is logged only with a posted sale, so a cancelled or refused attempt leaves
        // no such entry.
        QCOMPARE(audited(QStringLiteral("credit_limit_override")), posted);
        if (posted) QCOMPARE(f->vault()->customerBalanceDue(kTillTenant, c.id), 1400.0);
    }

    void returnTwoOfThree()
    {
        scan(QStringLiteral("1001"));
        scan(QStringLiteral("1001"));
        scan(QStringLiteral("1001"));
        choose(QStringLiteral("Card"));
        pressF9();
        const auto sold = sales(QStringLiteral("receipt"));
        QCOMPARE(sold.size(), std::size_t(1));
        // The three scans take the loaf's stock from 50 to 47, the starting point for the restock
        // below.
        QCOMPARE(stockOf(QStringLiteral("p-bread")), 47.0);
        QString shown;
        f->questions.dialogs = [&](QDialog *d) {
            auto *number = d->findChild<QLineEdit *>(QStringLiteral("ReturnNumberEdit"));
            // Typed in small letters, as a cashier may copy it from the receipt. Return then loads
            // the sale into the table.
            QTest::keyClicks(number, sold[0].doc_number.toLower());
            QTest::keyClick(number, Qt::Key_Return);
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("ReturnLines"));
            // Column 3 holds the quantity to return. The three scans share row 0, so 2 can be
            // entered there.
            setMoney(qobject_cast<QDoubleSpinBox *>(table->cellWidget(0, 3)), QStringLiteral("2"));
            shown = d->findChild<QLabel *>(QStringLiteral("ReturnTotal"))->text();
            QTest::mouseClick(buttonByText(d, QStringLiteral("Issue Credit Note & Restock")), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("return")), Qt::LeftButton);
        // Two loaves at 100 plus 16% tax come to 232, so the refund includes the tax that was
        // paid.
        QCOMPARE(shown, QStringLiteral("KES 232.00"));
        const auto notes = sales(QStringLiteral("credit_note"));
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE(notes[0].grand_total, 232.0);
        QCOMPARE(stockOf(QStringLiteral("p-bread")), 49.0);
        // The toast counts lines and not units: two loaves of one line read as 1 item, although
        // the stock rises by 2 to 49.
        QVERIFY(toastOf(f->page()).value(1).startsWith(
            QStringLiteral("Restocked 1 item(s) · Refund: KES 232.00")));
    }

    // The wizard's total is what the vault will refund: after the line's
    // discount; a line opens at what is left of it to return, so the total
    // beside it is what that quantity refunds.
    void returnShowsWhatIsRefunded_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("earlier"); // units returned before the wizard opens
        QTest::addColumn<QString>("typed");  // the return quantity typed; empty: left at all three
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("refunded"); // 0: no credit note is issued
        // Two loaves at 75 after the discount are 150, and 16% tax makes 174. Without the discount
        // the total would be 232.
        QTest::addRow("a discounted line") << 25.0 << 0.0 << "2"
                                           << "KES 174.00" << 174.0;
        // With two of three returned before, the line opens at 1, and one loaf refunds 116 with
        // nothing typed.
        QTest::addRow("left as it opens, after an earlier return") << 0.0 << 2.0 << ""
                                                                   << "KES 116.00" << 116.0;
        // Nothing is left, so the line opens at 0 and the click on the button must not issue a
        // note for 0.
        QTest::addRow("all of it returned before") << 0.0 << 3.0 << ""
                                                   << "KES 0.00" << 0.0;
        QTest::addRow("what is left") << 0.0 << 2.0 << "1"
                                      << "KES 116.00" << 116.0;
    }
    void returnShowsWhatIsRefunded()
    {
        QFETCH(double, discount);
        QFETCH(double, earlier);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, refunded);
        CartLine bread;
        bread.item = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 100);
        bread.qty = 3;
        bread.discount_percent = discount;
        FinancialDocument sale;
        sale.tenant_id = kTillTenant;
        sale.payment_method = QStringLiteral("Card");
        // The vault fills in the sale it is given, and the earlier return below relies on that
        // when it reads the posted line's name.
        QVERIFY(f->vault()->postTillSale(sale, {bread}));
        if (earlier > 0) {
            PosReturnLine back;
            back.item_id = bread.item.id;
            back.name = sale.line_items[0].name;
            back.qty = earlier;
            QVERIFY(f->vault()->recordPosReturn(kTillTenant, sale, {back}, QString(), QString()));
        }
        // The earlier return has issued a credit note of its own. Its id is kept so that only
        // notes made by the wizard are counted.
        QStringList before;
        for (const FinancialDocument &d : sales(QStringLiteral("credit_note")))
            before << d.id;
        QString label;
        // Both starting values are wrong on purpose, so the checks fail if the wizard never opens.
        double opensAt = -1;
        bool refusalShown = true;
        f->questions.dialogs = [&](QDialog *d) {
            // No number is typed here, so the table must already show the last sale when the
            // wizard opens.
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("ReturnLines"));
            auto *field = qobject_cast<QDoubleSpinBox *>(table->cellWidget(0, 3));
            // Read before anything is typed, since this is the quantity the wizard proposes by
            // itself.
            opensAt = field->value();
            if (!typed.isEmpty()) setMoney(field, typed);
            label = d->findChild<QLabel *>(QStringLiteral("ReturnTotal"))->text();
            // isVisibleTo asks whether the label would show with its dialog, so the answer does
            // not depend on the dialog being on screen.
            refusalShown = d->findChild<QLabel *>(QStringLiteral("ReturnRefusal"))->isVisibleTo(d);
            QTest::mouseClick(buttonByText(d, QStringLiteral("Issue Credit Note & Restock")), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("return")), Qt::LeftButton);
        QCOMPARE(label, shown);
        QCOMPARE(opensAt, 3.0 - earlier);
        QVERIFY(!refusalShown);
        std::vector<double> issued;
        for (const FinancialDocument &d : sales(QStringLiteral("credit_note")))
            if (!before.contains(d.id)) issued.push_back(d.grand_total);
        // Compares the whole list, so a second note is caught as well as a wrong amount.
        QCOMPARE(issued, refunded > 0 ? std::vector<double>{refunded} : std::vector<double>{});
    }

    // An invoice nothing was paid on refunds nothing: the wizard says why
    // beside its total, and no credit note is issued.
    void returnSaysWhyNothingIsRefunded()
    {
        // Saved straight to the vault with a total of 1,000 and no payment set on it, so goods
        // were billed but there is no money to give back.
        FinancialDocument invoice;
        invoice.id = VaultDatabase::newUuid();
        invoice.local_uuid = invoice.id;
        invoice.tenant_id = kTillTenant;
        invoice.doc_type = QStringLiteral("invoice");
        invoice.status = QStringLiteral("sent");
        invoice.doc_number = f->vault()->nextDocumentNumber(kTillTenant, invoice.doc_type);
        invoice.currency = QStringLiteral("KES");
        DocumentLineItem line;
        line.item_id = QStringLiteral("p-bread");
        line.name = QStringLiteral("Bread");
        line.qty = 10;
        line.unit_price = 100;
        invoice.line_items = {line};
        invoice.subtotal = invoice.grand_total = 1000;
        QVERIFY(f->vault()->saveDocument(invoice, false));
        QString label, refusal;
        double opensAt = -1;
        f->questions.dialogs = [&](QDialog *d) {
            auto *number = d->findChild<QLineEdit *>(QStringLiteral("ReturnNumberEdit"));
            QTest::keyClicks(number, invoice.doc_number);
            QTest::keyClick(number, Qt::Key_Return);
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("ReturnLines"));
            opensAt = qobject_cast<QDoubleSpinBox *>(table->cellWidget(0, 3))->value();
            label = d->findChild<QLabel *>(QStringLiteral("ReturnTotal"))->text();
            auto *why = d->findChild<QLabel *>(QStringLiteral("ReturnRefusal"));
            // A hidden label counts as empty text, so a reason that is filled in but not shown
            // fails the check below.
            refusal = why->isVisibleTo(d) ? why->text() : QString();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("return")), Qt::LeftButton);
        // All ten units are offered although the total is 0: how many can come back and how much
        // can be paid back are worked out apart.
        QCOMPARE(opensAt, 10.0);
        QCOMPARE(label, QStringLiteral("KES 0.00"));
        QVERIFY2(refusal.startsWith(QStringLiteral("Nothing more can be refunded on ") + invoice.doc_number),
                 qPrintable(refusal));
        QVERIFY(sales(QStringLiteral("credit_note")).empty());
    }

    void kitchenTicketReadsBack()
    {
        HospitalityTab tab;
        tab.id = QStringLiteral("t-4");
        tab.tenant_id = kTillTenant;
        tab.space_name = QStringLiteral("Table 4/VIP");
        tab.waiter_name = QStringLiteral("Kevin");
        // No station is set on this line, and it still has to come out on the kitchen's ticket,
        // marked [KIT].
        KitchenOrderLine choma;
        choma.name = QStringLiteral("Nyama Choma");
        // Just off a whole number, to show that the ticket prints 2x and not 2.004.
        choma.qty = 2.004;
        choma.notes = QStringLiteral("well done");
        KitchenOrderLine tusker;
        tusker.name = QStringLiteral("Tusker Lager");
        tusker.qty = 1.5;
        tusker.station = QStringLiteral("bar");
        tab.items = {choma, tusker};
        QVERIFY(f->vault()->saveHospitalityTab(kTillTenant, tab));
        // The space and the slash each become an underscore. A slash left in a file name would be
        // taken for a folder.
        QCOMPARE(orderTicketSafeName(tab.space_name), QStringLiteral("Table_4_VIP"));
        // Three more lines add 30 mm, so each line takes 10 mm of paper: 115 for two and 145 for
        // five.
        QCOMPARE(orderTicketPageHeightMm(2), 115.0);
        QCOMPARE(orderTicketPageHeightMm(5), 145.0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kot.pdf"));
        QVERIFY(f->page()->renderOrderTicketPdf(tab, QStringLiteral("kitchen"), path));
        // The ticket is marked as sent only after it was rendered, so the first print is not a
        // reprint.
        QVERIFY(f->vault()->markTabLinesSent(kTillTenant, tab.id, QStringLiteral("kitchen")));
        // Everything for the kitchen was sent: the next ticket is a reprint.
        HospitalityTab stored;
        // Loaded again because the local tab was not changed by the marking and still holds its
        // lines as unsent.
        for (const HospitalityTab &t : f->vault()->loadHospitalityTabs(kTillTenant))
            if (t.id == tab.id) stored = t;
        bool reprint = false;
        // With nothing new for the kitchen, the line already sent is returned again and flagged,
        // so a lost ticket can be printed a second time.
        QCOMPARE(orderTicketLines(stored, QStringLiteral("kitchen"), &reprint).size(), std::size_t(1));
        QVERIFY(reprint);
        // No line belongs to this station, so the call returns false and must not leave an empty
        // file behind.
        QVERIFY(!f->page()->renderOrderTicketPdf(tab, QStringLiteral("pastry"), dir.filePath("none.pdf")));
        QVERIFY(!QFile::exists(dir.filePath("none.pdf")));

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Placed after the checks that need no outside tool, so those have already run when the
        // rest is skipped.
        if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed; the ticket's text was not read back");
        QProcess read;
        // -layout keeps words that stand on one printed line together, which the checks on whole
        // phrases need. The "-" sends the text to standard output.
        read.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(read.waitForFinished(20000));
        const QString text = QString::fromUtf8(read.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("KITCHEN ORDER TICKET (KOT)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("TABLE 4/VIP")));
        QVERIFY(text.contains(QStringLiteral("Server: Kevin")));
        QVERIFY(text.contains(QStringLiteral("2x")));
        QVERIFY(text.contains(QStringLiteral("[KIT] Nyama Choma")));
        QVERIFY(text.contains(QStringLiteral("Note: well done")));
        // The second line belongs to the bar, so neither its name nor its count may appear on the
        // kitchen's ticket.
        QVERIFY(!text.contains(QStringLiteral("Tusker")));
        QVERIFY(text.contains(QStringLiteral("Total Lines: 1")));
    }

    void deskPieces()
    {
        // Declared first so that it is destroyed last: the combo and spin boxes below are its
        // children but live on the stack, and they must be gone before it deletes the children it
        // still has.
        QWidget desk;
        QLabel *value = nullptr;
        QFrame *panel = createCounterPanel(&desk, QStringLiteral("OCCUPIED TABLES / ROOMS"), &value,
                                           QStringLiteral("#8B5CF6"));
        QCOMPARE(panel->objectName(), QStringLiteral("SubtlePanel"));
        QVERIFY(value);
        QCOMPARE(value->text(), QStringLiteral("0"));
        QVERIFY(value->styleSheet().contains(QStringLiteral("color: #8B5CF6;")));

        QComboBox trip(&desk);
        trip.addItem(QStringLiteral("Two-Way (Morning & Evening)"), QStringLiteral("two_way"));
        trip.addItem(QStringLiteral("One-Way Only"), QStringLiteral("one_way"));
        QDoubleSpinBox tariff(&desk), paid(&desk);
        // A QDoubleSpinBox stops at 99.99 by default, which would cut the fares below short.
        tariff.setRange(0, 1e9);
        paid.setRange(0, 1e9);
        paid.setValue(5000); // typed by the cashier, overwritten below
        // Connected after the items are added, because the first addItem already changes the
        // current index.
        QObject::connect(&trip, &QComboBox::currentIndexChanged, &desk,
                         [&]() { applySchoolBusTripMode(&trip, &tariff, &paid); });
        // One way sets both fields to 11,000, so the 5,000 typed before is replaced. Going back to
        // two-way brings 18,000.
        trip.setCurrentIndex(1);
        QCOMPARE(tariff.value(), 11000.0);
        QCOMPARE(paid.value(), 11000.0);
        trip.setCurrentIndex(0);
        QCOMPARE(paid.value(), 18000.0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("dark");
        // Three methods in two themes make six rows, each with its own picture.
        for (const char *method : {"Cash", "Split", "M-Pesa Manual"}) {
            QTest::addRow("%s light", method) << QString::fromLatin1(method) << false;
            QTest::addRow("%s dark", method) << QString::fromLatin1(method) << true;
        }
    }
    void screenshots()
    {
        QFETCH(QString, method);
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        scan(QStringLiteral("1250"));
        choose(method);
        QImage shot;
        f->questions.dialogs = [&](QDialog *d) {
            // Lets pending layout and paint events run, so the picture shows the finished dialog.
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        pressF9();
        // The theme belongs to the whole application. It is set back before the checks, which
        // return at once on failure and would leave the next test in the dark.
        applyTheme(qApp, false);
        QVERIFY2(!shot.isNull(), "the dialog was not shown");
        // Samples the dialog's background near its bottom left corner. A grey value under 128
        // counts as dark and must agree with the theme asked for.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        // Makes a plain file name: "M-Pesa Manual" in the dark theme is saved as
        // checkout-m-pesa-manual-dark.png.
        QString name = method.toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(shot.save(
            QDir(folder).filePath(QStringLiteral("checkout-%1-%2.png")
                                      .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTillCheckout)
#include "tst_tillcheckout.moc"
