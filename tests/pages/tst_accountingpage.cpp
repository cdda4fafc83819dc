// The accounting page driven as an operator would: a bill recorded and paid
// from two accounts through its dialogs, a reconciliation, refusals of a
// second ledger code or supplier name, deletion that asks, rights that hide
// or lock, the journal posted by hand, and the statement PDF read back.
#include "AccountingPageFixture.h"
#include "PdfHeadings.h"
#include "ReadsByThread.h"
#include "ScreenFitCheck.h"
#include "ShotFolder.h"
#include "SqliteProbe.h"

#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/TableFit.h"
#include "uikit/Theme.h"
#include "vault/StatementObserver.h"
#include "vault/VaultCore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Drives one dialog: `fill` sets its fields, then the button `press` is
// clicked; the dialog's result (still Rejected when it stayed open) and the
// text of its error line are noted.
struct DialogDriver {
    // The button's label must match what the form shows, leading spaces included. When no button
    // is found the driver returns Rejected, and the result noted below keeps its starting value.
    QString press;
    // Runs before the button is looked for, so a test may use it just to read the form's starting
    // values.
    std::function<void(QDialog *)> fill;
    // Starts at -1, which is neither Accepted nor Rejected. A test that expects a refusal
    // therefore fails when the button was missing, instead of passing on a form nobody pressed.
    int result = -1;
    QString error;
    QString title;
    // Tests hand the driver over through std::ref, so the fields written here are those of the
    // test's own variable and can be checked after the click that opened the dialog has returned.
    int operator()(QDialog *d)
    {
        title = d->windowTitle();
        if (fill) fill(d);
        QPushButton *b = dialogButton(d, press);
        if (!b) return QDialog::Rejected;
        // The click is delivered synchronously: the form's own handlers have run when it returns,
        // so the result and the error line can be read straight after it.
        QTest::mouseClick(b, Qt::LeftButton);
        result = d->result();
        // An accepted dialog is already hidden here, so plain isVisible would be false for its
        // children. Asking for visibility relative to the dialog tells a shown error line from one
        // that is hidden but still holds text.
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("DialogError")))
            error = label->isVisibleTo(d) ? label->text() : QString();
        return result;
    }
};

// Looks a child up by type and object name together and gives null when either differs. Callers
// use the pointer unchecked, so the names in these tests must stay in step with the object names
// the dialogs set.
template <class T> T *field(QDialog *d, const char *name)
{
    return d->findChild<T *>(QString::fromLatin1(name));
}

// Status and amount paid are taken as given, so the same helper also makes unpaid and part-paid
// bills: an amount of 1000 with "unpaid" and 0 is a bill still owed in full. The two are not
// checked against each other, so callers must pass a pair that agrees.
ExpenseBill paidBill(const QString &ref, const QString &account, double amount, const QString &status,
                     double paid)
{
    ExpenseBill b;
    // A fresh id for each call keeps several bills of one test apart as records; the tests find
    // them again by their reference.
    b.id = VaultCore::newUuid();
    b.tenant_id = kTillTenant;
    b.record_type = QStringLiteral("bill");
    b.ref_number = ref;
    b.vendor_name = QStringLiteral("KPLC");
    b.paid_from_account_code = account;
    // Subtotal and total are equal, so the bill carries no tax. A test that needs tax sets the tax
    // and the total itself afterwards, as 4,000.00 plus 640.00 making 4,640.00.
    b.subtotal = amount;
    b.total_amount = amount;
    b.status = status;
    b.amount_paid = paid;
    // This date falls in December 2026, the month the page under test reports on, and before the
    // 2026-12-15 the tests see as today.
    b.expense_date = QStringLiteral("2026-12-10");
    return b;
}

// A supplier the business already owed when its books began.
Vendor supplierOwedAtOpening()
{
    // Neither id nor tenant is filled in, so it goes to saveSupplier; the vendors the tests pass
    // to saveVendor are given both first.
    Vendor supplier;
    supplier.name = QStringLiteral("Bidco Ltd");
    supplier.opening_balance = 1500;
    return supplier;
}

// The owner's opening capital paid into the bank account.
JournalEntry ownersCapital(double amount)
{
    // Builds a balanced entry, with the same amount debited to 1010 and credited to 3000. It has
    // no entry number, id or tenant; the tests post it as it is.
    JournalEntry opening;
    opening.entry_date = QStringLiteral("2026-12-01");
    opening.memo = QStringLiteral("Owner's capital");
    JournalLine dr, cr;
    dr.account_code = QStringLiteral("1010");
    dr.debit = amount;
    cr.account_code = QStringLiteral("3000");
    cr.credit = amount;
    opening.lines = {dr, cr};
    return opening;
}

} // namespace

// Each test builds its own fixture, seeds the vault, opens the page and then clicks. The fixture's
// questions object answers in place of an operator: a handler receives each dialog, yesNo and
// texts hold queued answers, and asked lists the titles that came up. Answers must be set before
// the click that needs them, because the click does not return until the dialog is done.
class TestAccountingPage : public QObject {
    Q_OBJECT

private slots:
    void newBusinessShowsDefaultChart();
    void billPaidFromTwoAccounts();
    void newExpenseStartsBlank();
    void escapeKeepsWhatWasTyped();
    void searchFiltersInMemory();
    // Qt Test pairs a slot with the slot of the same name ending in _data, and runs the test once
    // for each row the data slot adds.
    void searchMatchesIgnoringCase_data();
    void searchMatchesIgnoringCase();
    void reconciliationMarksOnlyWhatItShows();
    void reconciliationListsMoneyComingIn();
    void duplicateCodeAndSupplierRefused();
    void deleteAsksAndQueues();
    void rights_data();
    void rights();
    void manualJournal();
    void statementPdfReadsBack();
    void budgetsSaveOnceAndExport();
    void budgetsReadOnlyBelowFullAccess();
    void fixedAssetsDepreciateOncePerMonth();
    void pettyCashPayoutsAndTopUp();
    void fleetLogsMeasureEfficiency();
    void purchaseReturnOffsetsTwoBills();
    void chequeBouncedReopensDebt();
    void chequeForAnInvoiceSettlesIt();
    void depositSlipVoucherReadsBack();
    void hiddenPageCatchesUpWhenShown();
    void changedBillShowsItsNewText();
    void columnsFitTheirWidestCell_data();
    void columnsFitTheirWidestCell();
    void refreshAgreesWithAFreshRead_data();
    void refreshAgreesWithAFreshRead();
    void firstShowPaintsThenCompletes_data();
    void firstShowPaintsThenCompletes();
    void migrationStudioEntries_data();
    void migrationStudioEntries();
    void importFromTheStudioRefreshesAndPushes_data();
    void importFromTheStudioRefreshesAndPushes();
};

void TestAccountingPage::newBusinessShowsDefaultChart()
{
    // Nothing is seeded, so the page has to come up with a chart of accounts in a vault that holds
    // no books yet.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    AccountingTableModel *chart = f.page()->chartModel();
    // The default chart, Stock Differences (1290) among it.
    QCOMPARE(chart->rowCount(), 26);
    // Column 4 holds the opening balance; other tests read the running balance from column 5 of
    // the same row.
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("1010"), 4), QStringLiteral("KES 0.00"));
    QCOMPARE(f.kpi("MonthlyExpensesCard").contains(QStringLiteral("KES 0.00")), true);
    // The record dialog's first expense account is the first Expense or
    // COGS account by code.
    DialogDriver driver;
    // Filled in by the dialog handler. If the form never opened it would stay empty and the
    // comparison at the end would fail.
    QString firstAccount;
    driver.fill = [&](QDialog *d) { firstAccount = field<QComboBox>(d, "ExpenseAccount")->currentText(); };
    // No button label was set on this driver, since the test only looks at the form. The account
    // is read in the fill step, before any button is sought.
    f.questions.dialogs = std::ref(driver);
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QCOMPARE(firstAccount, QStringLiteral("5000 · Cost of Goods Sold (Purchases)"));
}

// A new expense names no supplier and no amount the operator did not type,
// with suppliers on file: saved untouched it is refused and nothing is
// stored; typed, it is saved as typed.
void TestAccountingPage::newExpenseStartsBlank()
{
    // Opens the same form twice. The first pass changes nothing and expects the refusal, the
    // second types an amount and nothing else, which also shows that an amount is enough and the
    // supplier may stay blank.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    Vendor supplier;
    supplier.id = VaultCore::newUuid();
    supplier.tenant_id = kTillTenant;
    supplier.name = QStringLiteral("Bidco Ltd");
    // A supplier has to be on file for this to prove anything: with none, the payee would be blank
    // even if the form picked the first one by itself.
    QVERIFY(f.vault()->saveVendor(supplier, false));
    QVERIFY(f.openPage());
    QString payee, placeholder;
    // Starting at -1 makes the later comparisons with 0.0 show that the values were really read
    // from the form.
    double preTax = -1, vat = -1;
    DialogDriver untouched;
    untouched.press = QStringLiteral("  Save Record");
    untouched.fill = [&](QDialog *d) {
        auto *box = field<QComboBox>(d, "Payee");
        payee = box->currentText();
        placeholder = box->lineEdit()->placeholderText();
        preTax = field<QDoubleSpinBox>(d, "PreTaxAmount")->value();
        vat = field<QDoubleSpinBox>(d, "VatAmount")->value();
    };
    // The reference must outlive the click below, which runs the whole dialog before it returns;
    // the driver then holds what happened.
    f.questions.dialogs = std::ref(untouched);
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QCOMPARE(payee, QString());
    QVERIFY(!placeholder.isEmpty());
    QCOMPARE(preTax, 0.0);
    QCOMPARE(vat, 0.0);
    QCOMPARE(untouched.result, int(QDialog::Rejected));
    // The exact wording is compared, so a refusal for some other reason does not pass as this one.
    QCOMPARE(untouched.error, QStringLiteral("Enter the amount of the expense or bill."));
    // Read from the vault and not from the page's table, so a record stored but not yet shown
    // would be caught too.
    QVERIFY(f.vault()->listExpenseBills(kTillTenant, QString()).empty());

    DialogDriver typed;
    typed.press = QStringLiteral("  Save Record");
    typed.fill = [](QDialog *d) {
        setNumber(field<QDoubleSpinBox>(d, "PreTaxAmount"), 1200);
    };
    // Replaces the handler of the first pass. Without this the second click would again press Save
    // on an untouched form.
    f.questions.dialogs = std::ref(typed);
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QCOMPARE(typed.result, int(QDialog::Accepted));
    const auto stored = f.vault()->listExpenseBills(kTillTenant, QString());
    QCOMPARE(int(stored.size()), 1);
    // The name stays empty although a supplier is on file, so the form did not fill one in while
    // saving either.
    QCOMPARE(stored.front().vendor_name, QString());
    // With the VAT left at zero the total is the pre-tax amount as typed, 1200.
    QCOMPARE(stored.front().total_amount, 1200.0);
}

// Esc in the supplier field takes back the name it suggested and leaves the
// form open; with something typed Esc asks first, and the form goes only on
// Yes; an untouched form closes on Esc at once.
void TestAccountingPage::escapeKeepsWhatWasTyped()
{
    // All key presses for the first form happen inside one handler, because the dialog exists only
    // while that handler runs. What is seen at each step is copied out and checked afterwards.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    Vendor supplier;
    supplier.id = VaultCore::newUuid();
    supplier.tenant_id = kTillTenant;
    supplier.name = QStringLiteral("Bidco Ltd");
    QVERIFY(f.vault()->saveVendor(supplier, false));
    QVERIFY(f.openPage());
    QString afterFirstEsc;
    bool openAfterFirst = false, openAfterSecond = false;
    QStringList askedBeforeYes;
    int result = -1;
    f.questions.dialogs = [&](QDialog *d) {
        QLineEdit *payee = field<QComboBox>(d, "Payee")->lineEdit();
        payee->setFocus();
        // With the supplier on file these three letters may be completed to the full name, the
        // added part being selected. The first Esc should then leave just the letters typed.
        QTest::keyClicks(payee, QStringLiteral("Bid"));
        setNumber(field<QDoubleSpinBox>(d, "PreTaxAmount"), 1450);
        // Filling the amount came in between, so the focus is put back on the payee before Esc is
        // sent to it.
        payee->setFocus();
        QTest::keyClick(payee, Qt::Key_Escape);
        // Text and visibility are noted straight after the first Esc: it should take back the
        // suggestion and do nothing to the form.
        afterFirstEsc = payee->text();
        openAfterFirst = d->isVisible();
        // Suggestion gone (or never made): Esc now asks, and No keeps the form.
        if (payee->hasSelectedText()) QTest::keyClick(payee, Qt::Key_Escape);
        // The answer is queued just before the Esc that should ask, so it is the No that this
        // question receives.
        f.questions.yesNo = {false};
        QTest::keyClick(payee, Qt::Key_Escape);
        openAfterSecond = d->isVisible();
        // Copied before the Yes is queued, so the list shows that the question had already come up
        // at the Esc answered with No.
        askedBeforeYes = f.questions.asked;
        f.questions.yesNo = {true};
        QTest::keyClick(payee, Qt::Key_Escape);
        // Yes must end the form as Rejected. The test then reads the vault to see that the amount
        // of 1450 typed earlier was not stored.
        result = d->result();
        return result;
    };
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QVERIFY(openAfterFirst);
    QCOMPARE(afterFirstEsc, QStringLiteral("Bid"));
    QVERIFY(openAfterSecond);
    QVERIFY2(askedBeforeYes.contains(QStringLiteral("Discard Unsaved Entry")), qPrintable(askedBeforeYes.join(", ")));
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(f.vault()->listExpenseBills(kTillTenant, QString()).empty());

    // Nothing typed: Esc closes the form without a question.
    f.questions.asked.clear();
    // Titles and answers of the first form are cleared, otherwise the last check would find the
    // earlier discard question and fail.
    f.questions.yesNo.clear();
    int untouched = -1;
    f.questions.dialogs = [&](QDialog *d) {
        QLineEdit *payee = field<QComboBox>(d, "Payee")->lineEdit();
        payee->setFocus();
        QTest::keyClick(payee, Qt::Key_Escape);
        // A form still open is recorded as -1, so that staying open cannot be mistaken for having
        // closed as Rejected.
        untouched = d->isVisible() ? -1 : d->result();
        return untouched;
    };
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QCOMPARE(untouched, int(QDialog::Rejected));
    QVERIFY(!f.questions.asked.contains(QStringLiteral("Discard Unsaved Entry")));
}

// Follows one bill through its life: 5,000.00 plus 800.00 VAT gives 5,800.00 owed, a payment of
// 1,000.00 leaves 4,800.00, and a second payment of 4,800.00 leaves nothing. Table, cards and
// chart are compared along the way.
void TestAccountingPage::billPaidFromTwoAccounts()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    DialogDriver record;
    record.press = QStringLiteral("  Save Record");
    record.fill = [](QDialog *d) {
        // The type is chosen first and the other fields after it, as an operator going down the
        // form would do.
        chooseData(field<QComboBox>(d, "RecordType"), QStringLiteral("bill"));
        field<QComboBox>(d, "Payee")->setEditText(QStringLiteral("Bidco Ltd"));
        setNumber(field<QDoubleSpinBox>(d, "PreTaxAmount"), 5000);
        setNumber(field<QDoubleSpinBox>(d, "VatAmount"), 800);
    };
    f.questions.dialogs = std::ref(record);
    QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
    QCOMPARE(record.result, int(QDialog::Accepted));
    // The reference was not typed: it is made of the record type, the year and month of the books,
    // and a counter that starts at 1 in this fresh vault.
    const QString ref = QStringLiteral("BILL-202612-0001");
    AccountingTableModel *bills = f.page()->expensesModel();
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 1), QStringLiteral("BILL (A/P)"));
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 4), QStringLiteral("Unpaid"));
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 6), QStringLiteral("KES 5,800.00"));
    QVERIFY(f.kpi("UnpaidBillsCard").contains(QStringLiteral("KES 5,800.00")));
    // The expenses card counts the amount before tax, 5,000.00; the 800.00 of VAT shows on its own
    // card, and only the unpaid card carries the sum of both.
    QVERIFY(f.kpi("MonthlyExpensesCard").contains(QStringLiteral("KES 5,000.00")));
    QVERIFY(f.kpi("InputVatCard").contains(QStringLiteral("KES 800.00")));

    // Pays part of the bill from one account through the payment dialog. The driver lives only for
    // the length of this call, so the handler has to be set again before any other dialog is
    // opened.
    const auto pay = [&](const char *account, double amount) {
        DialogDriver driver;
        driver.press = QStringLiteral("  Record Payment");
        driver.fill = [&](QDialog *d) {
            chooseData(field<QComboBox>(d, "PayFrom"), QString::fromLatin1(account));
            setNumber(field<QDoubleSpinBox>(d, "PaymentAmount"), amount);
        };
        f.questions.dialogs = std::ref(driver);
        f.clickBill(ref, AccountingPage::PayBillAction);
        QCOMPARE(driver.result, int(QDialog::Accepted));
        // The toast is the page's own and names the bill by its reference, so a payment booked to
        // another record would show here.
        QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Bill Payment Recorded"), ref}));
    };
    pay("1000", 1000);
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 4), QStringLiteral("Part Paid"));
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 6), QStringLiteral("KES 4,800.00"));
    pay("1010", 4800);
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 4), QStringLiteral("Paid"));
    // A bill paid in full shows a dash in the balance column, not a zero amount.
    QCOMPARE(AccountingPageFixture::cell(bills, ref, 6), QStringLiteral("—"));
    const int row = AccountingPageFixture::rowOf(bills, ref);
    // The pay button must be gone once nothing is owed. The actions are read from the model's
    // role, so this does not depend on how the buttons are painted.
    QVERIFY(!bills->index(row, 7).data(AccountingTableModel::ActionsRole).toList().contains(
        int(AccountingPage::PayBillAction)));

    AccountingTableModel *chart = f.page()->chartModel();
    // No money was put into the accounts first, so each payment takes its account below zero: 1000
    // by 1,000.00 and 1010 by 4,800.00. Account 2000 returns to zero, because the 5,800.00 the
    // bill added was taken off again by the two payments.
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("1000"), 5), QStringLiteral("KES -1,000.00"));
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("1010"), 5), QStringLiteral("KES -4,800.00"));
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2000"), 5), QStringLiteral("KES 0.00"));
    // The card adds the two money accounts: -1,000.00 and -4,800.00 make -5,800.00.
    QVERIFY(f.kpi("LiquidCashCard").contains(QStringLiteral("KES -5,800.00")));
}

void TestAccountingPage::searchFiltersInMemory()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    ExpenseBill power = paidBill(QStringLiteral("EXP-202612-0001"), QStringLiteral("1000"), 900, "paid", 900);
    power.record_type = QStringLiteral("expense");
    // The word searched for below stands in the notes of this record alone, so one hit shows that
    // the notes are searched too.
    power.notes = QStringLiteral("Token meter 0421");
    ExpenseBill stock = paidBill(QStringLiteral("BILL-202612-0002"), QStringLiteral("1010"), 5000, "unpaid", 0);
    stock.vendor_name = QStringLiteral("Bidco Ltd");
    QVERIFY(f.vault()->saveExpenseBill(power, false));
    QVERIFY(f.vault()->saveExpenseBill(stock, false));
    QVERIFY(f.openPage());
    // The same model stays in use throughout; filters change its rows, so row counts are read
    // again after each step and no row index is kept.
    AccountingTableModel *bills = f.page()->expensesModel();
    QCOMPARE(bills->rowCount(), 2);
    QLineEdit *search = f.find<QLineEdit>(QStringLiteral("ExpenseSearch"));
    // Typed in capitals against "meter" in the notes.
    QTest::keyClicks(search, QStringLiteral("METER"));
    QCOMPARE(bills->rowCount(), 1);
    QCOMPARE(bills->index(0, 0).data().toString(), power.ref_number);
    // The search box is emptied before the status filter is set, since a row has to pass all
    // filters together and "meter" would hide the stock bill.
    search->clear();
    chooseData(f.find<QComboBox>(QStringLiteral("StatusFilter")), QStringLiteral("unpaid"));
    QCOMPARE(bills->rowCount(), 1);
    QCOMPARE(bills->index(0, 0).data().toString(), stock.ref_number);
    // The unpaid-bills card picks the supplier-bills type and keeps the status.
    QTest::mouseClick(f.find<QWidget>(QStringLiteral("UnpaidBillsCard")), Qt::LeftButton);
    // The record type changes to bill while the status chosen earlier must survive the click on
    // the card.
    QCOMPARE(f.find<QComboBox>(QStringLiteral("RecordTypeFilter"))->currentData().toString(), QStringLiteral("bill"));
    QCOMPARE(f.find<QComboBox>(QStringLiteral("StatusFilter"))->currentData().toString(), QStringLiteral("unpaid"));
    // Amounts are not searched.
    f.find<QComboBox>(QStringLiteral("StatusFilter"))->setCurrentIndex(0);
    // The stock bill of 5,000.00 is of the type still selected, and its reference does not contain
    // these digits. No rows therefore means that the amount was not searched.
    QTest::keyClicks(search, QStringLiteral("5000"));
    QCOMPARE(bills->rowCount(), 0);
}

// A search matches whatever the case of the text typed and of the text
// stored, accented letters included, and follows a record changed after an
// earlier search.
void TestAccountingPage::searchMatchesIgnoringCase_data()
{
    // Each row gives the supplier name as saved, the text typed into the search box, and whether
    // the bill should be found.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // The plain case: capitals typed, mixed case stored, and the text covers just the first part
    // of the name.
    QTest::addRow("capitals typed") << QStringLiteral("Bidco Ltd") << QStringLiteral("BIDCO") << true;
    QTest::addRow("accented capitals typed") << QStringLiteral("Ölmühle Kisumu") << QStringLiteral("ÖLMÜHLE") << true;
    QTest::addRow("accented capitals stored") << QStringLiteral("ÖLMÜHLE") << QStringLiteral("ölmühle") << true;
    QTest::addRow("sharp s is not two letters") << QStringLiteral("Straße Traders") << QStringLiteral("STRASSE")
                                                << false;
    // One letter more than the stored name must not match, so running past the end of the text
    // counts as a miss and not as a partial hit.
    QTest::addRow("longer than the name") << QStringLiteral("Bidco") << QStringLiteral("bidcoo") << false;
}

void TestAccountingPage::searchMatchesIgnoringCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    ExpenseBill bill = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 900, "unpaid", 0);
    bill.vendor_name = stored;
    // This bill keeps the default supplier name, which none of the typed texts match. It makes a
    // hit read 1 and an empty search read 2, so a filter that did nothing would be noticed.
    ExpenseBill other = paidBill(QStringLiteral("BILL-202612-0002"), QStringLiteral("1010"), 500, "unpaid", 0);
    QVERIFY(f.vault()->saveExpenseBill(bill, false));
    QVERIFY(f.vault()->saveExpenseBill(other, false));
    QVERIFY(f.openPage());
    AccountingTableModel *bills = f.page()->expensesModel();
    QLineEdit *search = f.find<QLineEdit>(QStringLiteral("ExpenseSearch"));
    // Each letter as a key carrying it, as a keyboard with that letter types it.
    const auto type = [search](const QString &text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    type(typed);
    // Checks that the letters, accented ones included, reached the box as typed. Otherwise a miss
    // in the row count could come from the keyboard step and not from the search.
    QCOMPARE(search->text(), typed);
    QCOMPARE(bills->rowCount(), matches ? 1 : 0);
    if (matches) QCOMPARE(bills->index(0, 0).data().toString(), bill.ref_number);
    // Clearing brings back both bills, which also confirms that the second one was hidden and not
    // lost.
    search->clear();
    QCOMPARE(bills->rowCount(), 2);

    // Changed after that search: the new name is what is searched.
    bill = f.storedBill(bill.ref_number);
    // The old name stays inside the new one, for example "Zawadi Bidco Ltd". The same typed text
    // must therefore give the same answer at the end, though the match no longer starts at the
    // beginning of the name.
    bill.vendor_name = QStringLiteral("Zawadi ") + stored;
    QVERIFY(f.vault()->saveExpenseBill(bill, false));
    // This word was not in the record when the page first read it, so finding it shows that the
    // searched text was renewed with the save.
    QTest::keyClicks(search, QStringLiteral("ZAWADI"));
    QCOMPARE(bills->rowCount(), 1);
    QCOMPARE(bills->index(0, 0).data().toString(), bill.ref_number);
    search->clear();
    type(typed);
    QCOMPARE(bills->rowCount(), matches ? 1 : 0);
}

void TestAccountingPage::reconciliationMarksOnlyWhatItShows()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    // Of the three bills just this one is both paid and paid from 1010. The second is still owed
    // and the third went out of 1000, so each leaves the list for a different reason.
    const ExpenseBill bank = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 1000, "paid", 1000);
    const ExpenseBill unpaid = paidBill(QStringLiteral("BILL-202612-0002"), QStringLiteral("1010"), 500, "unpaid", 0);
    const ExpenseBill cash = paidBill(QStringLiteral("BILL-202612-0003"), QStringLiteral("1000"), 200, "paid", 200);
    for (const ExpenseBill &b : {bank, unpaid, cash})
        QVERIFY(f.vault()->saveExpenseBill(b, false));
    QVERIFY(f.openPage());
    // The reconciliation is the fourth tab; tabs are counted from 0.
    f.showTab(3);
    AccountingTableModel *rows = f.page()->reconciliationModel();
    // One row out of three bills. The same limit has to hold when the reconciliation is finished,
    // which the checks on the stored bills confirm.
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 1).data().toString(), bank.ref_number);
    QCOMPARE(rows->index(0, 4).data().toString(), QStringLiteral("Cleared"));
    // The ending balance took the ledger's, so the difference reads nothing.
    QLabel *line = f.find<QLabel>(QStringLiteral("ReconciliationBalanceLine"));
    QVERIFY2(line->text().contains(QStringLiteral("Difference: KES 0.00")), qPrintable(line->text()));
    setNumber(f.find<QDoubleSpinBox>(QStringLiteral("StatementBalance")), -750);
    // The difference is the ledger less the statement: the ledger stands at -1,000.00 after the
    // bill, so a statement of -750.00 gives -250.00.
    QVERIFY(line->text().contains(QStringLiteral("Difference: KES -250.00")));

    // Pressed while the line still shows a difference of -250.00: the reconciliation is recorded
    // all the same.
    QTest::mouseClick(f.button(QStringLiteral("  Finish Reconciliation")), Qt::LeftButton);
    QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Account Reconciled"),
                                             QStringLiteral("Account 1010 reconciled as at 2026-12-15")}));
    // The three bills are read back from the vault, to see that the mark was stored on the listed
    // one and not on the two that were left out.
    QVERIFY(f.storedBill(bank.ref_number).is_reconciled);
    QVERIFY(!f.storedBill(unpaid.ref_number).is_reconciled);
    QVERIFY(!f.storedBill(cash.ref_number).is_reconciled);
    QCOMPARE(rows->index(0, 4).data().toString(), QStringLiteral("Reconciled"));
    // The page must renew its own rows and balance line after finishing, without being opened
    // again.
    QVERIFY(line->text().endsWith(QStringLiteral("   (Last reconciled: 2026-12-15)")));
}

// Money that came into the account by a journal (the owner's capital banked)
// is listed beside what left it, and is marked by the reconciliation too.
void TestAccountingPage::reconciliationListsMoneyComingIn()
{
    // Puts money in and out of 1010 and a journal on another account beside them, then expects the
    // list, the ledger balance and the marks to cover 1010 alone.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    const ExpenseBill bank = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 1000, "paid", 1000);
    QVERIFY(f.vault()->saveExpenseBill(bank, false));
    QVERIFY(f.vault()->postJournalEntry(ownersCapital(5000), false));
    JournalEntry cash = ownersCapital(700);
    // Turns the copy into an entry on 1000 by changing its debit line. This 700.00 must neither be
    // listed nor be marked.
    cash.lines[0].account_code = QStringLiteral("1000");
    QVERIFY(f.vault()->postJournalEntry(cash, false));
    QVERIFY(f.openPage());
    f.showTab(3);
    AccountingTableModel *rows = f.page()->reconciliationModel();
    // The payment and the capital entry; the cash journal would make it three.
    QCOMPARE(rows->rowCount(), 2);
    QStringList shown;
    for (int r = 0; r < rows->rowCount(); ++r)
        shown << rows->index(r, 3).data().toString() + QLatin1Char(' ') + rows->index(r, 5).data().toString();
    // Sorting takes the order of the rows out of the comparison, so the test fixes what is listed
    // but not in what sequence.
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("INFLOW + KES 5,000.00"), QStringLiteral("OUTFLOW - KES 1,000.00")}));
    QLabel *line = f.find<QLabel>(QStringLiteral("ReconciliationBalanceLine"));
    // 5,000.00 in less 1,000.00 out leaves 4,000.00. Including the cash journal would have given
    // 4,700.00.
    QVERIFY2(line->text().startsWith(QStringLiteral("Ledger Book Balance: KES 4000.00")), qPrintable(line->text()));
    QTest::mouseClick(f.button(QStringLiteral("  Finish Reconciliation")), Qt::LeftButton);
    // Compares each stored entry's mark with whether its first line is on 1010, so the loop
    // catches both a bank entry left unmarked and a cash entry marked by mistake.
    for (const JournalEntry &e : f.vault()->listJournalEntries(f.vault()->currentTenantId()))
        QCOMPARE(e.is_reconciled, e.lines.at(0).account_code == QLatin1String("1010"));
    for (int r = 0; r < rows->rowCount(); ++r)
        QCOMPARE(rows->index(r, 4).data().toString(), QStringLiteral("Reconciled"));
}

void TestAccountingPage::duplicateCodeAndSupplierRefused()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    Vendor acme;
    acme.name = QStringLiteral("Acme Supplies");
    // Saved before the page opens, so the name is taken by the time the supplier form is filled
    // in.
    QVERIFY(f.vault()->saveSupplier(acme));
    QVERIFY(f.openPage());

    DialogDriver account;
    account.press = QStringLiteral("  Save Account");
    account.fill = [](QDialog *d) {
        // Code 6000 belongs to the default chart. The title typed differs from the one on file, so
        // it is the code alone that causes the refusal.
        typeInto(field<QLineEdit>(d, "AccountCode"), QStringLiteral("6000"));
        typeInto(field<QLineEdit>(d, "AccountTitle"), QStringLiteral("Shop Rent"));
    };
    f.questions.dialogs = std::ref(account);
    f.showTab(2);
    QTest::mouseClick(f.button(QStringLiteral("  + New Ledger Account")), Qt::LeftButton);
    QVERIFY(account.result != int(QDialog::Accepted));
    // The message names the account that already holds the code, which tells the operator what
    // stands in the way.
    QCOMPARE(account.error, QStringLiteral("Account code 6000 is already in the chart (Rent & Lease)."));
    // Still the 26 accounts of the default chart, so nothing was added or replaced.
    QCOMPARE(f.page()->chartModel()->rowCount(), 26);

    DialogDriver supplier;
    supplier.press = QStringLiteral("  Save Supplier");
    // Differs from the supplier on file in letter case only, and must count as the same name. The
    // message then quotes the name as it is stored, not as it was typed.
    supplier.fill = [](QDialog *d) { typeInto(field<QLineEdit>(d, "SupplierName"), QStringLiteral("ACME supplies")); };
    f.questions.dialogs = std::ref(supplier);
    f.showTab(1);
    QTest::mouseClick(f.button(QStringLiteral("  + Supplier")), Qt::LeftButton);
    QVERIFY(supplier.result != int(QDialog::Accepted));
    QCOMPARE(supplier.error, QStringLiteral("A supplier named Acme Supplies is already registered."));
    QCOMPARE(f.page()->suppliersModel()->rowCount(), 1);
}

void TestAccountingPage::deleteAsksAndQueues()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    const ExpenseBill b = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 1000, "unpaid", 0);
    QVERIFY(f.vault()->saveExpenseBill(b, false));
    QVERIFY(f.openPage());
    // No is answered first, so that the same row can be used again to check that Yes removes it.
    f.questions.yesNo = {false};
    f.clickBill(b.ref_number, AccountingPage::DeleteBillAction);
    // The question must have come up, and the row must still be there after the No.
    QCOMPARE(f.questions.asked.last(), QStringLiteral("Delete Record"));
    QCOMPARE(f.page()->expensesModel()->rowCount(), 1);
    f.questions.yesNo = {true};
    f.clickBill(b.ref_number, AccountingPage::DeleteBillAction);
    QCOMPARE(f.page()->expensesModel()->rowCount(), 0);
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Deleted ") + b.ref_number);
    // The vault's file is queried directly for what is queued for the other devices. The entry for
    // this bill must be the deletion; finding an earlier save there would mean that the record
    // lives on elsewhere.
    SqliteProbe probe(f.vault()->databasePath());
    QCOMPARE(probe.value(QStringLiteral("SELECT operation FROM sync_outbox WHERE entity_id = '%1';").arg(b.id)),
             QStringLiteral("delete"));
}

void TestAccountingPage::rights_data()
{
    // The levels travel as plain integers and are compared with the AccessLevel values again in
    // the test.
    QTest::addColumn<int>("expenses");
    QTest::addColumn<int>("coa");
    // The suppliers' right is view-only in all three rows, so the rows differ in the expenses
    // right and the chart right alone.
    QTest::newRow("view only") << int(AccessLevel::ViewOnly) << int(AccessLevel::ViewOnly);
    QTest::newRow("expenses locked") << int(AccessLevel::Locked) << int(AccessLevel::FullAccess);
    QTest::newRow("chart locked") << int(AccessLevel::FullAccess) << int(AccessLevel::Locked);
}

void TestAccountingPage::rights()
{
    QFETCH(int, expenses);
    QFETCH(int, coa);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    Vendor acme;
    acme.name = QStringLiteral("Acme Supplies");
    // The books are filled before the role changes, so these saves run with the rights the fixture
    // starts with and not with the clerk's.
    QVERIFY(f.vault()->saveSupplier(acme));
    QVERIFY(f.vault()->saveExpenseBill(
        paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 1000, "unpaid", 0), false));
    f.becomeRole(QStringLiteral("clerk"), {{QStringLiteral("accounting.expenses"), expenses},
                                           {QStringLiteral("accounting.vendors"), int(AccessLevel::ViewOnly)},
                                           {QStringLiteral("accounting.coa"), coa}});
    // The page is opened after the role is set, because the test looks at what a page shows when
    // it is built for those rights.
    QVERIFY(f.openPage());
    SegmentedBar *tabs = f.page()->tabs();
    // A locked right hides its tab, while a view-only right leaves the tab visible. The cards
    // follow the same rule below: the expenses card goes with the expenses right, and the cash
    // card with the chart's.
    QCOMPARE(tabs->isSegmentVisible(0), expenses != AccessLevel::Locked);
    QCOMPARE(tabs->isSegmentVisible(2), coa != AccessLevel::Locked);
    QCOMPARE(f.find<QWidget>(QStringLiteral("MonthlyExpensesCard"))->isVisible(), expenses != AccessLevel::Locked);
    QCOMPARE(f.find<QWidget>(QStringLiteral("LiquidCashCard"))->isVisible(), coa != AccessLevel::Locked);
    // Adding an expense takes full access, so view-only hides the button as well as locked does.
    QCOMPARE(f.button(QStringLiteral("  Expense"))->isVisible(), expenses == AccessLevel::FullAccess);
    // Holds for all rows, since the suppliers' right stays at view-only.
    QVERIFY(!f.button(QStringLiteral("  + Supplier"))->isVisible());
    // With the first tab hidden, the page must start on the next one and not on a tab that cannot
    // be seen.
    if (expenses == AccessLevel::Locked) QCOMPARE(tabs->currentIndex(), 1);
    if (expenses == AccessLevel::ViewOnly) {
        // Column 7 holds the row buttons of the expenses table.
        QVERIFY(f.page()->expensesTable()->isColumnHidden(7));
        // The row's own buttons are gone, and a direct call is refused.
        f.page()->openExpenseBillDialog();
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
    }
    // Supplier rows keep only their statement when neither right is full.
    const QVariantList actions =
        f.page()->suppliersModel()->index(0, 6).data(AccountingTableModel::ActionsRole).toList();
    // Full access to expenses adds the button for a new bill to the supplier's row, even though
    // the suppliers themselves are view-only here. Of the three rows this is the one with the
    // chart locked.
    if (expenses == AccessLevel::FullAccess)
        QCOMPARE(actions, (QVariantList{int(AccountingPage::StatementAction), int(AccountingPage::NewBillAction)}));
    else
        QCOMPARE(actions, QVariantList{int(AccountingPage::StatementAction)});
}

void TestAccountingPage::manualJournal()
{
    // Posts a journal with the values the form starts with, changing nothing but the credit
    // account. The debit account, the memo and the amount of 10,000.00 checked below are therefore
    // the form's own defaults.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    DialogDriver journal;
    journal.press = QStringLiteral("  Post Balanced Journal Entry");
    QString startCredit;
    journal.fill = [&](QDialog *d) {
        // Read before the choice is changed on the next line, otherwise the default could no
        // longer be seen.
        startCredit = field<QComboBox>(d, "CreditAccount")->currentData().toString();
        chooseData(field<QComboBox>(d, "CreditAccount"), QStringLiteral("3000"));
    };
    f.questions.dialogs = std::ref(journal);
    f.showTab(2);
    QTest::mouseClick(f.button(QStringLiteral("  + Journal")), Qt::LeftButton);
    QCOMPARE(journal.result, int(QDialog::Accepted));
    // The ninth account of the chart: with Stock Differences (1290) in it, 2100.
    QCOMPARE(startCredit, QStringLiteral("2100"));
    AccountingTableModel *rows = f.page()->journalModel();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 2).data().toString(), QStringLiteral("Manual Journal Adjustment"));
    // One row stands for the whole entry, with the debit account first and the credit account
    // after it.
    QCOMPARE(rows->index(0, 3).data().toString(), QStringLiteral("1000 (Dr) · 3000 (Cr)"));
    QCOMPARE(rows->index(0, 4).data().toString(), QStringLiteral("KES 10,000.00"));
    // Account 1000 was empty, so the debit of 10,000.00 is its whole balance.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("1000"), 5),
             QStringLiteral("KES 10,000.00"));
}

void TestAccountingPage::statementPdfReadsBack()
{
    AccountingPageFixture f;
    // Names, terms and notes with angle brackets and ampersands are used all the way through. The
    // PDF must show them as text; taken as markup they would vanish or turn bold.
    QVERIFY(f.opened);
    TenantProfile profile = f.vault()->loadTenantProfile();
    profile.name = QStringLiteral("Mama <Njeri> Shop");
    f.vault()->saveTenantProfile(profile);
    Vendor odd;
    odd.name = QStringLiteral("<b>Bolt</b> / Sons & Co");
    odd.payment_terms = QStringLiteral("Net <30>");
    // The figures to expect: 100.00 owed at the start plus a bill of 5,800.00 is 5,900.00 billed,
    // and the 1,000.00 already paid leaves 4,900.00.
    odd.opening_balance = 100;
    QVERIFY(f.vault()->saveSupplier(odd));
    ExpenseBill b = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 5800, "partial", 1000);
    // The bill is tied to the supplier by name alone, as no supplier id is set on it. The balance
    // in the suppliers' table shows that this is enough.
    b.vendor_name = odd.name;
    b.notes = QStringLiteral("Bolts & <nuts>");
    QVERIFY(f.vault()->saveExpenseBill(b, false));
    QVERIFY(f.openPage());
    f.showTab(1);
    QCOMPARE(AccountingPageFixture::cell(f.page()->suppliersModel(), odd.name, 5), QStringLiteral("KES 4,900.00"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    QString proposed;
    // Takes the place of the save window: it notes the file name the page proposes and answers
    // with a path in the temporary folder, so nothing waits for an operator.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    DialogDriver statement;
    statement.press = QStringLiteral("  Export Statement PDF");
    f.questions.dialogs = std::ref(statement);
    f.clickSupplier(odd.name, AccountingPage::StatementAction);
    // The chooser is a setting of the program and not of the fixture, so it is put back as soon as
    // the export is done and cannot reach into a later test.
    setSaveFileChooserForTests({});
    QCOMPARE(statement.title, QStringLiteral("Supplier Creditors Statement — ") + odd.name);
    // The proposed name drops angle brackets, slash and ampersand and turns each space into an
    // underscore. The slash and the ampersand each stood between two spaces, hence the double
    // underscores in "bBoltb__Sons__Co".
    QCOMPARE(proposed, QStringLiteral("Supplier_Statement_bBoltb__Sons__Co.pdf"));

    QProcess reader;
    // The -layout option keeps columns side by side as they stand on the page, which the check of
    // the headings needs, and the final dash sends the text to standard output.
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Also false when the program could not be started, so a machine without pdftotext fails here
    // and not at the text checks that follow.
    QVERIFY(reader.waitForFinished(20000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Mama <Njeri> Shop — SUPPLIER ACCOUNT STATEMENT")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<b>Bolt</b> / Sons & Co")));
    QVERIFY(text.contains(QStringLiteral("Net <30>")));
    QVERIFY(text.contains(QStringLiteral("Bolts & <nuts>")));
    QVERIFY(text.contains(QStringLiteral("5,900.00"))); // billed: opening 100 and the bill
    QVERIFY(text.contains(QStringLiteral("4,900.00"))); // still payable
    // Each column heading reads whole on the page.
    const QStringList broken = headingWordsBroken(
        text, {QStringLiteral("Date"), QStringLiteral("Ref #"), QStringLiteral("Description"), QStringLiteral("Billed"),
               QStringLiteral("Paid"), QStringLiteral("Payable Balance")});
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' ')) + QStringLiteral(" broken in:\n") + text));

    // A path that cannot be written says so.
    setSaveFileChooserForTests([](QWidget *, const QString &, const QString &, const QString &) {
        return QStringLiteral("/nonexistent-folder/x/statement.pdf");
    });
    // The driver set earlier is still the handler, so the statement opens again and its export
    // button is pressed a second time, now with a path whose folder does not exist.
    f.clickSupplier(odd.name, AccountingPage::StatementAction);
    setSaveFileChooserForTests({});
    QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Statement not exported"));
}

namespace {

// Gives the page text of a PDF, or an empty string when pdftotext does not finish within 20
// seconds. Callers look for words in the result, so an empty answer makes their checks fail.
QString pdfText(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(20000)) return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Finds the input box of one account's budget line. The code is compared together with the dash
// that follows it, so a shorter code cannot match the start of a longer one.
QDoubleSpinBox *budgetBox(QDialog *d, const QString &code)
{
    auto *table = d->findChild<QTableWidget *>(QStringLiteral("BudgetTable"));
    // A missing table ends the loop before it starts, and the function then gives null, the same
    // as for an unknown code.
    for (int r = 0; table && r < table->rowCount(); ++r)
        if (table->item(r, 0)->text().startsWith(code + QStringLiteral(" — ")))
            return qobject_cast<QDoubleSpinBox *>(table->cellWidget(r, 2));
    return nullptr;
}

// Reads the status text from column 5 of the same line that budgetBox finds. The text is a copy,
// so it can be compared after the dialog has closed.
QString budgetStatus(QDialog *d, const QString &code)
{
    auto *table = d->findChild<QTableWidget *>(QStringLiteral("BudgetTable"));
    for (int r = 0; table && r < table->rowCount(); ++r)
        if (table->item(r, 0)->text().startsWith(code + QStringLiteral(" — "))) return table->item(r, 5)->text();
    return {};
}

} // namespace

// A budget of 10,000.00 on utilities against 9,200.00 spent: near the
// limit at 92.0 %; every line saves in one write and one change notice; the
// PDF carries the saved figures.
void TestAccountingPage::budgetsSaveOnceAndExport()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    TenantProfile profile = f.vault()->loadTenantProfile();
    profile.name = QStringLiteral("Duka <La> Mama");
    f.vault()->saveTenantProfile(profile);
    ExpenseBill power = paidBill(QStringLiteral("EXP-202612-0001"), QStringLiteral("1000"), 9200, "paid", 9200);
    power.record_type = QStringLiteral("expense");
    // The spending is booked to 6100, which is what puts it against that account's budget line.
    power.expense_account_code = QStringLiteral("6100");
    QVERIFY(f.vault()->saveExpenseBill(power, false));
    QVERIFY(f.openPage());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("variance.pdf"));
    QString proposed;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    // Set up after the seeding and after the page has opened, so the count covers only what
    // happens in the budget dialog.
    QSignalSpy changes(f.vault(), &VaultDatabase::dataChanged);
    QString before, after;
    f.questions.dialogs = [&](QDialog *d) {
        before = budgetStatus(d, QStringLiteral("6100"));
        budgetBox(d, QStringLiteral("6100"))->setValue(10000);
        // A second budget is changed as well. With one line alone, a single notice would not show
        // that the lines are saved together.
        budgetBox(d, QStringLiteral("6300"))->setValue(500);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Save Monthly Budgets")), Qt::LeftButton);
        // Read again while the dialog is still open, so the status must have been worked out anew
        // on saving: 9,200.00 of 10,000.00 is 92.0%.
        after = budgetStatus(d, QStringLiteral("6100"));
        // Exported after saving, in the same dialog, so the PDF has to carry the new budget and
        // not the figures the dialog opened with.
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Export Variance PDF")), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Budgets")), Qt::LeftButton);
    setSaveFileChooserForTests({});
    QCOMPARE(before, QStringLiteral("No Budget Set"));
    QCOMPARE(after, QStringLiteral("NEAR LIMIT  (92.0%)"));
    // Two budget lines were changed and a PDF was written, yet just one change notice may have
    // gone out.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(proposed, QStringLiteral("Budget_Variance_2026-12.pdf"));
    const QString text = pdfText(path);
    // The heading wraps after "VARIANCE" on the page.
    QVERIFY2(text.simplified().contains(QStringLiteral("Duka <La> Mama — BUDGET VS. ACTUALS VARIANCE REPORT (2026-12)")),
             qPrintable(text));
    // The PDF writes this amount without a thousands separator, unlike the tables on the page.
    QVERIFY(text.contains(QStringLiteral("10000.00")));
    QVERIFY(text.contains(QStringLiteral("92.0%")));
    // The line with no spending against it is checked in the vault, to show that it was stored as
    // well.
    QCOMPARE(f.vault()->loadMonthlyBudgets(kTillTenant, QStringLiteral("2026-12")).value(QStringLiteral("6300")),
             500.0);
}

void TestAccountingPage::budgetsReadOnlyBelowFullAccess()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    f.becomeRole(QStringLiteral("viewer"), {{QStringLiteral("accounting.coa"), int(AccessLevel::ViewOnly)}});
    QVERIFY(f.openPage());
    // Both start at the opposite of what is expected, so the test fails if the dialog never opened
    // and the handler did not run.
    bool saveEnabled = true, exportEnabled = false;
    f.questions.dialogs = [&](QDialog *d) {
        saveEnabled = dialogButton(d, QStringLiteral("  Save Monthly Budgets"))->isEnabled();
        exportEnabled = dialogButton(d, QStringLiteral("  Export Variance PDF"))->isEnabled();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Budgets")), Qt::LeftButton);
    // Below full access the figures can be read and exported but not changed.
    QVERIFY(!saveEnabled);
    QVERIFY(exportEnabled);
}

// A straight-line van of 120,000.00 over 60 months and a reducing-balance
// oven of 120,000.00 at 25 % a year: the month's run charges 2,000.00 and
// 2,500.00 in one journal, a second run that month charges nothing, and a
// van registered after the run is charged for the month by the next one.
void TestAccountingPage::fixedAssetsDepreciateOncePerMonth()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QStringList registered, summaries, dialogToasts;
    QString firstRun, lateRun;
    // Types a name and a method and leaves the rest of the form alone, so cost, life and yearly
    // rate are the values the form starts with.
    const auto registerAsset = [](QDialog *d, const QString &name, const QString &method) {
        typeInto(field<QLineEdit>(d, "AssetName"), name);
        chooseData(field<QComboBox>(d, "AssetMethod"), method);
        QTest::mouseClick(dialogButton(d, QStringLiteral("Save")), Qt::LeftButton);
        return d->result();
    };
    // Counts the registration forms opened so far, which decides the name and the method each of
    // them gets.
    int forms = 0;
    // One handler serves two kinds of dialog. Pressing Register inside the asset window opens
    // another dialog, so the handler is entered again while its first call is still running; the
    // window title tells the two apart.
    f.questions.dialogs = [&](QDialog *d) {
        if (d->windowTitle() == QStringLiteral("Register Fixed Asset")) {
            // The number is taken and raised at once, so that the next form sees the next number:
            // 0 is the van, 1 the oven and 2 the late van.
            const int form = forms++;
            return registerAsset(d,
                                 form == 0   ? QStringLiteral("Isuzu Van")
                                 : form == 1 ? QStringLiteral("Bakery Oven")
                                             : QStringLiteral("Delivery Van"),
                                 form == 1 ? QStringLiteral("reducing_balance") : QStringLiteral("straight_line"));
        }
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(dialogButton(d, QStringLiteral("  + Register Asset")), Qt::LeftButton);
            // The toast is read after each form, before the next one replaces it.
            registered << toastOf(d).value(0);
        }
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Post Depreciation (2026-12)")), Qt::LeftButton);
        // A posted run reports on the page, while the answer that there is nothing to do comes up
        // in the dialog; hence the two different places the toasts are read from.
        firstRun = toastOf(f.page()).join(QLatin1Char('|'));
        // Taken between the first and the second run, so it shows the books after exactly one
        // charge.
        summaries << d->findChild<QLabel *>(QStringLiteral("AssetSummary"))->text();
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Post Depreciation (2026-12)")), Qt::LeftButton);
        dialogToasts << toastOf(d).join(QLatin1Char('|'));
        // A third asset registered after the run: the month charges it alone.
        QTest::mouseClick(dialogButton(d, QStringLiteral("  + Register Asset")), Qt::LeftButton);
        registered << toastOf(d).value(0);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Post Depreciation (2026-12)")), Qt::LeftButton);
        lateRun = toastOf(f.page()).join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Assets")), Qt::LeftButton);
    QCOMPARE(registered, (QStringList{QStringLiteral("Asset Registered — AST-0001"),
                                      QStringLiteral("Asset Registered — AST-0002"),
                                      QStringLiteral("Asset Registered — AST-0003")}));
    // The van costs 120,000.00 / 60 = 2,000.00 a month and the oven 120,000.00 at 25 % / 12 =
    // 2,500.00, together 4,500.00.
    QCOMPARE(firstRun, QStringLiteral("Monthly Depreciation Posted — JRN-0001|2 asset(s) depreciated (KES 4,500.00) "
                                      "to General Ledger."));
    // Two assets of 120,000.00 make 240,000.00, and less the 4,500.00 charged that is 235,500.00.
    QCOMPARE(summaries.value(0), QStringLiteral("Total Asset Cost: KES 240,000.00   |   Accumulated Depreciation: KES "
                                                "4,500.00   |   Current Net Book Value: KES 235,500.00"));
    QCOMPARE(dialogToasts.value(0), QStringLiteral("Already Up to Date|All active fixed assets have already been "
                                                   "depreciated for 2026-12."));
    // Just the third asset is charged, so the run is decided asset by asset and not by whether the
    // month has had a run before.
    QCOMPARE(lateRun, QStringLiteral("Monthly Depreciation Posted — JRN-0002|1 asset(s) depreciated (KES 2,000.00) "
                                     "to General Ledger."));
    // Both journals are in the depreciation account: 4,500.00 and 2,000.00 make 6,500.00. The
    // second run added nothing.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("6700"), 5),
             QStringLiteral("KES 6,500.00"));
}

// Payouts of 850.00 and 1,500.00 from a full 20,000.00 box, then a top-up
// from M-Pesa: 2,350.00 Dr 1000 / Cr 1020.
void TestAccountingPage::pettyCashPayoutsAndTopUp()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString banner, issued, topUpRow, topUpAmount, fullAnswer;
    // Two answers are queued for the question of where the money comes from, as the top-up button
    // is pressed twice.
    f.questions.texts = {QStringLiteral("1020 — M-Pesa Till / Paybill"), QStringLiteral("1020 — M-Pesa Till / Paybill")};
    f.questions.dialogs = [&](QDialog *d) {
        // Pressed while the box is still full, which must give a message and no top-up.
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Replenish Float to Ceiling")), Qt::LeftButton);
        fullAnswer = toastOf(d).join(QLatin1Char('|'));
        // Issues two vouchers from the same open dialog, typing all three fields anew for each.
        for (const auto &[who, much] : {std::pair{"Rider Messenger", 850.0}, std::pair{"Office Cleaner", 1500.0}}) {
            typeInto(field<QLineEdit>(d, "VoucherPayee"), QString::fromLatin1(who));
            typeInto(field<QLineEdit>(d, "VoucherPurpose"), QStringLiteral("Drinking water"));
            setNumber(field<QDoubleSpinBox>(d, "VoucherAmount"), much);
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Issue Petty Cash Voucher (PCV)")), Qt::LeftButton);
        }
        issued = toastOf(d).value(0);
        // Read after the payouts and before the top-up: 20,000.00 less 850.00 and 1,500.00 leaves
        // 17,650.00, and the gap to the ceiling is 2,350.00.
        banner = d->findChild<QLabel *>(QStringLiteral("PettyCashBanner"))->text();
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Replenish Float to Ceiling")), Qt::LeftButton);
        auto *table = d->findChild<QTableView *>(QStringLiteral("PettyCashTable"));
        // The newest entry stands in the first row, so after the top-up row 0 is the top-up and
        // not a voucher.
        topUpRow = table->model()->index(0, 1).data().toString();
        topUpAmount = table->model()->index(0, 3).data().toString();
        return int(QDialog::Accepted);
    };
    f.showTab(2);
    QTest::mouseClick(f.button(QStringLiteral("  Petty Cash Imprest Box (PCV)")), Qt::LeftButton);
    QCOMPARE(fullAnswer, QStringLiteral("Replenishment Info|Petty Cash Box is already at or above its imprest ceiling."));
    QCOMPARE(issued, QStringLiteral("Petty Cash Voucher Issued — PCV-0002"));
    QCOMPARE(banner, QStringLiteral("Imprest Ceiling: KES 20,000.00   |   Current Custodian Box Float: KES 17,650.00   "
                                    "|   Top-Up Needed: KES 2,350.00"));
    QCOMPARE(topUpRow, QStringLiteral("TOP-UP · 1020 M-Pesa Till / Paybill"));
    QCOMPARE(topUpAmount, QStringLiteral("+KES 2,350.00"));
    // The top-up came from 1020, which had no money of its own, so the balance goes below zero by
    // the whole amount.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("1020"), 5),
             QStringLiteral("KES -2,350.00"));
    // The two payouts took 2,350.00 out of 1000 and the top-up put the same amount back.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("1000"), 5), QStringLiteral("KES 0.00"));
}

// Two fuel logs of one plate, 400 km apart on 35 litres for 6,000.00: the
// second shows 11.4 km/L and 15.0 a kilometre; each books a transport expense.
void TestAccountingPage::fleetLogsMeasureEfficiency()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString firstEfficiency, secondEfficiency, toast;
    f.questions.dialogs = [&](QDialog *d) {
        // Typed in small letters with a space at the end. The second log uses capitals and no
        // space, and must still be recognised as the same vehicle, since otherwise it would have
        // no earlier reading to measure from.
        typeInto(field<QLineEdit>(d, "FleetPlate"), QStringLiteral("kdm 412t "));
        // The first log is saved with the form's own starting odometer, litres and cost; just the
        // plate is typed.
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Fleet Log && Expense")), Qt::LeftButton);
        auto *table = d->findChild<QTableView *>(QStringLiteral("FleetTable"));
        // With no earlier reading there is no distance, so the cell shows the litres alone.
        firstEfficiency = table->model()->index(0, 3).data().toString();
        typeInto(field<QLineEdit>(d, "FleetPlate"), QStringLiteral("KDM 412T"));
        setNumber(field<QDoubleSpinBox>(d, "FleetOdometer"), 45600);
        setNumber(field<QDoubleSpinBox>(d, "FleetCost"), 6000);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Fleet Log && Expense")), Qt::LeftButton);
        // The newest log is on top, so the same cell now belongs to the second one.
        secondEfficiency = table->model()->index(0, 3).data().toString();
        toast = toastOf(d).join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Fleet && Fuel Log (FLT)")), Qt::LeftButton);
    QCOMPARE(firstEfficiency, QStringLiteral("35.0 L"));
    // 400 km on 35 litres is 11.43, shown as 11.4, and 6,000.00 over 400 km is 15.0 for each
    // kilometre.
    QCOMPARE(secondEfficiency, QStringLiteral("11.4 km/L\nKES 15.0/km"));
    // The expense number ends in 0002 because the first log had already booked an expense of its
    // own.
    QCOMPARE(toast, QStringLiteral("Fleet Log Recorded — FLT-0002|KDM 412T · Posted Expense EXP-202612-0002"));
    QCOMPARE(AccountingPageFixture::cell(f.page()->expensesModel(), QStringLiteral("EXP-202612-0002"), 3),
             QStringLiteral("6300 · Fuel, Transport & Fleet Maintenance"));
}

// A return of 400.00 against two open bills of its supplier, 300.00 (older)
// and 250.00 (newer): the newer is paid, 150.00 comes off the older, and the
// debit note reads back with the supplier's markup as text.
void TestAccountingPage::purchaseReturnOffsetsTwoBills()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    InventoryItem oil = stockItem(QStringLiteral("oil"), QStringLiteral("Cooking Oil 20L"), 150, 10);
    // The return is valued at this cost price: 5 cartons at 80.00 make the 400.00 on the debit
    // note.
    oil.cost_price = 80;
    oil.unit = QStringLiteral("ctn");
    QVERIFY(f.vault()->saveInventoryItem(oil, false));
    Vendor bidco;
    // Brackets and a slash in the name test that the toast, the note and the match with the bills
    // all use the name as plain text.
    bidco.name = QStringLiteral("Bidco <Ltd> / Sons");
    QVERIFY(f.vault()->saveSupplier(bidco));
    ExpenseBill older = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 300, "unpaid", 0);
    older.vendor_name = bidco.name;
    // The dates are what makes one bill older than the other, so both are set here in place of the
    // helper's common date.
    older.expense_date = QStringLiteral("2026-12-01");
    ExpenseBill newer = paidBill(QStringLiteral("BILL-202612-0002"), QStringLiteral("1010"), 250, "unpaid", 0);
    newer.vendor_name = bidco.name;
    newer.expense_date = QStringLiteral("2026-12-05");
    QVERIFY(f.vault()->saveExpenseBill(older, false));
    QVERIFY(f.vault()->saveExpenseBill(newer, false));
    QVERIFY(f.openPage());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    QString proposed, issued, settlement;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    f.questions.dialogs = [&](QDialog *d) {
        // Item and supplier are not chosen in the form, since the vault holds one of each.
        setNumber(field<QDoubleSpinBox>(d, "ReturnQty"), 5);
        typeInto(field<QLineEdit>(d, "ReturnReason"), QStringLiteral("Crushed <box> & wet"));
        QTest::mouseClick(dialogButton(d, QStringLiteral("  + Issue Debit Note && Return Stock")), Qt::LeftButton);
        issued = toastOf(d).join(QLatin1Char('|'));
        auto *table = d->findChild<QTableView *>(QStringLiteral("ReturnsTable"));
        settlement = table->model()->index(0, 4).data().toString();
        auto *delegate = qobject_cast<AccountingRowButtonsDelegate *>(table->itemDelegateForColumn(5));
        // Presses the first button of the first row, which saves the debit note as a PDF through
        // the chooser set above. The click goes through the delegate because the row's buttons are
        // painted by it and are not widgets of their own.
        AccountingPageFixture::clickRowButton(table, delegate, 0, 5, 0);
        return int(QDialog::Accepted);
    };
    f.showTab(1);
    QTest::mouseClick(f.button(QStringLiteral("  Purchase Returns && Debit Notes (PRN)")), Qt::LeftButton);
    setSaveFileChooserForTests({});
    QCOMPARE(issued, QStringLiteral("Supplier Debit Note Issued — PRN-0001|Bidco <Ltd> / Sons · KES 400.00"));
    QCOMPARE(settlement, QStringLiteral("A/P Credit · JRN-0001"));
    // The 400.00 is used from the newer bill backwards: 250.00 closes it, and the remaining 150.00
    // goes to the older one.
    QCOMPARE(f.storedBill(newer.ref_number).status, QStringLiteral("paid"));
    QCOMPARE(f.storedBill(older.ref_number).status, QStringLiteral("partial"));
    // Half of the older bill is now covered, 150.00 of 300.00, which is why it reads partial.
    QCOMPARE(f.storedBill(older.ref_number).amount_paid, 150.0);
    QCOMPARE(AccountingPageFixture::cell(f.page()->suppliersModel(), bidco.name, 5), QStringLiteral("KES 150.00"));
    // Supplier's balance and account 2000 must agree: 550.00 billed less the 400.00 returned
    // leaves 150.00 in both.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("2000"), 5),
             QStringLiteral("KES 150.00"));
    QCOMPARE(proposed, QStringLiteral("PRN-0001_DebitNote.pdf"));
    const QString text = pdfText(path).simplified();
    QVERIFY2(text.contains(QStringLiteral("OFFICIAL SUPPLIER DEBIT NOTE / PURCHASE RETURN (PRN-0001)")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Bidco <Ltd> / Sons")));
    QVERIFY(text.contains(QStringLiteral("Crushed <box> & wet")));
    QVERIFY(text.contains(QStringLiteral("KES 400.00")));
}

// A customer cheque of 25,000.00 that names no invoice is asked for: a no
// logs nothing, a yes takes it as a payment on the customer's account. Due
// today it is flagged as matured; bounced before it cleared it took nothing,
// so only the 2,500.00 fee is billed.
void TestAccountingPage::chequeBouncedReopensDebt()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString declined, logged, matured, bounced, settledRow;
    // Starts at -1, so the later comparison with 0 shows that the vault was really asked while the
    // dialog was open.
    int loggedBefore = -1;
    // The answer to the question for the bank's fee when the cheque bounces.
    f.questions.texts = {QStringLiteral("2500")};
    // The first attempt to log the cheque is answered with No and the second with Yes. The answers
    // are used in this order, so the two presses below must keep theirs.
    f.questions.yesNo = {false, true};
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "ChequeParty"), QStringLiteral("Wanjiru Hardware"));
        typeInto(field<QLineEdit>(d, "ChequeNumber"), QStringLiteral("004192"));
        // The 15th is today in the fixture's books, so the cheque is already due when it is
        // logged.
        field<QDateEdit>(d, "ChequeMaturity")->setDate(QDate(2026, 12, 15));
        QTest::mouseClick(dialogButton(d, QStringLiteral("  + Log Post-Dated Cheque")), Qt::LeftButton);
        declined = toastOf(d).join(QLatin1Char('|'));
        // Counted between the two attempts, to show that the No left no cheque behind.
        loggedBefore = int(f.vault()->loadPostDatedCheques(kTillTenant).size());
        // Pressed again without typing anything: the form must have kept its fields after the
        // refusal.
        QTest::mouseClick(dialogButton(d, QStringLiteral("  + Log Post-Dated Cheque")), Qt::LeftButton);
        logged = toastOf(d).join(QLatin1Char('|'));
        auto *table = d->findChild<QTableView *>(QStringLiteral("ChequesTable"));
        matured = table->model()->index(0, 3).data().toString();
        auto *delegate = qobject_cast<AccountingRowButtonsDelegate *>(table->itemDelegateForColumn(5));
        // The second button of the row marks the cheque as bounced. The first one, used in the
        // next test, clears it.
        AccountingPageFixture::clickRowButton(table, delegate, 0, 5, 1);
        bounced = toastOf(d).join(QLatin1Char('|'));
        settledRow = table->model()->index(0, 5).data().toString();
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Cheques")), Qt::LeftButton);
    // Each attempt asks anew; an earlier answer is not remembered.
    QCOMPARE(f.questions.asked.count(QStringLiteral("Receipt on Account — Wanjiru Hardware")), 2);
    QCOMPARE(declined, QStringLiteral("Cheque not logged|Enter the invoice the cheque pays; nothing was logged."));
    QCOMPARE(loggedBefore, 0);
    QCOMPARE(logged, QStringLiteral("Post-Dated Cheque Logged — PDC-0001|KCB Bank #004192 · Maturity 2026-12-15"));
    QCOMPARE(matured, QStringLiteral("2026-12-15 (MATURED)"));
    QVERIFY2(bounced.startsWith(QStringLiteral("Cheque Marked BOUNCED — PDC-0001|Re-opened Deni Invoice INV-")),
             qPrintable(bounced));
    QCOMPARE(settledRow, QStringLiteral("Dishonoured"));
    const std::vector<FinancialDocument> invoices = f.vault()->listDocuments(kTillTenant, QStringLiteral("invoice"));
    QCOMPARE(invoices.size(), std::size_t(1));
    // The invoice carries the fee alone. Adding the cheque's 25,000.00 would be wrong, because an
    // uncleared cheque had not reduced any debt.
    QCOMPARE(invoices.front().grand_total, 2500.0);
}

// A customer's cheque of 25,000.00 logged against the invoice it pays is, when
// cleared, a payment on that invoice: no receipt of its own is issued.
void TestAccountingPage::chequeForAnInvoiceSettlesIt()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    FinancialDocument invoice;
    // The invoice is built field by field and saved straight into the vault, with one untaxed line
    // of 25,000.00, so that its total equals the cheque amount the form starts with.
    invoice.id = VaultCore::newUuid();
    invoice.tenant_id = kTillTenant;
    invoice.doc_type = QStringLiteral("invoice");
    invoice.doc_number = QStringLiteral("INV-WH-7");
    invoice.status = QStringLiteral("sent");
    invoice.customer_name = QStringLiteral("Wanjiru Hardware");
    DocumentLineItem line;
    line.name = QStringLiteral("Roofing sheets");
    line.qty = 1;
    line.unit_price = 25000;
    line.tax_rate = 0;
    invoice.line_items = {line};
    invoice.subtotal = invoice.grand_total = 25000;
    QVERIFY(f.vault()->saveDocument(invoice, false));
    QString declined, cleared, bankCell;
    // The cheque matures in 14 days: clearing it now is asked first, and a
    // no clears nothing; a yes clears it.
    f.questions.yesNo = {false, true};
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "ChequeParty"), QStringLiteral("Wanjiru Hardware"));
        typeInto(field<QLineEdit>(d, "ChequeNumber"), QStringLiteral("004193"));
        // Naming the invoice ties the cheque to a debt, so no question about a receipt on account
        // is expected here; both queued answers are left for the clearing.
        typeInto(field<QLineEdit>(d, "ChequePays"), QStringLiteral("INV-WH-7"));
        QTest::mouseClick(dialogButton(d, QStringLiteral("  + Log Post-Dated Cheque")), Qt::LeftButton);
        auto *table = d->findChild<QTableView *>(QStringLiteral("ChequesTable"));
        bankCell = table->model()->index(0, 2).data().toString();
        auto *delegate = qobject_cast<AccountingRowButtonsDelegate *>(table->itemDelegateForColumn(5));
        // The first button of the row clears the cheque. This press meets the No, and the same
        // press two lines on meets the Yes.
        AccountingPageFixture::clickRowButton(table, delegate, 0, 5, 0);
        // The toast is read before the second press, which would replace it.
        declined = toastOf(d).join(QLatin1Char('|'));
        AccountingPageFixture::clickRowButton(table, delegate, 0, 5, 0);
        cleared = toastOf(d).join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(f.button(QStringLiteral("  Cheques")), Qt::LeftButton);
    QCOMPARE(bankCell, QStringLiteral("KCB Bank · #004193 → INV-WH-7"));
    // Worked out from the vault's own date and not the computer's clock. The maturity was not
    // typed, so this is also the form's default of 14 days ahead.
    const QString due = f.vault()->today().addDays(14).toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(f.questions.asked.count(QStringLiteral("Clear Before Maturity — PDC-0001")), 2);
    QCOMPARE(f.questions.lastText,
             QStringLiteral("Cheque #004193 matures on %1. Clear it before its maturity date?").arg(due));
    QCOMPARE(declined, QStringLiteral("Cheque not cleared|Cheque PDC-0001 matures on %1; nothing was cleared.").arg(due));
    QCOMPARE(cleared, QStringLiteral("Cheque Cleared — PDC-0001|Posted INV-WH-7"));
    // Asked for with no document type, so a receipt issued beside the invoice would make the count
    // two.
    const std::vector<FinancialDocument> documents = f.vault()->listDocuments(kTillTenant, QString());
    QCOMPARE(documents.size(), std::size_t(1));
    // The cheque covers the whole 25,000.00, so the invoice goes straight to paid.
    QCOMPARE(documents.front().status, QStringLiteral("paid"));
}

// Cash 25,000.00 and cheques 5,000.00 banked to 1010: Dr 1010 / Cr 1000 for
// 30,000.00; the voucher reads back with the teller reference as text.
void TestAccountingPage::depositSlipVoucherReadsBack()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voucher.pdf"));
    QString proposed, recorded, blocked;
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    f.questions.dialogs = [&](QDialog *d) {
        // Setting the cash to nothing first gives the refusal; the same form is then filled in
        // properly and recorded.
        setNumber(field<QDoubleSpinBox>(d, "DepositCash"), 0);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Bank Deposit Slip (BNK-DEP)")), Qt::LeftButton);
        blocked = toastOf(d).value(0);
        setNumber(field<QDoubleSpinBox>(d, "DepositCash"), 25000);
        setNumber(field<QDoubleSpinBox>(d, "DepositCheques"), 5000);
        // The safe-drop box is unticked for this slip.
        field<QCheckBox>(d, "DepositSafeDrop")->setChecked(false);
        typeInto(field<QLineEdit>(d, "DepositTeller"), QStringLiteral("KCB <Moi Ave> #88"));
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Bank Deposit Slip (BNK-DEP)")), Qt::LeftButton);
        recorded = toastOf(d).join(QLatin1Char('|'));
        auto *table = d->findChild<QTableView *>(QStringLiteral("DepositsTable"));
        auto *delegate = qobject_cast<AccountingRowButtonsDelegate *>(table->itemDelegateForColumn(5));
        // The row's first button saves the voucher, again through the chooser that answers with
        // the temporary path.
        AccountingPageFixture::clickRowButton(table, delegate, 0, 5, 0);
        return int(QDialog::Accepted);
    };
    f.showTab(3);
    QTest::mouseClick(f.button(QStringLiteral("  + Bank Deposit Slip")), Qt::LeftButton);
    setSaveFileChooserForTests({});
    QCOMPARE(blocked, QStringLiteral("Deposit Slip Blocked"));
    // The number BNK-DEP-0001 after one blocked attempt shows that the refusal used up no slip
    // number.
    QCOMPARE(recorded, QStringLiteral("Bank Deposit Recorded — BNK-DEP-0001|Posted GL JRN-0001 · KES 30,000.00"));
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("1010"), 5),
             QStringLiteral("KES 30,000.00"));
    // The cheques come out of 1000 together with the cash, so it falls by the full 30,000.00 and
    // not by 25,000.00.
    QCOMPARE(AccountingPageFixture::cell(f.page()->chartModel(), QStringLiteral("1000"), 5),
             QStringLiteral("KES -30,000.00"));
    QCOMPARE(proposed, QStringLiteral("BNK-DEP-0001_DepositSlip.pdf"));
    const QString text = pdfText(path).simplified();
    QVERIFY2(text.contains(QStringLiteral("BANK DEPOSIT SLIP VOUCHER")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("KCB <Moi Ave> #88")));
    QVERIFY(text.contains(QStringLiteral("KES 30,000.00")));
    // This text was not typed by the test; it is the purpose the form starts with, carried through
    // to the voucher.
    QVERIFY(text.contains(QStringLiteral("Daily register cash-up deposit")));
}

// A change while the page is hidden only marks it; showing it reads the
// tables that moved.
void TestAccountingPage::hiddenPageCatchesUpWhenShown()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    f.page()->hide();
    QVERIFY(f.vault()->saveExpenseBill(
        paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 700, "unpaid", 0), false));
    // The vault already holds the bill, but a hidden page must not have read it yet.
    QCOMPARE(f.page()->expensesModel()->rowCount(), 0);
    f.page()->show();
    // Waiting for the window to be on screen lets the page handle being shown, which is when it
    // catches up.
    QVERIFY(QTest::qWaitForWindowExposed(f.page()));
    QCOMPARE(f.page()->expensesModel()->rowCount(), 1);
    QVERIFY(f.kpi("UnpaidBillsCard").contains(QStringLiteral("KES 700.00")));
}

// The page keeps the rows of bills that did not change; an edited bill is
// searched by its new text and shows its new figures, a deleted one leaves.
void TestAccountingPage::changedBillShowsItsNewText()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    ExpenseBill power = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 900, "unpaid", 0);
    power.notes = QStringLiteral("Token meter 0421");
    ExpenseBill stock = paidBill(QStringLiteral("BILL-202612-0002"), QStringLiteral("1010"), 5000, "unpaid", 0);
    QVERIFY(f.vault()->saveExpenseBill(power, false));
    QVERIFY(f.vault()->saveExpenseBill(stock, false));
    QVERIFY(f.openPage());
    AccountingTableModel *bills = f.page()->expensesModel();
    QLineEdit *search = f.find<QLineEdit>(QStringLiteral("ExpenseSearch"));
    // The stored record is read back and edited, in place of the one built above, so the save is a
    // change to what the vault now holds.
    power = f.storedBill(power.ref_number);
    power.notes = QStringLiteral("Token meter 0999");
    power.subtotal = 1200;
    power.total_amount = 1200;
    QVERIFY(f.vault()->saveExpenseBill(power, false));
    // The old number must no longer be found. If the searched text had been kept from the first
    // read, this bill would still appear.
    QTest::keyClicks(search, QStringLiteral("0421"));
    QCOMPARE(bills->rowCount(), 0);
    search->clear();
    // The new number finds the bill, so both directions are covered: old text gone, new text
    // present.
    QTest::keyClicks(search, QStringLiteral("0999"));
    QCOMPARE(bills->rowCount(), 1);
    QCOMPARE(bills->index(0, 5).data().toString(), QStringLiteral("KES 1,200.00"));
    search->clear();
    // The record is deleted in the vault and not through the page's button, so the page has to
    // follow the change by itself.
    QVERIFY(f.vault()->deleteExpenseBill(kTillTenant, f.storedBill(stock.ref_number).id));
    QCOMPARE(bills->rowCount(), 1);
    QCOMPARE(bills->index(0, 0).data().toString(), power.ref_number);
    // The card shows the edited amount alone: the 5,000.00 went with the deleted bill, and the
    // 900.00 was replaced.
    QVERIFY(f.kpi("UnpaidBillsCard").contains(QStringLiteral("KES 1,200.00")));
}

// On a laptop's room each table's fixed columns are as wide as their widest
// cell and their heading need, not wider, and every heading shows whole; a
// record with a longer reference or a larger amount, and a larger font,
// widen the columns that show them.
void TestAccountingPage::columnsFitTheirWidestCell_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    // The columns whose width should follow their content. A column not named here takes up the
    // rest of the width and is not measured.
    QTest::addColumn<QList<int>>("fixed");
    QTest::addColumn<int>("grows"); // the column a larger record widens
    QTest::addRow("expenses") << 0 << QStringLiteral("ExpensesTable") << QList<int>{0, 1, 4, 5, 6, 7} << 5;
    QTest::addRow("suppliers") << 1 << QStringLiteral("SuppliersTable") << QList<int>{1, 3, 4, 5, 6} << 5;
    QTest::addRow("chart of accounts") << 2 << QStringLiteral("ChartTable") << QList<int>{0, 2, 3, 4, 5} << 4;
    QTest::addRow("reconciliation") << 3 << QStringLiteral("ReconciliationTable") << QList<int>{0, 1, 3, 4, 5} << 5;
}

void TestAccountingPage::columnsFitTheirWidestCell()
{
    QFETCH(int, tab);
    QFETCH(QString, table);
    QFETCH(QList<int>, fixed);
    QFETCH(int, grows);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    Vendor supplier;
    supplier.id = VaultCore::newUuid();
    supplier.tenant_id = kTillTenant;
    supplier.name = QStringLiteral("Mombasa Wholesale Distributors Ltd");
    supplier.contact_person = QStringLiteral("Wanjiku Muthoni-Kariuki Achieng");
    supplier.tax_id = QStringLiteral("P051234567890X");
    supplier.payment_terms = QStringLiteral("Due on Receipt");
    // Long names, a long tax number and long terms give the text columns of the suppliers' table
    // something to be measured by.
    QVERIFY(f.vault()->saveVendor(supplier, false));
    // A long reference and an amount in the millions; the short bill after it shows that the
    // widest cell decides, not the latest one.
    QVERIFY(f.vault()->saveExpenseBill(
        paidBill(QStringLiteral("BILL-2026-12-000481"), QStringLiteral("1010"), 1234567.5, "partial", 4000), false));
    QVERIFY(f.vault()->saveExpenseBill(paidBill(QStringLiteral("B-7"), QStringLiteral("1010"), 90, "paid", 90), false));
    QVERIFY(f.openPage());
    // Fixed before the tab is shown, so the columns are laid out for this room.
    f.page()->resize(1028, 625);
    f.showTab(tab);
    auto *view = f.find<QTableView>(table);
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    QHeaderView *header = view->horizontalHeader();
    // What the cells of a column ask for, through the delegates that paint them.
    const auto cellsNeed = [view](int c) { return static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(c); };
    // Checks the whole table for one moment of the test, named by its argument so that a failure
    // says when it happened. A failed check in here leaves the lambda only; the test goes on to
    // its next step but is still counted as failed.
    const auto fits = [&](const char *when) {
        const QStringList faults = headerFaults(view);
        QVERIFY2(faults.isEmpty(), qPrintable(QString::fromLatin1(when) + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
        for (int c : fixed) {
            // Short of room the bills' type gives way whole (their reference
            // tells it); no other column does.
            if (header->isSectionHidden(c)) {
                QVERIFY2(table == QLatin1String("ExpensesTable") && c == 1,
                         qPrintable(QStringLiteral("%1, column %2 hidden").arg(QLatin1String(when)).arg(c)));
                continue;
            }
            // A column has to hold the wider of its cells and its heading. If the cells ask for 90
            // px and the heading for 70, any width from 90 to 106 passes the two checks below.
            const int need = std::max(cellsNeed(c), headerCaptionWidth(header, c));
            const QString what = QStringLiteral("%1, column %2: %3 px for %4").arg(QLatin1String(when)).arg(c)
                                     .arg(header->sectionSize(c)).arg(need);
            QVERIFY2(header->sectionSize(c) >= cellsNeed(c), qPrintable(what));
            // An amount leaves room for its widest digits; nothing more.
            QVERIFY2(header->sectionSize(c) <= need + 16, qPrintable(what));
        }
    };
    fits("at first");
    // The width is remembered before the larger record, as the growth is measured against it and
    // not against a fixed number.
    const int before = header->sectionSize(grows);
    // A larger amount: a bill half paid (what is owed, what left the bank)
    // and a larger opening balance.
    ExpenseBill large = paidBill(QStringLiteral("BILL-2026-12-000482"), QStringLiteral("1010"), 1975308642.5,
                                 "partial", 987654321.25);
    // Name and id are both set, so the large debt counts towards this supplier's balance and
    // widens the suppliers' table too.
    large.vendor_name = supplier.name;
    large.vendor_id = supplier.id;
    QVERIFY(f.vault()->saveExpenseBill(large, false));
    LedgerAccount bank;
    for (const LedgerAccount &a : f.vault()->listLedgerAccounts(kTillTenant, false))
        if (a.code == QLatin1String("1010")) bank = a;
    // Guards the save that follows: had the loop not found the account, a blank one would be
    // written in its place.
    QVERIFY(!bank.id.isEmpty());
    bank.opening_balance = 987654321.25;
    QVERIFY(f.vault()->saveLedgerAccount(bank, false));
    // Waits for the width to change, because the columns may be fitted some time after the save
    // has returned.
    QTRY_VERIFY(header->sectionSize(grows) > before);
    fits("after a larger record");
    QFont larger = f.page()->font();
    // The size in use is taken from QFontInfo, since a font set in points gives -1 for its own
    // pixel size.
    larger.setPixelSize(QFontInfo(larger).pixelSize() + 4);
    // The first column on the list is the one watched for the font. It was not the one the larger
    // amount was meant to widen, so this is a second, separate cause of growth.
    const int smaller = header->sectionSize(fixed.first());
    f.page()->setFont(larger);
    QTRY_VERIFY(header->sectionSize(fixed.first()) > smaller);
    fits("in a larger font");
}

// The header's "  QuickBooks" and the reconciliation's statement import
// both open the migration studio, shown for whoever may import something
// (the import right, or the catalogue's right for products alone).
void TestAccountingPage::refreshAgreesWithAFreshRead_data()
{
    // Each change is made while the page shows the books it read before;
    // after each, what it shows must be what a page shows that reads the
    // same vault from nothing.
    QTest::addColumn<QStringList>("changes");
    // Single changes come first, so that a fault in one kind of refresh shows under its own name.
    QTest::newRow("bill") << QStringList{QStringLiteral("bill")};
    QTest::newRow("payment") << QStringList{QStringLiteral("payment")};
    QTest::newRow("journal") << QStringList{QStringLiteral("journal")};
    // The steps run one after another in the same books, and the page is opened anew between them,
    // so each one starts from what the earlier ones stored.
    QTest::newRow("bill, payment, journal")
        << QStringList{QStringLiteral("bill"), QStringLiteral("payment"), QStringLiteral("journal")};
    // Two payments of 1,000.00 on the same bill of 4,640.00 leave 2,640.00, so the second meets a
    // bill that is already part paid.
    QTest::newRow("payment twice, then a bill")
        << QStringList{QStringLiteral("payment"), QStringLiteral("payment"), QStringLiteral("bill")};
}

void TestAccountingPage::refreshAgreesWithAFreshRead()
{
    QFETCH(QStringList, changes);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    VaultDatabase *v = f.vault();
    // The accounts are put in place before anything is booked, as the entries below name them by
    // code and the page, which comes later, has not been opened yet.
    v->ensureDefaultChartOfAccounts(kTillTenant);
    Vendor supplier = supplierOwedAtOpening();
    QVERIFY(v->saveSupplier(supplier));
    ExpenseBill open = paidBill(QStringLiteral("BILL-OPEN"), QStringLiteral("1010"), 4000, QStringLiteral("unpaid"), 0);
    open.vendor_name = supplier.name;
    // 4,000.00 and 640.00 of tax make the total of 4,640.00, which is set by hand because the
    // helper assumes no tax.
    open.tax_amount = 640;
    open.total_amount = 4640;
    QVERIFY(v->saveExpenseBill(open, false));
    QVERIFY(v->saveExpenseBill(
        paidBill(QStringLiteral("EXP-RENT"), QStringLiteral("1000"), 25000, QStringLiteral("paid"), 25000), false));
    QVERIFY(v->postJournalEntry(ownersCapital(100000), false));
    QVERIFY(f.openPage());

    int made = 0;
    for (const QString &change : changes) {
        ++made;
        // Fetched again on each turn, because the turn before ended by reopening the vault.
        v = f.vault();
        const QStringList before = f.shownBooks();
        if (change == QLatin1String("bill")) {
            ExpenseBill bill = paidBill(QStringLiteral("BILL-NEW-%1").arg(made), QStringLiteral("1020"), 1200,
                                        QStringLiteral("unpaid"), 0);
            // The supplier's name in small letters: a refreshed page and a fresh one must both
            // count this bill towards the supplier stored with capitals.
            bill.vendor_name = QStringLiteral("bidco ltd");
            bill.tax_amount = 192;
            bill.total_amount = 1392;
            bill.expense_date = QStringLiteral("2026-12-14");
            QVERIFY(v->saveExpenseBill(bill, false));
        } else if (change == QLatin1String("payment")) {
            // Paid from 1020, another account than the 1010 named on the bill, so the refresh has
            // to move the balance of the account really used.
            QVERIFY(v->applyBillPayment(kTillTenant, open.id, QStringLiteral("M-Pesa"), QStringLiteral("1020"), 1000));
        } else {
            JournalEntry e;
            e.entry_date = QStringLiteral("2026-12-12");
            e.memo = QStringLiteral("Repairs");
            JournalLine debit, credit;
            debit.account_code = QStringLiteral("6600");
            debit.debit = 350.5;
            credit.account_code = QStringLiteral("1000");
            credit.credit = 350.5;
            e.lines = {debit, credit};
            QVERIFY(v->postJournalEntry(e, false));
        }
        // Lets a refresh that was queued by the change run before the page is read.
        QCoreApplication::processEvents();
        const QStringList refreshed = f.shownBooks();
        // Without this, a page that had not moved at all could agree with the fresh one if the
        // change itself had been lost.
        QVERIFY(refreshed != before);
        QVERIFY(f.reopenVault());
        QVERIFY(f.openPage());
        // The left side was copied before the vault was reopened, so it is what the old page
        // showed, compared with a page that has read everything anew.
        QCOMPARE(refreshed, f.shownBooks());
    }
}

void TestAccountingPage::firstShowPaintsThenCompletes_data()
{
    // What happens between the first paint and the bills and balances
    // coming in; once they are in, the page shows what a page shows that read
    // everything at once (with the same search typed).
    // `onWorkers`: the whole list of bills and the whole journal were read
    // on workers only, never on the window's thread.
    QTest::addColumn<QString>("meanwhile");
    // False means that the thread is not checked for that row, not that the reading must happen on
    // the window's thread.
    QTest::addColumn<bool>("onWorkers");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("search typed") << QStringLiteral("search") << true;
    // A save makes the page read all at once, so worker-only reading cannot be asked for here.
    QTest::newRow("bill saved") << QStringLiteral("bill") << false;
    QTest::newRow("bill saved while the books are read") << QStringLiteral("bill while read") << false;
    QTest::newRow("hidden and shown again") << QStringLiteral("hidden") << false;
}

namespace {

// Atomic because the observer may be called from several threads at the same time. One counter is
// for the thread the test runs on, the other for all others.
std::atomic_int g_booksReadHere{0}, g_booksReadElsewhere{0};

// Called with the text of each statement on a watched connection. The two texts below must match
// the ones the page's queries use, letter for letter; if a query changed its wording both counters
// would stay at zero, and the check that workers did read would fail.
void countBooksReads(const char *sql)
{
    for (const char *whole : {"WHERE tenant_id = ? ORDER BY expense_date DESC, updated_at DESC, id;",
                              "SELECT id, entry_number, lines_enc FROM journal_entries WHERE tenant_id = ?1;"})
        countByThread(sql, whole, g_booksReadHere, g_booksReadElsewhere);
}

} // namespace

void TestAccountingPage::firstShowPaintsThenCompletes()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, onWorkers);
    // Only connections opened from here on are watched.
    setStatementObserverForTests(countBooksReads);
    const auto unwatch = qScopeGuard([] { setStatementObserverForTests({}); });
    // Created after the observer is set, so that its connections are watched, and destroyed before
    // the guard above removes the observer, since locals go in reverse order.
    AccountingPageFixture f;
    QVERIFY(f.opened);
    VaultDatabase *v = f.vault();
    v->ensureDefaultChartOfAccounts(kTillTenant);
    Vendor supplier = supplierOwedAtOpening();
    QVERIFY(v->saveSupplier(supplier));
    ExpenseBill power = paidBill(QStringLiteral("BILL-202612-0001"), QStringLiteral("1010"), 900, "unpaid", 0);
    power.notes = QStringLiteral("Token meter 0421");
    power.vendor_name = supplier.name;
    QVERIFY(v->saveExpenseBill(power, false));
    QVERIFY(v->saveExpenseBill(paidBill(QStringLiteral("EXP-202612-0002"), QStringLiteral("1000"), 25000, "paid", 25000),
                               false));
    QVERIFY(v->postJournalEntry(ownersCapital(100000), false));

    // Set back to zero after the seeding, so the counts cover the page's own reading and not the
    // saves above.
    g_booksReadHere = 0;
    g_booksReadElsewhere = 0;
    // Shows the page without waiting for its figures, so the state between the first paint and the
    // completed page can be looked at.
    AccountingPage *page = f.showPage();
    // Painted first; the tables and the figures follow.
    QVERIFY(!page->isComplete());
    QCOMPARE(page->expensesModel()->rowCount(), 0);
    QCOMPARE(page->suppliersModel()->rowCount(), 0);
    // The card holds an ellipsis where the amount will be. The next check makes sure that no
    // currency figure, such as a false zero, stands beside it.
    QVERIFY(f.kpi("UnpaidBillsCard").contains(QStringLiteral("…")));
    QVERIFY(!f.kpi("UnpaidBillsCard").contains(QStringLiteral("KES")));

    auto *search = f.find<QLineEdit>(QStringLiteral("ExpenseSearch"));
    if (meanwhile == QLatin1String("search")) {
        // Typed while the table is still empty, so the filter has to be applied to the bills when
        // they arrive.
        QTest::keyClicks(search, QStringLiteral("meter"));
    } else if (meanwhile == QLatin1String("bill")) {
        ExpenseBill rent = paidBill(QStringLiteral("BILL-202612-0003"), QStringLiteral("1020"), 1200, "unpaid", 0);
        rent.expense_date = QStringLiteral("2026-12-14");
        QVERIFY(v->saveExpenseBill(rent, false));
        // A change reads everything at once.
        QVERIFY(page->isComplete());
    } else if (meanwhile == QLatin1String("hidden")) {
        page->hide();
        // Long enough for a started reading to come in; a hidden page must still show no bills
        // after it.
        QTest::qWait(200);
        QCOMPARE(page->expensesModel()->rowCount(), 0);
        page->show();
    } else if (meanwhile == QLatin1String("bill while read")) {
        // The suppliers come in the turn that starts the readings; the
        // bill may come before or after they end.
        QVERIFY(QTest::qWaitFor([page] { return page->suppliersModel()->rowCount() > 0; }));
        ExpenseBill rent = paidBill(QStringLiteral("BILL-202612-0003"), QStringLiteral("1020"), 1200, "unpaid", 0);
        rent.expense_date = QStringLiteral("2026-12-14");
        QVERIFY(v->saveExpenseBill(rent, false));
        QVERIFY(page->isComplete());
        // Workers had begun by the time of the save, so this row really covers a change in the
        // middle of a reading. A late answer from them must not undo the newer bill, which the row
        // count below would show.
        QVERIFY(g_booksReadElsewhere > 0);
    }
    // Runs the event loop until the page reports itself complete, and gives false if that does not
    // happen in time.
    QVERIFY(QTest::qWaitFor([page] { return page->isComplete(); }));
    // Two records were seeded. The search leaves just the one with "meter" in its notes, and the
    // rows that save a bill have three.
    QCOMPARE(page->expensesModel()->rowCount(),
             meanwhile == QLatin1String("search") ? 1 : meanwhile.startsWith(QLatin1String("bill")) ? 3 : 2);
    if (onWorkers) {
        // Checked together with the zero on the next line: on its own, that zero would also be
        // reached if nothing had been counted at all.
        QVERIFY(g_booksReadElsewhere > 0);
        QCOMPARE(g_booksReadHere.load(), 0);
    }

    // The same vault read at once by another page.
    AccountingPage whole(v);
    whole.setQuestions(&f.questions);
    // The second page gets the same search text before it reads, otherwise the two would differ by
    // the filter and not by the reading.
    whole.findChild<QLineEdit *>(QStringLiteral("ExpenseSearch"))->setText(search->text());
    whole.refresh();
    QVERIFY(whole.isComplete());
    const QStringList books = AccountingPageFixture::booksOf(page);
    QCOMPARE(books, AccountingPageFixture::booksOf(&whole));
    // Two empty pages would be equal as well, so a bill, the supplier and the journal are looked
    // for by name.
    QVERIFY(books.contains(QStringLiteral("BILL-202612-0001")));
    QVERIFY(books.contains(QStringLiteral("Bidco Ltd")));
    QVERIFY(books.contains(QStringLiteral("Owner's capital")));
    QVERIFY(f.kpi("UnpaidBillsCard").contains(QStringLiteral("KES")));
}

void TestAccountingPage::migrationStudioEntries_data()
{
    QTest::addColumn<int>("quickbooks");
    QTest::addColumn<int>("categories");
    QTest::addColumn<bool>("shown");
    QTest::newRow("import right") << int(AccessLevel::FullAccess) << int(AccessLevel::Locked) << true;
    // Viewing the import right is enough to see the entries, whereas for the catalogue's right
    // full access is needed, as the last row shows.
    QTest::newRow("import right to view") << int(AccessLevel::ViewOnly) << int(AccessLevel::Locked) << true;
    QTest::newRow("products only") << int(AccessLevel::Locked) << int(AccessLevel::FullAccess) << true;
    QTest::newRow("neither") << int(AccessLevel::Locked) << int(AccessLevel::ViewOnly) << false;
}

void TestAccountingPage::migrationStudioEntries()
{
    QFETCH(int, quickbooks);
    QFETCH(int, categories);
    QFETCH(bool, shown);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    // Just these two rights are given, so what is visible can be traced to one of them.
    f.becomeRole(QStringLiteral("clerk"), {{QStringLiteral("accounting.quickbooks"), quickbooks},
                                           {QStringLiteral("inventory.categories"), categories}});
    QVERIFY(f.openPage());
    QPushButton *header = f.button(QStringLiteral("  QuickBooks"));
    QPushButton *statement = f.button(QStringLiteral("  Import Bank / M-Pesa CSV or .QBO..."));
    QVERIFY(header && statement);
    QCOMPARE(header->isVisible(), shown);
    // The statement import sits on the reconciliation tab and can be visible only while that tab
    // is shown.
    f.showTab(3);
    QCOMPARE(statement->isVisible(), shown);
    if (!shown) {
        // A hidden button is not the whole guard: calling the method directly must open nothing
        // either, and the empty list of titles shows that.
        f.page()->openQuickBooksDialog();
        QVERIFY(f.questions.asked.isEmpty());
        return;
    }
    // The studio is closed at once, since what matters here is that it opened.
    f.questions.dialogs = [](QDialog *) { return int(QDialog::Rejected); };
    QTest::mouseClick(statement, Qt::LeftButton);
    f.showTab(0);
    QTest::mouseClick(header, Qt::LeftButton);
    const QString studio = QStringLiteral("QuickBooks Online, QuickBooks Desktop & Excel Migration Studio");
    // Both buttons must lead to the same window: the list holds its title twice and nothing else,
    // so no other question came up in between.
    QCOMPARE(f.questions.asked, (QStringList{studio, studio}));
}

// An import made from the page shows in its tables once the studio closes
// and asks for the push; a studio closed without importing pushes nothing.
// Pictures of the page with its entry go to the shots folder.
void TestAccountingPage::importFromTheStudioRefreshesAndPushes_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<bool>("dark");
    QTest::newRow("imported, light") << true << false;
    QTest::newRow("closed unimported, dark") << false << true;
}

void TestAccountingPage::importFromTheStudioRefreshesAndPushes()
{
    QFETCH(bool, import);
    QFETCH(bool, dark);
    // Set before the page is built, so it is created in the theme its picture should show.
    applyTheme(qApp, dark);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    int pushed = 0;
    // Stands in for the push, counting how often the page asks for one.
    f.page()->setPushAfterImport([&pushed] { ++pushed; });
    // Either carries out a sample import inside the studio or closes it untouched; the value
    // returned tells the page which of the two happened.
    f.questions.dialogs = [import](QDialog *d) { return import ? importStudioSample(d) : int(QDialog::Rejected); };
    QTest::mouseClick(f.button(QStringLiteral("  QuickBooks")), Qt::LeftButton);
    // Exactly one push for an import and none without, so neither a second request nor a needless
    // one passes.
    QCOMPARE(pushed, import ? 1 : 0);
    bool billShown = false;
    // Looks for a bill from the sample in the list the page holds, without refreshing it by hand
    // first.
    for (const ExpenseBill &b : f.page()->bills()) billShown = billShown || b.ref_number == QLatin1String("RV-88213");
    QCOMPARE(billShown, import);

    QDir().mkpath(shotFolder());
    QCoreApplication::processEvents();
    const QImage shot = f.page()->grab().toImage();
    // Samples a point near the lower left corner, which is page background. A grey value below 128
    // counts as dark, so a picture saved in the wrong theme fails the test.
    QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
    QVERIFY(shot.save(shotFolder() + QStringLiteral("/accounting-page-studio-entry-%1.png")
                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    f.showTab(3);
    QCoreApplication::processEvents();
    QVERIFY(f.page()->grab().save(shotFolder() + QStringLiteral("/accounting-reconciliation-studio-entry-%1.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    // The page is closed before the theme changes back, so it is not restyled on its way out.
    f.closePage();
    // The theme belongs to the application and outlives the fixture, so the light one is restored
    // for whatever runs next.
    applyTheme(qApp, false);
}

// Supplies the main function, which creates the application and runs the private slots in the
// order they are declared. The moc output is included after it because the class with Q_OBJECT is
// defined in this source and not in a header.
QTEST_MAIN(TestAccountingPage)
#include "tst_accountingpage.moc"
