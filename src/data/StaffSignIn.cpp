/*
 * Checks a typed identifier and PIN against the staff of the businesses in this vault and reports
 * who signed in. An attempt first loads the failure record kept under the hashed identifier and
 * stops there while a lock is running. Otherwise it gathers the members who match, needs exactly
 * one, and hands that one to verifyMemberPin. A right PIN clears the record and a failed one adds
 * to it, and in both cases the whole guard object is written back. No guard state stays in memory
 * between calls, so each attempt reads it afresh.
 */
#include "data/StaffSignIn.h"

#include "data/VaultDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) digits.append(c);
    }
    return digits;
}

// The identifier must arrive trimmed, because only the member's field is trimmed here. A blank
// field matches nothing, so members without an e-mail or staff ID are not picked up by accident.
bool memberMatches(const StaffMember &m, const QString &identifier, const QString &idDigits)
{
    auto equalsIgnoringCase = [&](const QString &field) {
        const QString t = field.trimmed();
        return !t.isEmpty() && t.compare(identifier, Qt::CaseInsensitive) == 0;
    };
    if (equalsIgnoringCase(m.employee_id) || equalsIgnoringCase(m.email) || equalsIgnoringCase(m.name))
        return true;
    // Seven digits or more are also tried as a phone number, by at most their last nine. That way
    // 0712345678 finds a member stored as +254 712 345 678, since both end in 712345678. Shorter
    // entries such as 0002 are left to the exact comparisons above.
    if (idDigits.size() > 6) return digitsOf(m.phone).endsWith(idDigits.right(9));
    return false;
}

// Applied before matching, so a member who is inactive, has a revoked card or has no PIN neither
// signs in nor makes someone else's identifier ambiguous.
bool canSignIn(const StaffMember &m)
{
    return m.status.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0 && !m.card_revoked &&
           !m.login_pin_hash.trimmed().isEmpty();
}

QString minutesText(qint64 seconds)
{
    // Rounds up, so the message does not promise a retry too early: 60 seconds gives 1 minute, 61
    // gives 2, and 0 is lifted to 1.
    const qint64 minutes = qMax<qint64>(1, (seconds + 59) / 60);
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

// Guard state per hashed key: recent failure times and the end of a running lock, in ms since epoch.
struct GuardEntry {
    QList<qint64> failures;
    qint64 lockedUntil = 0;
};

} // namespace

QString staffSignInGuardKey(const QString &identifier)
{
    const QString trimmed = identifier.trimmed();
    const QString digits = digitsOf(trimmed);
    bool hasLetters = false;
    for (const QChar c : trimmed)
        hasLetters = hasLetters || c.isLetter();
    // Spellings of one phone number must share a counter, or each spelling would get its own five
    // tries. "0712 345 678" and "+254712345678" both become "phone:712345678". One letter anywhere
    // makes the entry an ID instead.
    if (!hasLetters && digits.size() > 6) return QStringLiteral("phone:") + digits.right(9);
    return QStringLiteral("id:") + trimmed.simplified().toCaseFolded();
}

void StaffSignIn::setStaffSignInClock(std::function<QDateTime()> clock)
{
    // The guard reads the vault's one clock; this gives it the caller's.
    setClockSource(std::move(clock));
}

bool StaffSignIn::authenticateStaffLogin(const QString &identifier, const QString &pin,
                                         StaffMember *outMember, QString *outTenantId, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QString id = identifier.trimmed();
    const QString p = pin.trimmed();
    if (id.isEmpty() || p.isEmpty()) return fail(QStringLiteral("Enter your staff ID and PIN."));
    if (!isOpen()) return fail(QStringLiteral("The workspace is not open."));

    // The cast is not checked at run time, so this object has to be the StaffSignIn part of a
    // VaultDatabase. It is needed to reach listStaffMembers and verifyMemberPin, which StaffSignIn
    // does not inherit.
    auto &vault = static_cast<VaultDatabase &>(*this);
    const qint64 now = clock().currentUtc().toMSecsSinceEpoch();
    // Entries are kept under a digest so the store never holds what was typed.
    const QString guardKey = sha256Hex(staffSignInGuardKey(id).toUtf8());

    // With nothing stored yet the parse yields an empty object, which reads as no failures and no
    // lock.
    QJsonObject guard =
        QJsonDocument::fromJson(readSecureValue(QLatin1String(kStaffSignInGuardKey)).toUtf8()).object();
    GuardEntry entry;
    {
        const QJsonObject stored = guard.value(guardKey).toObject();
        for (const QJsonValue v : stored.value(QStringLiteral("failures")).toArray()) {
            const qint64 at = qint64(v.toDouble());
            // Counts failures from the last 15 minutes, 900000 ms. A time later than now, possible
            // after the clock was set back, is dropped.
            if (at > now - qint64(kStaffSignInWindowMinutes) * 60000 && at <= now) entry.failures.append(at);
        }
        entry.lockedUntil = qint64(stored.value(QStringLiteral("locked_until")).toDouble());
    }
    // Rebuilds the stored object from the other keys that still matter plus this attempt's entry.
    // Change entry before calling it, since it saves whatever entry holds at that moment.
    auto storeGuard = [&]() {
        // Drop what can no longer matter so the record stays small.
        QJsonObject pruned;
        for (auto it = guard.constBegin(); it != guard.constEnd(); ++it) {
            if (it.key() == guardKey) continue;
            const QJsonObject e = it.value().toObject();
            bool recent = qint64(e.value(QStringLiteral("locked_until")).toDouble()) > now;
            for (const QJsonValue v : e.value(QStringLiteral("failures")).toArray())
                recent = recent || qint64(v.toDouble()) > now - qint64(kStaffSignInWindowMinutes) * 60000;
            // Another key's entry is kept whole or dropped whole; its older failure times are
            // filtered when that key is next used.
            if (recent) pruned.insert(it.key(), e);
        }
        // After a successful sign-in both parts are empty, so the key disappears from the store.
        if (!entry.failures.isEmpty() || entry.lockedUntil > now) {
            QJsonArray failures;
            for (qint64 at : entry.failures)
                failures.append(double(at));
            pruned.insert(guardKey, QJsonObject{{QStringLiteral("failures"), failures},
                                                {QStringLiteral("locked_until"), double(entry.lockedUntil)}});
        }
        writeSecureValue(QLatin1String(kStaffSignInGuardKey),
                         QString::fromUtf8(QJsonDocument(pruned).toJson(QJsonDocument::Compact)));
    };
    const QString tenantNow = currentTenantId();
    const QString attempt = QStringLiteral("\"%1\"").arg(id);

    // While locked, the PIN is not looked at and the guard is not rewritten, so further tries do
    // not prolong the lock. They are still audited.
    if (entry.lockedUntil > now) {
        appendSecurityAuditEvent(
            tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
            QStringLiteral("Staff sign-in refused for %1: locked after repeated failures").arg(attempt),
            QStringLiteral("Staff sign-in"));
        return fail(QStringLiteral("Too many failed sign-in attempts for this staff ID. Try again in %1.")
                        .arg(minutesText((entry.lockedUntil - now + 999) / 1000)));
    }

    // Businesses to search: the current one first, then every other one that has staff.
    QStringList tenants;
    if (!tenantNow.isEmpty()) tenants << tenantNow;
    {
        // The mutex covers just this query and is released before the members are listed.
        QMutexLocker lock(&mutex());
        if (connection()) {
            SqlStatement stmt(connection(), "SELECT DISTINCT tenant_id FROM staff_members;");
            while (stmt.next()) {
                const QString t = stmt.text(0).trimmed();
                if (!t.isEmpty() && !tenants.contains(t)) tenants << t;
            }
        }
    }

    const QString idDigits = digitsOf(id);
    std::vector<StaffMember> matches;
    for (const QString &tenant : tenants) {
        for (StaffMember &m : vault.listStaffMembers(tenant)) {
            // Moving out of the loop variable is fine because the listed vector is a temporary
            // that nobody reads afterwards.
            if (canSignIn(m) && memberMatches(m, id, idDigits)) matches.push_back(std::move(m));
        }
    }

    // Returns before the PIN check and without counting a failure, since no single member was
    // tried.
    if (matches.size() > 1) {
        // Telling members apart by their PINs would let one member's PIN open another's session.
        appendSecurityAuditEvent(tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
                                 QStringLiteral("Staff sign-in refused for %1: it matches %2 team members")
                                     .arg(attempt)
                                     .arg(matches.size()),
                                 QStringLiteral("Staff sign-in"));
        return fail(
            QStringLiteral("This entry matches more than one team member. Sign in with your own staff ID."));
    }

    if (matches.size() == 1 && vault.verifyMemberPin(matches.front(), p)) {
        StaffMember &member = matches.front();
        entry.failures.clear();
        entry.lockedUntil = 0;
        storeGuard();
        appendSecurityAuditEvent(
            member.tenant_id, QStringLiteral("staff_login_success"), QStringLiteral("info"),
            QStringLiteral("Staff sign-in: %1 (%2)")
                .arg(member.name, member.employee_id.trimmed().isEmpty() ? QStringLiteral("no staff ID")
                                                                         : member.employee_id.trimmed()),
            member.name);
        if (outTenantId) *outTenantId = member.tenant_id;
        // Copied after verifyMemberPin, so the caller receives the new hash if a plain-text PIN
        // was just replaced.
        if (outMember) *outMember = member;
        return true;
    }

    // Reached both when nobody matched and when the PIN was wrong; the two share one counter and
    // one reply, so the answer does not reveal which it was.
    entry.failures.append(now);
    const bool locking = entry.failures.size() >= kStaffSignInMaxFailures;
    if (locking) {
        // The count restarts with the lock. If the five failures stayed, the first slip after the
        // 5 minute lock would find them still inside the 15 minute window and lock again.
        entry.failures.clear();
        entry.lockedUntil = now + qint64(kStaffSignInLockMinutes) * 60000;
    }
    storeGuard();
    appendSecurityAuditEvent(tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
                             QStringLiteral("Failed staff sign-in for %1").arg(attempt),
                             QStringLiteral("Staff sign-in"));
    if (locking) {
        appendSecurityAuditEvent(
            tenantNow, QStringLiteral("staff_login_locked"), QStringLiteral("warning"),
            QStringLiteral("Staff sign-in for %1 locked for %2 minutes after %3 failed attempts")
                .arg(attempt)
                .arg(kStaffSignInLockMinutes)
                .arg(kStaffSignInMaxFailures),
            QStringLiteral("Staff sign-in"));
        return fail(QStringLiteral("Too many failed sign-in attempts for this staff ID. Try again in %1.")
                        .arg(minutesText(qint64(kStaffSignInLockMinutes) * 60)));
    }
    return fail(QStringLiteral("Staff ID or PIN is incorrect."));
}

} // namespace solvanta
