// The accounting page's dialogs: an expense or bill and its payment, its
// deletion, a supplier and its statement, a ledger account, a manual journal
// and the close of a reconciliation. A save the vault refuses leaves the
// dialog open with the vault's message.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "pages/accounting/AccountingTableModel.h"
#include "records/StatementLine.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace solvanta {

namespace {

// Esc in the record form first takes back the name the supplier field
// suggested; once anything was typed it asks before the form and what was
// typed go. (A dialog closes on an Esc that reaches it; a field passes one up.)
class EscapeKeepsEntries : public QObject {
public:
    // The dialog is both parent and filtered object, so the filter lives exactly as long as what
    // it watches. The line edit is only borrowed, and a null one skips the step that takes a
    // suggestion back.
    EscapeKeepsEntries(QDialog *dialog, QLineEdit *suggesting, std::function<bool()> discard)
        : QObject(dialog), m_suggesting(suggesting), m_discard(std::move(discard))
    {
        dialog->installEventFilter(this);
    }
    // Once set, the flag stays set: typing a value and then restoring the old one still counts as
    // an entry.
    void markTyped() { m_typed = true; }

protected:
    // Returning true swallows the key, and returning false lets the dialog handle it, which for
    // Esc means closing. Other events, other keys and Esc with a modifier pass through untouched.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        // Completion inside the field leaves the part it added selected. With "Ac" typed and
        // "Acme" shown, "me" is selected and del() leaves "Ac". The next Esc finds no selection
        // and goes on to the question below.
        if (m_suggesting && m_suggesting->hasFocus() && m_suggesting->hasSelectedText()) {
            m_suggesting->del();
            return true;
        }
        // With nothing typed, the question is skipped and the dialog closes. Otherwise a yes from
        // m_discard gives false, so the dialog closes, and a no gives true, so the key ends here
        // and the form stays.
        return m_typed && !m_discard();
    }

private:
    QLineEdit *m_suggesting;
    std::function<bool()> m_discard;
    bool m_typed = false;
};

// The common frame of the small dialogs: a form, a line for the vault's
// refusal and the right-aligned buttons.
struct FormDialog {
    // The dialog owns all four through its layout, so copies of this struct are cheap but must not
    // be used after the dialog is gone.
    QFormLayout *form = nullptr;
    QLabel *error = nullptr;
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *layout = nullptr;
};

// Form, error line and button row are placed here while still empty. Rows and buttons added later
// through the returned pointers therefore land in the right order, whatever the order of the
// calls.
FormDialog buildFormDialog(QDialog &dialog, const QString &title, int minimumWidth)
{
    FormDialog d;
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(minimumWidth);
    d.layout = new QVBoxLayout(&dialog);
    d.layout->setContentsMargins(22, 20, 22, 18);
    d.layout->setSpacing(12);
    d.form = new QFormLayout;
    d.form->setSpacing(10);
    d.layout->addLayout(d.form);
    d.error = new QLabel(&dialog);
    d.error->setObjectName(QStringLiteral("DialogError"));
    d.error->setWordWrap(true);
    d.error->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: 700;"));
    // Hidden until showError needs it, so an untroubled form has no empty line above its buttons.
    d.error->hide();
    d.layout->addWidget(d.error);
    d.buttons = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the buttons added after it
    // to the right edge.
    d.buttons->addStretch(1);
    d.layout->addLayout(d.buttons);
    return d;
}

// Buttons stand in the order they are added, so calling this before primaryButton puts Cancel on
// the left. It rejects the dialog directly, without passing through the save handlers.
QPushButton *cancelButton(QDialog &dialog, QHBoxLayout *row)
{
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    setModuleActionRole(cancel, ModuleActionRole::Dismiss);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(cancel);
    return cancel;
}

QPushButton *primaryButton(QDialog &dialog, QHBoxLayout *row, const QString &text, const char *objectName,
                           int glyph)
{
    auto *button = new QPushButton(text, &dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    // A glyph of 0 means a button without an icon.
    if (glyph) button->setIcon(glyphIcon(glyph, Qt::white, 12));
    button->setCursor(Qt::PointingHandCursor);
    // As the default button it is also clicked by Enter in a line edit, so its handler must cope
    // with a half-filled form.
    button->setDefault(true);
    row->addWidget(button);
    return button;
}

// Called from the click handlers, which then return without accepting, so the entries stay in
// place for another try. The line remains visible from then on, and a later refusal replaces its
// text. An empty message gets a general sentence instead of a blank red line.
void showError(const FormDialog &d, const QString &message)
{
    d.error->setText(message.isEmpty() ? QStringLiteral("The vault did not save the change.") : message);
    d.error->show();
}

QDoubleSpinBox *moneyBox(QWidget *parent, double low, double high, double value)
{
    auto *box = new QDoubleSpinBox(parent);
    // The range has to precede the value. A new spin box stops at 99.99, so 2500 set first would
    // be cut to 99.99 and stay there after the range grew.
    box->setRange(low, high);
    box->setDecimals(2);
    box->setValue(value);
    return box;
}

QDateEdit *dateBox(QWidget *parent, const QDate &date)
{
    auto *box = new QDateEdit(parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // QDateEdit ignores an invalid date and keeps the one it was created with, so a stored text
    // that does not parse shows the widget's own starting date.
    box->setDate(date);
    return box;
}

// Gets the account name back from a combo entry built as code, dot, name: "6100 · Rent" gives
// "Rent". Only the first dot splits, so a dot inside the name survives, and text without one comes
// back trimmed.
QString afterDot(const QString &text)
{
    const int at = text.indexOf(QStringLiteral("·"));
    return at < 0 ? text.trimmed() : text.mid(at + 1).trimmed();
}

// Derives the payment method from the account the money leaves, so the two cannot disagree on a
// record. Any code other than 1020 and 1010, including 1000 and an empty one, counts as cash.
QString methodForAccount(const QString &code)
{
    if (code == QLatin1String("1020")) return QStringLiteral("M-Pesa");
    if (code == QLatin1String("1010")) return QStringLiteral("Bank Transfer");
    return QStringLiteral("Cash");
}

QString plainAmount(double v)
{
    // The locale is fixed so that the figures look the same whatever the computer's regional
    // settings: 1234567.5 becomes "1,234,567.50".
    static const QLocale english(QLocale::English);
    return english.toString(v, 'f', 2);
}

} // namespace

// A null existing record means a new entry, for which the supplier name and record type given are
// the starting values. An edit takes both from the record, falling back to the given name only
// when the record has none. The click handlers capture locals of this function by reference, and
// the dialog itself is one of them, so runDialog must not return before the dialog is finished.
void AccountingPage::openExpenseBillDialog(const ExpenseBill *existing, const QString &prefillVendorName,
                                           const QString &defaultRecordType)
{
    // The vault is tested first, so the access check is not reached without one. The same guard
    // opens the other methods that change records.
    if (!m_vault || !checkFullAccess("accounting.expenses")) return;
    const QString tenant = tenantId();
    QDialog dialog(this);
    const FormDialog d = buildFormDialog(
        dialog,
        existing ? QStringLiteral("Edit ") + existing->ref_number
                 : QStringLiteral("Record Operating Expense or Supplier Bill"),
        520);
    auto *type = new QComboBox(&dialog);
    type->setObjectName(QStringLiteral("RecordType"));
    type->addItem(QStringLiteral("Direct Expense (Paid Immediately)"), QStringLiteral("expense"));
    type->addItem(QStringLiteral("Supplier Bill (Accounts Payable / Credit)"), QStringLiteral("bill"));
    const QString wantedType = existing ? existing->record_type : defaultRecordType;
    // Any type other than "bill", an empty one included, opens as a direct expense.
    type->setCurrentIndex(wantedType == QLatin1String("bill") ? 1 : 0);
    auto *payee = new QComboBox(&dialog);
    payee->setObjectName(QStringLiteral("Payee"));
    payee->setEditable(true);
    for (const Vendor &v : m_vault->listVendors(tenant))
        payee->addItem(v.name, v.id);
    // The suppliers on file only complete what is typed: none is put in for
    // the operator unless they came from that supplier's row.
    payee->lineEdit()->setPlaceholderText(QStringLiteral("Supplier or payee name"));
    QString payeeText;
    if (!prefillVendorName.isEmpty()) payeeText = prefillVendorName;
    if (existing && !existing->vendor_name.isEmpty()) payeeText = existing->vendor_name;
    // Needed even when the text is empty: the first supplier added to the combo became its current
    // entry and would otherwise stand in the field as if chosen.
    payee->setEditText(payeeText);
    auto *account = new QComboBox(&dialog);
    account->setObjectName(QStringLiteral("ExpenseAccount"));
    for (const LedgerAccount &a : m_vault->listLedgerAccounts(tenant, true))
        if (a.account_type == QLatin1String("Expense") || a.account_type == QLatin1String("COGS"))
            account->addItem(a.code + QStringLiteral(" · ") + a.name, a.code);
    // findData gives -1 when the record's account is not among the entries, and max turns that
    // into the first entry. The same holds for the paid-from account below.
    if (existing) account->setCurrentIndex(std::max(0, account->findData(existing->expense_account_code)));
    auto *paidFrom = new QComboBox(&dialog);
    paidFrom->setObjectName(QStringLiteral("PaidFrom"));
    // The codes here are the ones methodForAccount distinguishes. A further account added to this
    // list would be recorded as cash until that function knows it.
    paidFrom->addItem(QStringLiteral("1000 · Cash Drawer & Petty Cash"), QStringLiteral("1000"));
    paidFrom->addItem(QStringLiteral("1010 · Business Bank Account"), QStringLiteral("1010"));
    paidFrom->addItem(QStringLiteral("1020 · M-Pesa / Mobile Money Till"), QStringLiteral("1020"));
    if (existing) paidFrom->setCurrentIndex(std::max(0, paidFrom->findData(existing->paid_from_account_code)));
    // The amounts are typed; a new record starts at nothing.
    auto *subtotal = moneyBox(&dialog, 0, 999999999, existing ? existing->subtotal : 0);
    subtotal->setObjectName(QStringLiteral("PreTaxAmount"));
    auto *tax = moneyBox(&dialog, 0, 999999999, existing ? existing->tax_amount : 0);
    tax->setObjectName(QStringLiteral("VatAmount"));
    // The day comes from the vault, not from the system clock, so the form's starting dates follow
    // the vault's idea of today.
    const QDate today = m_vault->today();
    auto *date = dateBox(&dialog, existing ? QDate::fromString(existing->expense_date, QStringLiteral("yyyy-MM-dd"))
                                           : today);
    date->setObjectName(QStringLiteral("TransactionDate"));
    auto *due = dateBox(&dialog, existing ? QDate::fromString(existing->due_date, QStringLiteral("yyyy-MM-dd"))
                                          : today.addDays(30));
    due->setObjectName(QStringLiteral("DueDate"));
    auto *notes = new QLineEdit(&dialog);
    notes->setObjectName(QStringLiteral("Notes"));
    notes->setPlaceholderText(QStringLiteral("Description, receipt/invoice ref, or memo..."));
    if (existing) notes->setText(existing->notes);
    d.form->addRow(QStringLiteral("Record Type:"), type);
    d.form->addRow(QStringLiteral("Supplier / Payee:"), payee);
    d.form->addRow(QStringLiteral("Expense Account:"), account);
    d.form->addRow(QStringLiteral("Paid From Account:"), paidFrom);
    d.form->addRow(QStringLiteral("Pre-Tax Amount:"), subtotal);
    d.form->addRow(QStringLiteral("Input VAT Amount:"), tax);
    d.form->addRow(QStringLiteral("Transaction Date:"), date);
    d.form->addRow(QStringLiteral("Bill Due Date:"), due);
    d.form->addRow(QStringLiteral("Description / Notes:"), notes);
    // Asks through questions() with the dialog as parent, so the question appears over the form.
    // The filter calls this only once something was typed.
    auto *escape = new EscapeKeepsEntries(&dialog, payee->lineEdit(), [this, &dialog] {
        return questions().askYesNo(&dialog, QStringLiteral("Discard Unsaved Entry"),
                                    QStringLiteral("Close the form and discard what was typed?"));
    });
    const auto typed = [escape] { escape->markTyped(); };
    // Connected after the fields were filled. The combos' activated and the line edits' textEdited
    // answer only to the operator, but valueChanged and dateChanged also fire when code sets a
    // value, so connecting earlier would mark an untouched edit form as typed in.
    connect(type, &QComboBox::activated, escape, typed);
    connect(payee->lineEdit(), &QLineEdit::textEdited, escape, typed);
    connect(payee, &QComboBox::activated, escape, typed);
    connect(account, &QComboBox::activated, escape, typed);
    connect(paidFrom, &QComboBox::activated, escape, typed);
    connect(subtotal, &QDoubleSpinBox::valueChanged, escape, typed);
    connect(tax, &QDoubleSpinBox::valueChanged, escape, typed);
    connect(date, &QDateEdit::dateChanged, escape, typed);
    connect(due, &QDateEdit::dateChanged, escape, typed);
    connect(notes, &QLineEdit::textEdited, escape, typed);
    cancelButton(dialog, d.buttons);
    QPushButton *save = primaryButton(dialog, d.buttons, QStringLiteral("  Save Record"), "PrimaryBtn", 0xF0C7);
    connect(save, &QPushButton::clicked, &dialog, [&] {
        // An edit starts from a copy of the record, so fields the form does not show, such as its
        // id, reference number and status, are carried through the save unchanged unless set
        // below.
        ExpenseBill b = existing ? *existing : ExpenseBill();
        b.tenant_id = tenant;
        b.record_type = type->currentData().toString();
        // Read from the edit text and not from the chosen entry, so a payee who is not on file is
        // accepted as typed.
        b.vendor_name = payee->currentText().trimmed();
        b.expense_account_code = account->currentData().toString();
        // The name is stored beside the code, taken from the label of the same entry, so both
        // describe one account.
        b.expense_account_name = afterDot(account->currentText());
        b.paid_from_account_code = paidFrom->currentData().toString();
        b.payment_method = methodForAccount(b.paid_from_account_code);
        b.subtotal = subtotal->value();
        b.tax_amount = tax->value();
        // The total is computed here and never typed: 1000 before tax and 160 VAT make 1160.
        b.total_amount = b.subtotal + b.tax_amount;
        // The test is on the sum, so a record with only a VAT amount passes, while one with both
        // fields at zero is stopped before the vault is asked.
        if (!(b.total_amount > 0)) {
            showError(d, QStringLiteral("Enter the amount of the expense or bill."));
            return;
        }
        // The type decides how a new record starts: with a total of 1160, a bill is unpaid with 0
        // paid, and an expense is paid with 1160 paid.
        if (!existing) {
            b.status = b.record_type == QLatin1String("bill") ? QStringLiteral("unpaid") : QStringLiteral("paid");
            b.amount_paid = b.status == QLatin1String("paid") ? b.total_amount : 0;
        } else if (b.status == QLatin1String("paid")) {
            // A record already paid stays fully paid when its amount changes: raising the total
            // from 1160 to 1500 raises the amount paid to 1500. With any other status the amount
            // paid so far is kept.
            b.amount_paid = b.total_amount;
        }
        // Written in the same pattern the form parses when it opens, so a saved date reads back
        // unchanged.
        b.expense_date = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        b.due_date = due->date().toString(QStringLiteral("yyyy-MM-dd"));
        b.notes = notes->text().trimmed();
        QString error;
        if (!m_vault->saveExpenseBill(b, true, &error)) {
            showError(d, error);
            return;
        }
        // Runs only after a successful save, and is optional: an empty m_pushNow is skipped.
        if (m_pushNow) m_pushNow();
        dialog.accept();
    });
    runDialog(&dialog);
}

// The bill is taken by value, so the balance, the id paid against and the number in the toast stay
// the same while the dialog is open, even if the caller's list changes.
void AccountingPage::openPayBillDialog(ExpenseBill bill)
{
    if (!m_vault || !checkFullAccess("accounting.expenses")) return;
    QDialog dialog(this);
    const FormDialog d = buildFormDialog(dialog, QStringLiteral("Pay Supplier Bill — ") + bill.ref_number, 440);
    const double due = billBalanceDue(bill);
    d.form->addRow(QStringLiteral("Supplier:"), new QLabel(bill.vendor_name, &dialog));
    // The box opens at the full balance and its maximum is that balance, so an overpayment cannot
    // be typed: with 2500 due it runs from 1 to 2500 and shows 2500. max keeps the upper end from
    // falling below the lower end of 1.
    auto *amount = moneyBox(&dialog, 1, std::max(1.0, due), std::max(1.0, due));
    amount->setObjectName(QStringLiteral("PaymentAmount"));
    d.form->addRow(QStringLiteral("Payment Amount:"), amount);
    auto *account = new QComboBox(&dialog);
    account->setObjectName(QStringLiteral("PayFrom"));
    // The first entry is preselected, so a bill is paid from the bank account unless another is
    // chosen, whereas the expense form starts with the cash drawer.
    account->addItem(QStringLiteral("1010 · Business Bank Account"), QStringLiteral("1010"));
    account->addItem(QStringLiteral("1020 · M-Pesa / Mobile Money Till"), QStringLiteral("1020"));
    account->addItem(QStringLiteral("1000 · Cash Drawer & Petty Cash"), QStringLiteral("1000"));
    d.form->addRow(QStringLiteral("Pay From Account:"), account);
    cancelButton(dialog, d.buttons);
    QPushButton *pay = primaryButton(dialog, d.buttons, QStringLiteral("  Record Payment"), "AccentBtn", 0xF00C);
    connect(pay, &QPushButton::clicked, &dialog, [&] {
        const QString code = account->currentData().toString();
        QString error;
        // Only the payment itself is handed over. Unlike the expense form's save, no new status or
        // amount paid is worked out here for the bill.
        if (!m_vault->applyBillPayment(tenantId(), bill.id, methodForAccount(code), code, amount->value(),
                                       &error)) {
            showError(d, error);
            return;
        }
        if (m_pushNow) m_pushNow();
        // Shown over the page, since the dialog closes right after.
        showToast(this, QStringLiteral("Bill Payment Recorded"), bill.ref_number, false);
        dialog.accept();
    });
    runDialog(&dialog);
}

// Nothing is removed until the question is answered with yes. The bill is read again for the last
// toast, after the vault has deleted the record, so the reference must not point into a list that
// the deletion reloads.
void AccountingPage::deleteExpenseBill(const ExpenseBill &bill)
{
    if (!m_vault || !checkFullAccess("accounting.expenses")) return;
    // Only the wording depends on the type, and whatever is not a "bill" is called an expense. The
    // deletion works by id for both.
    const QString kind = bill.record_type == QLatin1String("bill") ? QStringLiteral("supplier bill")
                                                                    : QStringLiteral("expense");
    if (!questions().askYesNo(this, QStringLiteral("Delete Record"),
                              QStringLiteral("Delete %1 %2 (%3)? Its payments are removed with it.")
                                  .arg(kind, bill.ref_number, money(bill.total_amount))))
        return;
    QString error;
    if (!m_vault->deleteExpenseBill(tenantId(), bill.id, &error)) {
        showToast(this, QStringLiteral("Delete failed"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Deleted ") + bill.ref_number, QString(), false);
}

// A null supplier means a new one. As in the expense form, the save handler uses this function's
// locals, so they have to last until the dialog is done.
void AccountingPage::openVendorDialog(const Vendor *existing)
{
    if (!m_vault || !checkFullAccess("accounting.vendors")) return;
    QDialog dialog(this);
    const FormDialog d = buildFormDialog(
        dialog, existing ? QStringLiteral("Edit Supplier — ") + existing->name : QStringLiteral("Add New Supplier / Vendor"),
        480);
    // Creates a text field with its object name and starting value. Placing it in the form is left
    // to the rows below, so the order of these calls does not decide the layout.
    const auto line = [&](const char *name, const QString &value) {
        auto *edit = new QLineEdit(value, &dialog);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    QLineEdit *name = line("SupplierName", existing ? existing->name : QString());
    QLineEdit *contact = line("ContactPerson", existing ? existing->contact_person : QString());
    QLineEdit *phone = line("Phone", existing ? existing->phone : QString());
    QLineEdit *email = line("Email", existing ? existing->email : QString());
    QLineEdit *taxId = line("TaxId", existing ? existing->tax_id : QString());
    auto *terms = new QComboBox(&dialog);
    terms->setObjectName(QStringLiteral("PaymentTerms"));
    terms->addItems({QStringLiteral("Due on Receipt"), QStringLiteral("Net 15"), QStringLiteral("Net 30"),
                     QStringLiteral("Net 60")});
    // A new supplier starts at "Net 30". Stored terms that match none of the four entries select
    // the first, "Due on Receipt", and saving then stores that.
    terms->setCurrentIndex(std::max(0, terms->findText(existing ? existing->payment_terms : QStringLiteral("Net 30"))));
    // The lower bound of 0 lets only a balance owed to the supplier be entered, never a negative
    // one.
    auto *opening = moneyBox(&dialog, 0, 999999999, existing ? existing->opening_balance : 0);
    opening->setObjectName(QStringLiteral("OpeningBalance"));
    d.form->addRow(QStringLiteral("Supplier / Company Name:"), name);
    d.form->addRow(QStringLiteral("Contact Person:"), contact);
    d.form->addRow(QStringLiteral("Phone Number:"), phone);
    d.form->addRow(QStringLiteral("Email Address:"), email);
    d.form->addRow(QStringLiteral("KRA PIN / Tax ID:"), taxId);
    d.form->addRow(QStringLiteral("Payment Terms:"), terms);
    d.form->addRow(QStringLiteral("Opening Payable Balance:"), opening);
    cancelButton(dialog, d.buttons);
    QPushButton *save = primaryButton(dialog, d.buttons, QStringLiteral("  Save Supplier"), "PrimaryBtn", 0xF0C7);
    connect(save, &QPushButton::clicked, &dialog, [&] {
        // A name made of blanks counts as empty. The click then has no effect and the dialog stays
        // open.
        if (name->text().trimmed().isEmpty()) return;
        // Copying the existing supplier keeps its id and whatever else the form does not show, so
        // the vault receives a complete record and not only the edited fields.
        Vendor v = existing ? *existing : Vendor();
        v.tenant_id = tenantId();
        v.name = name->text().trimmed();
        v.contact_person = contact->text().trimmed();
        v.phone = phone->text().trimmed();
        v.email = email->text().trimmed();
        v.tax_id = taxId->text().trimmed();
        v.payment_terms = terms->currentText();
        v.opening_balance = opening->value();
        QString error;
        if (!m_vault->saveSupplier(v, &error)) {
            showError(d, error);
            return;
        }
        dialog.accept();
    });
    runDialog(&dialog);
}

// "Acme Ltd" gives "Supplier_Statement_Acme_Ltd.pdf". The supplier's name passes through
// safeFileStem, so a slash in it cannot become part of a path.
QString AccountingPage::statementFileName(const QString &supplierName)
{
    return QStringLiteral("Supplier_Statement_") + safeFileStem(supplierName) + QStringLiteral(".pdf");
}

// Shows the statement as it stood when the dialog opened: lines and totals are fetched once,
// before any widget is built, and the table is not reloaded while the dialog is up.
void AccountingPage::openVendorStatementDialog(const Vendor &vendor)
{
    if (!m_vault) return;
    // Filled by the vault through pointers in the same call that returns the lines, so the totals
    // in the summary and the rows below it come from one calculation.
    double billed = 0, paid = 0, closing = 0;
    const std::vector<StatementLine> lines =
        m_vault->buildSupplierStatement(tenantId(), vendor, &billed, &paid, &closing);
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Supplier Creditors Statement — ") + vendor.name, 780, 520);
    // The values go in through a single arg call, which fills all places in one pass. A supplier
    // name containing something like "%2" is therefore shown as it is and not replaced by the
    // currency, which is used three times.
    auto *summary = new QLabel(
        QStringLiteral("%1  •  Total Billed: %2 %3  •  Paid: %2 %4  •  Payable Balance: %2 %5")
            .arg(vendor.name, m_currency, plainAmount(billed), plainAmount(paid), plainAmount(closing)),
        &dialog);
    summary->setObjectName(QStringLiteral("CardTitle"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto *model = new AccountingTableModel({QStringLiteral("Date"), QStringLiteral("Ref #"), QStringLiteral("Description"),
                                            QStringLiteral("Billed"), QStringLiteral("Paid"),
                                            QStringLiteral("Running Balance")},
                                           &dialog);
    // Amounts up to half a cent, which includes zero and anything negative, show as a dash: 0.004
    // gives the dash and 0.01 is printed. The running balance does not go through this, so a zero
    // balance still appears as a figure.
    const auto shown = [this](double v) { return v > 0.005 ? money(v) : QStringLiteral("—"); };
    std::vector<AccountingRow> rows;
    for (const StatementLine &l : lines) {
        AccountingRow row;
        // The order has to follow the six headings given to the model, since cells are matched to
        // columns by position alone.
        for (const QString &t : {l.date, l.reference, l.description, shown(l.debit), shown(l.credit), money(l.balance)})
            row.cells.push_back(textCell(t));
        rows.push_back(std::move(row));
    }
    model->setRows(std::move(rows));
    // One width for each heading. Description, column 2, has 0 because it is also the stretch
    // column and takes what the others leave.
    QTableView *table = registerTable(&dialog, model, "StatementTable", 38, {100, 150, 0, 130, 130, 150}, 2);
    layout->addWidget(table, 1);
    // The row is built by hand and not with addCloseRow, because the export button has to sit in
    // it to the left of Close.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *exportButton = new QPushButton(QStringLiteral("  Export Statement PDF"), &dialog);
    exportButton->setObjectName(QStringLiteral("PrimaryBtn"));
    exportButton->setIcon(glyphIcon(0xF1C1, Qt::white, 12));
    // Exporting writes a file but changes no record, which fits the Read role.
    setModuleActionRole(exportButton, ModuleActionRole::Read);
    buttons->addWidget(exportButton);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    setModuleActionRole(close, ModuleActionRole::Dismiss);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The dialog stays open whatever the outcome, so the export can be repeated under another
    // name.
    connect(exportButton, &QPushButton::clicked, &dialog, [&] {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Save Supplier Statement PDF"),
                                            statementFileName(vendor.name), QStringLiteral("PDF Documents (*.pdf)"));
        // Without a path there is nothing to write, and the export ends without a message.
        if (path.isEmpty()) return;
        if (!exportVendorStatementPdf(vendor, path)) {
            showToast(this, QStringLiteral("Statement not exported"),
                      QStringLiteral("No PDF was written to %1.").arg(path), true);
            return;
        }
        showToast(this, QStringLiteral("Supplier Statement Exported"), path, false);
        // The finished file is opened in the desktop's own viewer only while m_questions is not
        // set.
        if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    runDialog(&dialog);
}

// Needs no dialog, only a vault and a path. It fetches the statement again, so the PDF shows the
// records at the moment of export, which may be newer than an open statement table. False stands
// for a missing vault, a blank path, a failed print or no file at the end, and the caller does the
// reporting.
bool AccountingPage::exportVendorStatementPdf(const Vendor &vendor, const QString &filePath)
{
    if (!m_vault || filePath.trimmed().isEmpty()) return false;
    const QString business = m_vault->loadTenantProfile().name;
    double billed = 0, paid = 0, closing = 0;
    const std::vector<StatementLine> lines =
        m_vault->buildSupplierStatement(tenantId(), vendor, &billed, &paid, &closing);
    // Uses the same half-cent limit as the dialog, so a dash on screen is a dash in the PDF. The
    // figures are plain because the currency is put in by the page's summary block.
    const auto shown = [](double v) { return v > 0.005 ? plainAmount(v) : QStringLiteral("—"); };
    QString rows;
    // Dates, references and descriptions are escaped, since a "<" or "&" in a record would
    // otherwise be read as markup and could break the table. The amounts come from plainAmount and
    // need no escaping.
    for (const StatementLine &l : lines)
        rows += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td><td>%3</td><td align='right'>%4</td>"
                               "<td align='right'>%5</td><td align='right'><b>%6</b></td></tr>")
                    .arg(l.date.toHtmlEscaped(), l.reference.toHtmlEscaped(), l.description.toHtmlEscaped(),
                         shown(l.debit), shown(l.credit), plainAmount(l.balance));
    // A supplier without transactions still gets a valid page: one row across all six columns
    // takes the place of the lines.
    if (lines.empty())
        rows = QStringLiteral("<tr><td colspan='6' style='color:#64748B;'>No supplier transactions recorded yet."
                              "</td></tr>");
    // Escaped like the names, as it goes into the markup as well. The page has nine places, filled
    // in one arg call, so percent signs in the inserted rows are not taken for places of their
    // own.
    const QString cur = m_currency.toHtmlEscaped();
    // The body names the generic family: text set in the embedded Inter
    // face loses its hyphens and angle brackets to PDF readers and search.
    const QString html =
        QStringLiteral(
            "<html><body style='font-family:sans-serif; color:#0F172A; padding:20px;'>"
            "<h2 style='color:#4F46E5;'>%1 — SUPPLIER ACCOUNT STATEMENT</h2>"
            "<p style='color:#475569;'>Supplier: <b>%2</b> | Terms: %3 | Date: %4</p>"
            "<table width='100%' cellpadding='8' style='border:1px solid #CBD5E1; background:#F8FAFC;'><tr>"
            "<td>Total Billed:<br><b>%5 %6</b></td>"
            "<td>Total Paid:<br><b style='color:#059669;'>%5 %7</b></td>"
            "<td>Closing Payable Balance:<br><b style='color:#D97706;'>%5 %8</b></td></tr></table><br>"
            "<table width='100%' border='1' cellspacing='0' cellpadding='5' style='border-collapse:collapse; "
            "border-color:#E2E8F0; font-size:11px;'><tr style='background:#EEF2FF;'><th>Date</th><th>Ref #</th>"
            "<th>Description</th><th align='right'>Billed</th><th align='right'>Paid</th>"
            "<th align='right'>Payable Balance</th></tr>%9</table></body></html>")
            .arg(business.toHtmlEscaped(), vendor.name.toHtmlEscaped(), vendor.payment_terms.toHtmlEscaped(),
                 m_vault->today().toString(Qt::ISODate), cur, plainAmount(billed), plainAmount(paid),
                 plainAmount(closing), rows);
    QFont font(QStringLiteral("Inter"));
    font.setPointSize(10);
    // The printer's own result is checked before the file is looked for. An older file at the same
    // path would satisfy the existence test alone and hide a failed print.
    if (!printHtmlToPdf(filePath, html, QPrinter::ScreenResolution, 10, &font)) return false;
    return QFileInfo::exists(filePath);
}

// A null account means a new one. The code field is open for typing in both cases, so an edit can
// hand the vault a changed code together with the rest of the copied record.
void AccountingPage::openAccountDialog(const LedgerAccount *existing)
{
    if (!m_vault || !checkFullAccess("accounting.coa")) return;
    QDialog dialog(this);
    const FormDialog d = buildFormDialog(
        dialog, existing ? QStringLiteral("Edit Account — ") + existing->name : QStringLiteral("Add General Ledger Account"),
        460);
    // A new account starts with a suggested code that can be overwritten. It is a fixed text, not
    // looked up, so it may already be in use.
    auto *code = new QLineEdit(existing ? existing->code : QStringLiteral("6700"), &dialog);
    code->setObjectName(QStringLiteral("AccountCode"));
    auto *title = new QLineEdit(existing ? existing->name : QString(), &dialog);
    title->setObjectName(QStringLiteral("AccountTitle"));
    auto *type = new QComboBox(&dialog);
    type->setObjectName(QStringLiteral("AccountType"));
    type->addItems({QStringLiteral("Asset"), QStringLiteral("Liability"), QStringLiteral("Equity"),
                    QStringLiteral("Income"), QStringLiteral("COGS"), QStringLiteral("Expense")});
    // A new account starts as "Expense". A stored type that is not in the list falls back to the
    // first entry, "Asset".
    type->setCurrentIndex(std::max(0, type->findText(existing ? existing->account_type : QStringLiteral("Expense"))));
    // Unlike a supplier's opening balance, this one may be negative.
    auto *opening = moneyBox(&dialog, -999999999, 999999999, existing ? existing->opening_balance : 0);
    opening->setObjectName(QStringLiteral("AccountOpening"));
    d.form->addRow(QStringLiteral("Account Code:"), code);
    d.form->addRow(QStringLiteral("Account Title:"), title);
    d.form->addRow(QStringLiteral("Account Classification:"), type);
    d.form->addRow(QStringLiteral("Opening Balance:"), opening);
    cancelButton(dialog, d.buttons);
    QPushButton *save = primaryButton(dialog, d.buttons, QStringLiteral("  Save Account"), "PrimaryBtn", 0xF0C7);
    connect(save, &QPushButton::clicked, &dialog, [&] {
        // Code and title are both required, and blanks do not count. If either is missing the
        // click does nothing and the form stays open.
        if (code->text().trimmed().isEmpty() || title->text().trimmed().isEmpty()) return;
        LedgerAccount a = existing ? *existing : LedgerAccount();
        // The two flags are set only for a new account. An edited one keeps the flags it had, so a
        // system account stays one.
        if (!existing) {
            a.is_active = true;
            a.is_system = false;
        }
        a.tenant_id = tenantId();
        a.code = code->text().trimmed();
        a.name = title->text().trimmed();
        a.account_type = type->currentText();
        // The form has no field for the sub type, so it follows the chosen type, and an edit
        // replaces whatever was stored there.
        a.sub_type = a.account_type;
        a.opening_balance = opening->value();
        QString error;
        // New and edited accounts go through the same call, and the record handed over is what
        // tells them apart.
        if (!m_vault->addLedgerAccount(a, &error)) {
            showError(d, error);
            return;
        }
        dialog.accept();
    });
    runDialog(&dialog);
}

// Posts an entry of exactly two lines, one debit and one credit, fed from a single amount field.
// The two sides are therefore equal by construction, and no balance check is needed here.
void AccountingPage::openJournalEntryDialog()
{
    if (!m_vault || !checkFullAccess("accounting.coa")) return;
    QDialog dialog(this);
    const FormDialog d = buildFormDialog(dialog, QStringLiteral("Post Double-Entry General Journal Entry"), 540);
    auto *debit = new QComboBox(&dialog);
    debit->setObjectName(QStringLiteral("DebitAccount"));
    auto *credit = new QComboBox(&dialog);
    credit->setObjectName(QStringLiteral("CreditAccount"));
    // Both lists are filled in one loop from the same accounts, so an index means the same account
    // in either.
    for (const LedgerAccount &a : m_vault->listLedgerAccounts(tenantId(), true)) {
        debit->addItem(a.code + QStringLiteral(" · ") + a.name, a.code);
        credit->addItem(a.code + QStringLiteral(" · ") + a.name, a.code);
    }
    // Starts the credit side on the ninth account so that it differs from the debit side, which
    // starts on the first. Index 8 exists only from nine accounts up, and with eight or fewer the
    // first one is used.
    credit->setCurrentIndex(credit->count() > 8 ? 8 : 0);
    // The lower bound of 1 rules out empty and negative entries. A reversal is made by swapping
    // the accounts, not by a minus sign.
    auto *amount = moneyBox(&dialog, 1, 999999999, 10000);
    amount->setObjectName(QStringLiteral("JournalAmount"));
    auto *date = dateBox(&dialog, m_vault->today());
    date->setObjectName(QStringLiteral("JournalDate"));
    auto *memo = new QLineEdit(&dialog);
    memo->setObjectName(QStringLiteral("JournalMemo"));
    memo->setPlaceholderText(QStringLiteral("e.g. Owner capital injection, depreciation, or accrual adjustment"));
    d.form->addRow(QStringLiteral("Debit Account (Dr):"), debit);
    d.form->addRow(QStringLiteral("Credit Account (Cr):"), credit);
    d.form->addRow(QStringLiteral("Balanced Amount:"), amount);
    d.form->addRow(QStringLiteral("Journal Date:"), date);
    d.form->addRow(QStringLiteral("Memo / Narration:"), memo);
    cancelButton(dialog, d.buttons);
    QPushButton *post =
        primaryButton(dialog, d.buttons, QStringLiteral("  Post Balanced Journal Entry"), "PrimaryBtn", 0xF0AE);
    connect(post, &QPushButton::clicked, &dialog, [&] {
        JournalEntry e;
        e.tenant_id = tenantId();
        e.entry_date = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        e.memo = memo->text().trimmed();
        // The replacement is made before the lines are built, because both lines copy the memo and
        // would otherwise be left blank.
        if (e.memo.isEmpty()) e.memo = QStringLiteral("Manual Journal Adjustment");
        e.source = QStringLiteral("manual");
        JournalLine dr, cr;
        dr.account_code = debit->currentData().toString();
        dr.account_name = afterDot(debit->currentText());
        // Each line fills only its own side and leaves the other at its default. An amount of
        // 10000 becomes a debit of 10000 on the first line and a credit of 10000 on the second.
        dr.debit = amount->value();
        dr.memo = e.memo;
        cr.account_code = credit->currentData().toString();
        cr.account_name = afterDot(credit->currentText());
        cr.credit = amount->value();
        cr.memo = e.memo;
        e.lines = {dr, cr};
        QString error;
        // The entry and its lines are handed over in one call, so a refusal is reported once for
        // the whole entry and the dialog stays open with its values.
        if (!m_vault->postJournalEntry(e, true, &error)) {
            showError(d, error);
            return;
        }
        if (m_pushNow) m_pushNow();
        dialog.accept();
    });
    runDialog(&dialog);
}

// Works from the page's own fields and has no dialog: account, statement date and balance are read
// from the widgets when the method runs. It gathers the ids of the bills and journals to settle
// and passes them to the vault in one call.
void AccountingPage::runStatementReconciliation()
{
    if (!m_vault || !checkFullAccess("accounting.reconcile")) return;
    const QString code = m_reconcileAccount->currentData().toString();
    const QString date = m_statementDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList ids;
    // Void records are left out, as are those paid from another account: for 1010, a paid bill
    // from 1010 is taken, a void one from 1010 and any from 1020 are not.
    for (const ExpenseBill &b : m_vault->listExpenseBills(tenantId(), QString()))
        if (b.status != QLatin1String("void") && b.paid_from_account_code == code) ids << b.id;
    QStringList journals;
    // The journals come from the list the page already holds, not from a new query, so that list
    // has to belong to the selected account. Only the ids are needed here.
    for (const auto &[entry, moved] : m_reconcileJournals) journals << entry.id;
    QString error;
    if (!m_vault->reconcileLedgerAccount(tenantId(), code, date, ids, journals, m_statementBalance->value(),
                                         &error)) {
        // On a refusal the page is left as it is, so the date and balance can be corrected and the
        // reconciliation run again.
        showToast(this, QStringLiteral("Reconciliation not saved"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Account Reconciled"),
              QStringLiteral("Account %1 reconciled as at %2").arg(code, date), false);
    // Reloads the page only after success, once the account code and date have been copied into
    // locals and used in the toast.
    refresh();
}

} // namespace solvanta
