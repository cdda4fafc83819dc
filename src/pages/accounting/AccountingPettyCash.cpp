// The petty cash box: its imprest ceiling and float, numbered voucher
// payouts (each a paid expense) and top-ups to the ceiling (each a journal).
// Vouchers need Full Access to expenses, the ceiling and top-ups Full Access
// to the chart; below both the box only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingRows.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "records/CashModules.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

// Builds the petty cash dialog, runs it and returns once it is done, leaving at once if the vault
// is missing or closed. The vault holds the state: the local refill() reads the ceiling, balance
// and vouchers from it and redraws the banner and table. Three button handlers share one pattern:
// check the right, call the vault, show its error and stop on failure, otherwise call refill().
// The voucher and top-up handlers also call the page's refresh(). Handlers and refill() capture
// locals by reference, so none of them may outlive this call.
void AccountingPage::openPettyCashImprestDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Copied once, so labels, the amount prefix and new vouchers keep one currency for as long as
    // the dialog is open, even if a refresh() behind it changes m_currency.
    const QString cur = m_currency;
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Petty Cash Float Custodian Box & Imprest Replenishment (PCV)"), 920, 620);
    auto *top = new QHBoxLayout;
    auto *heading =
        new QLabel(QStringLiteral("Custodian Petty Cash Box — Voucher Payouts (PCV-XXXX) & Imprest Float Top-Ups"), &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    top->addWidget(heading);
    top->addStretch(1);
    auto *ceilingButton = new QPushButton(QStringLiteral("  Set Imprest Ceiling"), &dialog);
    top->addWidget(ceilingButton);
    auto *replenish = new QPushButton(QStringLiteral("  Replenish Float to Ceiling"), &dialog);
    replenish->setObjectName(QStringLiteral("AccentBtn"));
    replenish->setIcon(glyphIcon(0xF021, Qt::white, 12));
    top->addWidget(replenish);
    layout->addLayout(top);
    auto *banner = new QLabel(&dialog);
    banner->setObjectName(QStringLiteral("PettyCashBanner"));
    banner->setStyleSheet(QStringLiteral("color: #0D9488; font-size: 13px; font-weight: 700; padding: 10px 12px; "
                                         "border-radius: 8px; background: rgba(13, 148, 136, 0.10);"));
    layout->addWidget(banner);
    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("Card"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 12, 14, 12);
    auto *payee = new QLineEdit(panel);
    payee->setObjectName(QStringLiteral("VoucherPayee"));
    payee->setPlaceholderText(QStringLiteral("Payee Name (e.g. Rider Messenger / Office Cleaner)"));
    row->addWidget(payee, 1);
    auto *purpose = new QLineEdit(panel);
    purpose->setObjectName(QStringLiteral("VoucherPurpose"));
    purpose->setPlaceholderText(QStringLiteral("Voucher Purpose (e.g. Drinking water, postage,tea & milk)"));
    row->addWidget(purpose, 2);
    auto *amount = new QDoubleSpinBox(panel);
    amount->setObjectName(QStringLiteral("VoucherAmount"));
    // The minimum of 1 keeps zero and negative payouts from being entered. The range must come
    // before setValue(): a spin box starts with a maximum of 99.99 and would clamp 850 to that.
    amount->setRange(1, 1000000);
    amount->setDecimals(2);
    amount->setValue(850);
    amount->setPrefix(cur + QLatin1Char(' '));
    row->addWidget(amount);
    auto *issue = new QPushButton(QStringLiteral("  Issue Petty Cash Voucher (PCV)"), panel);
    issue->setObjectName(QStringLiteral("PrimaryBtn"));
    issue->setIcon(glyphIcon(0xF067, Qt::white, 12));
    row->addWidget(issue);
    layout->addWidget(panel);
    auto *model = new AccountingTableModel({QStringLiteral("Voucher #"), QStringLiteral("Type & Payee / Source"),
                                            QStringLiteral("Narration"), QStringLiteral("Amount"),
                                            QStringLiteral("Custodian Balance After & Ref")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "PettyCashTable", 46, {110, 230, 0, 130, 250}, 2);
    dialog.resize(1040, 640);
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // Static, so amountText can use it without a capture. The fixed English locale groups
    // thousands the same way on every machine: 1234.5 becomes "1,234.50".
    static const QLocale english(QLocale::English);
    const auto amountText = [](double v) { return english.toString(v, 'f', 2); };
    // Redraws banner and table from fresh vault reads and keeps nothing between calls, so each
    // handler has to call it after a successful write or the dialog shows old figures.
    const auto refill = [&] {
        const double ceiling = m_vault->pettyCashCeiling(tenant);
        const double balance = m_vault->pettyCashBalance(tenant);
        // The top-up figure stops at zero. A ceiling of 20,000 with 12,500 in the box gives 7,500;
        // a box holding 21,000, possible once the ceiling is lowered, gives 0.00 and not -1,000.
        // The four values go in through one arg() call, with %1, the currency, used three times.
        banner->setText(QStringLiteral("Imprest Ceiling: %1 %2   |   Current Custodian Box Float: %1 %3   |   Top-Up "
                                       "Needed: %1 %4")
                            .arg(cur, amountText(ceiling), amountText(balance),
                                 amountText(std::max(0.0, ceiling - balance))));
        std::vector<AccountingRow> rows;
        const std::vector<PettyCashVoucher> vouchers = m_vault->loadPettyCashVouchers(tenant);
        for (int i = 0; i < int(vouchers.size()); ++i) {
            const PettyCashVoucher &v = vouchers[std::size_t(i)];
            // Only this exact entry type counts as a top-up; any other value is shown as a payout,
            // with a minus sign and in red.
            const bool topUp = v.entry_type == QLatin1String("imprest_replenish");
            AccountingRow r;
            // The row's index in the voucher list read by this same refill, so it means nothing
            // after the next one.
            r.source = i;
            const auto cell = [](const QString &text) { return textCell(text); };
            // The expense number wins when a voucher has one, otherwise the journal number is
            // used. With both empty, the last cell shows the balance alone, without the dot
            // separator.
            const QString ref = v.expense_ref_number.isEmpty() ? v.journal_number : v.expense_ref_number;
            r.cells = {cell(v.voucher_number),
                       cell((topUp ? QStringLiteral("TOP-UP · ") : QStringLiteral("PAYOUT · ")) + v.payee_or_source),
                       cell(v.description),
                       cell((topUp ? QStringLiteral("+") : QStringLiteral("-")) + cur + QLatin1Char(' ') +
                            amountText(v.amount)),
                       cell(cur + QLatin1Char(' ') + amountText(v.balance_after) +
                            (ref.isEmpty() ? QString() : QStringLiteral(" · ") + ref))};
            r.cells[0].bold = true;
            r.cells[3].bold = true;
            r.cells[3].color = QColor(topUp ? "#059669" : "#E11D48");
            rows.push_back(std::move(r));
        }
        model->setRows(std::move(rows));
    };
    refill();

    connect(ceilingButton, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.coa")) return;
        const std::optional<QString> answer = questions().askText(
            &dialog, QStringLiteral("Petty Cash Imprest Ceiling"),
            QStringLiteral("Authorized maximum Petty Cash Box float (%1):").arg(cur),
            QString::number(m_vault->pettyCashCeiling(tenant), 'f', 2));
        // No answer means the question was cancelled, which ends quietly. An empty text is still
        // an answer: it fails the number conversion below and gets the error message.
        if (!answer) return;
        bool ok = false;
        const double value = QString(*answer).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
        if (!ok || value < 1000 || value > 10000000) {
            showToast(&dialog, QStringLiteral("Ceiling not changed"),
                      QStringLiteral("Enter an amount between 1,000.00 and 10,000,000.00."), true);
            return;
        }
        QString error;
        if (!m_vault->setPettyCashCeiling(tenant, value, &error)) {
            showToast(&dialog, QStringLiteral("Ceiling not changed"), error, true);
            return;
        }
        // Redraws the banner so that the top-up needed follows the new ceiling. The page behind is
        // not refreshed here, unlike after a voucher or a top-up.
        refill();
    });
    connect(issue, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.expenses")) return;
        PettyCashVoucher v;
        v.entry_type = QStringLiteral("voucher_payout");
        // Every voucher issued from this dialog carries this one account code; the operator is not
        // offered a choice.
        v.expense_account_code = QStringLiteral("6500");
        v.payee_or_source = payee->text().trimmed();
        v.description = purpose->text().trimmed();
        v.amount = amount->value();
        v.currency = cur;
        ExpenseBill expense;
        QString error;
        // The vault call also fills in v: the voucher number, expense number and remaining balance
        // shown in the message below are never set here.
        if (!m_vault->issuePettyCashVoucher(tenant, v, &expense, &error)) {
            showToast(&dialog, QStringLiteral("Petty Cash Blocked"), error, true);
            return;
        }
        // Cleared only after success, so a refused voucher keeps its text for another try. The
        // amount stays as entered in both cases.
        payee->clear();
        purpose->clear();
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Petty Cash Voucher Issued — ") + v.voucher_number,
                  QStringLiteral("Posted Expense ") + v.expense_ref_number + QStringLiteral(" · Float rem: ") + cur +
                      QLatin1Char(' ') + amountText(v.balance_after),
                  false);
    });
    connect(replenish, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.coa")) return;
        const std::optional<QString> choice =
            questions().askChoice(&dialog, QStringLiteral("Replenish Petty Cash Float to Ceiling"),
                                  QStringLiteral("Select funding account to top up Petty Cash Box:"),
                                  {QStringLiteral("1010 — Business Bank Account"), QStringLiteral("1020 — M-Pesa Till / Paybill")},
                                  false);
        if (!choice) return;
        // The account code is taken from the start of the chosen label, and anything not starting
        // with 1020 falls to 1010. A third funding account added to the list above would need its
        // own case here.
        const QString code = choice->startsWith(QLatin1String("1020")) ? QStringLiteral("1020") : QStringLiteral("1010");
        PettyCashVoucher v;
        QString error;
        // No amount is passed in; the amount topped up comes back in v, with the voucher and
        // journal numbers.
        if (!m_vault->replenishPettyCashImprest(tenant, code, &v, &error)) {
            showToast(&dialog, QStringLiteral("Replenishment Info"), error, true);
            return;
        }
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Petty Cash Replenished — ") + v.voucher_number,
                  QStringLiteral("Topped up ") + cur + QLatin1Char(' ') + amountText(v.amount) + QStringLiteral(" · GL ") +
                      v.journal_number,
                  false);
    });
    // Either right alone keeps the dialog active, so the handlers must keep their own checks:
    // someone with Full Access to expenses only can issue vouchers but is stopped at the ceiling
    // and the top-up. This comes after all the controls have been built.
    if (level("accounting.expenses") < AccessLevel::FullAccess && level("accounting.coa") < AccessLevel::FullAccess)
        enforceViewOnly(&dialog);
    runDialog(&dialog);
}

} // namespace solvanta
