// Wrong tries at the secrets the desk checks by itself: the screen-lock PIN,
// the offline owner password, and the registration and reset codes. Five wrong
// tries, then a five-minute wait. The count lives in the vault, so a restart
// does not reset it, and every failure, refusal and lock goes to the audit chain.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace solvanta {

class VaultDatabase;

inline constexpr int kMaxWrongAttempts = 5;
inline constexpr int kAttemptLockMinutes = 5;
inline constexpr char kAttemptGuardPrefix[] = "attempt_guard:";

enum class GuardedSecret { ScreenLockPin, OwnerPassword, RegistrationCode, ResetCode };

class AttemptGuard {
public:
    // subject: whose secret (an e-mail address; empty for the screen lock). The
    // clock gives UTC; empty means the system clock.
    AttemptGuard(VaultDatabase *vault, GuardedSecret secret, const QString &subject,
                 std::function<QDateTime()> clock = {});

    // Empty when a try may be checked; otherwise the text to show, and the
    // refused try is written to the audit chain.
    QString refusal();
    // A wrong secret. Returns the lock text when this failure started the wait,
    // else empty (the caller shows its own message).
    QString recordFailure();
    // A right secret clears the count.
    void recordSuccess();

    // The business whose audit chain gets the events; the current one unless set.
    void setAuditTenant(const QString &tenantId) { m_auditTenant = tenantId; }

    int failures() const { return m_failures; }
    qint64 secondsLocked() const;

private:
    void load();
    void store();
    void audit(const QString &eventSuffix, const QString &summary);
    qint64 nowMs() const;

    VaultDatabase *m_vault = nullptr;
    GuardedSecret m_secret;
    QString m_subject;
    std::function<QDateTime()> m_clock;
    QString m_key;
    QString m_auditTenant;
    int m_failures = 0;
    qint64 m_lockedUntilMs = 0;
};

// "Too many wrong attempts. Try again in 5 minutes." for the time left.
QString attemptLockText(qint64 secondsLeft);

} // namespace solvanta
