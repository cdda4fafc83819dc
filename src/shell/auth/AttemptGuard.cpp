/*
 * Counts wrong tries at one secret for one subject and keeps the count, with the end of any wait,
 * as JSON in a secure value of the vault. A caller asks refusal() before it checks a secret, then
 * reports the outcome through recordFailure() or recordSuccess(). Each of these three reloads the
 * stored state first, so two guards for the same secret and subject work from the same numbers.
 * Without a vault the state lives in the object alone and nothing is audited.
 */
#include "shell/auth/AttemptGuard.h"

#include "data/VaultDatabase.h"
#include "vault/BusinessScope.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

namespace {

// The fixed strings of one kind of secret. `key` becomes part of the stored name, so changing it
// would make existing counts unreachable.
struct SecretNames {
    const char *key;
    const char *eventPrefix;
    const char *what;
    const char *actor;
};

SecretNames namesOf(GuardedSecret secret)
{
    switch (secret) {
    case GuardedSecret::ScreenLockPin:
        return {"screen_lock_pin", "screen_unlock", "screen-lock PIN", ""};
    case GuardedSecret::OwnerPassword:
        return {"owner_password", "owner_login", "offline owner password", "Sign-in"};
    case GuardedSecret::RegistrationCode:
        return {"registration_code", "registration_code", "registration code", "Sign-in"};
    case GuardedSecret::ResetCode:
        return {"reset_code", "reset_code", "password reset code", "Sign-in"};
    }
    // Only a value outside the four enumerators gets here. With no default label, a compiler can
    // warn when a new enumerator lacks a case.
    return {"other", "other", "secret", ""};
}

} // namespace

QString attemptLockText(qint64 secondsLeft)
{
    // Rounds up, with one minute as the floor: 61 seconds give (61 + 59) / 60 = 2, and 0 seconds
    // give 1 through qMax.
    const qint64 minutes = qMax<qint64>(1, (secondsLeft + 59) / 60);
    return QStringLiteral("Too many wrong attempts. Try again in %1.")
        .arg(minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes));
}

AttemptGuard::AttemptGuard(VaultDatabase *vault, GuardedSecret secret, const QString &subject,
                           std::function<QDateTime()> clock)
    : m_vault(vault), m_secret(secret), m_subject(subject.trimmed().toLower()), m_clock(std::move(clock))
{
    // The subject is kept only as a digest: the settings never list who was tried.
    m_key = QLatin1String(kAttemptGuardPrefix) + QLatin1String(namesOf(secret).key) + QLatin1Char(':') +
            sha256Hex(m_subject.toUtf8()).left(32);
    load();
}

qint64 AttemptGuard::nowMs() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

// Missing or unreadable JSON parses to an empty object, so both numbers come back as zero.
void AttemptGuard::load()
{
    if (!m_vault) return;
    const QJsonObject stored = QJsonDocument::fromJson(m_vault->readSecureValue(m_key).toUtf8()).object();
    m_failures = qBound(0, stored.value(QStringLiteral("failures")).toInt(), kMaxWrongAttempts);
    m_lockedUntilMs = qint64(stored.value(QStringLiteral("locked_until")).toDouble());
}

void AttemptGuard::store()
{
    if (!m_vault) return;
    // A clean state is stored as no entry at all, which load() reads back as the same two zeros.
    if (m_failures == 0 && m_lockedUntilMs == 0) {
        m_vault->deleteSecureValue(m_key);
        return;
    }
    const QJsonObject o{{QStringLiteral("failures"), m_failures},
                        {QStringLiteral("locked_until"), double(m_lockedUntilMs)}};
    m_vault->writeSecureValue(m_key, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void AttemptGuard::audit(const QString &eventSuffix, const QString &summary)
{
    if (!m_vault) return;
    const SecretNames names = namesOf(m_secret);
    const QString tenant = m_auditTenant.isEmpty() ? m_vault->currentTenantId() : m_auditTenant;
    // A sign-in's tries are recorded in the business it signs in to, which
    // is not yet the one signed in.
    const AnotherBusiness signingIn(*m_vault, tenant);
    m_vault->appendSecurityAuditEvent(tenant,
                                      QLatin1String(names.eventPrefix) + QLatin1Char('_') + eventSuffix,
                                      QStringLiteral("warning"), summary, QLatin1String(names.actor));
}

// Rounds up to whole seconds: with 1 ms left it still returns 1, so refusal() sees zero only when
// the deadline has passed.
qint64 AttemptGuard::secondsLocked() const
{
    const qint64 left = m_lockedUntilMs - nowMs();
    return left > 0 ? (left + 999) / 1000 : 0;
}

QString AttemptGuard::refusal()
{
    load();
    const qint64 left = secondsLocked();
    if (left <= 0) {
        if (m_lockedUntilMs != 0) {
            // The wait is over: a fresh set of tries.
            m_lockedUntilMs = 0;
            m_failures = 0;
            store();
        }
        return {};
    }
    const QString what = QLatin1String(namesOf(m_secret).what);
    audit(QStringLiteral("failed"),
          m_subject.isEmpty()
              ? QStringLiteral("A %1 try was refused while locked").arg(what)
              : QStringLiteral("A %1 try for %2 was refused while locked").arg(what, m_subject));
    return attemptLockText(left);
}

QString AttemptGuard::recordFailure()
{
    load();
    const QString what = QLatin1String(namesOf(m_secret).what);
    // With 4 failures stored, this one makes 5. The count then goes back to 0, the deadline is set
    // 300000 ms ahead, and the caller gets "Try again in 5 minutes."
    m_failures = qMin(m_failures + 1, kMaxWrongAttempts);
    audit(QStringLiteral("failed"), m_subject.isEmpty()
                                        ? QStringLiteral("Wrong %1").arg(what)
                                        : QStringLiteral("Wrong %1 for %2").arg(what, m_subject));
    if (m_failures < kMaxWrongAttempts) {
        store();
        return {};
    }
    m_failures = 0;
    m_lockedUntilMs = nowMs() + qint64(kAttemptLockMinutes) * 60000;
    store();
    audit(QStringLiteral("locked"),
          QStringLiteral("The %1%2 is locked for %3 minutes after %4 wrong attempts")
              .arg(what, m_subject.isEmpty() ? QString() : QStringLiteral(" for ") + m_subject)
              .arg(kAttemptLockMinutes)
              .arg(kMaxWrongAttempts));
    return attemptLockText(qint64(kAttemptLockMinutes) * 60);
}

void AttemptGuard::recordSuccess()
{
    load();
    // Nothing was counted, so the vault is spared a delete on each ordinary sign-in.
    if (m_failures == 0 && m_lockedUntilMs == 0) return;
    m_failures = 0;
    m_lockedUntilMs = 0;
    store();
}

} // namespace solvanta
