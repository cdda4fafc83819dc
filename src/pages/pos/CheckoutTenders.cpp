// The tender dialogs of the checkout: cash with its quick notes and change,
// the manual M-Pesa confirmation with the used-code guard, and the split
// tender across cash, M-Pesa, card and bank transfer.
#include "pages/pos/PosPage.h"

#include "data/sales/PaymentCodes.h"
#include "data/VaultDatabase.h"
#include "pages/pos/TenderSwitches.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Glyphs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace solvanta {

namespace {

// Formatted in a fixed English locale, so 1234.5 reads "1,234.50" whatever the machine's own
// settings are.
QString amount(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', 2);
}

// Rounds to whole units for the captions of the quick notes: 1350 reads "1,350". The figure a
// button enters is carried separately as a double.
QString wholeAmount(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', 0);
}

// The object name is what a style sheet can select the label by, so changing one here can change
// how the label looks. The parent owns the label.
QLabel *named(const QString &text, const char *objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

// The range starts at zero, so a negative tender cannot be typed and the sums over these fields
// need no sign check. The currency is only a prefix: value() returns the bare number.
QDoubleSpinBox *moneyField(const QString &currency, QWidget *parent)
{
    auto *field = new QDoubleSpinBox(parent);
    field->setDecimals(2);
    field->setRange(0, 999999999);
    field->setPrefix(currency + QLatin1Char(' '));
    field->setGroupSeparatorShown(false);
    return field;
}

} // namespace

// The quick-cash notes for a due: the exact amount, then the next multiple
// of each note above it, filled up with round steps.
static std::vector<std::pair<QString, double>> quickCashNotes(const QString &currency, double due)
{
    // For a due of 1,340 the notes give 1,350, 1,400, 1,500, 2,000 and 5,000 after the exact
    // amount. The 200 note repeats 1,400 and the 2,000 note repeats 2,000, so both are passed
    // over.
    std::vector<std::pair<QString, double>> list;
    list.emplace_back(QStringLiteral("Exact (") + amount(due) + QLatin1Char(')'), due);
    for (double size : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
        if (list.size() >= 6) break;
        const double m = std::ceil(due / size) * size;
        // A note that divides the due exactly would only repeat the "Exact" button. A due of zero
        // skips all the notes this way and is filled from the steps below.
        if (m <= due + 0.01) continue;
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [m](const auto &e) { return std::abs(e.second - m) <= 0.01; });
        if (!listed) list.emplace_back(currency + QLatin1Char(' ') + wholeAmount(m), m);
    }
    // Indexed by the current length of the list. The list already holds the exact amount, so the
    // leading 0 is never used and the index runs from 1 to 5 at most. A due of 9,990 yields just
    // 10,000 from the notes, so the fill starts at step 200 with 10,190, then 10,490, 10,990 and
    // 11,990.
    const double steps[] = {0, 100, 200, 500, 1000, 2000};
    while (list.size() < 6) {
        const double v = due + steps[list.size()];
        list.emplace_back(currency + QLatin1Char(' ') + wholeAmount(v), v);
    }
    return list;
}

// Returns true only for an accepted dialog whose cash covers the due. The out parameters may be
// null and are written only on true, so a cancelled dialog leaves the caller's values as they
// were.
bool PosPage::promptCashTender(const QString &currency, bool printAfter, double *tenderedOut,
                               double *changeOut, double amountDue)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CashTenderDialog"));
    dialog.setWindowTitle(QStringLiteral("Cash Tendered & Customer Change Calculator"));
    dialog.setMinimumWidth(480);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF53A, QStringLiteral("#059669"), 42, &dialog));
    auto *titles = new QVBoxLayout;
    titles->addWidget(named(QStringLiteral("Enter Cash Received from Customer"), "SectionTitle", &dialog));
    QLabel *hint =
        named(QStringLiteral("Type the tendered cash amount or click a quick note below to see the "
                             "exact balance/change to give back."),
              "Muted", &dialog);
    hint->setWordWrap(true);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto *duePanel = new QFrame(&dialog);
    duePanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *dueRow = new QHBoxLayout(duePanel);
    dueRow->setContentsMargins(16, 12, 16, 12);
    dueRow->addWidget(named(QStringLiteral("TOTAL SALE AMOUNT DUE"), "Eyebrow", duePanel));
    dueRow->addStretch(1);
    auto *dueLabel = new QLabel(currency + QLatin1Char(' ') + amount(amountDue), duePanel);
    dueLabel->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800; background: transparent;"));
    dueRow->addWidget(dueLabel);
    layout->addWidget(duePanel);

    layout->addWidget(named(QStringLiteral("CASH TENDERED BY CUSTOMER (") + currency + QLatin1Char(')'),
                            "Eyebrow", &dialog));
    QDoubleSpinBox *field = moneyField(currency, &dialog);
    field->setObjectName(QStringLiteral("CashTenderedField"));
    field->setSingleStep(100);
    field->setMinimumHeight(48);
    field->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    QString typed = m_cashTenderedEdit ? m_cashTenderedEdit->text().trimmed() : QString();
    typed.remove(QLatin1Char(','));
    bool numeric = false;
    const double prefilled = typed.toDouble(&numeric);
    field->setValue(numeric && prefilled > 0.001 ? prefilled : amountDue);
    layout->addWidget(field);

    layout->addWidget(named(QStringLiteral("QUICK CASH NOTES / DENOMINATIONS"), "Eyebrow", &dialog));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto notes = quickCashNotes(currency, amountDue);
    for (int i = 0; i < int(notes.size()); ++i) {
        auto *button = new QPushButton(notes[std::size_t(i)].first, &dialog);
        button->setObjectName(QStringLiteral("TableActionBtn"));
        button->setProperty("quickCash", notes[std::size_t(i)].second);
        button->setMinimumHeight(36);
        button->setCursor(Qt::PointingHandCursor);
        // An auto-default button takes over the Enter key while it has the focus. Turning that off
        // keeps Enter on the confirm button, as its caption promises.
        button->setAutoDefault(false);
        const double value = notes[std::size_t(i)].second;
        // The value is captured by copy, because `notes` and the loop variable do not outlive this
        // setup in a form the handler could use. Selecting the text lets the cashier type straight
        // over the chosen note.
        connect(button, &QPushButton::clicked, &dialog, [field, value]() {
            field->setValue(value);
            field->setFocus();
            field->selectAll();
        });
        // Three buttons to a row: the six notes fill two rows, with the fourth (i = 3) starting
        // the second.
        grid->addWidget(button, i / 3, i % 3);
    }
    layout->addLayout(grid);

    auto *changePanel = new QFrame(&dialog);
    changePanel->setObjectName(QStringLiteral("ChangePanel"));
    auto *changeBox = new QVBoxLayout(changePanel);
    changeBox->setContentsMargins(18, 14, 18, 14);
    changeBox->setSpacing(4);
    // Each text of the panel has its own font, not its style sheet's, and
    // at least the height of its lines: the layout gives each the height it
    // needs from the start, so the large figures never run into the
    // sentence under them.
    const auto sized = [changePanel](const QString &name, int pixels, QFont::Weight weight, int lines) {
        auto *l = new QLabel(changePanel);
        l->setObjectName(name);
        QFont font = l->font();
        font.setPixelSize(pixels);
        font.setWeight(weight);
        l->setFont(font);
        l->setMinimumHeight(lines * QFontMetrics(font).lineSpacing());
        return l;
    };
    QLabel *caption = sized(QStringLiteral("ChangeCaption"), 11, QFont::ExtraBold, 1);
    QLabel *changeLabel = sized(QStringLiteral("ChangeAmount"), 26, QFont::Black, 1);
    changeLabel->setText(currency + QStringLiteral(" 0.00"));
    // The sentence takes two lines where it must.
    QLabel *changeHint = sized(QStringLiteral("ChangeHint"), 12, QFont::DemiBold, 2);
    changeHint->setWordWrap(true);
    changeBox->addWidget(caption);
    changeBox->addWidget(changeLabel);
    changeBox->addWidget(changeHint);
    layout->addWidget(changePanel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setMinimumHeight(42);
    cancel->setAutoDefault(false);
    // The doubled ampersand shows as a single "&"; one alone would mark a keyboard shortcut.
    auto *confirm = new QPushButton(printAfter ? QStringLiteral("  Confirm Cash && Print Receipt (Enter)")
                                               : QStringLiteral("  Confirm Cash && Complete Sale (Enter)"),
                                    &dialog);
    confirm->setObjectName(QStringLiteral("AccentBtn"));
    confirm->setIcon(glyphIcon(0xF058, QColor("#FFFFFF"), 15));
    confirm->setMinimumHeight(42);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm, 1);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);

    // Runs on each change of the field and once by hand before the dialog opens. It captures
    // pointers and copies of the amounts, so it reads the live field but a fixed due.
    const auto recompute = [=]() {
        const double difference = field->value() - amountDue;
        const double change = std::max(difference, 0.0);
        // The field rounds to two decimals, so it can end up to half a cent under the due. A due
        // of 1,234.564 is entered as 1,234.56, a shortfall of 0.004 that must still pass as
        // enough.
        const bool enough = difference >= -0.005;
        changePanel->setStyleSheet(
            enough ? QStringLiteral(
                         "QFrame#ChangePanel { background: rgba(16, 185, 129, 0.14); border: 2px solid "
                         "#10B981; border-radius: 12px; }")
                   : QStringLiteral(
                         "QFrame#ChangePanel { background: rgba(239, 68, 68, 0.12); border: 2px solid "
                         "#EF4444; border-radius: 12px; }"));
        // Sets the colour alone, so the font given when the label was made stays in force.
        caption->setStyleSheet(enough ? QStringLiteral("color: #065F46;") : QStringLiteral("color: #991B1B;"));
        changeLabel->setStyleSheet(enough ? QStringLiteral("color: #059669;") : QStringLiteral("color: #DC2626;"));
        changeHint->setStyleSheet(enough ? QStringLiteral("color: #047857;") : QStringLiteral("color: #B91C1C;"));
        if (enough) {
            caption->setText(QStringLiteral("CHANGE / BALANCE TO GIVE BACK TO CUSTOMER"));
            changeLabel->setText(currency + QLatin1Char(' ') + amount(change));
            changeHint->setText(change < 0.005
                                    ? QStringLiteral("Exact cash amount received — no change required.")
                                    : QStringLiteral("Hand back %1 %2 in change to the customer.")
                                          .arg(currency, amount(change)));
        } else {
            caption->setText(QStringLiteral("INSUFFICIENT CASH — AMOUNT STILL OWED BY CUSTOMER"));
            // The difference is negative here, so it is turned round for display: 800 received for
            // 1,000 shows "- " and 200.00.
            changeLabel->setText(QStringLiteral("- ") + currency + QLatin1Char(' ') + amount(-difference));
            changeHint->setText(
                QStringLiteral("Customer is short by %1 %2. Enter at least %1 %3 to complete cash "
                               "sale.")
                    .arg(currency, amount(-difference), amount(amountDue)));
        }
        // Disabling the default button also stops Enter from closing the dialog while the cash is
        // short.
        confirm->setEnabled(enough);
    };
    connect(field, &QDoubleSpinBox::valueChanged, &dialog, recompute);
    // The field was filled before the signal was connected, so the panel needs this first call to
    // show its texts and colours.
    recompute();
    // Runs once the event loop is turning, after the dialog has been shown and has placed its own
    // initial focus. With the field as context, the call is dropped if the field is gone.
    QTimer::singleShot(0, field, [field]() {
        field->setFocus();
        field->selectAll();
    });

    if (questions().runDialog(&dialog) != QDialog::Accepted) return false;
    const double tendered = field->value();
    // The same tolerance as the button's, checked again on the final value, so acceptance by
    // itself is not taken as proof that the cash covers the due.
    if (tendered - amountDue < -0.005) return false;
    if (tenderedOut) *tenderedOut = tendered;
    // The clamp hides the tolerated half cent: tendering 1,234.56 for 1,234.564 reports no change,
    // not a negative amount.
    if (changeOut) *changeOut = std::max(0.0, tendered - amountDue);
    return true;
}

// Nothing is sent to the customer's phone from here: the cashier enters a code the customer
// already holds. The out parameters may be null and are written only when the dialog is accepted.
bool PosPage::promptMpesaManualPayment(const QString &currency, bool printAfter, QString *phoneOut,
                                       QString *codeOut, double amountDue)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("MpesaManualDialog"));
    dialog.setWindowTitle(QStringLiteral("M-Pesa Manual Payment Confirmation"));
    dialog.setMinimumWidth(480);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(13);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF543, QStringLiteral("#0D9488"), 42, &dialog));
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("M-Pesa Manual Payment Confirmation"), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    titles->addWidget(title);
    QLabel *intro =
        named(QStringLiteral("Enter both the customer's mobile number and their confirmed M-Pesa SMS "
                             "transaction code."),
              "Muted", &dialog);
    intro->setWordWrap(true);
    titles->addWidget(intro);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 12, 16, 12);
    panelRow->addWidget(named(QStringLiteral("AMOUNT TO CONFIRM"), "Eyebrow", panel));
    panelRow->addStretch(1);
    auto *due = new QLabel(currency + QLatin1Char(' ') + amount(amountDue), panel);
    due->setStyleSheet(
        QStringLiteral("font-size: 21px; font-weight: 800; color: #059669; background: transparent;"));
    panelRow->addWidget(due);
    layout->addWidget(panel);

    // Read each time the dialog opens, so an edited hint shows on the next payment. A blank one
    // leaves the banner out.
    const QString hintText = loadTenderSwitches(m_vault).mpesa_manual_hint.trimmed();
    if (!hintText.isEmpty()) {
        auto *hint = new QLabel(QStringLiteral("Payment Details for Customer:  ") + hintText, &dialog);
        hint->setObjectName(QStringLiteral("SuccessBanner"));
        hint->setWordWrap(true);
        // The hint is stored text, so it is shown literally; otherwise a label may detect markup
        // in it and render it.
        hint->setTextFormat(Qt::PlainText);
        layout->addWidget(hint);
    }

    auto *form = new QFormLayout;
    form->setSpacing(10);
    auto *phone = new QLineEdit(m_customerPhoneEdit->text().trimmed(), &dialog);
    phone->setObjectName(QStringLiteral("MpesaPhone"));
    phone->setPlaceholderText(QStringLiteral("e.g. 0712 345 678 or +254 712 345 678"));
    phone->setMinimumHeight(40);
    addLineEditGlyph(phone, 0xF095, QColor("#059669"));
    auto *code = new QLineEdit(&dialog);
    code->setObjectName(QStringLiteral("MpesaCode"));
    code->setPlaceholderText(QStringLiteral("e.g. SJK84L92PQ (from M-Pesa confirmation SMS)"));
    code->setMinimumHeight(40);
    addLineEditGlyph(code, 0xF543, QColor("#0D9488"));
    form->addRow(QStringLiteral("Customer Mobile Number *:"), phone);
    form->addRow(QStringLiteral("M-Pesa Transaction Code *:"), code);
    layout->addLayout(form);

    auto *status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("MpesaStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(printAfter ? QStringLiteral("  Confirm && Print Receipt")
                                               : QStringLiteral("  Confirm && Complete Sale"),
                                    &dialog);
    confirm->setObjectName(QStringLiteral("PrimaryBtn"));
    confirm->setIcon(glyphIcon(0xF00C, QColor("#FFFFFF"), 13));
    confirm->setMinimumHeight(40);
    confirm->setCursor(Qt::PointingHandCursor);
    // Return in either field has its own handler below. If this button could become the dialog's
    // default, Return in the phone field would press it too, where it should only move on to the
    // code.
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    const QString amber = QStringLiteral("font-size: 12px; font-weight: 700; color: #D97706;");
    // Serves both as the live status and as the gate for confirming: it updates the label and the
    // button and returns whether the input may go on. The phone is judged first, so a good code
    // still shows the phone message until the number is complete.
    const auto validate = [=]() {
        // The length is checked on the normalized number, not on the typed text, so spaces or a
        // prefix the cashier typed are not what is counted.
        const QString normalized = normalizePhoneNumber(phone->text(), QStringLiteral("KE"));
        if (normalized.size() < 10) {
            status->setText(
                QStringLiteral("Enter a valid customer mobile number (at least 10 digits, e.g. 0712 345 "
                               "678)."));
            status->setStyleSheet(amber);
            confirm->setEnabled(false);
            return false;
        }
        if (isValidMpesaTransactionCode(code->text())) {
            status->setText(QStringLiteral("✓ Ready to confirm M-Pesa Manual payment (%1 · Code %2)")
                                .arg(normalized, code->text().trimmed().toUpper()));
            status->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 800; color: #059669;"));
            confirm->setEnabled(true);
            return true;
        }
        status->setText(
            QStringLiteral("Enter the M-Pesa transaction code from the customer's SMS (at least 6 "
                           "alphanumeric characters with digits, e.g. SJK84L92PQ)."));
        status->setStyleSheet(amber);
        confirm->setEnabled(false);
        return false;
    };
    // textEdited fires for the user's typing but not for setText, so the handler does not call
    // itself. setText does emit textChanged, so the validation below sees the capitals.
    connect(code, &QLineEdit::textEdited, &dialog, [code](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        // setText moves the cursor to the end. Restoring it lets the cashier correct a letter in
        // the middle of the code without being thrown out of place.
        const int cursor = code->cursorPosition();
        code->setText(upper);
        code->setCursorPosition(cursor);
    });
    connect(phone, &QLineEdit::textChanged, &dialog, validate);
    connect(code, &QLineEdit::textChanged, &dialog, validate);
    connect(phone, &QLineEdit::returnPressed, code, [code]() { code->setFocus(); });
    // Lives outside the handler because the approval given during the dialog is needed after it
    // closes. The handler writes to it by reference, which holds as the dialog runs within this
    // call.
    CheckoutApproval override;
    const auto guard = [&, validate]() {
        // Return in the code field arrives here even while the confirm button is disabled, so the
        // input is checked again.
        if (!validate()) return;
        // The dialog stays open when the code is not cleared, with the code selected so that
        // another can be typed over it.
        if (!clearMpesaCode(&dialog, code->text(), amountDue, &override)) {
            code->setFocus();
            code->selectAll();
            return;
        }
        dialog.accept();
    };
    connect(code, &QLineEdit::returnPressed, &dialog, guard);
    connect(confirm, &QPushButton::clicked, &dialog, guard);
    // Sets the first status and button state, since a phone number taken from the cart was in
    // place before the signals were connected.
    validate();
    // Starts at the first field still to be filled: the code when the cart already has a phone
    // number.
    if (phone->text().isEmpty())
        phone->setFocus();
    else
        code->setFocus();

    if (questions().runDialog(&dialog) != QDialog::Accepted) return false;
    // Stored only after acceptance, so an approval obtained in a dialog that is then cancelled
    // does not reach the sale. An empty token means there is no approval to pass on.
    if (!override.token.isEmpty()) m_pendingOverrides.push_back(override);
    // The phone goes back as typed, only trimmed; the normalized form serves the check and the
    // status text. The code goes back in capitals, as the status showed it.
    if (phoneOut) *phoneOut = phone->text().trimmed();
    if (codeOut) *codeOut = code->text().trimmed().toUpper();
    return true;
}

// Settles earlier prompt payments first, then collects the shares. On true, `tendersOut` lists the
// amounts applied to the bill, while the cash handed over and the change are reported apart. The
// out parameters may be null and stay unwritten on false, but the cart's payment state can change
// even when the split is cancelled.
bool PosPage::promptSplitTender(const QString &currency, bool printAfter, QJsonArray *tendersOut,
                                double *cashTenderedOut, double *changeOut, double total)
{
    const TenderSwitches switches = loadTenderSwitches(m_vault);
    // The prompt needs both its switch and a working setup. Manual entry is separate, so the
    // M-Pesa rows can be there without the prompt button.
    const bool stkOn = switches.mpesa_stk && stkAvailable();
    // A share the prompt already confirmed is the split's M-Pesa share.
    const bool legPaid = !m_splitLeg.isEmpty();
    // A share already paid keeps the M-Pesa rows on even if both ways of paying were switched off
    // since; without them the payment could not be put into the tenders.
    const bool mpesaOn = stkOn || switches.mpesa_manual || legPaid;
    // A prompt for the whole cart with no final answer may be paid: the
    // split goes on without it only on the cashier's word.
    checkOpenPrompt();
    // Either field marks an open prompt, so one that was sent but has no reference yet is caught
    // by its phone number. A prompt made from the split itself is let through without the
    // question.
    if (!m_openPrompt.mpesa_phone.isEmpty() || !m_openPrompt.reference.isEmpty()) {
        if (m_openPrompt.method != QLatin1String("Split")) {
            if (!askAboutHeldMoney(QStringLiteral("Splitting the bill goes on without that prompt: if the customer pays "
                                                 "it, the payment is on no sale. Split the bill anyway?")))
                return false;
            // Recorded before the prompt is cleared on the next line, while its details are still
            // held. The draft is saved last, so it no longer carries the dropped prompt.
            auditDroppedPayment(QStringLiteral("Split tender started"), true);
            m_openPrompt = ConfirmedPayment();
            saveCartDraft();
        }
    }
    if (!m_confirmedPayment.isEmpty()) {
        // The prompt was paid after all: the sale is stored with it.
        showToast(this, QStringLiteral("Customer Has Already Paid"),
                  QStringLiteral("This customer has already paid %1. Complete Sale stores the sale with this payment.")
                      .arg(paidSummary()),
                  true);
        return false;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SplitTenderDialog"));
    dialog.setWindowTitle(QStringLiteral("Split Tender Checkout"));
    dialog.setMinimumWidth(530);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 12, 16, 12);
    auto *dueTitle = new QLabel(QStringLiteral("Total Bill Due"), panel);
    dueTitle->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; background: transparent;"));
    panelRow->addWidget(dueTitle);
    panelRow->addStretch(1);
    auto *dueLabel = new QLabel(currency + QLatin1Char(' ') + amount(total), panel);
    dueLabel->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: 800; color: #10B981; background: transparent;"));
    panelRow->addWidget(dueLabel);
    layout->addWidget(panel);

    QDoubleSpinBox *cash = moneyField(currency, &dialog);
    QDoubleSpinBox *mpesa = moneyField(currency, &dialog);
    QDoubleSpinBox *card = moneyField(currency, &dialog);
    QDoubleSpinBox *bank = moneyField(currency, &dialog);
    cash->setObjectName(QStringLiteral("SplitCash"));
    mpesa->setObjectName(QStringLiteral("SplitMpesa"));
    card->setObjectName(QStringLiteral("SplitCard"));
    bank->setObjectName(QStringLiteral("SplitBank"));
    // A paid share decides the rest: with a total of 1,000 and 400 already confirmed, cash starts
    // at 600. The clamp keeps cash at zero if the share is larger than the total.
    if (legPaid) {
        mpesa->setValue(m_splitLeg.amount);
        if (switches.cash) cash->setValue(std::max(0.0, total - m_splitLeg.amount));
    } else if (switches.cash && mpesaOn) {
        // Cash gets a whole amount and M-Pesa the rest, so the two add up exactly: a total of
        // 1,345.50 splits into 672 and 673.50.
        cash->setValue(std::floor(total / 2));
        mpesa->setValue(total - std::floor(total / 2));
    } else if (switches.cash) {
        cash->setValue(total);
    } else if (mpesaOn) {
        mpesa->setValue(total);
    }
    // Card, and after it bank transfer, is filled only when nothing before it is switched on. A
    // method that is off stays at zero, which lets the sums below read all four fields without
    // asking the switches.
    if (!switches.cash && !mpesaOn && switches.card) card->setValue(total);
    if (!switches.cash && !mpesaOn && !switches.card && switches.bank_transfer) bank->setValue(total);

    auto *phone = new QLineEdit(m_customerPhoneEdit->text().trimmed(), &dialog);
    phone->setObjectName(QStringLiteral("SplitPhone"));
    phone->setPlaceholderText(QStringLiteral("Customer mobile (required if M-Pesa > 0, e.g. 0712 345 678)"));
    auto *code = new QLineEdit(&dialog);
    code->setObjectName(QStringLiteral("SplitCode"));
    code->setPlaceholderText(QStringLiteral("M-Pesa confirmation code (required if M-Pesa > 0)"));

    const auto remainderButton = [&dialog](QWidget *) {
        auto *b = new QPushButton(QStringLiteral("Remainder"), &dialog);
        b->setObjectName(QStringLiteral("TableActionBtn"));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        return b;
    };
    auto *mpesaRow = new QWidget(&dialog);
    auto *mpesaBox = new QHBoxLayout(mpesaRow);
    mpesaBox->setContentsMargins(0, 0, 0, 0);
    // The row is never lower than the amount box in it.
    mpesaBox->setSizeConstraint(QLayout::SetMinimumSize);
    mpesaBox->setSpacing(6);
    mpesaBox->addWidget(mpesa, 1);
    QPushButton *mpesaRest = remainderButton(mpesaRow);
    mpesaBox->addWidget(mpesaRest);
    // Set when the prompt confirmed the leg; typing in the code field makes
    // the leg a manual one again.
    auto stkConfirmed = std::make_shared<bool>(false);
    // Set when a code was typed inside the prompt rather than confirmed by it; OK then skips the
    // used-code guard. Both flags are shared pointers because the handlers capture by copy and
    // must still see each other's changes.
    auto typedAtPrompt = std::make_shared<bool>(false);
    // Stays null when the prompt is not on offer, so later uses check it first.
    QPushButton *promptStk = nullptr;
    if (stkOn) {
        promptStk = new QPushButton(QStringLiteral("Prompt STK"), mpesaRow);
        promptStk->setObjectName(QStringLiteral("AccentBtn"));
        promptStk->setCursor(Qt::PointingHandCursor);
        promptStk->setAutoDefault(false);
        mpesaBox->addWidget(promptStk);
    }
    auto *cardRow = new QWidget(&dialog);
    auto *cardBox = new QHBoxLayout(cardRow);
    cardBox->setContentsMargins(0, 0, 0, 0);
    cardBox->setSizeConstraint(QLayout::SetMinimumSize);
    cardBox->setSpacing(6);
    cardBox->addWidget(card, 1);
    QPushButton *cardRest = remainderButton(cardRow);
    cardBox->addWidget(cardRest);
    connect(mpesaRest, &QPushButton::clicked, &dialog, [=]() {
        // Takes what the other three leave open: a total of 1,000 with 300 cash and 200 by card
        // gives 500. If they already cover the bill, the result is zero.
        mpesa->setValue(std::max(0.0, total - (cash->value() + card->value() + bank->value())));
    });
    connect(cardRest, &QPushButton::clicked, &dialog, [=]() {
        card->setValue(std::max(0.0, total - (cash->value() + mpesa->value() + bank->value())));
    });

    auto *form = new QFormLayout;
    form->setSpacing(10);
    // A widget left out of the form still belongs to the dialog and would be drawn over its
    // corner, so it is hidden. Its value can still be read.
    const auto row = [&](bool on, const QString &label, QWidget *widget) {
        if (on)
            form->addRow(label, widget);
        else
            widget->hide();
    };
    row(switches.cash, QStringLiteral("Cash Received:"), cash);
    row(mpesaOn, QStringLiteral("M-Pesa Amount:"), mpesaRow);
    row(mpesaOn, QStringLiteral("Customer Mobile:"), phone);
    row(mpesaOn, QStringLiteral("M-Pesa Code / Ref:"), code);
    row(switches.card, QStringLiteral("Card (PDQ) Amount:"), cardRow);
    row(switches.bank_transfer, QStringLiteral("Bank Transfer:"), bank);
    layout->addLayout(form);

    auto *status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("SplitStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(printAfter ? QStringLiteral("Complete && Print Receipt")
                           : QStringLiteral("Complete Split Sale"));
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    layout->addWidget(buttons);
    // Only Cancel is wired straight to the dialog. OK goes through its own handler further down,
    // which may refuse to close.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The cases are tried in order and the first that applies sets the message, so the amounts are
    // settled before the phone and code are asked for. OK is enabled only in the last two, where
    // the bill is covered and an M-Pesa share has its proof.
    const auto recompute = [=]() {
        // Amounts up to half a cent count as no M-Pesa share, so phone and code are not demanded
        // for it. The same limit decides below whether a share becomes a tender.
        const bool mpesaActive = mpesaOn && mpesa->value() > 0.005;
        const double nonCash = mpesa->value() + card->value() + bank->value();
        const double balance = nonCash + cash->value() - total;
        const QString red = QStringLiteral("font-weight: 700; color: #DC2626;");
        const QString amberStyle = QStringLiteral("font-weight: 700; color: #D97706;");
        const QString green = QStringLiteral("font-weight: 800; color: #059669;");
        QString text, style;
        bool enabled = false;
        // Change is given in cash, so only cash may go over the bill. On a total of 1,000, M-Pesa
        // 600 with card 500 is refused, while M-Pesa 600 with cash 500 passes with 100 in change.
        if (nonCash > total + 0.01) {
            text = QStringLiteral("Non-cash tenders (M-Pesa + Card + Bank) cannot exceed Total Due.");
            style = red;
        } else if (balance < -0.01) {
            text = QStringLiteral("Remaining balance still needed: %1 %2").arg(currency, amount(-balance));
            style = red;
        } else if (mpesaActive && normalizePhoneNumber(phone->text(), QStringLiteral("KE")).size() <= 9) {
            text = QStringLiteral(
                "Enter the customer's M-Pesa mobile number (at least 10 digits) for the M-Pesa "
                "split leg.");
            style = amberStyle;
        } else if (mpesaActive && !*stkConfirmed && !isValidMpesaTransactionCode(code->text())) {
            text = stkOn
                       ? QStringLiteral("Click 'Prompt STK' or enter the confirmed M-Pesa SMS transaction "
                                        "code to complete.")
                       : QStringLiteral("Enter the confirmed M-Pesa SMS transaction code (min 6 "
                                        "alphanumeric chars with digits).");
            style = amberStyle;
        } else if (balance > 0.01) {
            text = QStringLiteral("✓ Balanced — Cash Change to Give Customer: %1 %2")
                       .arg(currency, amount(balance));
            style = green;
            enabled = true;
        } else {
            text = QStringLiteral("✓ Exact Split Tender Match");
            style = green;
            enabled = true;
        }
        status->setText(text);
        status->setStyleSheet(style);
        ok->setEnabled(enabled);
    };
    // Each share affects both the balance and the non-cash limit, so all four fields lead to the
    // same check.
    for (QDoubleSpinBox *f : {cash, mpesa, card, bank})
        connect(f, &QDoubleSpinBox::valueChanged, &dialog, recompute);
    connect(phone, &QLineEdit::textChanged, &dialog, recompute);
    // Fires for setText as well as for typing, and clears both flags. Code that fills this field
    // must therefore set the flags afterwards, or they are lost at once.
    connect(code, &QLineEdit::textChanged, &dialog, [stkConfirmed, typedAtPrompt, recompute]() {
        *stkConfirmed = false;
        *typedAtPrompt = false;
        recompute();
    });
    if (legPaid) {
        // The confirmed share is fixed: its amount, phone and reference.
        phone->setText(m_splitLeg.mpesa_phone);
        // Filled in before the flag is set, since the change handler above clears it. Amount,
        // phone and code are then locked so that they keep matching what was paid.
        code->setText(m_splitLeg.reference);
        *stkConfirmed = true;
        mpesa->setEnabled(false);
        mpesaRest->setEnabled(false);
        phone->setReadOnly(true);
        code->setReadOnly(true);
        if (promptStk) promptStk->setEnabled(false);
    }
    if (promptStk)
        connect(promptStk, &QPushButton::clicked, &dialog, [=, this, &dialog]() {
            // There is nothing to ask the customer for without an amount.
            if (mpesa->value() <= 0.005) return;
            QString reference, typedPhone;
            bool typed = false;
            // A prompt that did not succeed leaves the fields and flags as they were, so the
            // cashier can try again or type a code.
            if (!runMpesaPrompt(&dialog, phone->text().trimmed(), mpesa->value(),
                                QStringLiteral("Split Tender M-Pesa — ") + businessName(), &reference, &typedPhone,
                                &typed, true))
                return;
            // The number used in the prompt may differ from the one in the form. It is taken over
            // first, because the confirmed share below reads its phone from this field.
            if (!typedPhone.isEmpty()) phone->setText(typedPhone);
            // This clears both flags through the change handler, which is why they are set after
            // it and not before.
            code->setText(reference);
            *stkConfirmed = !typed;
            if (!typed) {
                // Paid by the prompt: the share stays with the cart should
                // the split be cancelled, and is never prompted for again.
                ConfirmedPayment leg;
                leg.method = QStringLiteral("M-Pesa");
                leg.reference = reference.trimmed();
                leg.mpesa_mode = QStringLiteral("stk");
                leg.mpesa_phone = normalizePhoneNumber(phone->text(), QStringLiteral("KE"));
                // Read before the field is locked below; from then on the amount cannot drift away
                // from what the customer paid.
                leg.amount = mpesa->value();
                leg.currency = currency;
                // Held in the member before the note is refreshed and the draft saved, so both
                // work from the paid share. A split opened again for this cart starts with it
                // fixed.
                m_splitLeg = paidForTheCart(leg);
                refreshPaidNote();
                saveCartDraft();
                mpesa->setEnabled(false);
                mpesaRest->setEnabled(false);
                phone->setReadOnly(true);
                code->setReadOnly(true);
                promptStk->setEnabled(false);
            }
            // A typed code already passed the used-code guard in the prompt.
            *typedAtPrompt = typed;
            // The check that ran while the code was filled in saw both flags cleared, so it has to
            // run again with their final values.
            recompute();
        });
    // Filled by the OK handler and read after the dialog closes, as in the manual M-Pesa dialog.
    CheckoutApproval override;
    // The guard gets the M-Pesa share rather than the whole bill, because that is the amount the
    // code has to answer for. If it refuses, the dialog stays open with the code selected.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&]() {
        // The M-Pesa leg's code goes through the same used-code guard as a
        // single M-Pesa tender (a code typed at the prompt has already).
        if (mpesaOn && mpesa->value() > 0.005 && !*stkConfirmed && !*typedAtPrompt &&
            !clearMpesaCode(&dialog, code->text(), mpesa->value(), &override)) {
            code->setFocus();
            code->selectAll();
            return;
        }
        dialog.accept();
    });
    // The starting amounts were set before the signals were connected, so the status and the OK
    // button need one call by hand.
    recompute();

    // On cancel a share the prompt confirmed stays in m_splitLeg; only an accepted split gives it
    // up, on the next line.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return false;
    // The share goes into the split's payment, which the cart keeps from here.
    m_splitLeg = ConfirmedPayment();
    const double mpesaAmount = mpesaOn ? mpesa->value() : 0.0;
    const double cardAmount = switches.card ? card->value() : 0.0;
    const double bankAmount = switches.bank_transfer ? bank->value() : 0.0;
    const double cashReceived = switches.cash ? cash->value() : 0.0;
    QJsonArray tenders;
    // The part of the bill cash has to cover, not the cash handed over. For a total of 1,000 with
    // 600 by M-Pesa and 500 in cash, the tender holds 400, the cash received is 500 and the change
    // is 100.
    const double cashApplied = std::max(0.0, total - (mpesaAmount + cardAmount + bankAmount));
    if (cashApplied > 0.005 && switches.cash)
        tenders.append(QJsonObject{{QStringLiteral("method"), QStringLiteral("Cash")},
                                   {QStringLiteral("amount"), cashApplied}});
    if (mpesaAmount > 0.005) {
        // The method tells the two ways apart: "M-Pesa" when the prompt confirmed the share,
        // "M-Pesa Manual" when the cashier typed the code, including one typed at the prompt.
        QJsonObject leg{{QStringLiteral("method"), *stkConfirmed ? QStringLiteral("M-Pesa") : QStringLiteral("M-Pesa Manual")},
                        {QStringLiteral("amount"), mpesaAmount},
                        {QStringLiteral("phone"), normalizePhoneNumber(phone->text(), QStringLiteral("KE"))}};
        // The provider's own reference is kept as it gave it; a typed SMS
        // code is taken in capitals.
        const QString reference = *stkConfirmed ? code->text().trimmed() : code->text().trimmed().toUpper();
        if (!reference.isEmpty()) leg.insert(QStringLiteral("reference"), reference);
        tenders.append(leg);
        // A phone given only for this payment also becomes the cart's customer phone, but a number
        // already entered there is not replaced.
        if (!phone->text().trimmed().isEmpty() && m_customerPhoneEdit->text().trimmed().isEmpty()) {
            m_customerPhoneEdit->setText(phone->text().trimmed());
            refreshCustomerSummary();
        }
    }
    if (cardAmount > 0.005)
        tenders.append(QJsonObject{{QStringLiteral("method"), QStringLiteral("Card")},
                                   {QStringLiteral("amount"), cardAmount}});
    if (bankAmount > 0.005)
        tenders.append(QJsonObject{{QStringLiteral("method"), QStringLiteral("Bank Transfer")},
                                   {QStringLiteral("amount"), bankAmount}});
    // Kept only now that the split is accepted; an approval from a cancelled split goes no
    // further.
    if (!override.token.isEmpty()) m_pendingOverrides.push_back(override);
    if (tendersOut) *tendersOut = tenders;
    if (cashTenderedOut) *cashTenderedOut = cashReceived;
    // Works from the cash received, not the part applied, so overpaid cash shows up here as
    // change.
    if (changeOut) *changeOut = std::max(0.0, mpesaAmount + cardAmount + bankAmount + cashReceived - total);
    return true;
}

} // namespace solvanta
