#include "shell/auth/PasswordResetDialog.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AttemptGuard.h"
#include "shell/auth/AuthDialogParts.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/OwnerAccount.h"
#include "uikit/Glyphs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

const char kRedBanner[] =
    "background: #FEF2F2; color: #DC2626; border: 1px solid #FECACA; border-radius: 8px; "
    "padding: 8px 10px; font-size: 12px; font-weight: 600;";
const char kGreenBanner[] =
    "background: #ECFDF5; color: #059669; border: 1px solid #A7F3D0; border-radius: 8px; "
    "padding: 8px 10px; font-size: 12px; font-weight: 600;";
const char kInvalidCode[] =
    "Invalid or expired verification code. Please check the 6-digit code and try again.";

} // namespace

void AuthWindow::onForgotPasswordClicked()
{
    PasswordResetDialog dialog(this);
    dialog.exec();
}

PasswordResetDialog::PasswordResetDialog(AuthWindow *window) : QDialog(window), m_window(window)
{
    setWindowTitle(QStringLiteral("Reset Account Password — Solvanta Desk"));
    setModal(true);
    setMinimumWidth(470);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Reset Your Account Password"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: #0F172A;"));
    layout->addWidget(title);
    auto *steps =
        new QLabel(QStringLiteral("Step 1: Enter your registered email address and click 'Send 6-Digit Reset "
                                  "Code'.\nStep 2: Enter the 6-digit code sent to your email/SMS and choose "
                                  "a new password."),
                   this);
    steps->setObjectName(QStringLiteral("Muted"));
    steps->setTextFormat(Qt::PlainText);
    steps->setWordWrap(true);
    layout->addWidget(steps);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("ResetBanner"));
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    m_banner->hide();
    layout->addWidget(m_banner);

    auto *form = new QFormLayout;
    form->setSpacing(10);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("ResetEmailField"));
    m_email->setPlaceholderText(QStringLiteral("owner@yourbusiness.co.ke"));
    m_email->setText(window->m_identifier->text().trimmed());
    form->addRow(QStringLiteral("Registered Email:"), m_email);
    m_send = new QPushButton(QStringLiteral("  Send 6-Digit Reset Code to Email / SMS"), this);
    m_send->setIcon(glyphIcon(0xF0E0, QColor(QStringLiteral("#4F46E5")), 13));
    m_send->setCursor(Qt::PointingHandCursor);
    form->addRow(QString(), m_send);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("ResetCodeField"));
    m_code->setPlaceholderText(QStringLiteral("Enter 6-digit verification code (e.g. 482910)"));
    form->addRow(QStringLiteral("6-Digit Reset Code:"), m_code);
    m_newPassword = new QLineEdit(this);
    m_newPassword->setObjectName(QStringLiteral("ResetNewPasswordField"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    m_newPassword->setPlaceholderText(QStringLiteral("New password (at least 6 characters)"));
    form->addRow(QStringLiteral("New Password:"), m_newPassword);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("ResetConfirmField"));
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setPlaceholderText(QStringLiteral("Confirm new password"));
    form->addRow(QStringLiteral("Confirm Password:"), m_confirm);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(cancel);
    m_reset = new QPushButton(QStringLiteral("  Reset Password"), this);
    m_reset->setObjectName(QStringLiteral("PrimaryBtn"));
    m_reset->setIcon(glyphIcon(0xF058, Qt::white, 14));
    m_reset->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_reset);
    layout->addLayout(buttons);

    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, &PasswordResetDialog::sendCode);
    connect(m_reset, &QPushButton::clicked, this, &PasswordResetDialog::reset);
}

void PasswordResetDialog::showBanner(const QString &text, bool error)
{
    showDialogBanner(m_banner, text, error ? kRedBanner : kGreenBanner);
}

void PasswordResetDialog::sendCode()
{
    const QString email = m_email->text().trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        showBanner(QStringLiteral("Please enter your valid registered email address."), true);
        return;
    }
    if (!m_window->storeServerAddress()) {
        showBanner(m_window->m_status->text(), true);
        return;
    }
    m_send->setEnabled(false);
    m_send->setText(QStringLiteral("  Sending reset code..."));
    QPointer<PasswordResetDialog> self(this);
    m_window->api()->post(
        QStringLiteral("/auth/forgot-password"), QJsonObject{{QStringLiteral("email"), email}},
        [self](const ApiResponse &reply) {
            if (!self || !self->isVisible()) return;
            self->m_send->setEnabled(true);
            self->m_send->setText(QStringLiteral("  Resend 6-Digit Reset Code"));
            if (reply.ok) {
                const QString message = reply.json.value(QStringLiteral("message")).toString();
                self->showBanner(message.isEmpty() ? QStringLiteral("A 6-digit reset code has been "
                                                                    "sent to your email and SMS.")
                                                   : message,
                                 false);
            } else if (reply.httpStatus == 0) {
                self->showBanner(QStringLiteral("Could not reach cloud server. If this is an offline local "
                                                "account, enter the recovery code you were given when this "
                                                "desk was set up in the code field to reset locally."),
                                 true);
            } else {
                self->showBanner(reply.error, true);
            }
        });
}

void PasswordResetDialog::reset()
{
    const QString email = m_email->text().trimmed();
    const QString code = m_code->text().trimmed();
    const QString newPassword = m_newPassword->text();
    if (email.isEmpty() || !email.contains(QLatin1Char('@')) || code.isEmpty()) {
        showBanner(QStringLiteral("Please enter both your email address and the 6-digit reset code."), true);
        return;
    }
    if (newPassword.size() < 6) {
        showBanner(QStringLiteral("New password must be at least 6 characters."), true);
        return;
    }
    if (m_confirm->text() != newPassword) {
        showBanner(QStringLiteral("New passwords do not match."), true);
        return;
    }
    AttemptGuard guard(m_window->vault(), GuardedSecret::ResetCode, email, m_window->m_clock);
    guard.setAuditTenant(ownerBusinessId(m_window->vault(), email));
    const QString refusal = guard.refusal();
    if (!refusal.isEmpty()) {
        showBanner(refusal, true);
        return;
    }
    if (!m_window->storeServerAddress()) {
        showBanner(m_window->m_status->text(), true);
        return;
    }
    m_reset->setEnabled(false);
    QPointer<PasswordResetDialog> self(this);
    m_window->api()->post(QStringLiteral("/auth/reset-password"),
                          QJsonObject{{QStringLiteral("email"), email},
                                      {QStringLiteral("token"), code},
                                      {QStringLiteral("password"), newPassword},
                                      {QStringLiteral("password_confirmation"), m_confirm->text()}},
                          [self, email, code, newPassword](const ApiResponse &reply) {
                              if (!self || !self->isVisible()) return;
                              self->handleResetReply(reply, email, code, newPassword);
                          });
}

void PasswordResetDialog::handleResetReply(const ApiResponse &reply, const QString &email,
                                           const QString &code, const QString &newPassword)
{
    m_reset->setEnabled(true);
    VaultDatabase *vault = m_window->vault();
    AttemptGuard guard(vault, GuardedSecret::ResetCode, email, m_window->m_clock);
    guard.setAuditTenant(ownerBusinessId(vault, email));
    if (reply.ok) {
        guard.recordSuccess();
        writeLocalOwnerAccount(vault, email, newPassword);
        finish(email, newPassword, QStringLiteral("Password reset successfully! Click Sign In to continue."));
        return;
    }
    if (reply.httpStatus == 0) {
        // No answer from the cloud: only this desk's owner account, and only
        // with the recovery code that was shown once when it was set up here.
        const QString stored = vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)).trimmed();
        if (!stored.isEmpty() && stored.compare(email, Qt::CaseInsensitive) == 0 &&
            recoveryCodeMatches(vault, stored, code)) {
            guard.recordSuccess();
            writeLocalOwnerAccount(vault, email, newPassword);
            // A code that has been used is used up; the next sign-in shows a new one.
            vault->deleteSecureValue(QLatin1String(kOwnerRecoveryHashPrefix) + stored.toLower());
            finish(email, newPassword,
                   QStringLiteral("Local account password updated! Click Sign In to continue."));
            return;
        }
        const QString locked = guard.recordFailure();
        showBanner(locked.isEmpty() ? QLatin1String(kInvalidCode) : locked, true);
        return;
    }
    const QString locked = guard.recordFailure();
    if (!locked.isEmpty())
        showBanner(locked, true);
    else
        showBanner(reply.error.isEmpty() ? QLatin1String(kInvalidCode) : reply.error, true);
}

void PasswordResetDialog::finish(const QString &email, const QString &newPassword, const QString &statusText)
{
    m_window->m_identifier->setText(email);
    m_window->m_secret->setText(newPassword);
    m_window->setStatus(false, QString());
    m_window->m_status->setStyleSheet(QStringLiteral("color: #059669; font-size: 12.5px; font-weight: 700;"));
    m_window->m_status->setText(statusText);
    accept();
}

} // namespace solvanta
