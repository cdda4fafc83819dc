// Registration of a new business: the form, the registration request with the
// code the desk made, and the hand-over to the e-mail verification dialog.
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/VerificationCode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <iterator>

namespace solvanta {

// Everything that can fail on the desk is checked before the status turns busy, because busy
// disables the pages until a later setStatus(false, ...).
void AuthWindow::onRegisterClicked()
{
    const QString businessName = m_businessName->text().trimmed();
    const QString fullName = m_fullName->text().trimmed();
    const QString typedEmail = m_registerEmail->text();
    const QString password = m_password->text();
    if (!checkRegistrationForm(true)) return;
    if (!storeServerAddress()) return;
    setStatus(true, QStringLiteral("Registering your business & sending verification email..."));

    const QString code = makeVerificationCode();
    const QString email = typedEmail.trimmed().toLower();
    // The code is handed over for keeping before the request leaves, so a window closed while
    // waiting does not lose it.
    storePendingCode(m_vault, email, code, now());
    // signInOwnerOffline() starts a session only when this flag reads "true", and
    // prefillUnfinishedRegistration() uses it to recognise a registration that still has to be
    // completed. All of them build the name from the lower-cased address.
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

    // The pointer turns null if the window is destroyed before the reply arrives, and the
    // visibility test drops a reply to a window that was closed but still exists.
    QPointer<AuthWindow> self(this);
    m_api->post(QStringLiteral("/auth/register"), record, [self, record, code](const ApiResponse &reply) {
        if (!self || !self->isVisible()) return;
        self->handleRegistrationReply(reply, record, code);
    });
}

// Runs in two ways: with `markFields` on submit, where it may set marks, and without it on each
// edit, where it may only remove them. The result covers the whole form in both cases.
bool AuthWindow::checkRegistrationForm(bool markFields)
{
    const QString email = m_registerEmail->text();
    // Pairs each required field with whether its text will do. The password is measured untrimmed,
    // so five characters fail and six pass, spaces included.
    const std::pair<QLineEdit *, bool> required[] = {
        {m_businessName, !m_businessName->text().trimmed().isEmpty()},
        {m_fullName, !m_fullName->text().trimmed().isEmpty()},
        {m_registerEmail, !email.trimmed().isEmpty() && email.contains(QLatin1Char('@'))},
        {m_password, m_password->text().size() >= 6},
    };
    const bool filled = std::all_of(std::begin(required), std::end(required),
                                    [](const auto &field) { return field.second; });
    const bool matching = m_confirmPassword->text() == m_password->text();

    // A style sheet that tests the property is not applied again when the property changes, hence
    // the unpolish and polish. The early return avoids that work on keystrokes that change
    // nothing.
    auto mark = [](QLineEdit *field, bool invalid) {
        if (field->property("sd_invalid").toBool() == invalid) return;
        field->setProperty("sd_invalid", invalid);
        field->style()->unpolish(field);
        field->style()->polish(field);
    };
    if (markFields) {
        for (const auto &[field, ok] : required)
            mark(field, !ok);
        // A mismatch is marked only once the required fields pass, in step with the choice of
        // `reason` below: a 4-character password with a different repeat marks the password alone.
        mark(m_confirmPassword, filled && !matching);
    } else {
        // While typing, marks only go away.
        for (const auto &[field, ok] : required)
            if (ok) mark(field, false);
        if (matching) mark(m_confirmPassword, false);
    }

    QString reason;
    if (!filled)
        reason = QStringLiteral("Please fill in your business name, full name, valid email, and a 6+ character "
                                "password.");
    else if (!matching)
        reason = QStringLiteral("Passwords do not match.");
    bool anyMarked = false;
    for (QLineEdit *field : {m_businessName, m_fullName, m_registerEmail, m_password, m_confirmPassword})
        anyMarked = anyMarked || field->property("sd_invalid").toBool();
    // While typing, the message stays as it was until the last mark is gone, and is then cleared
    // and hidden. With two fields marked, correcting one leaves the text in place.
    if (markFields || !anyMarked) {
        m_registerError->setText(anyMarked ? reason : QString());
        m_registerError->setVisible(anyMarked);
    }
    return filled && matching;
}

void AuthWindow::handleRegistrationReply(const ApiResponse &reply, const QJsonObject &record,
                                         const QString &code)
{
    QJsonObject relay = record;
    relay.remove(QStringLiteral("password"));
    relay.remove(QStringLiteral("password_confirmation"));
    // The passwords are taken out before the record goes to the relay. The relay is asked to send
    // the e-mails itself only when the cloud did not accept the registration.
    relay.insert(QStringLiteral("send_emails"), !reply.ok);
    relay.insert(QStringLiteral("machine_id"), m_vault->deviceId());
    sendToCodeRelay(m_api, m_vault, QStringLiteral("/register-send-otp"), relay);

    // Status 0 means no answer came, and the code dialog still opens. An error answer such as 422
    // ends here with the server's text, unless it asks for e-mail verification.
    if (!reply.ok && reply.httpStatus != 0 &&
        !reply.json.value(QStringLiteral("requires_email_verification")).toBool()) {
        setStatus(false, reply.error.isEmpty()
                             ? QStringLiteral("Could not complete registration. Please check your details.")
                             : reply.error);
        return;
    }
    // Enables the pages again before the dialog opens, so cancelling it leaves a usable form.
    setStatus(false, QString());
    if (promptEmailVerificationDialog(record, code)) acceptWithSession();
}

void AuthWindow::resumeEmailVerification()
{
    QString email = m_registerEmail->text().trimmed();
    // The link sits on the registration page, but the address may have been typed on the sign-in
    // page. A staff ID found there has no '@' and is turned away below.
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
