// Registration of a new business: the form, the registration request with the
// code the desk made, and the hand-over to the e-mail verification dialog.
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/VerificationCode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace solvanta {

void AuthWindow::onRegisterClicked()
{
    const QString businessName = m_businessName->text().trimmed();
    const QString fullName = m_fullName->text().trimmed();
    const QString typedEmail = m_registerEmail->text();
    const QString password = m_password->text();
    if (businessName.isEmpty() || fullName.isEmpty() || typedEmail.trimmed().isEmpty() ||
        !typedEmail.contains(QLatin1Char('@')) || password.size() < 6) {
        setStatus(false, QStringLiteral("Please fill in your business name, full name, valid email, and a 6+ "
                                        "character password."));
        return;
    }
    if (m_confirmPassword->text() != password) {
        setStatus(false, QStringLiteral("Passwords do not match."));
        return;
    }
    if (!storeServerAddress()) return;
    setStatus(true, QStringLiteral("Registering your business & sending verification email..."));

    const QString code = makeVerificationCode();
    const QString email = typedEmail.trimmed().toLower();
    storePendingCode(m_vault, email, code, now());
    m_vault->writeSecureValue(QStringLiteral("email_verified:") + email, QStringLiteral("false"));

    QJsonObject record{{QStringLiteral("company_name"), businessName},
                       {QStringLiteral("business_type"), m_businessType->currentData().toString()},
                       {QStringLiteral("country_code"), m_country->currentData().toString()},
                       {QStringLiteral("base_currency"), m_currency->currentText()},
                       {QStringLiteral("timezone"), QStringLiteral("Africa/Nairobi")},
                       {QStringLiteral("language"), QStringLiteral("en")},
                       {QStringLiteral("name"), fullName},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("password_confirmation"), m_confirmPassword->text()},
                       {QStringLiteral("verification_code"), code}};
    const QString phone = m_phone->text().trimmed();
    if (!phone.isEmpty()) record.insert(QStringLiteral("phone"), phone);

    QPointer<AuthWindow> self(this);
    m_api->post(QStringLiteral("/auth/register"), record, [self, record, code](const ApiResponse &reply) {
        if (!self || !self->isVisible()) return;
        self->handleRegistrationReply(reply, record, code);
    });
}

void AuthWindow::handleRegistrationReply(const ApiResponse &reply, const QJsonObject &record,
                                         const QString &code)
{
    QJsonObject relay = record;
    relay.remove(QStringLiteral("password"));
    relay.remove(QStringLiteral("password_confirmation"));
    relay.insert(QStringLiteral("send_emails"), !reply.ok);
    relay.insert(QStringLiteral("machine_id"), m_vault->deviceId());
    sendToCodeRelay(m_api, m_vault, QStringLiteral("/register-send-otp"), relay);

    if (!reply.ok && reply.httpStatus != 0 &&
        !reply.json.value(QStringLiteral("requires_email_verification")).toBool()) {
        setStatus(false, reply.error.isEmpty()
                             ? QStringLiteral("Could not complete registration. Please check your details.")
                             : reply.error);
        return;
    }
    setStatus(false, QString());
    if (promptEmailVerificationDialog(record, code)) acceptWithSession();
}

void AuthWindow::resumeEmailVerification()
{
    QString email = m_registerEmail->text().trimmed();
    if (email.isEmpty()) email = m_identifier->text().trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        setStatus(false,
                  QStringLiteral("Enter your email address first so we can verify your 6-digit code."));
        return;
    }
    const QString businessName = m_businessName->text().trimmed();
    const QString fullName = m_fullName->text().trimmed();
    const QJsonObject record{{QStringLiteral("company_name"),
                              businessName.isEmpty() ? QStringLiteral("Your Business") : businessName},
                             {QStringLiteral("business_type"), m_businessType->currentData().toString()},
                             {QStringLiteral("country_code"), m_country->currentData().toString()},
                             {QStringLiteral("base_currency"), m_currency->currentText()},
                             {QStringLiteral("name"), fullName.isEmpty() ? email : fullName},
                             {QStringLiteral("email"), email},
                             {QStringLiteral("phone"), m_phone->text().trimmed()},
                             {QStringLiteral("password"), m_password->text()}};
    const QString code = m_vault->readSecureValue(QLatin1String(kPendingCodePrefix) + email.toLower());
    if (promptEmailVerificationDialog(record, code)) acceptWithSession();
}

} // namespace solvanta
