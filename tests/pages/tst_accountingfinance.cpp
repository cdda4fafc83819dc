// The accounting page's registers of retainers, loans and partner equity,
// driven through their dialogs as an operator would: a retainer earned month
// by month into service income, a loan repaid instalment by instalment until
// it is cleared, dividends with the tax withheld on its own liability, the
// refusals, and what View Only and Locked operators see.
#include "AccountingPageFixture.h"

#include "records/Documents.h"
#include "records/FinanceModules.h"
#include "records/industry/PartnerEquityDistribution.h"

#include <QSpinBox>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Finds a widget anywhere below the dialog by type and object name. It returns null when nothing
// matches, and the scripts use the result at once, so the names passed here must equal those the
// dialogs set.
template <class T> T *field(QDialog *d, const char *name)
{
    return d->findChild<T *>(QString::fromLatin1(name));
}

// "code:debit:credit" for each line, in the journal's order.
QStringList linesOf(const JournalEntry &j)
{
    // Both sides are printed with two decimals, so an empty side reads 0.00: a debit of 33,333.33
    // on 2400 becomes "2400:33333.33:0.00". The tests compare this text, which makes account,
    // side, amount and line order count together.
    QStringList out;
    for (const JournalLine &l : j.lines)
        out << QStringLiteral("%1:%2:%3").arg(l.account_code).arg(l.debit, 0, 'f', 2).arg(l.credit, 0, 'f', 2);
    return out;
}

// Looks an entry up by its printed number. With no match it returns an empty entry, so linesOf
// gives an empty list and the comparison fails with a readable difference instead of a crash.
JournalEntry journalNumbered(VaultDatabase *vault, const QString &number)
{
    for (const JournalEntry &j : vault->listJournalEntries(kTillTenant))
        if (j.entry_number == number) return j;
    return {};
}

// A view of one register table inside an open dialog. It holds plain pointers to widgets the
// dialog owns, so it must not be used after the script has returned. The model is fetched anew on
// each read, so one Register shows the current rows even after clicks have changed them.
struct Register {
    QTableView *table = nullptr;
    AccountingRowButtonsDelegate *buttons = nullptr;
    QString cell(int row, int column) const { return table->model()->index(row, column).data().toString(); }
    QColor color(int row, int column) const
    {
        return table->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
    // Asks the model for the row's actions, not the delegate, so it also works on a Register made
    // without a button column.
    bool hasButton(int row, int column) const
    {
        return !table->model()->index(row, column).data(AccountingTableModel::ActionsRole).toList().isEmpty();
    }
    void click(int row, int column) const
    {
        // Presses the first action of the cell. A cell without actions yields -1, so check
        // hasButton first. The delegate is needed here, which means the Register must have been
        // made with its button column.
        const QVariantList actions = table->model()->index(row, column).data(AccountingTableModel::ActionsRole).toList();
        AccountingPageFixture::clickRowButton(table, buttons, row, column, actions.value(0, -1).toInt());
    }
};

// The button column is optional: left at -1, the delegate stays null, which is enough for a
// register that is read and not clicked. A dialog without the named table gives a null table,
// which a caller can test for.
Register registerOf(QDialog *d, const char *name, int buttonColumn = -1)
{
    Register r;
    r.table = d->findChild<QTableView *>(QString::fromLatin1(name));
    if (r.table && buttonColumn >= 0)
        r.buttons = qobject_cast<AccountingRowButtonsDelegate *>(r.table->itemDelegateForColumn(buttonColumn));
    return r;
}

} // namespace

// Qt Test runs each slot once per row of the _data slot that shares its name. Each run builds its
// own fixture on a fresh vault, so numbering starts over and the expected texts can name JRN-0001,
// DEF-0001 or FIN-LOAN-0001 in whichever row is running.
class TestAccountingFinance : public QObject {
    Q_OBJECT

private slots:
    void retainerEarnedMonthByMonth_data();
    void retainerEarnedMonthByMonth();
    void retainerNeedsClientAndAmount();
    void loanRepaidToTheLastInstalment_data();
    void loanRepaidToTheLastInstalment();
    void loanRepaymentCanBeCancelled();
    void equityPostsWithWithholding_data();
    void equityPostsWithWithholding();
    void equityNeedsPartnerName();
    void financeRegistersFollowChartRights_data();
    void financeRegistersFollowChartRights();
};

// Rows give what is typed and what must come of it. The slice is the amount divided by the term:
// 120,000 over 12 months earns 10,000.00 a month.
void TestAccountingFinance::retainerEarnedMonthByMonth_data()
{
    // Qt Test checks the type of every streamed value against its column, so amounts are written
    // as 120000.0 and not as 120000. Plain string literals are accepted for QString columns.
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("term");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("cashAccount");
    QTest::addColumn<QString>("slice");
    QTest::addColumn<QString>("firstSliceLines");
    QTest::addColumn<QString>("receiptLine");

    QTest::newRow("120,000 over 12 months by bank")
        << 120000.0 << 12 << "Bank Transfer" << "Annual SaaS SLA" << "1010" << "KES 10,000.00/mo"
        << "2400:10000.00:0.00|4100:0.00:10000.00" << "Annual SaaS SLA";
    // Thirds do not divide evenly: the last slice takes what is left and the
    // schedule ends at exactly the amount collected.
    QTest::newRow("100,000 over 3 months by M-Pesa, no scope")
        << 100000.0 << 3 << "M-Pesa" << "" << "1020" << "KES 33,333.33/mo"
        << "2400:33333.33:0.00|4100:0.00:33333.33" << "Customer Retainer DEF-0001";
    // With a term of one month the first slice is also the last, so a single click must take the
    // schedule from unearned to fully earned.
    QTest::newRow("one month in cash")
        << 5000.0 << 1 << "Cash" << "Gym Membership" << "1000" << "KES 5,000.00/mo"
        << "2400:5000.00:0.00|4100:0.00:5000.00" << "Gym Membership";
}

// Records one retainer, presses its row button once per month, then checks the result in four
// places: the dialog's cells and toasts, the stored schedule, the journal and the page's chart.
void TestAccountingFinance::retainerEarnedMonthByMonth()
{
    QFETCH(double, amount);
    QFETCH(int, term);
    QFETCH(QString, channel);
    QFETCH(QString, scope);
    QFETCH(QString, cashAccount);
    QFETCH(QString, slice);
    QFETCH(QString, firstSliceLines);
    QFETCH(QString, receiptLine);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString recorded, firstRow, firstSlice, lastRow, lastUnearned;
    QColor openColor, doneColor;
    // Starts as true so that a script that never ran fails the check below instead of passing it.
    bool buttonLeft = true;
    QStringList sliceToasts;
    // The script runs inside the button click further down, while the dialog is open, so it must
    // be set before that click. It copies what it sees into locals because QVERIFY and QCOMPARE
    // leave with a bare return, which a lambda returning int cannot contain.
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "RetainerClient"), QStringLiteral("Kamau & Co Advocates"));
        typeInto(field<QLineEdit>(d, "RetainerScope"), scope);
        setNumber(field<QDoubleSpinBox>(d, "RetainerAmount"), amount);
        field<QSpinBox>(d, "RetainerTerm")->setValue(term);
        field<QComboBox>(d, "RetainerChannel")->setCurrentText(channel);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Upfront Retainer (DEF)")), Qt::LeftButton);
        // toastOf reads the newest toast, so it has to be called before another action shows the
        // next one. Title and message are joined with "|".
        recorded = toastOf(d).join(QLatin1Char('|'));
        const Register r = registerOf(d, "RetainersTable", 5);
        firstRow = r.cell(0, 2) + QLatin1Char('|') + r.cell(0, 3);
        openColor = r.color(0, 4);
        // Bounded twice: a button that disappears early leaves fewer than `term` toasts, and one
        // that stays too long does not loop for ever but is caught by buttonLeft.
        for (int i = 0; i < term && r.hasButton(0, 5); ++i) {
            r.click(0, 5);
            sliceToasts << toastOf(d).join(QLatin1Char('|'));
        }
        lastRow = r.cell(0, 2) + QLatin1Char('|') + r.cell(0, 5);
        lastUnearned = r.cell(0, 4);
        doneColor = r.color(0, 4);
        buttonLeft = r.hasButton(0, 5);
        return int(QDialog::Accepted);
    };
    // The tab is selected before its button is clicked. Tests that call the page's open methods
    // directly have no need of this.
    f.showTab(2);
    QTest::mouseClick(f.button(QStringLiteral("  Deferred Revenue (DEF)")), Qt::LeftButton);

    // Only the start is compared, because the receipt's number is not fixed here. The number
    // itself is checked further down against the one stored in the schedule.
    QVERIFY2(recorded.startsWith(QStringLiteral("Upfront Retainer Logged — DEF-0001|Held in GL 2400 Unearned Liability "
                                                "· Receipt RCP-")),
             qPrintable(recorded));
    QCOMPARE(firstRow, QStringLiteral("KES %1\n(0/%2m recognized)|%3")
                           .arg(QLocale(QLocale::English).toString(amount, 'f', 2))
                           .arg(term)
                           .arg(slice));
    QCOMPARE(openColor, QColor("#D97706"));
    QCOMPARE(sliceToasts.size(), term);
    // The number is 0002 because the upfront receipt has already taken JRN-0001.
    QCOMPARE(sliceToasts.value(0), QStringLiteral("Earned Slice Recognized — JRN-0002|Dr 2400 Unearned Liability / Cr "
                                                  "4100 Service Income"));
    // One arg call fills both places marked %2, so a term of 12 gives "(12/12m recognized)". The
    // button column now holds the closing text.
    QCOMPARE(lastRow, QStringLiteral("KES %1\n(%2/%2m recognized)|✓ Fully Earned")
                          .arg(QLocale(QLocale::English).toString(amount, 'f', 2))
                          .arg(term));
    QCOMPARE(lastUnearned, QStringLiteral("KES 0.00"));
    QCOMPARE(doneColor, QColor("#059669"));
    QVERIFY(!buttonLeft);

    const DeferredRevenueSchedule stored = f.vault()->loadDeferredRevenueSchedules(kTillTenant).front();
    // This is where rounding would show: three slices of 33,333.33 make 99,999.99, so the 100,000
    // row passes only if the last slice is 33,333.34.
    QCOMPARE(stored.recognized_amount, amount);
    QCOMPARE(stored.status, QStringLiteral("fully_recognized"));
    // The upfront money debits the account of the chosen channel and credits 2400, with no income
    // yet. The extra parentheses around the list keep the macro from splitting it at its commas.
    QCOMPARE(linesOf(journalNumbered(f.vault(), QStringLiteral("JRN-0001"))),
             (QStringList{QStringLiteral("%1:%2:0.00").arg(cashAccount, QString::number(amount, 'f', 2)),
                          QStringLiteral("2400:0.00:%1").arg(amount, 0, 'f', 2)}));
    QCOMPARE(linesOf(journalNumbered(f.vault(), QStringLiteral("JRN-0002"))).join(QLatin1Char('|')), firstSliceLines);
    // The page's chart follows: nothing left unearned, all of it earned.
    AccountingTableModel *chart = f.page()->chartModel();
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2400"), 5), QStringLiteral("KES 0.00"));
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("4100"), 5),
             QStringLiteral("KES ") + QLocale(QLocale::English).toString(amount, 'f', 2));
    const std::vector<FinancialDocument> receipts = f.vault()->listDocuments(kTillTenant, QStringLiteral("receipt"));
    // One receipt covers the whole upfront amount; the monthly slices add none. Its line is named
    // after the scope or, with no scope typed, after the schedule's number.
    QCOMPARE(receipts.size(), std::size_t(1));
    QCOMPARE(receipts.front().doc_number, stored.receipt_doc_number);
    QCOMPARE(receipts.front().grand_total, amount);
    QCOMPARE(receipts.front().line_items.value(0).name, receiptLine);
}

// A client name of three spaces must count as no name. The amount field is left as the dialog
// opens it.
void TestAccountingFinance::retainerNeedsClientAndAmount()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString refused;
    // Starts at -1 so that the 0 expected below must have been read from the table.
    int rows = -1;
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "RetainerClient"), QStringLiteral("   "));
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Record Upfront Retainer (DEF)")), Qt::LeftButton);
        refused = toastOf(d).join(QLatin1Char('|'));
        rows = registerOf(d, "RetainersTable").table->model()->rowCount();
        return int(QDialog::Accepted);
    };
    f.page()->openDeferredRevenueDialog();
    QCOMPARE(refused,
             QStringLiteral("Retainer Blocked|Enter customer name and upfront retainer amount greater than zero."));
    QCOMPARE(rows, 0);
    // A refusal leaves nothing behind, neither a schedule nor a journal entry.
    QVERIFY(f.vault()->loadDeferredRevenueSchedules(kTillTenant).empty());
    QVERIFY(f.vault()->listJournalEntries(kTillTenant).empty());
}

// Interest is the balance times the yearly rate over twelve. On 600,000 at 16 % the first month
// bears 8,000.00, which leaves 21,377.87 of the 29,377.87 instalment for principal. In the last
// month 28,991.20 bears 386.55, so that payment is 29,377.75, 12 cents below the others' figure.
void TestAccountingFinance::loanRepaidToTheLastInstalment_data()
{
    QTest::addColumn<double>("principal");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("tenor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("payingAccount");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("firstPrompt");
    QTest::addColumn<QString>("lastPrompt");
    QTest::addColumn<int>("interestExpenses");

    // Each instalment's interest and principal are posted to the cent, so the
    // last one clears the 28,991.20 left rather than an unrounded schedule's.
    QTest::newRow("600,000 at 16 % over 24 months, by bank")
        << 600000.0 << 16.0 << 24 << "Bank Transfer" << "1010" << "EMI KES 29,377.87/mo · Disbursed via JRN-0001"
        << "Repay EMI KES 29,377.87 (Principal KES 21,377.87 + Interest KES 8,000.00):"
        << "Repay EMI KES 29,377.75 (Principal KES 28,991.20 + Interest KES 386.55):" << 24;
    // Without interest the instalment is 120,000 / 12 = 10,000.00, all of it principal, and the
    // expected number of interest expenses is 0.
    QTest::newRow("interest-free 120,000 over 12 months: no interest expense")
        << 120000.0 << 0.0 << 12 << "M-Pesa" << "1020" << "EMI KES 10,000.00/mo · Disbursed via JRN-0001"
        << "Repay EMI KES 10,000.00 (Principal KES 10,000.00 + Interest KES 0.00):"
        << "Repay EMI KES 10,000.00 (Principal KES 10,000.00 + Interest KES 0.00):" << 0;
    // 50,000 at 12 % bears 500.00 for its one month. The first prompt is also the last, so both
    // columns hold the same text.
    QTest::newRow("one month, repaid in cash")
        << 50000.0 << 12.0 << 1 << "Cash" << "1000" << "EMI KES 50,500.00/mo · Disbursed via JRN-0001"
        << "Repay EMI KES 50,500.00 (Principal KES 50,000.00 + Interest KES 500.00):"
        << "Repay EMI KES 50,500.00 (Principal KES 50,000.00 + Interest KES 500.00):" << 1;
}

// Registers a loan through the dialog and repays it until its button is gone, then checks the
// prompts, the stored loan, the interest expenses and the loan account's balance.
void TestAccountingFinance::loanRepaidToTheLastInstalment()
{
    QFETCH(double, principal);
    QFETCH(double, rate);
    QFETCH(int, tenor);
    QFETCH(QString, method);
    QFETCH(QString, payingAccount);
    QFETCH(QString, registered);
    QFETCH(QString, firstPrompt);
    QFETCH(QString, lastPrompt);
    QFETCH(int, interestExpenses);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString toast, firstRow, firstRepaid, lastRow;
    QStringList prompts;
    bool buttonLeft = true;
    // Each repayment asks for a payment method and takes one answer from this list. An instalment
    // without an answer would count as declined and pay nothing.
    for (int i = 0; i < tenor; ++i) f.questions.texts << method;
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "LoanLender"), QStringLiteral("Equity Bank SME"));
        typeInto(field<QLineEdit>(d, "LoanPurpose"), QStringLiteral("Delivery Van Chattel"));
        setNumber(field<QDoubleSpinBox>(d, "LoanPrincipal"), principal);
        setNumber(field<QDoubleSpinBox>(d, "LoanRate"), rate);
        field<QSpinBox>(d, "LoanTenor")->setValue(tenor);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Register Disbursed Loan (FIN-LOAN)")), Qt::LeftButton);
        toast = toastOf(d).join(QLatin1Char('|'));
        const Register r = registerOf(d, "LoansTable", 5);
        firstRow = r.cell(0, 1) + QLatin1Char('|') + r.cell(0, 4);
        for (int i = 0; i < tenor && r.hasButton(0, 5); ++i) {
            r.click(0, 5);
            // The click returns after the question has been answered, so lastText holds the prompt
            // of this very instalment.
            prompts << f.questions.lastText;
            // Only the toast's title is kept, with the second line of the terms cell, which counts
            // the instalments paid.
            if (i == 0) firstRepaid = toastOf(d).value(0) + QLatin1Char('|') + r.cell(0, 2).section(QLatin1Char('\n'), 1);
        }
        lastRow = r.cell(0, 4) + QLatin1Char('|') + r.cell(0, 5);
        buttonLeft = r.hasButton(0, 5);
        return int(QDialog::Accepted);
    };
    f.showTab(2);
    // In a button's text "&&" is shown as a single "&". The lookup uses the text as set, so both
    // must be written.
    QTest::mouseClick(f.button(QStringLiteral("  Loans && Amortization (FIN)")), Qt::LeftButton);

    QCOMPARE(toast, QStringLiteral("Loan Facility Registered — FIN-LOAN-0001|") + registered);
    QCOMPARE(firstRow, QStringLiteral("Equity Bank SME\nDelivery Van Chattel|KES ") +
                           QLocale(QLocale::English).toString(principal, 'f', 2));
    QCOMPARE(prompts.size(), tenor);
    QCOMPARE(prompts.value(0), firstPrompt);
    QCOMPARE(prompts.value(tenor - 1), lastPrompt);
    // For the first row this reads "16.0% p.a. · 1/24m"; the percent sign after the placeholder is
    // literal text.
    QCOMPARE(firstRepaid, QStringLiteral("Loan EMI Repaid — FIN-LOAN-0001|%1% p.a. · 1/%2m").arg(rate, 0, 'f', 1).arg(tenor));
    QCOMPARE(lastRow, QStringLiteral("KES 0.00|✓ Loan Cleared"));
    QVERIFY(!buttonLeft);

    const BusinessLoanFacility loan = f.vault()->loadBusinessLoanFacilities(kTillTenant).front();
    QCOMPARE(loan.status, QStringLiteral("repaid"));
    QCOMPARE(loan.installments_paid, tenor);
    // The principal parts must add up to the loan exactly, the smaller last payment included.
    QCOMPARE(loan.principal_repaid_to_date, principal);
    // Each principal part leaves from the chosen account; each interest is a
    // paid expense on 6900 from the same account.
    const JournalEntry firstPrincipal = journalNumbered(f.vault(), QStringLiteral("JRN-0002"));
    // The disbursement took JRN-0001, so JRN-0002 is the first principal payment. Its second line
    // is the account the money leaves; value(1) gives an empty line, not a crash, if there is
    // none.
    QCOMPARE(firstPrincipal.lines.value(1).account_code, payingAccount);
    int expenses = 0;
    for (const ExpenseBill &e : f.vault()->listExpenseBills(kTillTenant, QString())) {
        QCOMPARE(e.expense_account_code, QStringLiteral("6900"));
        QCOMPARE(e.paid_from_account_code, payingAccount);
        QCOMPARE(e.status, QStringLiteral("paid"));
        ++expenses;
    }
    // The count matters on its own: with no bills the loop above checks nothing, which is right
    // for the interest-free row and wrong for the other two.
    QCOMPARE(expenses, interestExpenses);
    AccountingTableModel *chart = f.page()->chartModel();
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2500"), 5), QStringLiteral("KES 0.00"));
}

// Covers two ways of changing nothing: a repayment whose method question is declined, and a
// registration with the form left blank. The loan is put straight into the vault, before the page
// opens, so that a row is there to click.
void TestAccountingFinance::loanRepaymentCanBeCancelled()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    BusinessLoanFacility loan;
    loan.lender_name = QStringLiteral("KCB Asset Finance");
    loan.principal_amount = 600000;
    QVERIFY(f.vault()->disburseBusinessLoan(kTillTenant, loan));
    QVERIFY(f.openPage());
    QString refused, title;
    f.questions.dialogs = [&](QDialog *d) {
        // The prompt is declined: nothing is paid.
        registerOf(d, "LoansTable", 5).click(0, 5);
        // Opening the dialog is noted in `asked` too, under its window title, so the repayment
        // question is the last entry and not the first.
        title = f.questions.asked.last();
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Register Disbursed Loan (FIN-LOAN)")), Qt::LeftButton);
        refused = toastOf(d).join(QLatin1Char('|'));
        return int(QDialog::Accepted);
    };
    f.page()->openBusinessLoansDialog();
    QCOMPARE(title, QStringLiteral("Pay Monthly Loan Installment — FIN-LOAN-0001"));
    QCOMPARE(f.questions.choicesOffered,
             (QStringList{QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa"), QStringLiteral("Cash")}));
    QCOMPARE(refused, QStringLiteral("Loan Blocked|Enter lender institution name and loan principal amount."));
    const std::vector<BusinessLoanFacility> loans = f.vault()->loadBusinessLoanFacilities(kTillTenant);
    QCOMPARE(loans.size(), std::size_t(1));
    // The refused registration added no second loan, and the declined payment neither counted an
    // instalment nor booked interest.
    QCOMPARE(loans.front().installments_paid, 0);
    QVERIFY(f.vault()->listExpenseBills(kTillTenant, QString()).empty());
}

// The gross is 40 % of a pool of 500,000, that is 200,000. At 5 % the dividend withholds 10,000
// and pays out 190,000, and the two credits together match the debit on 3100.
void TestAccountingFinance::equityPostsWithWithholding_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("withholding");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("grossCell");
    QTest::addColumn<QString>("netCell");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("withheldBalance");

    QTest::newRow("dividend with 5 % withheld")
        << "dividend_distribution" << 5.0 << "Bank Transfer" << "Posted EQT-DIV-0001|GL JRN-0001 · Net KES 190,000.00"
        << "KES 200,000.00\nWHT -10,000" << "KES 190,000.00 · JRN-0001"
        << "3100:200000.00:0.00|2150:0.00:10000.00|1010:0.00:190000.00" << "KES 10,000.00";
    QTest::newRow("dividend without withholding")
        << "dividend_distribution" << 0.0 << "M-Pesa" << "Posted EQT-DIV-0001|GL JRN-0001 · Net KES 200,000.00"
        << "KES 200,000.00" << "KES 200,000.00 · JRN-0001" << "3100:200000.00:0.00|1020:0.00:200000.00"
        << "KES 0.00";
    // The rate is set to 5 % here as well, yet the net stays 200,000: a capital injection has
    // nothing withheld. The money comes in, so the cash account is debited and 3000 credited.
    QTest::newRow("capital injection by M-Pesa")
        << "capital_injection" << 5.0 << "M-Pesa" << "Posted EQT-DIV-0001|GL JRN-0001 · Net KES 200,000.00"
        << "KES 200,000.00" << "KES 200,000.00 · JRN-0001" << "1020:200000.00:0.00|3000:0.00:200000.00"
        << "KES 0.00";
}

// Pool and ownership are not typed, so the expected shares rest on the values the dialog opens
// with. A change to those defaults changes the figures in every row.
void TestAccountingFinance::equityPostsWithWithholding()
{
    QFETCH(QString, type);
    QFETCH(double, withholding);
    QFETCH(QString, method);
    QFETCH(QString, toast);
    QFETCH(QString, grossCell);
    QFETCH(QString, netCell);
    QFETCH(QString, lines);
    QFETCH(QString, withheldBalance);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString posted, partnerCell, typeCell, gross, net, nameAfter;
    double poolAfter = 0, ownershipAfter = 0;
    f.questions.dialogs = [&](QDialog *d) {
        typeInto(field<QLineEdit>(d, "EquityPartner"), QStringLiteral("Partner A"));
        chooseData(field<QComboBox>(d, "EquityType"), type);
        setNumber(field<QDoubleSpinBox>(d, "EquityWithholding"), withholding);
        field<QComboBox>(d, "EquityMethod")->setCurrentText(method);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Post Partner GL (EQT)")), Qt::LeftButton);
        posted = toastOf(d).join(QLatin1Char('|'));
        const Register r = registerOf(d, "EquityTable");
        partnerCell = r.cell(0, 1);
        typeCell = r.cell(0, 2);
        gross = r.cell(0, 3);
        net = r.cell(0, 4);
        // Read after posting, while the dialog still exists, to see what the form keeps for the
        // next partner.
        nameAfter = field<QLineEdit>(d, "EquityPartner")->text();
        poolAfter = field<QDoubleSpinBox>(d, "EquityPool")->value();
        ownershipAfter = field<QDoubleSpinBox>(d, "EquityOwnership")->value();
        return int(QDialog::Accepted);
    };
    f.showTab(2);
    QTest::mouseClick(f.button(QStringLiteral("  Partner Equity && Dividends (EQT)")), Qt::LeftButton);
    QCOMPARE(posted, toast);
    QCOMPARE(partnerCell, QStringLiteral("Partner A (40.0% share)"));
    // The table shows the type's key as it is stored, not a label for it.
    QCOMPARE(typeCell, type);
    QCOMPARE(gross, grossCell);
    QCOMPARE(net, netCell);
    // A successful post clears the name, while pool and ownership read 500,000 and 40 %, ready for
    // another partner.
    QCOMPARE(nameAfter, QString());
    QCOMPARE(poolAfter, 500000.0);
    QCOMPARE(ownershipAfter, 40.0);
    QCOMPARE(linesOf(journalNumbered(f.vault(), QStringLiteral("JRN-0001"))).join(QLatin1Char('|')), lines);
    // Withholding is a tax owed on its own account; VAT payable does not move.
    AccountingTableModel *chart = f.page()->chartModel();
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2150"), 5), withheldBalance);
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2100"), 5), QStringLiteral("KES 0.00"));
    QCOMPARE(AccountingPageFixture::cell(chart, QStringLiteral("2150"), 1), QStringLiteral("Withholding Tax Payable"));
}

// The name is left empty, so the post must be refused and the form must keep what was typed.
void TestAccountingFinance::equityNeedsPartnerName()
{
    AccountingPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openPage());
    QString refused;
    double poolKept = 0;
    f.questions.dialogs = [&](QDialog *d) {
        // 750,000 differs from the 500,000 seen after a successful post, so a form that was reset
        // by the refusal would be noticed.
        setNumber(field<QDoubleSpinBox>(d, "EquityPool"), 750000);
        QTest::mouseClick(dialogButton(d, QStringLiteral("  Post Partner GL (EQT)")), Qt::LeftButton);
        refused = toastOf(d).join(QLatin1Char('|'));
        poolKept = field<QDoubleSpinBox>(d, "EquityPool")->value();
        return int(QDialog::Accepted);
    };
    f.page()->openPartnerEquityDividendsDialog();
    QCOMPARE(refused, QStringLiteral("Equity Post Blocked|Enter partner or shareholder full name."));
    QCOMPARE(poolKept, 750000.0);
    QVERIFY(f.vault()->loadPartnerEquityDistributions(kTillTenant).empty());
    QVERIFY(f.vault()->listJournalEntries(kTillTenant).empty());
}

void TestAccountingFinance::financeRegistersFollowChartRights_data()
{
    QTest::addColumn<int>("chartLevel");
    // The cast to int matches the column's declared type.
    QTest::addRow("view only") << int(AccessLevel::ViewOnly);
    QTest::addRow("locked") << int(AccessLevel::Locked);
}

// Below Full Access on the chart of accounts the three registers show their
// records but nothing in them writes; locked, they are not offered at all.
void TestAccountingFinance::financeRegistersFollowChartRights()
{
    QFETCH(int, chartLevel);
    AccountingPageFixture f;
    QVERIFY(f.opened);
    DeferredRevenueSchedule retainer;
    retainer.customer_name = QStringLiteral("Kamau & Co Advocates");
    retainer.total_retainer_amount = 120000;
    // Both records are made before the role is lowered, and the page opens after it, so the page
    // meets existing records with the reduced rights already in force.
    QVERIFY(f.vault()->createDeferredRevenueSchedule(kTillTenant, retainer));
    BusinessLoanFacility loan;
    loan.lender_name = QStringLiteral("Equity Bank SME");
    loan.principal_amount = 600000;
    QVERIFY(f.vault()->disburseBusinessLoan(kTillTenant, loan));
    f.becomeRole(QStringLiteral("clerk"), {{QStringLiteral("accounting.coa"), chartLevel}});
    QVERIFY(f.openPage());
    const QStringList buttons = {QStringLiteral("  Deferred Revenue (DEF)"), QStringLiteral("  Loans && Amortization (FIN)"),
                                 QStringLiteral("  Partner Equity && Dividends (EQT)")};
    if (chartLevel == AccessLevel::Locked) {
        for (const QString &text : buttons) QVERIFY2(!f.button(text)->isVisibleTo(f.page()), qPrintable(text));
        // With the buttons hidden there is no dialog to open, so the locked case ends here.
        return;
    }
    f.showTab(2);
    QStringList writable;
    int rowsShown = 0;
    // The same script serves all three dialogs. Buttons and tables that belong to another dialog
    // come back null and are skipped; what could still write is collected by name.
    f.questions.dialogs = [&](QDialog *d) {
        for (const char *press : {"  Record Upfront Retainer (DEF)", "  Register Disbursed Loan (FIN-LOAN)",
                                  "  Post Partner GL (EQT)"})
            if (QPushButton *b = dialogButton(d, QString::fromUtf8(press)); b && b->isEnabled()) writable << b->text();
        for (const char *name : {"RetainersTable", "LoansTable"}) {
            // No button column is given, because the row's actions are read from the model and
            // nothing is clicked.
            const Register r = registerOf(d, name);
            if (!r.table) continue;
            rowsShown += r.table->model()->rowCount();
            if (r.hasButton(0, 5)) writable << QString::fromLatin1(name);
        }
        return int(QDialog::Accepted);
    };
    for (const QString &text : buttons) {
        QVERIFY2(f.button(text)->isVisibleTo(f.page()), qPrintable(text));
        QTest::mouseClick(f.button(text), Qt::LeftButton);
    }
    // Comparing with an empty list, rather than testing a flag, makes a failure name the control
    // that was still open to writing.
    QCOMPARE(writable, QStringList());
    // One retainer and one loan. This also proves that the dialogs opened and showed their
    // records, without which an empty `writable` would mean little.
    QCOMPARE(rowsShown, 2);
    QCOMPARE(f.vault()->loadDeferredRevenueSchedules(kTillTenant).front().recognized_months, 0);
}

// Supplies main with an application object for the widgets. The moc file is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccountingFinance)
#include "tst_accountingfinance.moc"
