// Bank deposit slips: the day's cash and cheques banked, booked out of the
// cash drawer into a bank account, optionally taken out of the open till as a
// safe drop, with a deposit voucher PDF for each slip. Recording needs Full
// Access to reconciliation; below it the register only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "records/CashModules.h"
#include "records/LedgerAccounts.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The id of the table's only button. Zero is a valid id, as the delegate reports a miss with -1.
constexpr int kVoucherAction = 0;

} // namespace

// Puts an entry form above the table of recorded slips. Recording goes through the vault and then
// reloads the table, while the row button writes a PDF from a slip already loaded. The handlers
// hold this function's locals by reference, so they may run only until runDialog() returns.
void AccountingPage::openBankDepositSlipsDialog()
{
    // A vault that exists but isn't open is turned away too, as the account list is read from it
    // while the form is being built.
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString cur = m_currency;
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Daily Cash-Up & Bank Deposit Slip Reconciliation (BNK-DEP)"), 940, 640);
    dialog.resize(1080, 660);
    auto *heading = new QLabel(
        QStringLiteral("Bundle Register Cash & Cheques into Bank Deposit Slips (Dr 1010 Bank / Cr 1000 Cash Drawer)"),
        &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(heading);
    QGridLayout *grid = addEntryGrid(dialog, layout, "Card");
    // The entry widgets are parented to the frame that holds the grid, so they are freed along
    // with the dialog.
    QWidget *panel = grid->parentWidget();
    auto *account = new QComboBox(panel);
    account->setObjectName(QStringLiteral("DepositAccount"));
    // Offers the accounts a deposit can go to. An account must be an asset and also have one of
    // the two codes, the Bank sub-type or "bank" in its name. An expense account called "Bank
    // Charges" fails the first test, and an asset "1000 Cash Drawer" with another sub-type fails
    // the second.
    for (const LedgerAccount &a : m_vault->listLedgerAccounts(tenant, true)) {
        if (a.account_type.compare(QLatin1String("Asset"), Qt::CaseInsensitive) != 0) continue;
        if (a.code == QLatin1String("1010") || a.code == QLatin1String("1020") || a.sub_type == QLatin1String("Bank") ||
            a.name.contains(QLatin1String("Bank"), Qt::CaseInsensitive))
            account->addItem(a.code + QStringLiteral(" — ") + a.name, a.code);
    }
    // Keeps the box from being empty, so that the handler can count on a selected code and name.
    if (account->count() == 0) account->addItem(QStringLiteral("1010 — Business Bank Account"), QStringLiteral("1010"));
    auto *teller = new QLineEdit(panel);
    teller->setObjectName(QStringLiteral("DepositTeller"));
    teller->setPlaceholderText(QStringLiteral("Bank Teller / KCB / Equity / Co-op Agency Slip #"));
    // Makes the two amount boxes alike. They start at 0, not 1, because a slip may consist of cash
    // alone or cheques alone.
    const auto moneyBox = [&](const char *name, double value) {
        auto *box = new QDoubleSpinBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 999999999);
        box->setDecimals(2);
        box->setSingleStep(5000);
        box->setValue(value);
        box->setPrefix(cur + QLatin1Char(' '));
        return box;
    };
    QDoubleSpinBox *cash = moneyBox("DepositCash", 25000);
    QDoubleSpinBox *cheques = moneyBox("DepositCheques", 0);
    auto *notes = new QLineEdit(panel);
    notes->setObjectName(QStringLiteral("DepositNotes"));
    notes->setPlaceholderText(QStringLiteral("Deposit notes (e.g. End-of-day register banking)"));
    auto *safeDrop = new QCheckBox(QStringLiteral("Deduct Cash from Open POS Drawer (Safe-Drop)"), panel);
    safeDrop->setObjectName(QStringLiteral("DepositSafeDrop"));
    // Ticked to begin with, so a deposit is also taken out of the open till unless the user clears
    // the box. The state is read at the moment of recording.
    safeDrop->setChecked(true);
    auto *record = new QPushButton(QStringLiteral("  Record Bank Deposit Slip (BNK-DEP)"), panel);
    record->setObjectName(QStringLiteral("PrimaryBtn"));
    record->setIcon(glyphIcon(0xF19C, Qt::white, 12));
    grid->addWidget(new QLabel(QStringLiteral("Bank Account:"), panel), 0, 0);
    grid->addWidget(account, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Teller / Agency Ref:"), panel), 0, 2);
    grid->addWidget(teller, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Cash Amount:"), panel), 1, 0);
    grid->addWidget(cash, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cheque Amount:"), panel), 1, 2);
    grid->addWidget(cheques, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Notes:"), panel), 2, 0);
    grid->addWidget(notes, 2, 1);
    auto *actions = new QHBoxLayout;
    actions->addWidget(safeDrop);
    actions->addStretch(1);
    actions->addWidget(record);
    // Row 2, column 2, spanning two columns, so the tick box and button fill the right half beside
    // the notes.
    grid->addLayout(actions, 2, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *model = new AccountingTableModel({QStringLiteral("Deposit #"), QStringLiteral("Date & Bank Account"),
                                            QStringLiteral("Teller Ref & Depositor"), QStringLiteral("Cash + Cheques"),
                                            QStringLiteral("GL Journal"), QStringLiteral("Voucher PDF")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "DepositsTable", 46, {140, 0, 220, 160, 110, 0}, 1);
    auto *buttons = new AccountingRowButtonsDelegate({{kVoucherAction, QStringLiteral(" PDF"), 0xF1C1, QColor("#DC2626"),
                                             QStringLiteral("Export the deposit voucher"), false}},
                                           table);
    table->setItemDelegateForColumn(5, buttons);
    // The single button may need less than its column's heading, so the column gets at least 120
    // px: a 90 px button still gives 120, a 150 px one gives 150.
    table->horizontalHeader()->resizeSection(5, std::max(buttons->fullWidth(), 120));
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // The rows point into this vector by index, and refill() replaces it along with the model's
    // rows.
    std::vector<BankDepositSlipRecord> slips;
    // Reloads the slips and rebuilds the table. It runs once for the first display and again after
    // each recorded deposit.
    const auto refill = [&] {
        slips = m_vault->loadBankDepositSlips(tenant);
        std::vector<AccountingRow> list;
        for (int i = 0; i < int(slips.size()); ++i) {
            const BankDepositSlipRecord &s = slips[std::size_t(i)];
            AccountingRow row;
            row.source = i;
            // The total isn't read from the slip but added up here: 25,000 in cash and 5,000 in
            // cheques show as 30,000, in the slip's own currency and not the page's.
            AccountingCell total = textCell(accountingMoney(s.currency, s.cash_amount + s.cheque_amount), true);
            total.color = QColor("#059669");
            // A missing teller reference shows as a dash, so the depositor in brackets never
            // stands alone. The last cell stays blank because the delegate paints the button
            // there.
            row.cells = {textCell(s.deposit_number, true),
                         textCell(s.deposit_date + QStringLiteral(" · ") + s.bank_account_code + QLatin1Char(' ') +
                                  s.bank_account_name),
                         textCell((s.teller_or_agency_slip_ref.isEmpty() ? QStringLiteral("—")
                                                                         : s.teller_or_agency_slip_ref) +
                                  QStringLiteral(" (") + s.deposited_by + QLatin1Char(')')),
                         total,
                         textCell(s.journal_number),
                         textCell(QString())};
            // Each slip gets the button whatever the user's access level, since a voucher only
            // repeats what is recorded.
            row.actions << kVoucherAction;
            list.push_back(std::move(row));
        }
        model->setRows(std::move(list));
    };
    refill();
    // Copies the form into a new record and lets the vault judge it. Access is checked at the
    // click, before anything is read from the form.
    connect(record, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.reconcile")) return;
        BankDepositSlipRecord s;
        s.bank_account_code = account->currentData().toString();
        const QString text = account->currentText();
        // Splits the label at the first separator. In "1010 — Business Bank Account" it is found
        // at 4 and is three characters long, so the name starts at 7. A name containing the
        // separator itself survives whole, and a label without one is taken as it is.
        const int dash = text.indexOf(QStringLiteral(" — "));
        s.bank_account_name = dash < 0 ? text : text.mid(dash + 3);
        s.teller_or_agency_slip_ref = teller->text().trimmed();
        s.cash_amount = cash->value();
        s.cheque_amount = cheques->value();
        s.notes = notes->text().trimmed();
        s.currency = cur;
        QString error;
        // The tick box travels as an argument and is not part of the record. The slip's number and
        // journal number aren't set in this handler; they are read from the record after this
        // call.
        if (!m_vault->recordBankDepositSlip(tenant, s, safeDrop->isChecked(), &error)) {
            // A refusal without a message of its own is explained as a missing amount, since both
            // boxes can be left at zero. The form keeps its values.
            showToast(&dialog, QStringLiteral("Deposit Slip Blocked"),
                      error.isEmpty() ? QStringLiteral("Enter a positive deposit amount.") : error, true);
            return;
        }
        // The reference and notes belong to one slip and are emptied; account, amounts and tick
        // box stay.
        teller->clear();
        notes->clear();
        refill();
        // The page behind the dialog is refreshed as well, because the deposit moves money between
        // ledger accounts.
        refresh();
        showToast(&dialog, QStringLiteral("Bank Deposit Recorded — ") + s.deposit_number,
                  QStringLiteral("Posted GL ") + s.journal_number + QStringLiteral(" · ") +
                      accountingMoney(cur, s.cash_amount + s.cheque_amount),
                  false);
    });
    // Exports the voucher of the clicked row. The action id is ignored, as the table has a single
    // button, and there is no access check because no record is changed.
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int) {
        const int source = model->sourceAt(index.row());
        // A row that no longer leads to a loaded slip is ignored and not read out of range.
        if (source < 0 || source >= int(slips.size())) return;
        // Copied so that the slip stays valid through the file dialog, whatever happens to the
        // vector in the meantime.
        const BankDepositSlipRecord s = slips[std::size_t(source)];
        // The suggested name is built from the deposit number, passed through safeFileStem()
        // before it becomes part of a file name.
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Bank Deposit Voucher PDF"),
                                            safeFileStem(s.deposit_number) + QStringLiteral("_DepositSlip.pdf"),
                                            QStringLiteral("PDF Document (*.pdf)"));
        // An empty path means the user cancelled, so the handler ends without a message.
        if (path.isEmpty()) return;
        if (!exportBankDepositSlipPdf(s, path)) {
            showToast(&dialog, QStringLiteral("Voucher not exported"),
                      QStringLiteral("No PDF was written to %1.").arg(path), true);
            return;
        }
        // The finished PDF is opened in the system's viewer only when m_questions is not set; the
        // toast with its path appears either way.
        if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        showToast(&dialog, QStringLiteral("Bank Deposit Voucher Exported"), path, false);
    });
    // Any level below full access gets the view-only form. The call comes after all widgets have
    // been added.
    if (level("accounting.reconcile") < AccessLevel::FullAccess) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

// Builds the voucher as HTML and prints it to the given path, returning false when the path is
// blank, the printing fails or no file is there afterwards. It shows no message itself and needs
// nothing from the dialog, so it can be called with any filled slip.
bool AccountingPage::exportBankDepositSlipPdf(const BankDepositSlipRecord &slip, const QString &filePath)
{
    if (filePath.trimmed().isEmpty()) return false;
    // The vault is needed only for the business name in the heading; without one a fixed name is
    // used.
    const QString business = m_vault ? m_vault->loadTenantProfile().name : QStringLiteral("Solvanta Desk");
    // Escaped once here, since the formatted amounts below go into the HTML as they are.
    const QString cur = slip.currency.toHtmlEscaped();
    // Wraps one line of the table. Field and details are inserted as HTML without escaping, which
    // lets labels carry bold tags, so callers must escape any stored text themselves. The style is
    // the third argument although its place comes first in the row.
    const auto row = [](const QString &field, const QString &details, const char *style = "") {
        return QStringLiteral("<tr style='%3'><td>%1</td><td>%2</td></tr>").arg(field, details, QLatin1String(style));
    };
    QString rows;
    // Code and name are joined and escaped together, and the bold tags added outside, so an "&" in
    // the name prints as itself while the tags still work.
    rows += row(QStringLiteral("Destination Bank Account"),
                QStringLiteral("<b>") + (slip.bank_account_code + QStringLiteral(" — ") + slip.bank_account_name).toHtmlEscaped() +
                    QStringLiteral("</b>"));
    rows += row(QStringLiteral("Bank Teller / Agency Slip Ref"),
                slip.teller_or_agency_slip_ref.isEmpty() ? QStringLiteral("—") : slip.teller_or_agency_slip_ref.toHtmlEscaped());
    rows += row(QStringLiteral("Deposited By"), slip.deposited_by.toHtmlEscaped());
    rows += row(QStringLiteral("Cash Notes &amp; Coins Bundled"), accountingMoney(cur, slip.cash_amount));
    rows += row(QStringLiteral("Cheques Bundled"), accountingMoney(cur, slip.cheque_amount));
    // Added up from the same two amounts as the rows above, so the printed total agrees with them:
    // 25,000 and 5,000 give 30,000.
    rows += row(QStringLiteral("<b>Total Bank Deposit</b>"),
                QStringLiteral("<b>") + accountingMoney(cur, slip.cash_amount + slip.cheque_amount) + QStringLiteral("</b>"),
                "background:#ECFDF5;");
    // An empty note is replaced by a standard sentence, so the row isn't left blank on paper.
    rows += row(QStringLiteral("Reconciliation Notes"),
                slip.notes.isEmpty() ? QStringLiteral("Daily register cash-up deposit") : slip.notes.toHtmlEscaped());
    // All five texts go into one arg() call, which replaces the places in a single pass; a
    // business name containing "%2" is therefore left alone. The first four are escaped here,
    // while the rows are already finished HTML and must not be escaped again.
    const QString html =
        QStringLiteral("<html><body style='font-family:sans-serif; color:#0F172A; padding:18px;'>"
                       "<h2>%1 — BANK DEPOSIT SLIP VOUCHER</h2>"
                       "<p>Deposit #: <b>%2</b> · Date: <b>%3</b> · GL Journal: <b>%4</b></p>"
                       "<table width='100%' border='1' cellspacing='0' cellpadding='6' style='border-collapse:collapse; "
                       "border-color:#E2E8F0;'><tr style='background:#F1F5F9;'><th>Field</th><th>Details</th></tr>%5"
                       "</table><br><table width='100%'><tr><td>Depositor Signature: ________________________</td>"
                       "<td>Verified By: ________________________</td></tr></table></body></html>")
            .arg(business.toHtmlEscaped(), slip.deposit_number.toHtmlEscaped(), slip.deposit_date.toHtmlEscaped(),
                 slip.journal_number.toHtmlEscaped(), rows);
    QFont font(QStringLiteral("Inter"));
    font.setPointSize(10);
    // Success needs both a good result from the printing and a file on disk, so that the caller
    // never reports a voucher that isn't there.
    if (!printHtmlToPdf(filePath, html, QPrinter::ScreenResolution, 10, &font)) return false;
    return QFileInfo::exists(filePath);
}

} // namespace solvanta
