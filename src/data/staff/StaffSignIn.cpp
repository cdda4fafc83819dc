/*
 * Decides whether a person may sign in or act at the till by PIN, and puts each PIN attempt on
 * record. An attempt runs in one WriteScope: the guard record with its failure counts and locks is
 * read, the PIN is checked, and the new counts and audit lines are committed before the answer is
 * given. Sign-in searches every business of the vault, while the operator switch and the manager
 * approval share verifyMemberPin() for one known member. They all use the same guard record, so
 * failures in one count towards locks in the others.
 */
#include "data/staff/StaffSignIn.h"

#include "data/staff/StaffPinHash.h"
#include "data/tables/DataTables.h"
#include "records/access/RoleTemplates.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace solvanta {

StaffSignIn::StaffSignIn(const DataContext &ctx, OperatorPort &operatorPort, StaffPort &staffPort,
                         ManagerApprovals &approvals)
    : m_core(ctx.core), m_staff(ctx.tables.staff), m_operatorPort(operatorPort), m_staffPort(staffPort),
      m_approvals(approvals)
{
}

namespace {

constexpr qint64 kWindowMs = qint64(kStaffSignInWindowMinutes) * 60000;
constexpr qint64 kLockMs = qint64(kStaffSignInLockMinutes) * 60000;

// Strips everything but digits: "+254 712-345-678" becomes "254712345678".
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) digits.append(c);
    }
    return digits;
}

bool containsLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Phone numbers are matched only for entries made of digits and punctuation: "a0712345678" is an
// attempt at an ID, not a phone number, and must not reach the member whose phone ends alike.
bool memberMatches(const StaffMember &m, const QString &identifier, const QString &phoneDigits)
{
    auto equalsIgnoringCase = [&](const QString &field) {
        const QString t = field.trimmed();
        return !t.isEmpty() && t.compare(identifier, Qt::CaseInsensitive) == 0;
    };
    if (equalsIgnoringCase(m.employee_id) || equalsIgnoringCase(m.email) || equalsIgnoringCase(m.name))
        return true;
    // Seven digits or more are needed, and the last nine at most are compared, so that the
    // national and international forms meet: "0712345678" is cut to "712345678", which ends
    // "254712345678".
    if (phoneDigits.size() > 6) return digitsOf(m.phone).endsWith(phoneDigits.right(9));
    return false;
}

// Sign-in drops members who fail this before any PIN is checked, so to the person typing they look
// the same as an unknown ID.
bool canSignIn(const StaffMember &m)
{
    return m.status.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0 && !m.card_revoked &&
           !m.login_pin_hash.trimmed().isEmpty();
}

QString minutesText(qint64 ms)
{
    // Rounds up, so the text never promises too short a wait: 60000 ms reads as 1 minute and 60001
    // ms as 2.
    const qint64 minutes = qMax<qint64>(1, (ms + 59999) / 60000);
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

QString memberLockedText(qint64 ms)
{
    return QStringLiteral("Too many failed sign-in attempts for this staff ID. Try again in %1 or ask an "
                          "owner or a manager to unlock it.")
        .arg(minutesText(ms));
}

QString deviceLockedText(qint64 ms)
{
    return QStringLiteral("Too many failed sign-in attempts on this computer. Try again in %1 or ask an "
                          "owner or a manager to unlock it.")
        .arg(minutesText(ms));
}

// Length-prefixed so that no tenant and member id pair can spell another.
QString memberSubject(const QString &tenantId, const QString &memberId)
{
    // Tenant "ab" with member "c" gives "member:2:abc", while "a" with "bc" gives "member:1:abc";
    // without the length both would share one count.
    return QStringLiteral("member:%1:").arg(tenantId.size()) + tenantId + memberId;
}

QString deviceSubject(const QString &deviceId)
{
    return QStringLiteral("device:") + deviceId;
}

// How the audit names a member: staff ID and name, never what was typed.
QString describeMember(const StaffMember &m)
{
    const QString staffId = m.employee_id.trimmed();
    return staffId.isEmpty() ? m.name : QStringLiteral("%1 (%2)").arg(staffId, m.name);
}

// What the guard knows of one subject. Whoever changes an entry must hand it back through
// SignInGuard::set(), as entry() returns a copy.
struct GuardEntry {
    QList<qint64> failures; // ms since the epoch, inside the window
    qint64 lockedUntil = 0;

    // Adds one failure; true when it starts a lock. A lock starts the count afresh.
    bool fail(qint64 now, int maxFailures)
    {
        // entry() has already dropped failures outside the window, so the size is the number of
        // recent ones including this. Because the list is emptied when a lock starts, a full set
        // of new failures is needed for the next lock.
        failures.append(now);
        if (failures.size() < maxFailures) return false;
        failures.clear();
        lockedUntil = now + kLockMs;
        return true;
    }
};

// The sealed guard record: subject -> {"failures": [ms, ...], "locked_until": ms}. Subjects are
// members (tenant and id) and computers (device id).
class SignInGuard {
public:
    // The time is fixed once per guard, so the window and the locks of all subjects are judged at
    // the same moment.
    SignInGuard(const QString &text, qint64 now)
        : m_record(QJsonDocument::fromJson(text.toUtf8()).object()), m_now(now)
    {
    }

    GuardEntry entry(const QString &subject) const
    {
        GuardEntry e;
        const QJsonObject stored = m_record.value(subject).toObject();
        for (const QJsonValue v : stored.value(QStringLiteral("failures")).toArray()) {
            const qint64 at = qint64(v.toDouble());
            // Failures older than the window no longer count, nor do those stamped later than now,
            // which can occur after the clock was set back. An expired lock is still returned
            // below, so callers compare it with the current time.
            if (at > m_now - kWindowMs && at <= m_now) e.failures.append(at);
        }
        e.lockedUntil = qint64(stored.value(QStringLiteral("locked_until")).toDouble());
        return e;
    }

    void set(const QString &subject, const GuardEntry &e)
    {
        QJsonArray failures;
        // JSON numbers are doubles; milliseconds since the epoch lie far below 2^53, so they come
        // back exact.
        for (qint64 at : e.failures)
            failures.append(double(at));
        m_record.insert(subject, QJsonObject{{QStringLiteral("failures"), failures},
                                             {QStringLiteral("locked_until"), double(e.lockedUntil)}});
    }

    void clear(const QString &subject) { m_record.remove(subject); }

    // The record without what can no longer matter, so it stays small.
    QString text() const
    {
        QJsonObject kept;
        for (auto it = m_record.constBegin(); it != m_record.constEnd(); ++it) {
            const GuardEntry e = entry(it.key());
            // A subject stays while it has a recent failure or a running lock. Its value is copied
            // as stored, and entry() filters old failures again at the next read.
            if (!e.failures.isEmpty() || e.lockedUntil > m_now) kept.insert(it.key(), it.value());
        }
        return QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
    }

private:
    QJsonObject m_record;
    qint64 m_now;
};

// The result of an attempt, kept apart from whether it could be recorded: a refused attempt must
// still commit its counts and its audit line.
enum class Outcome { Wrong, SignedIn, Shared, MemberLocked, DeviceLocked };

} // namespace

// "EMP-014" becomes "E******": the length stays readable, the rest does not.
QString maskedSignInEntry(const QString &identifier)
{
    const QString t = identifier.trimmed();
    if (t.isEmpty()) return QString();
    // The first character may be half of a surrogate pair; keep the pair whole.
    const int head = t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1;
    return t.left(head) + QString(t.size() - head, QLatin1Char('*'));
}

// The lambda `write` does the work and returns false only when something could not be written;
// `outcome` carries the verdict. Refusals therefore return true and are committed like a success,
// and the message for the user is chosen after the commit.
bool StaffSignIn::authenticateStaffLogin(const QString &identifier, const QString &pin,
                                         StaffMember *outMember, QString *outTenantId, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QString id = identifier.trimmed();
    const QString p = pin.trimmed();
    // A blank entry is turned away before the guard is read, so it does not count as a failure.
    if (id.isEmpty() || p.isEmpty()) return fail(QStringLiteral("Enter your staff ID and PIN."));
    if (!m_core.isOpen()) return fail(QStringLiteral("The workspace is not open."));

    const QString tenantNow = m_core.currentTenantId();
    const QString deviceKey = deviceSubject(m_core.deviceId()); // may create the id: before the transaction
    // One letter anywhere leaves the phone digits empty, which switches phone matching off for the
    // whole entry.
    const QString phoneDigits = containsLetter(id) ? QString() : digitsOf(id);
    const QString attempt = QStringLiteral("Staff sign-in");

    Outcome outcome = Outcome::Wrong;
    qint64 lockRemaining = 0;
    StaffMember signedIn;

    const auto write = [&](WriteScope &scope) -> bool {
        // The time of the attempt is when it holds the write lock, after any wait for another
        // window: a lock another window just set must not read as longer than it is.
        const qint64 now = m_core.clock().currentUtc().toMSecsSinceEpoch();
        // Who the entry could name, read under the write lock so another window's change is seen.
        QStringList tenants;
        if (!tenantNow.isEmpty()) tenants << tenantNow;
        // A member of another business of this vault signs in to that one:
        // its team, its members' PINs and its audit lines are this sign-in's
        // to read and write, for as long as it looks.
        std::vector<std::unique_ptr<AnotherBusiness>> looking;
        // The current business is already in the list, so it is searched first and is not opened a
        // second time here.
        for (const QString &stored : m_staff.tenants()) {
            const QString t = stored.trimmed();
            if (t.isEmpty() || tenants.contains(t)) continue;
            tenants << t;
            // Each scope object is held by pointer, so it keeps its address while the vector
            // grows, and all of them last until `write` returns, after the final audit line.
            looking.push_back(std::make_unique<AnotherBusiness>(m_core, t));
        }
        std::vector<StaffMember> candidates;
        // The same name, phone number or ID may fit several members, also across businesses. All
        // are kept, and the PIN decides between them.
        for (const QString &tenant : tenants) {
            for (StaffMember &m : m_staffPort.listStaffMembers(tenant)) {
                if (canSignIn(m) && memberMatches(m, id, phoneDigits)) candidates.push_back(std::move(m));
            }
        }
        QStringList named;
        for (const StaffMember &m : candidates)
            named << describeMember(m);
        // An entry that names nobody is masked, since it could be a PIN typed into the wrong
        // field; the audit gets its first character and its length.
        const QString who =
            candidates.empty()
                ? QLatin1Char('"') + maskedSignInEntry(id) +
                      QStringLiteral("\" (%1 characters, matches no team member)").arg(id.size())
                : named.join(QStringLiteral(", "));

        SignInGuard guard(m_core.readSecureValue(QLatin1String(kStaffSignInGuardKey)), now);
        GuardEntry device = guard.entry(deviceKey);
        // Tested before any PIN, so even the right PIN has to wait. No failure is added, so trying
        // again does not prolong the lock.
        if (device.lockedUntil > now) {
            outcome = Outcome::DeviceLocked;
            lockRemaining = device.lockedUntil - now;
            return scope.appendAudit(
                tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
                QStringLiteral(
                    "Staff sign-in refused for %1: this computer is locked after repeated failures")
                    .arg(who),
                attempt);
        }

        std::vector<StaffMember *> open;
        qint64 latestLock = 0;
        // Locked members are left out and the others go on: when two share an ID and one is
        // locked, the other can still sign in.
        for (StaffMember &m : candidates) {
            const GuardEntry e = guard.entry(memberSubject(m.tenant_id, m.id));
            if (e.lockedUntil > now)
                latestLock = std::max(latestLock, e.lockedUntil);
            else
                open.push_back(&m);
        }
        // Refused only when every candidate is locked. The wait shown is the longest one: with
        // locks ending in 3 and 8 minutes it says 8.
        if (!candidates.empty() && open.empty()) {
            outcome = Outcome::MemberLocked;
            lockRemaining = latestLock - now;
            return scope.appendAudit(
                tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
                QStringLiteral("Staff sign-in refused for %1: locked after repeated failures").arg(who),
                attempt);
        }

        // Every entry costs one slow verification at least: an unknown entry, or a member whose
        // hash is an older, quicker form, pays for a dummy one as well.
        std::vector<StaffMember *> verified;
        if (open.empty()) verifyAgainstDummyStaffPinHash(p);
        // The loop does not stop at the first fit, because a PIN that fits two members has to be
        // noticed.
        for (StaffMember *m : open) {
            const bool fits = checkStaffPin(p, m->login_pin_hash);
            if (staffPinHashIsOutdated(m->login_pin_hash)) verifyAgainstDummyStaffPinHash(p);
            if (fits) verified.push_back(m);
        }

        // Only the member's own count is cleared. The computer's failures stay, so one good
        // sign-in does not wipe out what was tried for others on the same machine.
        if (verified.size() == 1) {
            StaffMember &member = *verified.front();
            guard.clear(memberSubject(member.tenant_id, member.id));
            if (staffPinHashIsOutdated(member.login_pin_hash)) {
                // A replacement that cannot be made now is made at the next success.
                const QString renewed = makeStaffPinHash(p);
                // The plain PIN is at hand here, which is what makes a renewal possible. If the
                // replacement is not stored, the old hash stays and the sign-in still succeeds.
                if (!renewed.isEmpty() && m_staff.replacePinHash(scope, member.tenant_id, member.id, renewed))
                    member.login_pin_hash = renewed;
            }
            if (!scope.writeSetting(QLatin1String(kStaffSignInGuardKey), guard.text())) return false;
            outcome = Outcome::SignedIn;
            signedIn = member;
            // A success is logged in the member's own business, which may differ from the one open
            // now; the failed attempts are logged in the open one.
            return scope.appendAudit(
                member.tenant_id, QStringLiteral("staff_login_success"), QStringLiteral("info"),
                QStringLiteral("Staff sign-in: %1 (%2)")
                    .arg(member.name, member.employee_id.trimmed().isEmpty() ? QStringLiteral("no staff ID")
                                                                             : member.employee_id.trimmed()),
                member.name);
        }
        // The guard record is not written on this path, so no count rises and none is cleared.
        if (verified.size() > 1) {
            // The PIN is right, so this is no guess to count; but it cannot say who is signing in.
            outcome = Outcome::Shared;
            return scope.appendAudit(tenantNow, QStringLiteral("staff_login_failed"),
                                     QStringLiteral("warning"),
                                     QStringLiteral("Staff sign-in refused for ") + who +
                                         QStringLiteral(": the PIN fits %1 of them").arg(verified.size()),
                                     attempt);
        }

        std::vector<const StaffMember *> lockedNow;
        // The PIN fitted nobody, so each member it was tried against gets a failure. Members
        // already locked are not in `open`, so their lock is not extended.
        for (StaffMember *m : open) {
            const QString subject = memberSubject(m->tenant_id, m->id);
            GuardEntry e = guard.entry(subject);
            if (e.fail(now, kStaffSignInMaxFailures)) lockedNow.push_back(m);
            guard.set(subject, e);
        }
        // The computer's count rises whoever was named, or if nobody was, so failures spread over
        // many IDs still add up to a lock.
        const bool deviceLocking = device.fail(now, kStaffSignInDeviceMaxFailures);
        guard.set(deviceKey, device);
        // The counts are written before the audit lines. If either fails, `write` returns false
        // and nothing of the attempt is committed.
        if (!scope.writeSetting(QLatin1String(kStaffSignInGuardKey), guard.text())) return false;
        if (!scope.appendAudit(tenantNow, QStringLiteral("staff_login_failed"), QStringLiteral("warning"),
                               QStringLiteral("Failed staff sign-in for %1").arg(who), attempt))
            return false;
        for (const StaffMember *m : lockedNow) {
            if (!scope.appendAudit(m->tenant_id, QStringLiteral("staff_login_locked"),
                                   QStringLiteral("warning"),
                                   QStringLiteral("Staff sign-in for ") + describeMember(*m) +
                                       QStringLiteral(" locked for %1 minutes after %2 failed attempts")
                                           .arg(kStaffSignInLockMinutes)
                                           .arg(kStaffSignInMaxFailures),
                                   attempt))
                return false;
        }
        // Takes precedence over a member's lock in the message, because it stops everyone at this
        // computer. The lock has just begun, so the full time remains.
        if (deviceLocking) {
            outcome = Outcome::DeviceLocked;
            lockRemaining = kLockMs;
            return scope.appendAudit(
                tenantNow, QStringLiteral("staff_login_locked"), QStringLiteral("warning"),
                QStringLiteral(
                    "Staff sign-in on this computer locked for %1 minutes after %2 failed attempts")
                    .arg(kStaffSignInLockMinutes)
                    .arg(kStaffSignInDeviceMaxFailures),
                attempt);
        }
        // Said only when this failure locked all the members that were still open. If one of them
        // may still try, the outcome stays Wrong and the text general.
        if (!open.empty() && lockedNow.size() == open.size()) {
            outcome = Outcome::MemberLocked;
            lockRemaining = kLockMs;
        }
        return true;
    };

    // Without the attempt on record there is no sign-in: the count must never be skipped.
    QString failure;
    WriteScope scope(m_core);
    // Each step runs only if the one before succeeded. `write` sets no message of its own, so an
    // empty `failure` is replaced by the general text.
    if (!scope.began(&failure,
                     QStringLiteral("The workspace is busy in another window. Try again in a moment.")) ||
        !write(scope) ||
        !scope.commit(&failure,
                      QStringLiteral("The sign-in could not be recorded in the workspace. Try again.")))
        return fail(failure.isEmpty() ? QStringLiteral("The sign-in could not be recorded in the workspace. "
                                                       "Try again.")
                                      : failure);

    switch (outcome) {
    case Outcome::SignedIn:
        // The caller's outputs are filled only here, after the commit; on every other path they
        // are left as they were.
        if (outTenantId) *outTenantId = signedIn.tenant_id;
        if (outMember) *outMember = signedIn;
        return true;
    case Outcome::Shared:
        return fail(
            QStringLiteral("This staff ID is shared by more than one team member and the PIN fits more "
                           "than one of them. Sign in with your phone number instead, or ask a manager "
                           "to give you a PIN of your own."));
    case Outcome::MemberLocked:
        return fail(memberLockedText(lockRemaining));
    case Outcome::DeviceLocked:
        return fail(deviceLockedText(lockRemaining));
    case Outcome::Wrong:
        break;
    }
    // An unknown ID, a wrong PIN and a member who may not sign in all get this one text, so the
    // answer does not tell which it was.
    return fail(QStringLiteral("Staff ID or PIN is incorrect."));
}

bool StaffSignIn::verifyOperatorSwitchPin(const QString &tenantId, const QString &memberId,
                                          const QString &pin, QString *error)
{
    // Supplies only the wording and event names; verifyMemberPin() does the checking and fills %1
    // with the staff ID and name. No mayAnswer is set, so any member able to sign in may take the
    // till.
    MemberPinCheck check;
    check.attempt = QStringLiteral("Operator switch");
    check.event = QStringLiteral("operator_switch");
    check.summary = QStringLiteral("Till handed to %1");
    check.failedEvent = QStringLiteral("operator_switch_failed");
    check.wrongSummary = QStringLiteral("Wrong PIN for the operator switch to %1");
    check.lockedSummary = QStringLiteral("Operator switch to %1 refused: locked after repeated failures");
    return verifyMemberPin(tenantId, memberId, pin, check, error);
}

bool StaffSignIn::verifyManagerApproval(const QString &tenantId, const QString &memberId, const QString &pin,
                                        const QString &permissionKey, const QString &what, QString *error,
                                        CheckoutApproval *approval)
{
    MemberPinCheck check;
    // Role and rights both, as for unlocking a sign-in: a custom role that
    // merely opens the screen is not a manager.
    check.mayAnswer = [this, tenantId, permissionKey](const StaffMember &member) {
        // The member's own role and rights are looked up, not those of whoever is at the till.
        // verifyMemberPin() asks this before it checks the PIN, so a refusal for lack of rights is
        // not counted as a failure.
        const QString slug = m_operatorPort.staffMemberRoleSlug(tenantId, member.id);
        return (isFullAccessRoleSlug(slug) || slug == QLatin1String("manager")) &&
               permissionLevel(m_operatorPort.staffMemberPermissions(tenantId, member.id), permissionKey) ==
                   FullAccess;
    };
    check.refusedText = QStringLiteral("%1 is not a manager who may approve this.");
    check.attempt = QStringLiteral("Manager approval");
    check.event = QStringLiteral("manager_approval");
    check.severity = QStringLiteral("warning");
    check.summary = what + QStringLiteral(" approved by %1");
    check.failedEvent = QStringLiteral("manager_approval_failed");
    check.wrongSummary = QStringLiteral("Wrong PIN for the manager approval by %1: ") + what;
    check.lockedSummary = QStringLiteral("Manager approval by %1 refused: locked after repeated failures");
    // The approval is issued only after the PIN check has been committed, so none exists without
    // its audit line.
    if (!verifyMemberPin(tenantId, memberId, pin, check, error)) return false;
    if (approval) {
        QString name;
        // The approval always carries some name: when the register gives none, the member's ID
        // stands in.
        if (!m_staff.nameOf(tenantId, memberId, &name) || name.trimmed().isEmpty()) name = memberId;
        m_approvals.issue(tenantId, what, name, approval);
    }
    return true;
}

// The way without a PIN: whoever is at the till approves by their own rights, which must be full
// access for the given permission. The guard record plays no part here.
bool StaffSignIn::approveAsOperator(const QString &tenantId, const QString &permissionKey, const QString &what,
                                    CheckoutApproval *approval, QString *error)
{
    if (error) error->clear();
    if (!m_core.isOpen()) {
        if (error) *error = QStringLiteral("The workspace is not open.");
        return false;
    }
    if (permissionLevel(m_operatorPort.currentPermissions(), permissionKey) < FullAccess) {
        if (error) *error = QStringLiteral("Your current role may not approve this; ask a manager.");
        return false;
    }
    QString name;
    const QString operatorId = m_core.activeOperatorStaffId();
    // The name is sought in order: the active operator in the register, the signed-in user's
    // profile, then the fixed text below.
    if (operatorId.isEmpty() || !m_staff.nameOf(tenantId, operatorId, &name) || name.trimmed().isEmpty())
        name = m_core.loadUserProfile().name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Business User");
    m_approvals.issue(tenantId, what, name, approval);
    return true;
}

// Checks one known member's PIN with the same guard record, limits and locks as the sign-in.
// `check` brings the event names, the texts and an optional test of who may answer.
bool StaffSignIn::verifyMemberPin(const QString &tenantId, const QString &memberId, const QString &pin,
                                  const MemberPinCheck &check, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (error) error->clear();
    if (!m_core.isOpen()) return fail(QStringLiteral("The workspace is not open."));
    const QString p = pin.trimmed();
    StaffMember member;
    // The result of find() is not used; a member whose ID is still blank afterwards was not found.
    m_staff.find(tenantId, memberId, &member);
    if (memberId.isEmpty() || member.id.isEmpty())
        return fail(QStringLiteral("That team member does not exist in this business."));
    // This refusal and the next come before the transaction, so they neither count as failures nor
    // reach the audit.
    if (!canSignIn(member))
        return fail(member.name +
                    QStringLiteral(" cannot work the till: the member is not active, the card is "
                                   "revoked or no Login PIN is set."));
    if (check.mayAnswer && !check.mayAnswer(member)) return fail(check.refusedText.arg(member.name));

    // Fetched before the transaction starts, as in the sign-in, because asking for the device ID
    // may create it.
    const QString deviceKey = deviceSubject(m_core.deviceId());
    const QString subject = memberSubject(member.tenant_id, member.id);
    const QString attempt = check.attempt;
    Outcome outcome = Outcome::Wrong;
    qint64 lockRemaining = 0;

    const auto write = [&](WriteScope &scope) -> bool {
        const qint64 now = m_core.clock().currentUtc().toMSecsSinceEpoch();
        SignInGuard guard(m_core.readSecureValue(QLatin1String(kStaffSignInGuardKey)), now);
        GuardEntry device = guard.entry(deviceKey);
        GuardEntry entry = guard.entry(subject);
        if (device.lockedUntil > now || entry.lockedUntil > now) {
            outcome = device.lockedUntil > now ? Outcome::DeviceLocked : Outcome::MemberLocked;
            // The later end counts, as both locks must have passed: with 5 minutes left for the
            // computer and 12 for the member, the wait is 12.
            lockRemaining = std::max(device.lockedUntil, entry.lockedUntil) - now;
            return scope.appendAudit(member.tenant_id, check.failedEvent, QStringLiteral("warning"),
                                     check.lockedSummary.arg(describeMember(member)), attempt);
        }
        // Unlike in the sign-in, a blank PIN counts as a wrong one here: it costs a dummy hash and
        // adds a failure to both counts.
        const bool fits = !p.isEmpty() && checkStaffPin(p, member.login_pin_hash);
        if (p.isEmpty()) verifyAgainstDummyStaffPinHash(p);
        if (fits) {
            // As in the sign-in, the computer's count is left standing. An outdated hash is not
            // renewed here.
            guard.clear(subject);
            if (!scope.writeSetting(QLatin1String(kStaffSignInGuardKey), guard.text())) return false;
            outcome = Outcome::SignedIn;
            return scope.appendAudit(member.tenant_id, check.event, check.severity,
                                     check.summary.arg(describeMember(member)), member.name);
        }
        // Both counts are raised before either result is looked at. If both reach their limit at
        // once, both locks are stored, but the audit line and the message speak of the computer.
        const bool memberLocking = entry.fail(now, kStaffSignInMaxFailures);
        guard.set(subject, entry);
        const bool deviceLocking = device.fail(now, kStaffSignInDeviceMaxFailures);
        guard.set(deviceKey, device);
        if (!scope.writeSetting(QLatin1String(kStaffSignInGuardKey), guard.text())) return false;
        if (!scope.appendAudit(member.tenant_id, check.failedEvent, QStringLiteral("warning"),
                               check.wrongSummary.arg(describeMember(member)), attempt))
            return false;
        if (memberLocking || deviceLocking) {
            outcome = deviceLocking ? Outcome::DeviceLocked : Outcome::MemberLocked;
            lockRemaining = kLockMs;
            return scope.appendAudit(
                member.tenant_id, QStringLiteral("staff_login_locked"), QStringLiteral("warning"),
                deviceLocking
                    ? QStringLiteral("Staff sign-in on this computer locked for %1 minutes after %2 failed "
                                     "attempts")
                          .arg(kStaffSignInLockMinutes)
                          .arg(kStaffSignInDeviceMaxFailures)
                    : QStringLiteral("Staff sign-in for ") + describeMember(member) +
                          QStringLiteral(" locked for %1 minutes after %2 failed attempts")
                              .arg(kStaffSignInLockMinutes)
                              .arg(kStaffSignInMaxFailures),
                attempt);
        }
        return true;
    };
    QString failure;
    WriteScope scope(m_core);
    // The same order as in the sign-in: a right PIN counts for nothing unless its record is
    // committed.
    if (!scope.began(&failure,
                     QStringLiteral("The workspace is busy in another window. Try again in a moment.")) ||
        !write(scope) ||
        !scope.commit(&failure,
                      QStringLiteral("The switch could not be recorded in the workspace. Try again.")))
        return fail(failure.isEmpty()
                        ? QStringLiteral("The switch could not be recorded in the workspace. Try "
                                         "again.")
                        : failure);
    switch (outcome) {
    case Outcome::SignedIn:
        return true;
    case Outcome::MemberLocked:
        return fail(memberLockedText(lockRemaining));
    case Outcome::DeviceLocked:
        return fail(deviceLockedText(lockRemaining));
    default:
        break;
    }
    // A wrong PIN ends here with *error still empty from the start of the method. Every other
    // refusal sets a text, so callers can tell the two apart.
    return false;
}

// The later of the member's and this computer's lock, in UTC, or a null time when neither is
// running or the workspace is closed. It is read outside a write scope, so it suits display; the
// PIN checks read the record again for themselves.
QDateTime StaffSignIn::staffSignInLockedUntil(const QString &tenantId, const QString &memberId)
{
    if (!m_core.isOpen()) return QDateTime();
    const qint64 now = m_core.clock().currentUtc().toMSecsSinceEpoch();
    const QString deviceKey = deviceSubject(m_core.deviceId());
    const SignInGuard guard(m_core.readSecureValue(QLatin1String(kStaffSignInGuardKey)), now);
    const qint64 until = std::max(guard.entry(memberSubject(tenantId, memberId)).lockedUntil,
                                  guard.entry(deviceKey).lockedUntil);
    return until > now ? QDateTime::fromMSecsSinceEpoch(until, Qt::UTC) : QDateTime();
}

bool StaffSignIn::unlockStaffSignIn(const QString &tenantId, const QString &memberId, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (!m_core.isOpen()) return fail(QStringLiteral("The workspace is not open."));
    // Role and rights both: a custom role that merely opens the staff screen is not a manager.
    const QString slug = m_operatorPort.currentRoleSlug();
    // These are the rights of the current operator, who does the unlocking, not those of the
    // locked member.
    const bool ownerOrManager = isFullAccessRoleSlug(slug) || slug == QLatin1String("manager");
    if (!ownerOrManager ||
        permissionLevel(m_operatorPort.currentPermissions(), QStringLiteral("staff.directory")) != FullAccess)
        return fail(QStringLiteral("Only an owner or a manager can unlock a team member's sign-in."));

    StaffMember member;
    m_staff.find(tenantId, memberId, &member);
    if (member.id.isEmpty() || memberId.isEmpty())
        return fail(QStringLiteral("That team member does not exist in this business."));

    const QString deviceKey = deviceSubject(m_core.deviceId());
    const QString actor = m_core.currentOperatorName();
    const auto write = [&](WriteScope &scope) -> bool {
        // Read again inside the scope, so that the counts of other members and computers are
        // written back as they stand now.
        SignInGuard guard(m_core.readSecureValue(QLatin1String(kStaffSignInGuardKey)),
                          m_core.clock().currentUtc().toMSecsSinceEpoch());
        guard.clear(memberSubject(member.tenant_id, member.id));
        // The member's lock and this computer's lock each block a sign-in on their own, so both
        // are lifted. The member's lock ends everywhere, while other computers keep theirs.
        guard.clear(deviceKey);
        if (!scope.writeSetting(QLatin1String(kStaffSignInGuardKey), guard.text())) return false;
        return scope.appendAudit(
            member.tenant_id, QStringLiteral("staff_login_unlocked"), QStringLiteral("info"),
            QStringLiteral("Staff sign-in unlocked for %1 by %2").arg(describeMember(member), actor), actor);
    };
    const QString failure = QStringLiteral("The sign-in could not be unlocked: the workspace could not be "
                                           "written. Try again.");
    WriteScope scope(m_core);
    if (!scope.began(error, failure) || !write(scope)) {
        // A failed `write` leaves no message, so an empty *error gets the general text.
        if (error && error->isEmpty()) *error = failure;
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, failure);
}

} // namespace solvanta
