// The owners' and lenders' money on the books: customer retainers held as
// unearned revenue and earned a month at a time, business loans repaid in
// level instalments split into principal and interest, and partners' capital
// injections and dividends with the tax withheld. Each action is one vault
// operation that stores its record with its journal (and receipt or
// expense) or nothing; all three need Full Access to the chart of accounts,
// and below it the registers only show.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "data/ledger/FinanceSchedules.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "records/Documents.h"
#include "records/FinanceModules.h"
#include "records/access/Permissions.h"
#include "records/industry/PartnerEquityDistribution.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The one access key for all three dialogs: level() reads it to decide what is offered, and
// checkFullAccess() tests it again before each write.
constexpr const char *kFinanceKey = "accounting.coa";
// Ids put in a row's actions and in the delegate's button list, which must agree for the button to
// belong to the row. Each table has a single action, so the click handlers ignore the id they are
// passed.
enum FinanceAction { RecognizeSliceAction, PayInstalmentAction };

// Formats with a fixed English locale, so grouping and decimal point do not follow the machine's
// settings: 1234.5 becomes 1,234.50 everywhere. The static locale is built once, on the first
// call.
QString amount2(double v)
{
    static const QLocale english(QLocale::English);
    return english.toString(v, 'f', 2);
}

// Whole units for tight cells, rounded for display only: 600000 shows as 600,000 and 1234.56 as
// 1,235. Use amount2() where the cents matter.
QString amount0(double v)
{
    static const QLocale english(QLocale::English);
    return english.toString(v, 'f', 0);
}

// Word wrap lets a long title break over lines instead of forcing the dialog wider.
QLabel *cardTitle(QDialog &dialog, QVBoxLayout *layout, const QString &text)
{
    auto *heading = new QLabel(text, &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    return heading;
}

QPushButton *primaryButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("PrimaryBtn"));
    button->setIcon(glyphIcon(0xF067, Qt::white, 12));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Builds the number fields, percentages as well as money. The limits are the only input check made
// on this page, so a low bound of 1 means that zero and negative amounts cannot be typed.
QDoubleSpinBox *moneyBox(QWidget *parent, const char *name, double lo, double hi, int decimals, double value)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range has to be set before the value. A new QDoubleSpinBox stops at 99.99, so setting
    // 120000 first would leave 99.99 in the field.
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setGroupSeparatorShown(true);
    return box;
}

QLabel *gridLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The two entry rows of a register: a label and a field on each side, the
// lower right holding several fields, then the action button at the end.
void layEntryRows(QGridLayout *grid, const QString (&labels)[4], QWidget *topLeft, QWidget *topRight,
                  QWidget *bottomLeft, std::initializer_list<QWidget *> bottomRight, QPushButton *action)
{
    // The grid must already be installed on a widget, since the labels take that widget as their
    // parent. The callers get such a grid from addEntryGrid().
    QWidget *panel = grid->parentWidget();
    QWidget *fields[] = {topLeft, topRight, bottomLeft};
    // Maps the four positions onto two rows of label and field pairs. i = 1 gives row 0, label
    // column 2, field column 3; i = 2 gives row 1, columns 0 and 1. For i = 3 only the label is
    // placed, because the cell at row 1, column 3 takes the nested row built below.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(gridLabel(labels[i], panel), i / 2, (i % 2) * 2);
        if (i < 3) grid->addWidget(fields[i], i / 2, (i % 2) * 2 + 1);
    }
    auto *row = new QHBoxLayout;
    for (QWidget *w : bottomRight)
        row->addWidget(w);
    // The stretch takes up the spare width, which keeps the fields together on the left and the
    // button at the right edge.
    row->addStretch(1);
    row->addWidget(action);
    grid->addLayout(row, 1, 3);
    // Spare width goes to the two field columns in the ratio 2 to 3; the label columns have no
    // stretch and stay as narrow as their text. The right side gets more because it holds several
    // fields and the button.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
}

// A name, then its detail on a second line when there is one.
QString withDetail(const QString &name, const QString &detail)
{
    // An empty detail adds no line break, so the cell does not end in a blank second line.
    return detail.isEmpty() ? name : name + QLatin1Char('\n') + detail;
}

// The row-button column of a register: one painted button, or the given
// text once nothing is left to do.
AccountingRowButtonsDelegate *actionColumn(QTableView *table, int column, int action, const QString &label, int glyph,
                                           const QString &tooltip)
{
    // The registers' cells hold two lines (a name and its purpose, an amount
    // and its progress); their rows are a little taller than the page's so
    // both lines show.
    table->setWordWrap(true);
    // setItemDelegateForColumn() does not take ownership of the delegate, so the table is handed
    // to the delegate here as well.
    auto *buttons =
        new AccountingRowButtonsDelegate({{action, label, glyph, QColor("#4F46E5"), tooltip, false}}, table);
    table->setItemDelegateForColumn(column, buttons);
    // Sizes the column from the painted button, with 150 pixels as the least, so that the text
    // shown in place of the button has room too. It has to follow the creation of the table and
    // the delegate, as it needs both.
    table->horizontalHeader()->resizeSection(column, std::max(buttons->fullWidth(), 150));
    return buttons;
}

} // namespace

// Builds the retainer form and register, fills the table, then wires the two actions. The dialog
// and the data its lambdas capture by reference are locals of this method, so they must outlive
// every click: nothing may keep the dialog in use after runDialog() returns. Both connections use
// the dialog as context and end with it.
void AccountingPage::openDeferredRevenueDialog()
{
    // With no vault, or a closed one, the method returns without opening anything or telling the
    // user.
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Chosen once for the whole dialog, so the amount prefix, the register's figures and the
    // currency stored on a new retainer agree.
    const QString cur = m_currency.isEmpty() ? currency() : m_currency;
    // Read once when the dialog opens, and used for what is shown. It does not replace the
    // checkFullAccess() call in each handler, which is made at the moment of the write.
    const bool canEdit = level(kFinanceKey) == AccessLevel::FullAccess;
    QDialog dialog(this);
    QVBoxLayout *layout = registerLayout(
        dialog, QStringLiteral("Deferred Revenue, Customer Retainers & Unearned Liability Recognition (DEF)"), 960, 640);
    dialog.resize(1180, 680);
    cardTitle(dialog, layout,
              QStringLiteral("Customer Retainers & Unearned Revenue Liability (GL 2400 → Monthly Earned Income GL 4100)"));
    QGridLayout *grid = addEntryGrid(dialog, layout, "Card");
    QWidget *panel = grid->parentWidget();
    auto *client = new QLineEdit(panel);
    client->setObjectName(QStringLiteral("RetainerClient"));
    client->setPlaceholderText(QStringLiteral("Client / Retainer Account Name *"));
    auto *scope = new QLineEdit(panel);
    scope->setObjectName(QStringLiteral("RetainerScope"));
    scope->setPlaceholderText(QStringLiteral("Retainer Scope (e.g. Annual SaaS SLA / Legal Advisory / Gym Membership)"));
    QDoubleSpinBox *upfront = moneyBox(panel, "RetainerAmount", 1, 999999999, 2, 120000);
    upfront->setPrefix(cur + QLatin1Char(' '));
    auto *term = new QSpinBox(panel);
    term->setObjectName(QStringLiteral("RetainerTerm"));
    // At least one month, so a schedule with no term cannot be entered.
    term->setRange(1, 120);
    term->setValue(12);
    term->setSuffix(QStringLiteral(" months"));
    auto *channel = new QComboBox(panel);
    channel->setObjectName(QStringLiteral("RetainerChannel"));
    channel->addItems({QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa"), QStringLiteral("Cash")});
    QPushButton *record = primaryButton(QStringLiteral("  Record Upfront Retainer (DEF)"), panel);
    layEntryRows(grid,
                 {QStringLiteral("Client:"), QStringLiteral("Retainer Scope:"), QStringLiteral("Upfront Amount:"),
                  QStringLiteral("Term & Channel:")},
                 client, scope, upfront, {term, channel}, record);

    // The order of these headings is repeated in the width list, in the cells built by refill and
    // in the column index 5 given to actionColumn(). Adding or moving a column means changing all
    // of them together.
    auto *model = new AccountingTableModel({QStringLiteral("Schedule #"), QStringLiteral("Client & Scope"),
                                            QStringLiteral("Upfront Collected"), QStringLiteral("Monthly Slice"),
                                            QStringLiteral("Unearned Liability (2400)"), QStringLiteral("Action")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "RetainersTable", 52, {120, 0, 200, 170, 240, 0}, 1);
    AccountingRowButtonsDelegate *buttons =
        actionColumn(table, 5, RecognizeSliceAction, QStringLiteral(" Recognize 1m Slice"), 0xF274,
                     QStringLiteral("Move one month of this retainer from GL 2400 into service income (GL 4100)"));
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // Kept outside refill because the click handler looks records up here by the index stored in
    // each row. The vector and the model's rows must be replaced together, or a button would act
    // on a different retainer from the one shown.
    std::vector<DeferredRevenueSchedule> schedules;
    // Reloads from the vault and rebuilds all rows rather than adjusting the one that changed, so
    // the figures come from what was stored. It serves for the first fill and after each
    // successful action.
    const auto refill = [&] {
        schedules = m_vault->loadDeferredRevenueSchedules(tenant);
        std::vector<AccountingRow> rows;
        rows.reserve(schedules.size());
        for (int i = 0; i < int(schedules.size()); ++i) {
            const DeferredRevenueSchedule &s = schedules[std::size_t(i)];
            const RetainerFigures figures = retainerFigures(s);
            // A remainder of a cent or less counts as earned, so a rounding leftover does not keep
            // the button alive: 0.004 shows as Fully Earned, 10,000 as open. The same flag picks
            // the colour, the text of the last cell and whether the button appears.
            const bool open = figures.unearned > 0.01;
            AccountingRow row;
            row.source = i;
            AccountingCell unearned = textCell(accountingMoney(cur, figures.unearned), true);
            unearned.color = QColor(open ? "#D97706" : "#059669");
            // The third cell carries the progress on its second line: 3 months posted out of 12
            // reads (3/12m recognized).
            row.cells = {textCell(s.schedule_number, true),
                         textCell(withDetail(s.customer_name, s.retainer_description)),
                         textCell(accountingMoney(cur, s.total_retainer_amount) +
                                  QStringLiteral("\n(%1/%2m recognized)").arg(s.recognized_months).arg(s.term_months)),
                         textCell(accountingMoney(cur, figures.monthlySlice) + QStringLiteral("/mo")),
                         unearned,
                         textCell(open ? QString() : QStringLiteral("✓ Fully Earned"))};
            // An open row has an empty text in the last cell, leaving room for the button. A
            // reader without Full Access gets neither there.
            if (open && canEdit) row.actions << RecognizeSliceAction;
            rows.push_back(std::move(row));
        }
        model->setRows(std::move(rows));
    };
    refill();

    // Collects the form into a new schedule and hands it to the vault; the page writes nothing
    // itself.
    connect(record, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess(kFinanceKey)) return;
        DeferredRevenueSchedule s;
        s.customer_name = client->text().trimmed();
        s.retainer_description = scope->text().trimmed();
        s.total_retainer_amount = upfront->value();
        s.term_months = term->value();
        s.payment_method = channel->currentText();
        s.currency = cur;
        s.status = QStringLiteral("active");
        FinancialDocument receipt;
        QString error;
        // The schedule goes in without a number and is read again below for its schedule and
        // receipt numbers, which the call is expected to have filled in. On failure the handler
        // returns before clearing the form, so the user can correct the entry and try again.
        if (!m_vault->createDeferredRevenueSchedule(tenant, s, &receipt, &error)) {
            showToast(&dialog, QStringLiteral("Retainer Blocked"), error, true);
            return;
        }
        // Only the two texts are emptied; amount, term and channel keep their values for the next
        // retainer.
        client->clear();
        scope->clear();
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Upfront Retainer Logged — ") + s.schedule_number,
                  QStringLiteral("Held in GL 2400 Unearned Liability · Receipt ") + s.receipt_doc_number, false);
    });
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int) {
        const int source = model->sourceAt(index.row());
        // The index is tested before the access check, so a row without a usable record ends
        // quietly, and the lookup on the next line stays in range.
        if (source < 0 || source >= int(schedules.size()) || !checkFullAccess(kFinanceKey)) return;
        const DeferredRevenueSchedule s = schedules[std::size_t(source)];
        JournalEntry journal;
        QString error;
        if (!m_vault->recognizeDeferredRevenue(tenant, s.id, 0, &journal, &error)) {
            showToast(&dialog, QStringLiteral("Recognition Error"), error, true);
            return;
        }
        // After the last slice this reload is what turns the row from a button into Fully Earned.
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Earned Slice Recognized — ") + journal.entry_number,
                  QStringLiteral("Dr 2400 Unearned Liability / Cr 4100 Service Income"), false);
    });
    // Applied after all fields, buttons and the table are in the dialog, and before it is shown.
    if (!canEdit) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

// Follows the same course as the retainer dialog: form, register, refill, then one handler to
// register a loan and one to repay it. The figures for a row and for the repayment question both
// come from nextLoanInstalment(), so they are worked out from the loan record each time and not
// kept on the page.
void AccountingPage::openBusinessLoansDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString cur = m_currency.isEmpty() ? currency() : m_currency;
    const bool canEdit = level(kFinanceKey) == AccessLevel::FullAccess;
    QDialog dialog(this);
    QVBoxLayout *layout = registerLayout(
        dialog, QStringLiteral("Business Loans, Chattel Mortgages & Asset-Finance Amortization (FIN-LOAN)"), 980, 650);
    dialog.resize(1220, 690);
    cardTitle(dialog, layout,
              QStringLiteral("Reducing-Balance Loan & Asset-Finance Amortization (Splits GL 2500 Principal vs GL 6900 "
                             "Interest)"));
    QGridLayout *grid = addEntryGrid(dialog, layout, "Card");
    QWidget *panel = grid->parentWidget();
    auto *lender = new QLineEdit(panel);
    lender->setObjectName(QStringLiteral("LoanLender"));
    lender->setPlaceholderText(QStringLiteral("Lender / Bank (e.g. Equity Bank SME / KCB Asset Finance) *"));
    auto *purpose = new QLineEdit(panel);
    purpose->setObjectName(QStringLiteral("LoanPurpose"));
    purpose->setPlaceholderText(QStringLiteral("Facility Purpose (e.g. Delivery Van Chattel / Working Capital)"));
    QDoubleSpinBox *principal = moneyBox(panel, "LoanPrincipal", 1000, 999999999, 2, 600000);
    principal->setPrefix(cur + QLatin1Char(' '));
    // The rate is held as a percentage, not a fraction: 16 means 16% a year. Zero is accepted, for
    // a loan without interest.
    QDoubleSpinBox *rate = moneyBox(panel, "LoanRate", 0, 120, 2, 16);
    rate->setSuffix(QStringLiteral("% p.a."));
    auto *tenor = new QSpinBox(panel);
    tenor->setObjectName(QStringLiteral("LoanTenor"));
    tenor->setRange(1, 240);
    tenor->setValue(24);
    tenor->setSuffix(QStringLiteral(" mos"));
    auto *method = new QComboBox(panel);
    method->setObjectName(QStringLiteral("LoanMethod"));
    method->addItems({QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa")});
    QPushButton *registerButton = primaryButton(QStringLiteral("  Register Disbursed Loan (FIN-LOAN)"), panel);
    layEntryRows(grid,
                 {QStringLiteral("Lender:"), QStringLiteral("Purpose:"), QStringLiteral("Principal:"),
                  QStringLiteral("Rate & Tenor:")},
                 lender, purpose, principal, {rate, tenor, method}, registerButton);

    auto *model = new AccountingTableModel({QStringLiteral("Loan #"), QStringLiteral("Lender & Purpose"),
                                            QStringLiteral("Principal & Rate"), QStringLiteral("Monthly EMI"),
                                            QStringLiteral("Remaining Principal (2500)"), QStringLiteral("Action")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "LoansTable", 52, {150, 0, 180, 240, 250, 0}, 1);
    AccountingRowButtonsDelegate *buttons =
        actionColumn(table, 5, PayInstalmentAction, QStringLiteral(" Pay Monthly EMI"), 0xF19C,
                     QStringLiteral("Repay this month's instalment: principal to GL 2500, interest as a GL 6900 "
                                    "expense"));
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // Same pairing as in the retainer dialog: row.source is an index into this vector and is valid
    // only until the next refill.
    std::vector<BusinessLoanFacility> loans;
    const auto refill = [&] {
        loans = m_vault->loadBusinessLoanFacilities(tenant);
        std::vector<AccountingRow> rows;
        rows.reserve(loans.size());
        for (int i = 0; i < int(loans.size()); ++i) {
            const BusinessLoanFacility &l = loans[std::size_t(i)];
            const LoanInstalment next = nextLoanInstalment(l);
            // The cut-off here is five cents, wider than the one cent used for retainers. A
            // balance of 0.04 shows as Loan Cleared and offers no further payment.
            const bool open = next.outstanding > 0.05;
            AccountingRow row;
            row.source = i;
            AccountingCell remaining = textCell(accountingMoney(cur, next.outstanding), true);
            remaining.color = QColor(open ? "#E11D48" : "#059669");
            // In the third cell the three texts are filled in one arg() call and the two counts
            // after it. A loan of 600000 at 16 with 6 of 24 instalments paid reads 600,000 after
            // the currency, then 16.0% p.a. · 6/24m. In the fourth cell %1 appears twice, and the
            // one call puts the currency in both places.
            row.cells = {
                textCell(l.loan_number, true),
                textCell(withDetail(l.lender_name, l.facility_purpose)),
                textCell(QStringLiteral("%1 %2\n%3% p.a. · %4/%5m")
                             .arg(cur, amount0(l.principal_amount), QString::number(l.annual_interest_rate_percent, 'f', 1))
                             .arg(l.installments_paid)
                             .arg(l.tenor_months)),
                textCell(QStringLiteral("%1 %2/mo\n(Next Int: %1 %3)").arg(cur, amount2(next.emi), amount2(next.interest))),
                remaining,
                textCell(open ? QString() : QStringLiteral("✓ Loan Cleared"))};
            if (open && canEdit) row.actions << PayInstalmentAction;
            rows.push_back(std::move(row));
        }
        model->setRows(std::move(rows));
    };
    refill();

    connect(registerButton, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess(kFinanceKey)) return;
        BusinessLoanFacility l;
        l.lender_name = lender->text().trimmed();
        l.facility_purpose = purpose->text().trimmed();
        l.principal_amount = principal->value();
        l.annual_interest_rate_percent = rate->value();
        l.tenor_months = tenor->value();
        l.disbursement_method = method->currentText();
        l.currency = cur;
        l.status = QStringLiteral("active");
        JournalEntry journal;
        QString error;
        // As with retainers, the loan is passed without a number and the message below reads the
        // number from it afterwards. A refusal leaves the form as typed.
        if (!m_vault->disburseBusinessLoan(tenant, l, &journal, &error)) {
            showToast(&dialog, QStringLiteral("Loan Blocked"), error, true);
            return;
        }
        lender->clear();
        purpose->clear();
        refill();
        refresh();
        // The instalment is calculated from the loan just stored, by the function the register
        // uses for its Monthly EMI column.
        showToast(&dialog, QStringLiteral("Loan Facility Registered — ") + l.loan_number,
                  QStringLiteral("EMI %1 %2/mo · Disbursed via %3")
                      .arg(cur, amount2(nextLoanInstalment(l).emi), journal.entry_number),
                  false);
    });
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int) {
        const int source = model->sourceAt(index.row());
        if (source < 0 || source >= int(loans.size()) || !checkFullAccess(kFinanceKey)) return;
        // A copy, not a reference: refill() below replaces the whole vector, and the loan number
        // is still needed for the closing message. A reference would then point at freed or
        // overwritten data.
        const BusinessLoanFacility l = loans[std::size_t(source)];
        const LoanInstalment next = nextLoanInstalment(l);
        // Shows the split before anything is posted, and asks how it is paid. The sum quoted is
        // due(), while the register's column shows emi, so a change to one does not carry over to
        // the other text.
        const std::optional<QString> choice = questions().askChoice(
            &dialog, QStringLiteral("Pay Monthly Loan Installment — ") + l.loan_number,
            QStringLiteral("Repay EMI %1 %2 (Principal %1 %3 + Interest %1 %4):")
                .arg(cur, amount2(next.due()), amount2(next.principalPart), amount2(next.interest)),
            {QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa"), QStringLiteral("Cash")}, false);
        // No answer means the user backed out; the handler stops before the vault is touched.
        if (!choice) return;
        JournalEntry journal;
        ExpenseBill interest;
        QString error;
        // Only the loan's id and the payment method are passed. The amounts in the question are
        // for reading; what gets posted is settled inside the vault call. Two records come back,
        // the journal for the principal and the expense bill for the interest, and the message
        // quotes both numbers.
        if (!m_vault->repayBusinessLoanInstallment(tenant, l.id, *choice, &journal, &interest, &error)) {
            showToast(&dialog, QStringLiteral("Repayment Error"), error, true);
            return;
        }
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Loan EMI Repaid — ") + l.loan_number,
                  QStringLiteral("Principal GL ") + journal.entry_number + QStringLiteral(" · Interest ") +
                      interest.ref_number,
                  false);
    });
    if (!canEdit) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

// Records injections and dividends through one form, with the entry type deciding which it is. The
// register has no action column, so there is no row handler here, and refill can keep its loaded
// records local instead of sharing them with one.
void AccountingPage::openPartnerEquityDividendsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString cur = m_currency.isEmpty() ? currency() : m_currency;
    const bool canEdit = level(kFinanceKey) == AccessLevel::FullAccess;
    QDialog dialog(this);
    QVBoxLayout *layout = registerLayout(
        dialog, QStringLiteral("Multi-Partner Equity Capital Calls & Dividend Profit Distributions (EQT-DIV)"), 940, 620);
    layout->setContentsMargins(24, 22, 24, 20);
    dialog.resize(1320, 660);
    cardTitle(dialog, layout,
              QStringLiteral("Partner / Shareholder Ownership %, Capital Injections (GL 3000) & Dividend Payouts "
                             "(GL 3100 + WHT)"));
    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("Card"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *partner = new QLineEdit(panel);
    partner->setObjectName(QStringLiteral("EquityPartner"));
    partner->setPlaceholderText(QStringLiteral("Partner / Shareholder Name *"));
    partner->setMinimumWidth(200);
    // Also a percentage: 40 means 40%. The field holds one decimal and starts at 0.1, so a share
    // of zero cannot be entered.
    QDoubleSpinBox *ownership = moneyBox(panel, "EquityOwnership", 0.1, 100, 1, 40);
    ownership->setSuffix(QStringLiteral("% equity"));
    auto *type = new QComboBox(panel);
    type->setObjectName(QStringLiteral("EquityType"));
    // The visible text is for the user; the second argument is the code stored as entry_type. The
    // register compares against this same code to decide on the tax line, so the two must change
    // together, while the text can be reworded freely.
    type->addItem(QStringLiteral("Dividend / Profit Distribution"), QStringLiteral("dividend_distribution"));
    type->addItem(QStringLiteral("Partner Capital Injection"), QStringLiteral("capital_injection"));
    // This is the whole pool or call, not the partner's part. It is stored as entered, next to the
    // ownership percentage, and partnerEquityFigures() derives gross, tax and net from the record.
    QDoubleSpinBox *pool = moneyBox(panel, "EquityPool", 100, 999999999, 2, 500000);
    pool->setPrefix(QStringLiteral("Pool ") + cur + QLatin1Char(' '));
    pool->setMaximumWidth(210);
    QDoubleSpinBox *withholding = moneyBox(panel, "EquityWithholding", 0, 35, 1, 5);
    withholding->setSuffix(QStringLiteral("% WHT"));
    auto *method = new QComboBox(panel);
    method->setObjectName(QStringLiteral("EquityMethod"));
    method->addItems({QStringLiteral("Bank Transfer"), QStringLiteral("M-Pesa")});
    QPushButton *post = primaryButton(QStringLiteral("  Post Partner GL (EQT)"), panel);
    row->addWidget(partner, 1);
    row->addWidget(ownership);
    row->addWidget(type);
    row->addWidget(pool);
    row->addWidget(withholding);
    row->addWidget(method);
    row->addWidget(post);
    layout->addWidget(panel);

    auto *model = new AccountingTableModel({QStringLiteral("Record #"), QStringLiteral("Partner & Ownership %"),
                                            QStringLiteral("Entry Type"), QStringLiteral("Gross Share & WHT"),
                                            QStringLiteral("Net Cash Flow & GL Ref")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "EquityTable", 52, {140, 0, 200, 220, 300}, 1);
    table->setWordWrap(true);
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    const auto refill = [&] {
        const std::vector<PartnerEquityDistribution> entries = m_vault->loadPartnerEquityDistributions(tenant);
        std::vector<AccountingRow> rows;
        rows.reserve(entries.size());
        for (int i = 0; i < int(entries.size()); ++i) {
            const PartnerEquityDistribution &e = entries[std::size_t(i)];
            const EquityFigures figures = partnerEquityFigures(e);
            AccountingRow r;
            r.source = i;
            // Amounts use the currency stored on each entry, so older records keep theirs if the
            // page's currency has changed.
            QString gross = accountingMoney(e.currency, figures.gross);
            // The second line appears only for a dividend with more than a cent of tax. Tax of
            // 10000 reads WHT -10,000, in whole units; a capital injection shows its gross amount
            // alone.
            if (e.entry_type == QLatin1String("dividend_distribution") && figures.withholding > 0.01)
                gross += QStringLiteral("\nWHT -") + amount0(figures.withholding);
            r.cells = {textCell(e.record_number, true),
                       textCell(e.partner_name + QStringLiteral(" (") +
                                QString::number(e.ownership_share_percent, 'f', 1) + QStringLiteral("% share)")),
                       textCell(e.entry_type), textCell(gross),
                       textCell(accountingMoney(e.currency, figures.net) + QStringLiteral(" · ") +
                                e.journal_number)};
            rows.push_back(std::move(r));
        }
        model->setRows(std::move(rows));
    };
    refill();

    connect(post, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess(kFinanceKey)) return;
        PartnerEquityDistribution e;
        e.partner_name = partner->text().trimmed();
        e.ownership_share_percent = ownership->value();
        // Takes the code from the item's data, not the displayed text, which refill would not
        // recognise as a dividend.
        e.entry_type = type->currentData().toString();
        e.gross_pool_or_call_amount = pool->value();
        e.withholding_tax_percent = withholding->value();
        e.payment_method = method->currentText();
        e.currency = cur;
        JournalEntry journal;
        QString error;
        // The record and journal numbers shown in the message are read after this call succeeds.
        // If it fails, the form keeps its values and the register is not reloaded.
        if (!m_vault->recordPartnerEquityDistribution(tenant, e, &journal, &error)) {
            showToast(&dialog, QStringLiteral("Equity Post Blocked"), error, true);
            return;
        }
        // Just the name is emptied. Pool, ownership, type and tax rate stay, so the next partner
        // in the same pool needs only a name and a share.
        partner->clear();
        refill();
        refresh();
        // The net comes from the same function as the register's last column, so the message and
        // the new row are calculated alike.
        showToast(&dialog, QStringLiteral("Posted ") + e.record_number,
                  QStringLiteral("GL ") + journal.entry_number + QStringLiteral(" · Net ") + cur + QLatin1Char(' ') +
                      amount2(partnerEquityFigures(e).net),
                  false);
    });
    if (!canEdit) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

} // namespace solvanta
