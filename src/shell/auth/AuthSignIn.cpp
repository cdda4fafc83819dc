// Sign-in: an owner through the cloud, an owner on this desk while the cloud
// cannot be reached, and staff by ID and PIN.
//
// The offline owner check runs only when the cloud gave no answer or failed on
// its side (5xx). A refusal of the password (401, 403 or any other 4xx) stays a
// refusal: the cloud may have changed or revoked it.
#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "services/cloud/ApiClient.h"
#include "shell/auth/AttemptGuard.h"
#include "shell/auth/AuthWindow.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/RecoveryCodeDialog.h"
#include "shell/auth/ServerAddress.h"
#include "shell/auth/SessionStart.h"

#include <QLineEdit>
#include <QPointer>

namespace solvanta {

namespace {

const char kNoTokenText[] =
    "The server's answer did not include a session, so nothing was stored. Please try again.";

} // namespace

// Returns false only after showing the reason, so callers just stop. A true result also tells them
// that m_api is not null, which their requests rely on.
bool AuthWindow::storeServerAddress()
{
    if (!m_api) {
        setStatus(false, QStringLiteral("The cloud connection is not available in this window."));
        return false;
    }
    // Once a business is here the address is the one the owner set; the
    // field only shows it.
    if (!m_serverAddressEditable) return true;
    const QString typed = m_serverAddress->text().trimmed();
    if (!typed.isEmpty()) {
        QString why;
        if (!isAcceptableServerAddress(typed, &why)) {
            // The panel starts out hidden, and the message is about a field inside it.
            m_connectionPanel->show();
            setStatus(false, why);
            return false;
        }
    }
    m_api->setBaseUrl(typed);
    return true;
}

void AuthWindow::onLoginClicked()
{
    const QString identifier = m_identifier->text().trimmed();
    // Taken untrimmed, since spaces may belong to a password.
    const QString secret = m_secret->text();
    if (identifier.isEmpty() || secret.isEmpty()) {
        setStatus(false, QStringLiteral("Please enter your email or Staff ID and password/PIN."));
        return;
    }
    // The '@' picks the route: "EMP-0002" is checked on this desk and sends nothing, while an
    // e-mail address goes to the cloud first.
    if (!identifier.contains(QLatin1Char('@'))) {
        QString error;
        if (signInStaff(identifier, secret, &error)) {
            acceptWithSession();
            return;
        }
        // The comparison depends on the exact wording of the vault's message: that text and an
        // empty one become the general hint, and other errors are shown as they are.
        setStatus(false,
                  error.isEmpty() || error == QLatin1String("Staff ID or PIN is incorrect.")
                      ? QStringLiteral("Invalid Staff ID or PIN. Ask your Administrator to set your Login "
                                       "PIN in Team & Payroll.")
                      : error);
        return;
    }
    if (!storeServerAddress()) return;
    setStatus(true, QStringLiteral("Signing you in..."));
    QPointer<AuthWindow> self(this);
    m_api->post(QStringLiteral("/auth/login"),
                QJsonObject{{QStringLiteral("email"), identifier}, {QStringLiteral("password"), secret}},
                [self, identifier, secret](const ApiResponse &reply) {
                    // A reply after the window has closed writes nothing.
                    if (!self || !self->isVisible()) return;
                    self->handleLoginReply(reply, identifier, secret);
                });
}

// The order of the branches is the policy: a success, then an unverified address, then the offline
// owner when the cloud is unavailable, then the staff register, and last the error text.
void AuthWindow::handleLoginReply(const ApiResponse &reply, const QString &identifier, const QString &secret)
{
    const QString email = identifier.toLower();
    if (reply.ok) {
        // Leaves before any write, so the local owner account and the verified flag stay as they
        // were.
        if (reply.json.value(QStringLiteral("token")).toString().trimmed().isEmpty()) {
            setStatus(false, QLatin1String(kNoTokenText));
            return;
        }
        writeLocalOwnerAccount(m_vault, email, secret);
        m_vault->writeSecureValue(QStringLiteral("email_verified:") + email, QStringLiteral("true"));
        // The cloud has accepted the password, so wrong tries counted against this address on the
        // desk, or a wait they started, no longer apply.
        AttemptGuard(m_vault, GuardedSecret::OwnerPassword, email, m_clock).recordSuccess();
        // The session comes before the recovery code because offerRecoveryCode() asks the vault
        // whether the current user is an owner or administrator.
        applyCloudSession(reply.json);
        offerRecoveryCode(email);
        acceptWithSession();
        return;
    }
    if (reply.json.value(QStringLiteral("requires_email_verification")).toBool()) {
        setStatus(false, QString());
        const QString company = reply.json.value(QStringLiteral("company_name")).toString();
        const QJsonObject record{
            {QStringLiteral("company_name"), company.isEmpty() ? QStringLiteral("Your Business") : company},
            {QStringLiteral("name"), identifier},
            {QStringLiteral("email"), identifier},
            {QStringLiteral("password"), secret}};
        const QString code = m_vault->readSecureValue(QStringLiteral("pending_verify_otp:") + email);
        if (promptEmailVerificationDialog(record, code)) acceptWithSession();
        return;
    }
    // A 503 or no answer at all (0) allows the offline check; a 401 does not.
    const bool cloudUnavailable = reply.httpStatus == 0 || reply.httpStatus >= 500;
    if (cloudUnavailable && signInOwnerOffline(identifier, secret)) return;
    if (signInStaff(identifier, secret)) {
        acceptWithSession();
        return;
    }
    setStatus(false, reply.error.isEmpty()
                         ? QStringLiteral("Unable to sign in. Please check your credentials.")
                         : reply.error);
}

// True means the attempt has been dealt with here, not that the owner is signed in: a refusal, a
// new lock and a cancelled verification also return true. False lets handleLoginReply() go on to
// the staff register.
bool AuthWindow::signInOwnerOffline(const QString &identifier, const QString &secret)
{
    const QString localEmail = m_vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)).trimmed();
    // The desk keeps one owner address for this check. Another address leaves before the guard is
    // built, so it adds nothing to the owner's count.
    if (localEmail.isEmpty() || localEmail.compare(identifier, Qt::CaseInsensitive) != 0) return false;
    const QString email = localEmail.toLower();

    AttemptGuard guard(m_vault, GuardedSecret::OwnerPassword, email, m_clock);
    guard.setAuditTenant(ownerBusinessId(m_vault, email));
    // Asked before the password is compared, so during the wait even the right one is turned away.
    const QString refusal = guard.refusal();
    if (!refusal.isEmpty()) {
        setStatus(false, refusal);
        return true;
    }
    const OwnerSecretMatch match =
        matchOwnerSecret(secret, m_vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey)));
    if (match == OwnerSecretMatch::NoMatch) {
        const QString locked = guard.recordFailure();
        if (locked.isEmpty()) return false; // the staff register may still know these values
        setStatus(false, locked);
        return true;
    }
    // Recorded before the e-mail check: the password was right, even if the address still has to
    // be verified.
    guard.recordSuccess();
    // The old unsalted form (or too few iterations) opens once and is replaced.
    if (match == OwnerSecretMatch::MatchNeedsRehash) writeLocalOwnerAccount(m_vault, email, secret);

    // An address without a stored flag counts as unverified.
    const bool verified = m_vault->readSecureValue(QStringLiteral("email_verified:") + email,
                                                   QStringLiteral("false")) == QLatin1String("true");
    if (verified) {
        startOfflineOwnerSession(m_vault, email);
        offerRecoveryCode(email);
        acceptWithSession();
        return true;
    }
    setStatus(false, QString());
    const TenantProfile business = m_vault->loadTenantProfile();
    const UserProfile user = m_vault->loadUserProfile();
    const QJsonObject record{{QStringLiteral("company_name"), business.name.trimmed().isEmpty()
                                                                  ? QStringLiteral("Your Business")
                                                                  : business.name},
                             {QStringLiteral("name"), user.name.trimmed().isEmpty() ? localEmail : user.name},
                             {QStringLiteral("email"), localEmail},
                             {QStringLiteral("phone"), business.phone},
                             {QStringLiteral("password"), secret}};
    const QString code = m_vault->readSecureValue(QStringLiteral("pending_verify_otp:") + email);
    if (promptEmailVerificationDialog(record, code)) acceptWithSession();
    return true;
}

// Without a vault this returns false and leaves `error` untouched, which onLoginClicked() shows as
// its general staff message.
bool AuthWindow::signInStaff(const QString &identifier, const QString &pin, QString *error)
{
    StaffMember member;
    QString tenantId;
    if (!m_vault || !m_vault->authenticateStaffLogin(identifier, pin, &member, &tenantId, error))
        return false;
    startStaffSession(m_vault, member, tenantId);
    return true;
}

bool AuthWindow::applyCloudSession(const QJsonObject &reply)
{
    return startCloudSession(m_vault, reply);
}

void AuthWindow::offerRecoveryCode(const QString &email)
{
    if (!m_vault->isOwnerOrAdminUser() || hasRecoveryCode(m_vault, email)) return;
    const QString code = makeRecoveryCode();
    // The code is shown only after the vault has stored it, so the owner does not write down one
    // that would not work. An existing code is kept, and a failure here does not hold up the
    // sign-in.
    if (code.isEmpty() || !storeRecoveryCode(m_vault, email, code)) return;
    RecoveryCodeDialog dialog(code, email, this);
    dialog.exec();
}

// Closes the dialog with the Accepted result. It starts no session itself, so that must have
// happened before the call.
void AuthWindow::acceptWithSession()
{
    accept();
}

} // namespace solvanta
