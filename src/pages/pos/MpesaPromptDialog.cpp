/*
 * Runs one M-Pesa collection from prompt to accept(). sendPromptNow() asks the gateway for a
 * prompt and, when a reference comes back without a final answer, starts the timer; checkNow(),
 * shared by the timer and the check button, asks whether that reference is paid;
 * recordManualCode() is the other way to finish. The paths share m_settled, which marks the
 * payment as final and turns later answers away, and m_openPromptPhone with m_openPromptTaken,
 * which remember a prompt that may still be paid. Gateway callbacks hold a QPointer, since an
 * answer can come after the dialog is gone.
 */
#include "pages/pos/MpesaPromptDialog.h"

#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "pages/pos/TenderSwitches.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Texts from the payment provider are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Builds and wires the widgets but sends nothing: the first prompt waits for the send button or
// Return in the phone field. A null gateway is allowed; the title then names no provider, and
// sendPromptNow() and checkNow() return at once. The widgets belong to the dialog through their Qt
// parents.
MpesaPromptDialog::MpesaPromptDialog(VaultDatabase *vault, IntegrationGateway *gateway, const QString &currency,
                                     const QString &customerPhone, const QString &customerEmail, double amount,
                                     const QString &description, QWidget *parent)
    : QDialog(parent), m_vault(vault), m_gateway(gateway), m_amount(amount),
      m_currency(currency.isEmpty() ? QStringLiteral("KES") : currency), m_customerEmail(customerEmail),
      m_description(description)
{
    setObjectName(QStringLiteral("MpesaPromptDialog"));
    setWindowTitle(QStringLiteral("M-Pesa Payment Confirmation"));
    setModal(true);
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 22);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF3CD, QStringLiteral("#059669"), 44, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = plainLabel(gateway ? QStringLiteral("M-Pesa STK Push (%1)").arg(gateway->mpesaStkProviderLabel())
                                     : QStringLiteral("M-Pesa STK Push Payment"),
                             this);
    title->setObjectName(QStringLiteral("MpesaPromptTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    titles->addWidget(title);
    auto *subtitle = plainLabel(description, this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 12, 16, 12);
    auto *eyebrow = plainLabel(QStringLiteral("AMOUNT TO COLLECT"), panel);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    panelRow->addWidget(eyebrow);
    panelRow->addStretch(1);
    // Uses m_currency rather than the parameter, so the fallback shows: 1500 with an empty
    // currency reads "KES 1,500.00".
    auto *amountLabel =
        plainLabel(QStringLiteral("%1 %2").arg(m_currency, QLocale(QLocale::English).toString(amount, 'f', 2)), panel);
    amountLabel->setObjectName(QStringLiteral("MpesaAmount"));
    amountLabel->setStyleSheet(
        QStringLiteral("font-size: 21px; font-weight: 800; color: #059669; background: transparent;"));
    panelRow->addWidget(amountLabel);
    layout->addWidget(panel);

    auto *phoneTitle = plainLabel(QStringLiteral("Customer M-Pesa Phone Number:"), this);
    phoneTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(phoneTitle);
    m_phone = new QLineEdit(customerPhone, this);
    m_phone->setObjectName(QStringLiteral("MpesaPromptPhone"));
    m_phone->setPlaceholderText(QStringLiteral("e.g. 0712 345 678 or +254 712 345 678"));
    m_phone->setMinimumHeight(42);
    addLineEditGlyph(m_phone, 0xF095, QColor("#059669"));
    connect(m_phone, &QLineEdit::returnPressed, this, &MpesaPromptDialog::sendPromptNow);
    layout->addWidget(m_phone);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(4);
    m_status = plainLabel(QStringLiteral("Ready to send STK prompt"), card);
    m_status->setObjectName(QStringLiteral("MpesaPromptStatus"));
    m_status->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 800;"));
    m_status->setWordWrap(true);
    cardLayout->addWidget(m_status);
    m_hint = plainLabel(QStringLiteral("Enter the customer's phone number above and click Send M-Pesa Prompt. An "
                                       "instant PIN prompt will pop up on their phone."),
                        card);
    m_hint->setObjectName(QStringLiteral("Muted"));
    m_hint->setWordWrap(true);
    cardLayout->addWidget(m_hint);
    layout->addWidget(card);

    m_send = new QPushButton(glyphIcon(0xF1D8, QColor("#FFFFFF"), 14), QStringLiteral("  Send M-Pesa Prompt to Phone"), this);
    m_send->setObjectName(QStringLiteral("AccentBtn"));
    m_send->setMinimumHeight(44);
    m_send->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default, so Return in the phone field would also press
    // one of them, besides the prompt that returnPressed already sends. The other buttons of this
    // dialog turn it off too.
    m_send->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, &MpesaPromptDialog::sendPromptNow);
    layout->addWidget(m_send);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_check = new QPushButton(glyphIcon(0xF021, QColor("#6366F1"), 13), QStringLiteral("  Check Status Now"), this);
    m_check->setObjectName(QStringLiteral("MpesaCheckStatus"));
    // Disabled until a prompt has gone out; the answer to that prompt, in sendPromptNow() or
    // showUnanswered(), enables it.
    m_check->setEnabled(false);
    m_check->setAutoDefault(false);
    m_check->setCursor(Qt::PointingHandCursor);
    connect(m_check, &QPushButton::clicked, this, &MpesaPromptDialog::pollVerificationNow);
    row->addWidget(m_check);
    m_manual = new QPushButton(glyphIcon(0xF00C, QColor("#10B981"), 13), QStringLiteral("  Enter M-Pesa Code Manually"),
                               this);
    m_manual->setObjectName(QStringLiteral("MpesaManualCode"));
    m_manual->setAutoDefault(false);
    m_manual->setCursor(Qt::PointingHandCursor);
    // Offered only once the caller allows typed codes and the shop takes them.
    m_manual->setVisible(false);
    connect(m_manual, &QPushButton::clicked, this, &MpesaPromptDialog::recordManualCode);
    row->addWidget(m_manual);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("MpesaCancel"));
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    layout->addLayout(row);

    // Created stopped. Only a prompt the provider took, with a reference and no final answer,
    // starts it.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { checkNow(true); });
    // A closed dialog checks nothing more.
    connect(this, &QDialog::finished, m_pollTimer, &QTimer::stop);
    m_phone->setFocus();
}

MpesaPromptDialog::~MpesaPromptDialog() = default;

// An empty guard keeps the button hidden, and so does a manual tender that is switched off.
// recordManualCode() reads the switch again, so turning it off while the dialog is open still
// stops a typed code.
void MpesaPromptDialog::allowManualCode(CodeGuard guard)
{
    m_codeGuard = std::move(guard);
    m_manual->setVisible(m_codeGuard && manualTenderOn());
    fitContents();
}

void MpesaPromptDialog::fitContents()
{
    // Deferred: the labels take their new texts' size on the next layout pass.
    QPointer<MpesaPromptDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->layout()) return;
        // Activating the layout first makes sizeHint() count the new texts. Each side then takes
        // the larger of the present and the wanted size, so the window never shrinks: 480 x 400
        // with a wish for 460 x 430 becomes 480 x 430.
        self->layout()->activate();
        const QSize wanted = self->sizeHint();
        if (wanted.width() > self->width() || wanted.height() > self->height())
            self->resize(std::max(self->width(), wanted.width()), std::max(self->height(), wanted.height()));
    });
}

void MpesaPromptDialog::setPollInterval(int milliseconds)
{
    // An interval of 0 would fire on each pass of the event loop, so 1 ms is the floor.
    m_pollTimer->setInterval(std::max(1, milliseconds));
}

// With a gateway, its payment methods decide; the switches in the vault are read only when there
// is none. Nothing is cached, so each call sees the present setting.
bool MpesaPromptDialog::manualTenderOn() const
{
    if (m_gateway) return m_gateway->loadPosPaymentMethods().mpesa_manual;
    return loadTenderSwitches(m_vault).mpesa_manual;
}

QString MpesaPromptDialog::customerPhone() const
{
    return m_phone->text().trimmed();
}

// Replaces the whole style sheet, so an empty colour also removes the one before it: the red of a
// failed prompt does not linger on the next "Sending" text.
void MpesaPromptDialog::setStatus(const QString &text, const QString &color, const QString &size)
{
    QString style = QStringLiteral("font-size: %1; font-weight: 800;").arg(size);
    if (!color.isEmpty()) style += QStringLiteral(" color: %1;").arg(color);
    m_status->setStyleSheet(style);
    m_status->setText(text);
    fitContents();
}

// Compares the normalised number, the form sendPromptNow() stored, and not the typed text. With no
// open prompt, or one that went to another phone, it returns true without a question.
bool MpesaPromptDialog::confirmAnotherPrompt()
{
    const QString phone = normalizePhoneNumber(customerPhone(), QStringLiteral("KE"));
    if (m_openPromptPhone.isEmpty() || phone != m_openPromptPhone) return true;
    FlowQuestions &questions = m_questions ? *m_questions : dialogQuestions();
    const QString why =
        m_openPromptTaken
            ? QStringLiteral("The prompt sent to %1%2 has no final answer yet: the customer may already have paid it.")
                  .arg(customerPhone(),
                       m_reference.isEmpty() ? QString() : QStringLiteral(" (Ref: ") + m_reference + QLatin1Char(')'))
            : QStringLiteral("The last prompt to %1 got no answer: it may be on the customer's phone and may still be "
                             "paid.")
                  .arg(customerPhone());
    return questions.askYesNo(
        this, QStringLiteral("Send Another M-Pesa Prompt?"),
        why + QStringLiteral("\n\nDoes the customer's phone show a payment for this sale, or a PIN prompt still "
                             "waiting? Then do not send another: check the status or take the code from the M-Pesa "
                             "message. Send a new prompt only when the phone shows neither. Send a new prompt now?"));
}

void MpesaPromptDialog::sendPromptNow()
{
    if (!m_gateway || m_settled) return;
    // A prompt whose answer never came may still be paid: another one to
    // the same phone only on the cashier's word that nothing was paid.
    if (!confirmAnotherPrompt()) return;
    // Cleared before the request, so that the record speaks of the new prompt alone. The callback
    // fills it again when that prompt may be paid; a plain failure leaves it empty, and a retry
    // then asks nothing.
    m_openPromptPhone.clear();
    m_openPromptTaken = false;
    // The buttons take back their usual weight.
    m_send->setStyleSheet(QString());
    m_check->setStyleSheet(QString());
    m_check->setDefault(false);
    // m_reference still holds the previous prompt's reference until the answer comes, and a
    // running timer would go on checking that one.
    m_pollTimer->stop();
    m_send->setEnabled(false);
    m_send->setText(QStringLiteral("  Sending M-Pesa STK Push..."));
    setStatus(QStringLiteral("Sending M-Pesa STK Push..."), QString());
    m_hint->setText(QStringLiteral("Triggering mobile money PIN prompt on ") + customerPhone() + QStringLiteral("..."));
    QPointer<MpesaPromptDialog> self(this);
    // Taken now because the phone field can be edited before the answer arrives, and
    // m_openPromptPhone must name the phone the prompt went to.
    const QString sentTo = normalizePhoneNumber(customerPhone(), QStringLiteral("KE"));
    // The answer sorts into five cases. A completed success accepts the dialog at once; a success
    // marked unconfirmed leaves the next step to the cashier, with no timed checks; any other
    // success starts the timer if it has a reference. Without success, "pending" means that no
    // answer came and goes to showUnanswered(), and the rest are failures that leave no open
    // prompt behind.
    m_gateway->promptCustomerMpesa(
        m_amount, m_currency, customerPhone(), m_customerEmail, m_description, [self, sentTo](const MpesaChargeResult &result) {
            // The pointer is null once the dialog is destroyed. m_settled covers a sale finished
            // in the meantime, for example by a typed code, whose result this answer must not
            // replace.
            if (!self || self->m_settled) return;
            if (result.success) {
                self->m_reference = result.reference;
                // Taken by the provider: until a final answer, it may be paid.
                self->m_openPromptPhone = sentTo;
                self->m_openPromptTaken = true;
                if (result.completed) {
                    // Settling also turns promptMayBePaid() false again, although the open phone
                    // was recorded just above.
                    self->m_settled = true;
                    self->m_confirmedReference = result.reference;
                    self->m_confirmation = Confirmation::Gateway;
                    self->accept();
                    return;
                }
                // Each prompt gets its own allowance of timed checks, so a resend starts from 0
                // and not from where the last prompt stopped.
                self->m_pollCount = 0;
                self->m_check->setEnabled(!self->m_reference.isEmpty());
                self->m_send->setEnabled(true);
                self->m_send->setText(QStringLiteral("  Resend Prompt to Phone"));
                if (result.unconfirmed) {
                    // "Paid" for another charge, or without naming this one:
                    // the cashier asks the customer; a check stays possible.
                    self->setStatus(QStringLiteral("Payment not confirmed — check with the customer"),
                                    QStringLiteral("#D97706"));
                    self->m_hint->setText(result.message);
                    return;
                }
                self->setStatus(QStringLiteral("Prompt Sent! Waiting for Customer M-Pesa PIN..."), QStringLiteral("#059669"));
                self->m_hint->setText(result.displayText + QStringLiteral(" (Ref: ") + self->m_reference +
                                      QLatin1Char(')'));
                // Without a reference checkNow() would have nothing to ask about, so the timer
                // stays off, just as the check button was left disabled above.
                if (!self->m_reference.isEmpty()) self->m_pollTimer->start();
                return;
            }
            self->m_send->setEnabled(true);
            if (result.status == QLatin1String("pending")) {
                self->showUnanswered(result, sentTo);
                return;
            }
            self->m_send->setText(QStringLiteral("  Retry M-Pesa Prompt"));
            self->setStatus(QStringLiteral("Could not send M-Pesa prompt"), QStringLiteral("#DC2626"));
            self->m_hint->setText(result.message);
        });
}

void MpesaPromptDialog::showUnanswered(const MpesaChargeResult &result, const QString &phone)
{
    // The prompt may have reached the phone: what is known is that no answer
    // came, and the first thing to do is to check, not to send again.
    m_openPromptPhone = phone;
    // Selects the "got no answer" wording in confirmAnotherPrompt() instead of the one for a
    // prompt the provider took.
    m_openPromptTaken = false;
    m_send->setText(QStringLiteral("  Send a New Prompt"));
    m_send->setDefault(false);
    setStatus(QStringLiteral("No answer yet"), QStringLiteral("#D97706"));
    m_hint->setText(result.message);
    // A reference can be known even when no answer came, and keeping it lets checkNow() ask about
    // this attempt. The timer is not started here, so the check is made by hand.
    if (!result.reference.isEmpty()) {
        m_reference = result.reference;
        m_pollCount = 0;
        m_hint->setText(result.message + QStringLiteral(" (Ref: ") + result.reference + QLatin1Char(')'));
    }
    // Enabled even when no reference is held: checkNow() then explains in the hint that the
    // customer's phone has to tell.
    m_check->setEnabled(true);
    m_check->setDefault(true);
    m_check->setFocus();
    // The check is the first thing to do, and looks it; a new prompt the second.
    m_check->setStyleSheet(QStringLiteral("QPushButton { background: #059669; color: #FFFFFF; border: none; "
                                          "border-radius: 8px; padding: 8px 16px; font-weight: 800; }"));
    m_send->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #059669; border: 1px solid "
                                         "#059669; border-radius: 10px; font-weight: 700; }"));
}

void MpesaPromptDialog::pollVerificationNow()
{
    checkNow(false);
}

// Sends at most one query and returns; the outcome arrives in the callback. Paid, unconfirmed and
// failed are tested in that order, and a result that is none of them changes nothing, so a running
// timer simply asks again at its next tick.
void MpesaPromptDialog::checkNow(bool timed)
{
    if (!m_gateway || m_settled) return;
    if (m_reference.isEmpty()) {
        // An unanswered prompt of a provider that names it only in its answer
        // has nothing to check: the customer's phone tells.
        if (!timed && !m_openPromptPhone.isEmpty())
            m_hint->setText(QStringLiteral("The provider gave no reference for this prompt, so it cannot be checked "
                                           "here. Ask the customer to look at their phone: wait if the PIN prompt is "
                                           "there or an M-Pesa message shows a payment; send a new prompt only if "
                                           "neither is."));
        return;
    }
    // Timed and button checks share this counter, but only timed ones stop at the limit. With 40
    // checks at 3000 ms, the 41st tick stops the timer about two minutes after the prompt. Ten
    // presses of the button in between leave 30 timed checks, and the button itself keeps working
    // after the limit.
    ++m_pollCount;
    if (timed && m_pollCount > kMaxTimedChecks) {
        m_pollTimer->stop();
        setStatus(QStringLiteral("Still awaiting M-Pesa PIN confirmation"), QString());
        // The hint mentions typing a code only when the button for it can be seen.
        m_hint->setText(m_manual->isVisible()
                            ? QStringLiteral("Click 'Check Status Now' once the customer enters their PIN, or enter "
                                             "their M-Pesa SMS code manually.")
                            : QStringLiteral("Click 'Check Status Now' once the customer enters their PIN."));
        return;
    }
    m_hint->setText(QStringLiteral("Waiting for customer confirmation on M-Pesa... (check #%1 · Ref: %2)")
                        .arg(m_pollCount)
                        .arg(m_reference));
    fitContents();
    QPointer<MpesaPromptDialog> self(this);
    // A copy, because a newer prompt may replace m_reference before this answer comes; the
    // callback compares the two.
    const QString checked = m_reference;
    m_gateway->verifyPaystackTransaction(checked, m_amount, m_currency, [self, checked](const MpesaVerifyResult &result) {
        // A late answer for an older prompt, or after a final answer, changes nothing.
        if (!self || self->m_settled || checked != self->m_reference) return;
        if (result.paid) {
            // Set here and not at accept(), so that during the short delay before closing a second
            // answer, a new prompt or a typed code is turned away.
            self->m_settled = true;
            self->m_pollTimer->stop();
            // The receipt number is preferred. The reference stands in when there is none, and it
            // cannot be empty here, so confirmedReference() has a value after each confirmed
            // check.
            self->m_confirmedReference = result.receiptNumber.isEmpty() ? self->m_reference : result.receiptNumber;
            self->m_confirmation = Confirmation::Gateway;
            self->setStatus(QStringLiteral("M-Pesa Payment Confirmed! (") + self->m_confirmedReference + QLatin1Char(')'),
                            QStringLiteral("#059669"), QStringLiteral("14px"));
            self->m_hint->setText(QStringLiteral("Completing sale automatically..."));
            self->m_send->setEnabled(false);
            self->m_check->setEnabled(false);
            self->m_manual->setEnabled(false);
            // Leaves the confirmation on screen for 450 ms before the dialog closes. With the
            // dialog as the timer's context, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(kAcceptDelayMs, self.data(), [self] {
                if (self) self->accept();
            });
            return;
        }
        if (result.unconfirmed) {
            // Asking again gives the same answer: the cashier asks the customer.
            self->m_pollTimer->stop();
            self->setStatus(QStringLiteral("Payment not confirmed — check with the customer"), QStringLiteral("#D97706"));
            // The open prompt stays recorded, unlike after a refusal below, so another prompt to
            // the same phone still needs the cashier's word.
            self->m_hint->setText(result.message);
            return;
        }
        if (result.failed) {
            // A refused prompt is settled: a new one needs no second word.
            self->m_openPromptPhone.clear();
            self->m_openPromptTaken = false;
            self->m_pollTimer->stop();
            self->setStatus(QStringLiteral("M-Pesa payment cancelled or declined"), QStringLiteral("#DC2626"));
            self->m_hint->setText(result.message.isEmpty()
                                      ? QStringLiteral("Customer cancelled the M-Pesa prompt or had insufficient "
                                                       "funds. Sale has NOT been completed.")
                                      : result.message);
        }
    });
}

// Goes through the switches, the phone, the code's form and last the caller's guard. A step that
// fails returns with nothing recorded: the dialog stays open and a running timer goes on checking
// the prompt.
void MpesaPromptDialog::recordManualCode()
{
    if (!m_codeGuard || !manualTenderOn() || m_settled) return;
    // The number is required although no prompt is sent on this path. The length is that of the
    // normalised form, so spaces typed at the ends do not help a short number through.
    if (normalizePhoneNumber(m_phone->text().trimmed(), QStringLiteral("KE")).size() < 10) {
        showToast(this, QStringLiteral("Customer Mobile Number Required"),
                  QStringLiteral("Enter the customer's M-Pesa mobile number above first (e.g. 0712 345 678)."), true);
        m_phone->setFocus();
        return;
    }
    FlowQuestions &questions = m_questions ? *m_questions : dialogQuestions();
    const std::optional<QString> answer =
        questions.askText(this, QStringLiteral("Manual M-Pesa Confirmation"),
                          QStringLiteral("Enter the confirmed M-Pesa transaction code from SMS (e.g. SJK84L92PQ):"),
                          QString());
    // A cancelled question and a blank answer both end quietly; only a code that was typed but has
    // the wrong form gets a message.
    if (!answer) return;
    // Upper-cased before the form check and the guard, so "sjk84l92pq" and "SJK84L92PQ" reach the
    // guard as the same code.
    const QString code = answer->trimmed().toUpper();
    if (code.isEmpty()) return;
    if (!isValidMpesaTransactionCode(code)) {
        showToast(this, QStringLiteral("Invalid M-Pesa Code"),
                  QStringLiteral("Enter a valid alphanumeric M-Pesa confirmation code from SMS (at least 6 chars with "
                                 "digits, e.g. SJK84L92PQ)."),
                  true);
        return;
    }
    // A typed code is a claim: the caller's guard refuses one already used.
    if (!m_codeGuard(this, code)) return;
    // From here a gateway answer still on its way returns early in its callback, so it cannot
    // replace the typed code or its TypedCode mark.
    m_settled = true;
    m_pollTimer->stop();
    m_confirmedReference = code;
    m_confirmation = Confirmation::TypedCode;
    accept();
}

} // namespace solvanta
