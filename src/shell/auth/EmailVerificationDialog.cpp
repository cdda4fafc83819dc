/*
 * Runs the modal step that turns a fresh registration into an active business once a 6-digit code
 * is confirmed. A code goes from the field through verify() to the cloud, and handleVerifyReply()
 * decides: a positive reply stores the session, a refusal counts as a failed attempt, and with no
 * answer at all the code kept in the vault decides instead. resend() makes a new code on this
 * desk, keeps it in the vault and asks the cloud, or failing that the relay, to mail it. The
 * lower-cased e-mail ties the steps together, as attempt limits, pending code and verified flag
 * are all looked up by it.
 */
#include "shell/auth/EmailVerificationDialog.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AttemptGuard.h"
#include "shell/auth/AuthDialogParts.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/SessionStart.h"
#include "shell/auth/VerificationCode.h"
#include "uikit/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The button texts are shared because the handlers put them back after a busy text. In a Qt button
// a single & marks a shortcut letter, so && is needed to show one ampersand.
const char kVerifyText[] = "  Verify Email && Activate Business";
const char kResendText[] = "  Didn't receive the email? Resend 6-Digit Code";
const char kGreenBanner[] =
    "background: #ECFDF5; color: #047857; border: 1px solid #A7F3D0; border-radius: 8px; "
    "padding: 9px 12px; font-size: 12px; font-weight: 600;";
const char kRedBanner[] =
    "background: #FEF2F2; color: #DC2626; border: 1px solid #FECACA; border-radius: 8px; "
    "padding: 9px 12px; font-size: 12px; font-weight: 600;";

} // namespace

// exec() runs its own event loop, so the network replies arrive while this call blocks. The dialog
// lives on the stack and is gone on return, which is why the reply handlers hold it through a
// QPointer.
bool AuthWindow::promptEmailVerificationDialog(const QJsonObject &registration, const QString &code)
{
    EmailVerificationDialog dialog(this, registration, code);
    return dialog.exec() == QDialog::Accepted;
}

EmailVerificationDialog::EmailVerificationDialog(AuthWindow *window, const QJsonObject &record,
                                                 const QString &code)
    : QDialog(window), m_window(window), m_record(record), m_code(code)
{
    m_email = record.value(QStringLiteral("email")).toString().trimmed().toLower();
    QString company = record.value(QStringLiteral("company_name")).toString();
    if (company.isEmpty()) company = QStringLiteral("Your Business");
    company = company.trimmed();

    QVBoxLayout *layout =
        createCodeDialogLayout(this, QStringLiteral("Verify Your Business Email — Solvanta Desk"));
    addCodeDialogHeader(layout, this, 0xF0E0, QStringLiteral("#059669"),
                        QStringLiteral("Verify Your Email Address"), QStringLiteral("#0F172A"),
                        QStringLiteral("Business: %1").arg(company));

    // This label is rich text, so both typed values are escaped or a name containing < would be
    // read as markup. The two-argument arg() fills both places in one pass; chained calls would
    // also replace a "%2" that occurs inside the e-mail.
    auto *info = new QLabel(
        QStringLiteral(
            "We have sent a <b>6-digit verification code</b> to <b>%1</b> (and notified Orvane Works of your "
            "new business registration).<br><br>Please check your email inbox (and Spam/Junk folder) and "
            "enter the 6-digit code below to verify your email and activate <b>%2</b>.")
            .arg(m_email.toHtmlEscaped(), company.toHtmlEscaped()),
        this);
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 10px; "
                                       "padding: 12px 14px; color: #334155; font-size: 12.5px;"));
    layout->addWidget(info);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("VerificationBanner"));
    // The banner also shows error text taken from server replies, which plain text keeps from
    // being read as markup.
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    layout->addWidget(m_banner);
    showBanner(QStringLiteral("Verification code sent to %1. Enter the 6-digit code below.").arg(m_email),
               false);

    auto *caption = new QLabel(QStringLiteral("6-DIGIT EMAIL VERIFICATION CODE *"), this);
    caption->setStyleSheet(
        QStringLiteral("font-size: 11px; font-weight: 700; color: #475569; letter-spacing: 0.5px;"));
    layout->addWidget(caption);

    m_codeField = new QLineEdit(this);
    m_codeField->setObjectName(QStringLiteral("VerificationCodeField"));
    m_codeField->setPlaceholderText(QStringLiteral("000000"));
    // Longer than six so that a code pasted with separators fits: "123 456" takes 7 characters and
    // verify() drops the space.
    m_codeField->setMaxLength(12);
    m_codeField->setAlignment(Qt::AlignCenter);
    m_codeField->setMinimumHeight(48);
    m_codeField->setStyleSheet(QStringLiteral(
        "QLineEdit { font-size: 22px; font-weight: 800; letter-spacing: 8px; font-family: monospace; border: "
        "2px "
        "solid #10B981; border-radius: 10px; padding: 8px 14px; background: #FFFFFF; color: #065F46; }"));
    layout->addWidget(m_codeField);

    m_resend = new QPushButton(QLatin1String(kResendText), this);
    m_resend->setFlat(true);
    m_resend->setCursor(Qt::PointingHandCursor);
    m_resend->setIcon(glyphIcon(0xF021, QColor(QStringLiteral("#2563EB")), 13));
    m_resend->setStyleSheet(QStringLiteral(
        "QPushButton { color: #2563EB; font-size: 12.5px; font-weight: 700; border: none; background: "
        "transparent; "
        "padding: 0; text-align: left; } QPushButton:hover { color: #1D4ED8; text-decoration: underline; }"));
    layout->addWidget(m_resend, 0, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *back = new QPushButton(QStringLiteral("Back"), this);
    back->setMinimumHeight(42);
    buttons->addWidget(back);
    buttons->addStretch();
    m_verify = new QPushButton(QLatin1String(kVerifyText), this);
    m_verify->setObjectName(QStringLiteral("AccentBtn"));
    m_verify->setIcon(glyphIcon(0xF058, Qt::white, 15));
    m_verify->setMinimumHeight(42);
    m_verify->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_verify);
    layout->addLayout(buttons);

    // Return belongs to the code field (it verifies); no button of the dialog
    // may take it as well, or a resend would replace the code being checked.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_verify, &QPushButton::clicked, this, &EmailVerificationDialog::verify);
    // Return goes through the button's click() rather than straight to verify(): a disabled button
    // ignores click(), so Return cannot send a second request while one is running.
    connect(m_codeField, &QLineEdit::returnPressed, m_verify, &QPushButton::click);
    connect(m_resend, &QPushButton::clicked, this, &EmailVerificationDialog::resend);
    m_codeField->setFocus();
}

void EmailVerificationDialog::showBanner(const QString &text, bool error)
{
    showDialogBanner(m_banner, text, error ? kRedBanner : kGreenBanner);
}

// Works on a copy, because m_record must keep the password: the local owner account is written
// from it after verification.
QJsonObject EmailVerificationDialog::recordWithoutPasswords() const
{
    QJsonObject copy = m_record;
    copy.remove(QStringLiteral("password"));
    copy.remove(QStringLiteral("password_confirmation"));
    return copy;
}

void EmailVerificationDialog::verify()
{
    QString entered;
    // Keeps ASCII digits only, so "12-34-56" becomes "123456", while "12345" stays at five and is
    // turned down below. An incomplete code returns before the guard is involved and costs no
    // attempt.
    for (const QChar c : m_codeField->text().trimmed())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) entered.append(c);
    if (entered.size() != 6) {
        showBanner(QStringLiteral("Please enter the 6-digit verification code sent to your email address."),
                   true);
        m_codeField->setFocus();
        return;
    }
    // Asked before the request goes out, so a locked e-mail sends nothing to the cloud. The
    // attempt itself is counted in handleVerifyReply(), once the outcome is known.
    const QString refusal =
        AttemptGuard(m_window->vault(), GuardedSecret::RegistrationCode, m_email, m_window->m_clock)
            .refusal();
    if (!refusal.isEmpty()) {
        showBanner(refusal, true);
        return;
    }
    if (!m_window->api()) return;
    m_verify->setEnabled(false);
    m_verify->setText(QStringLiteral("  Verifying code..."));
    // The pointer turns null when the dialog is destroyed, and the visibility test covers the time
    // between closing and destruction.
    QPointer<EmailVerificationDialog> self(this);
    m_window->api()->post(QStringLiteral("/auth/verify-email"),
                          QJsonObject{{QStringLiteral("email"), m_email}, {QStringLiteral("code"), entered}},
                          [self, entered](const ApiResponse &reply) {
                              // A reply after "Back" or close touches nothing and writes nothing.
                              if (!self || !self->isVisible()) return;
                              self->handleVerifyReply(reply, entered);
                          });
}

void EmailVerificationDialog::handleVerifyReply(const ApiResponse &reply, const QString &entered)
{
    VaultDatabase *vault = m_window->vault();
    // Restored before any decision, so each early return below leaves a dialog that can be used
    // again.
    m_verify->setEnabled(true);
    m_verify->setText(QLatin1String(kVerifyText));
    AttemptGuard guard(vault, GuardedSecret::RegistrationCode, m_email, m_window->m_clock);
    const QString password = m_record.value(QStringLiteral("password")).toString();
    const QJsonObject relayVerify{{QStringLiteral("email"), m_email}, {QStringLiteral("code"), entered}};

    if (reply.ok) {
        // Success without a token is neither a success nor a failed attempt: the guard is not
        // told, the pending code stays, and the user can try again. Checking here, before the
        // first vault write, avoids a half-activated business.
        if (reply.json.value(QStringLiteral("token")).toString().trimmed().isEmpty()) {
            showBanner(QStringLiteral("The server's answer did not include a session, so nothing was stored. "
                                      "Please try again."),
                       true);
            return;
        }
        guard.recordSuccess();
        vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), m_email);
        // The password is present only if the record still carries it. Without one the cloud
        // sign-in goes on, but no local owner account is written here.
        if (!password.isEmpty()) writeLocalOwnerAccount(vault, m_email, password);
        vault->writeSecureValue(QStringLiteral("email_verified:") + m_email, QStringLiteral("true"));
        clearPendingCode(vault, m_email);
        sendToCodeRelay(m_window->api(), vault, QStringLiteral("/register-verify-otp"), relayVerify);
        m_window->applyCloudSession(reply.json);
        m_window->offerRecoveryCode(m_email);
        // Comes last because it ends exec() with Accepted, which callers take to mean that the
        // session is already in the vault.
        accept();
        return;
    }

    // Only with no answer at all may the desk vouch for its own code: a
    // refusal from the cloud stays a refusal.
    const bool accepted =
        reply.httpStatus == 0 && pendingCodeAccepted(vault, m_email, entered, m_window->now());
    if (!accepted) {
        // Returns a text once this failure leads to a lockout, and that text takes precedence over
        // the server's own error.
        const QString locked = guard.recordFailure();
        if (!locked.isEmpty())
            showBanner(locked, true);
        else
            showBanner(reply.error.isEmpty()
                           ? QStringLiteral("Invalid 6-digit verification code. Please check your "
                                            "email inbox (and Spam/Junk folder) and try again.")
                           : reply.error,
                       true);
        return;
    }
    guard.recordSuccess();
    sendToCodeRelay(m_window->api(), vault, QStringLiteral("/register-verify-otp"), relayVerify);
    // Gets the full record, password included, since no cloud reply supplies a session on this
    // path. It runs before accept() for the same reason as in the cloud branch.
    activateLocalOwner(vault, m_record);
    clearPendingCode(vault, m_email);
    m_window->offerRecoveryCode(m_email);
    accept();
}

void EmailVerificationDialog::resend()
{
    VaultDatabase *vault = m_window->vault();
    if (!m_window->api()) return;
    const QString fresh = makeVerificationCode();
    m_code = fresh;
    // Stored before the request, whatever its outcome, so that the new code can be checked even if
    // the cloud stops answering. The time saved with it comes from the window's clock, the same
    // one handleVerifyReply() passes when checking.
    storePendingCode(vault, m_email, fresh, m_window->now());
    m_resend->setEnabled(false);
    m_resend->setText(QStringLiteral("  Sending fresh 6-digit code..."));
    QPointer<EmailVerificationDialog> self(this);
    m_window->api()->post(
        QStringLiteral("/auth/resend-verification"),
        QJsonObject{{QStringLiteral("email"), m_email}, {QStringLiteral("verification_code"), fresh}},
        [self, fresh](const ApiResponse &reply) {
            if (!self || !self->isVisible()) return;
            self->m_resend->setEnabled(true);
            self->m_resend->setText(QLatin1String(kResendText));
            // The relay is used on any failed reply, a refusal as well as no connection. It gets
            // the same code that was just stored, and the registration record without its
            // passwords.
            if (!reply.ok) {
                QJsonObject body = self->recordWithoutPasswords();
                body.insert(QStringLiteral("verification_code"), fresh);
                body.insert(QStringLiteral("send_emails"), true);
                body.insert(QStringLiteral("is_resend"), true);
                sendToCodeRelay(self->m_window->api(), self->m_window->vault(),
                                QStringLiteral("/register-send-otp"), body);
            }
            self->showBanner(
                QStringLiteral("A new 6-digit verification code has been sent to %1. Please check your "
                               "inbox and Spam folder.")
                    .arg(self->m_email),
                false);
        });
}

} // namespace solvanta
