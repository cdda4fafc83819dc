// Post-dated cheques: received from customers and written to suppliers,
// flagged when they mature, and settled once (cleared through the bank or
// bounced, which re-opens a customer's debt with the bank's fee). Logging and
// settling need Full Access to expenses; below it the register only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// These ids tie a button's look, a row's list of actions and the clicked() signal together. They
// must stay zero or above, because the delegate's hit test returns -1 for "no button here".
enum ChequeAction { ClearChequeAction, BounceChequeAction };

// Pending and banked both count as open, and any other status as settled. The register uses this
// one test for the matured flag, the row buttons and the text of the last column, so a new
// unsettled status has to be added here to get all three.
bool isOpen(const PostDatedCheque &c)
{
    return c.status == QLatin1String("pending") || c.status == QLatin1String("banked");
}

} // namespace

// Builds the register as a dialog on the stack: an entry form on top, the cheque table below, and
// two handlers that write through the vault and then reload the table. The lambdas capture this
// function's locals by reference, so they may run only while the function is still on the stack.
// The connections use the dialog as their context and end with it.
void AccountingPage::openPostDatedChequesDialog()
{
    // Everything below, including the default maturity date, dereferences the vault, so without
    // one no dialog opens.
    if (!m_vault) return;
    const QString tenant = tenantId();
    const QString cur = m_currency;
    // Read once, this decides which rows get buttons and whether the dialog is made view-only.
    // Both handlers ask checkFullAccess() again at the click, before anything is written.
    const bool canEdit = level("accounting.expenses") == AccessLevel::FullAccess;
    QDialog dialog(this);
    QVBoxLayout *layout = registerLayout(
        dialog, QStringLiteral("Post-Dated Cheques (PDC-XXXX) & Bank Clearing / Bounce Register"), 960, 620);
    dialog.resize(1240, 660);
    addRegisterHeader(dialog, layout, 0xF571, QStringLiteral("#0D9488"),
                      QStringLiteral("Post-Dated Cheques (PDC) & Bank Clearing Register"),
                      QStringLiteral("Track incoming customer cheques and outgoing supplier post-dated cheques — "
                                     "clear matured cheques into Bank receipts/expenses in 1 click, or mark "
                                     "dishonoured cheques as Bounced to re-open Deni with bank bounce fees."));

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 12, 14, 12);
    auto *first = new QHBoxLayout;
    auto *direction = new QComboBox(panel);
    direction->setObjectName(QStringLiteral("ChequeDirection"));
    // The second string is what gets stored as the cheque's direction and compared later on; the
    // first is only the label. Changing the stored value would make existing incoming cheques show
    // as outgoing.
    direction->addItem(QStringLiteral("Incoming Customer Cheque"), QStringLiteral("incoming_customer"));
    direction->addItem(QStringLiteral("Outgoing Supplier Cheque"), QStringLiteral("outgoing_supplier"));
    first->addWidget(direction);
    auto *party = new QLineEdit(panel);
    party->setObjectName(QStringLiteral("ChequeParty"));
    party->setPlaceholderText(QStringLiteral("Customer or Supplier Name *"));
    first->addWidget(party, 1);
    auto *bank = new QComboBox(panel);
    bank->setObjectName(QStringLiteral("ChequeBank"));
    // Banks outside the list can be typed in, which is why the log handler reads currentText() and
    // not an item's data.
    bank->setEditable(true);
    bank->addItems({QStringLiteral("KCB Bank"), QStringLiteral("Equity Bank"), QStringLiteral("Co-operative Bank"),
                    QStringLiteral("NCBA Bank"), QStringLiteral("Stanbic Bank"), QStringLiteral("Absa Bank"),
                    QStringLiteral("I&M Bank"), QStringLiteral("DTB Bank")});
    first->addWidget(bank);
    auto *number = new QLineEdit(panel);
    number->setObjectName(QStringLiteral("ChequeNumber"));
    number->setPlaceholderText(QStringLiteral("Cheque # (e.g. 004192) *"));
    first->addWidget(number);
    rows->addLayout(first);
    auto *second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Maturity Date:"), panel));
    auto *maturity = new QDateEdit(panel);
    maturity->setObjectName(QStringLiteral("ChequeMaturity"));
    maturity->setCalendarPopup(true);
    maturity->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Starts two weeks after the vault's own today, so a form opened on 1 March offers 15 March.
    // The same clock decides later whether a cheque has matured.
    maturity->setDate(m_vault->today().addDays(14));
    second->addWidget(maturity);
    auto *amount = new QDoubleSpinBox(panel);
    amount->setObjectName(QStringLiteral("ChequeAmount"));
    // The lower bound of 1 keeps zero and negative amounts out of the form, so the log handler has
    // no amount check of its own.
    amount->setRange(1, 1000000000);
    amount->setDecimals(2);
    amount->setValue(25000);
    amount->setPrefix(QStringLiteral("Amount ") + cur + QLatin1Char(' '));
    second->addWidget(amount);
    // The invoice or bill the cheque pays: clearing it settles that debt.
    auto *pays = new QLineEdit(panel);
    pays->setObjectName(QStringLiteral("ChequePays"));
    pays->setPlaceholderText(QStringLiteral("Invoice / bill # it pays"));
    pays->setToolTip(QStringLiteral("The invoice (a customer's cheque) or bill (a supplier's) the cheque pays; "
                                    "clearing it then records the payment on it. A cheque left blank "
                                    "is a payment on the party's account."));
    second->addWidget(pays);
    auto *notes = new QLineEdit(panel);
    notes->setPlaceholderText(QStringLiteral("Invoice / LPO ref or banking notes (optional)..."));
    second->addWidget(notes, 1);
    auto *log = new QPushButton(QStringLiteral("  + Log Post-Dated Cheque"), panel);
    log->setObjectName(QStringLiteral("PrimaryBtn"));
    log->setIcon(glyphIcon(0xF067, Qt::white, 12));
    second->addWidget(log);
    rows->addLayout(second);
    layout->addWidget(panel);

    auto *model = new AccountingTableModel({QStringLiteral("PDC #"), QStringLiteral("Party & Direction"),
                                            QStringLiteral("Bank & Cheque #"), QStringLiteral("Maturity Date"),
                                            QStringLiteral("Amount & Status"), QStringLiteral("Actions")},
                                           &dialog);
    QTableView *table = registerTable(&dialog, model, "ChequesTable", 46, {100, 0, 180, 200, 250, 0}, 1);
    // The table is the delegate's parent and so frees it. The looks are listed once for the whole
    // table, and each row then names the actions it offers.
    auto *buttons = new AccountingRowButtonsDelegate(
        {{ClearChequeAction, QStringLiteral(" Clear"), 0xF00C, QColor("#059669"),
          QStringLiteral("The bank has cleared this cheque"), false},
         {BounceChequeAction, QStringLiteral(" Bounce"), 0xF00D, QColor("#DC2626"),
          QStringLiteral("The cheque was dishonoured"), true}},
        table);
    table->setItemDelegateForColumn(5, buttons);
    // The width comes from the full set of looks, not from the rows, so it can be set before any
    // cheque is loaded and needs no change after a refill.
    table->horizontalHeader()->resizeSection(5, buttons->fullWidth());
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // Shared by the refill and the button handler: each table row carries an index into this
    // vector, so the vector and the model must be replaced together.
    std::vector<PostDatedCheque> cheques;
    // The matured flags of each refill compare with this date, taken when the dialog opens. The
    // clear handler asks the vault for the date again.
    const QDate today = m_vault->today();
    // Loads the tenant's cheques afresh and rebuilds every row from them. Call it after each
    // successful write, or the rows keep showing the old status and offering buttons for a settled
    // cheque.
    const auto refill = [&] {
        cheques = m_vault->loadPostDatedCheques(tenant);
        std::vector<AccountingRow> list;
        for (int i = 0; i < int(cheques.size()); ++i) {
            const PostDatedCheque &c = cheques[std::size_t(i)];
            AccountingRow row;
            // Keeps the way back from the table row to its cheque; the button handler reads it
            // through sourceAt().
            row.source = i;
            // Only the first ten characters are parsed, so "2025-03-14 09:30" still gives 14
            // March. Text that is no date gives an invalid QDate, and such a cheque is shown as it
            // stands without a flag.
            const QDate due = QDate::fromString(c.maturity_date.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
            AccountingCell date = textCell(c.maturity_date);
            // The due day itself counts as matured: on 14 March a cheque due on the 14th is
            // flagged and one due on the 15th is not. Settled cheques are left unflagged however
            // old they are.
            if (isOpen(c) && due.isValid() && due <= today) {
                date.text += QStringLiteral(" (MATURED)");
                date.bold = true;
                date.color = QColor("#D97706");
            }
            // Amount, status in capitals and, once there is one, the linked document's number in
            // brackets share a single bold cell.
            AccountingCell status = textCell(money(c.amount) + QStringLiteral(" · ") + c.status.toUpper() +
                                                 (c.linked_doc_number.isEmpty()
                                                      ? QString()
                                                      : QStringLiteral(" (") + c.linked_doc_number + QLatin1Char(')')),
                                             true);
            // Pending and banked fall through to the last colour, as would a status this code
            // doesn't know.
            status.color = QColor(c.status == QLatin1String("cleared")   ? "#059669"
                                  : c.status == QLatin1String("bounced") ? "#DC2626"
                                                                         : "#4F46E5");
            // The last cell holds a word only for settled cheques. The button delegate paints that
            // text when a row has no actions, so an open cheque seen without full access shows an
            // empty cell there.
            row.cells = {textCell(c.pdc_number, true),
                         textCell((c.direction == QLatin1String("incoming_customer") ? QStringLiteral("[INCOMING] ")
                                                                                     : QStringLiteral("[OUTGOING] ")) +
                                  c.party_name),
                         textCell(c.bank_name + QStringLiteral(" · #") + c.cheque_number +
                                  (c.paid_doc_number.isEmpty() ? QString()
                                                               : QStringLiteral(" → ") + c.paid_doc_number)),
                         date,
                         status,
                         textCell(isOpen(c) ? QString()
                                            : (c.status == QLatin1String("cleared") ? QStringLiteral("Cleared")
                                                                                    : QStringLiteral("Dishonoured")))};
            // Both buttons are offered together or not at all. A settled cheque gets none, which
            // is what keeps it from being settled twice from this table.
            if (isOpen(c) && canEdit) row.actions << ClearChequeAction << BounceChequeAction;
            list.push_back(std::move(row));
        }
        model->setRows(std::move(list));
    };
    refill();
    // Logs one cheque in a fixed order: access, required fields, the question about a missing
    // document, the save, then clearing the form and reloading. Each early return leaves the typed
    // values in place, so the user can correct them and press again.
    connect(log, &QPushButton::clicked, &dialog, [&] {
        if (!checkFullAccess("accounting.expenses")) return;
        // Both fields are trimmed before the test, so a name made of spaces counts as missing.
        if (party->text().trimmed().isEmpty() || number->text().trimmed().isEmpty()) {
            showToast(&dialog, QStringLiteral("Missing Details"), QStringLiteral("Enter Party Name and Cheque Number."),
                      true);
            return;
        }
        PostDatedCheque c;
        c.direction = direction->currentData().toString();
        c.party_name = party->text().trimmed();
        c.cheque_number = number->text().trimmed();
        c.bank_name = bank->currentText().trimmed();
        c.maturity_date = maturity->date().toString(QStringLiteral("yyyy-MM-dd"));
        c.amount = amount->value();
        c.currency = cur;
        c.notes = notes->text().trimmed();
        c.paid_doc_number = pays->text().trimmed();
        // A cheque for no invoice or bill is never a sale or an expense: the
        // document it pays is asked for, or it is taken as a payment on the
        // party's account.
        const bool incoming = c.direction == QLatin1String("incoming_customer");
        // The question is asked only when no document number was typed, since && stops at the
        // first false part. Its four texts go into one arg() call, which fills the places in a
        // single pass, so a party name containing "%4" is shown as typed.
        if (c.paid_doc_number.isEmpty() &&
            !questions().askYesNo(&dialog,
                                  (incoming ? QStringLiteral("Receipt on Account — ")
                                            : QStringLiteral("Payment on Account — ")) +
                                      c.party_name,
                                  QStringLiteral("Cheque #%1 names no %2. Take it as a payment on %3's account (%4)?")
                                      .arg(c.cheque_number,
                                           incoming ? QStringLiteral("invoice") : QStringLiteral("bill"), c.party_name,
                                           incoming ? QStringLiteral("a credit against what they owe")
                                                    : QStringLiteral("paying off what the shop owes them")))) {
            showToast(&dialog, QStringLiteral("Cheque not logged"),
                      QStringLiteral("Enter the %1 the cheque pays; nothing was logged.")
                          .arg(incoming ? QStringLiteral("invoice") : QStringLiteral("bill")),
                      true);
            return;
        }
        QString error;
        // On failure the vault's own message is shown and the form is left untouched.
        if (!m_vault->savePostDatedCheque(tenant, c, &error)) {
            showToast(&dialog, QStringLiteral("Cheque not logged"), error, true);
            return;
        }
        // Only the free-text fields are emptied. Direction, bank, maturity date and amount keep
        // their values for the next cheque.
        party->clear();
        number->clear();
        pays->clear();
        notes->clear();
        refill();
        // The handler never fills in pdc_number itself; it is read from the record after the save
        // has had it by pointer or reference, so this toast has to come after the save.
        showToast(&dialog, QStringLiteral("Post-Dated Cheque Logged — ") + c.pdc_number,
                  c.bank_name + QStringLiteral(" #") + c.cheque_number + QStringLiteral(" · Maturity ") +
                      c.maturity_date,
                  false);
    });
    // Settles the clicked cheque one way or the other. The clear branch returns on its own, so
    // everything after it belongs to a bounce.
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int action) {
        // The visible row number isn't used as an index directly: sourceAt() turns it into the
        // position stored at the last refill, and a value outside the vector is ignored.
        const int source = model->sourceAt(index.row());
        if (source < 0 || source >= int(cheques.size()) || !checkFullAccess("accounting.expenses")) return;
        // Has to be a copy: refill() replaces the vector before the success toasts read the
        // cheque's number, and a reference would dangle by then.
        const PostDatedCheque c = cheques[std::size_t(source)];
        FinancialDocument document;
        QString error;
        if (action == ClearChequeAction) {
            // A cheque presented before its date may not be honoured: it is
            // cleared early only when the user says so, told the date.
            const QDate due = QDate::fromString(c.maturity_date.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
            // Asks only when the due date is strictly later than today: on 14 March a cheque due
            // on the 20th needs a yes, one due on the 14th doesn't. A date that can't be read
            // skips the question.
            if (due.isValid() && due > m_vault->today() &&
                !questions().askYesNo(&dialog, QStringLiteral("Clear Before Maturity — ") + c.pdc_number,
                                      QStringLiteral("Cheque #%1 matures on %2. Clear it before its maturity date?")
                                          .arg(c.cheque_number, due.toString(QStringLiteral("yyyy-MM-dd"))))) {
                showToast(&dialog, QStringLiteral("Cheque not cleared"),
                          QStringLiteral("Cheque %1 matures on %2; nothing was cleared.")
                              .arg(c.pdc_number, due.toString(QStringLiteral("yyyy-MM-dd"))),
                          true);
                return;
            }
            if (!m_vault->clearPostDatedCheque(tenant, c.id, &document, &error)) {
                showToast(&dialog, QStringLiteral("Cheque not cleared"), error, true);
                return;
            }
            // The register is reloaded first, then the accounting page behind it, because settling
            // can change figures outside this dialog.
            refill();
            refresh();
            // The document is an output of the call above. When its number is empty, nothing is
            // named and the general text is shown.
            showToast(&dialog, QStringLiteral("Cheque Cleared — ") + c.pdc_number,
                      document.doc_number.isEmpty() ? QStringLiteral("Posted to Bank ledger.")
                                                    : QStringLiteral("Posted ") + document.doc_number,
                      false);
            return;
        }
        const std::optional<QString> answer = questions().askText(
            &dialog, QStringLiteral("Dishonoured / Bounced Cheque — ") + c.pdc_number,
            QStringLiteral("Optional bank dishonoured cheque fee (%1) to bill back to %2:").arg(c.currency, c.party_name),
            QStringLiteral("2500.00"));
        // No value means the question was cancelled, and the cheque stays as it was. That differs
        // from an answer of 0, which goes on and bounces it without a fee.
        if (!answer) return;
        bool ok = false;
        const double fee = QString(*answer).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
        if (!ok || fee < 0 || fee > 1000000) {
            showToast(&dialog, QStringLiteral("Cheque not changed"),
                      QStringLiteral("Enter a fee between 0.00 and 1,000,000.00."), true);
            return;
        }
        // Nothing has been written up to here, so each return above leaves the cheque open.
        if (!m_vault->bouncePostDatedCheque(tenant, c.id, fee, &document, &error)) {
            showToast(&dialog, QStringLiteral("Cheque not changed"), error, true);
            return;
        }
        refill();
        refresh();
        // The last argument is true although the call succeeded, so a bounce is shown in the same
        // manner as the refusals, not as a plain success.
        showToast(&dialog, QStringLiteral("Cheque Marked BOUNCED — ") + c.pdc_number,
                  document.doc_number.isEmpty() ? QStringLiteral("Logged in Security Audit Trail.")
                                                : QStringLiteral("Re-opened Deni Invoice ") + document.doc_number,
                  true);
    });
    // Comes last, when the form, the table and the close row exist. The rows themselves already
    // lack buttons, as refill() saw canEdit as false.
    if (!canEdit) enforceViewOnly(&dialog);
    runDialog(&dialog);
}

} // namespace solvanta
