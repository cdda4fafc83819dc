// Staff sign-in by staff ID (or e-mail, name or phone) and PIN, across every business on this
// machine, behind a lockout that counts failures against the members an entry could name and
// against this computer. The count lives in the vault and changes inside the sign-in's own write
// transaction, so every program window on the machine shares it.
#pragma once

#include "data/ports/OperatorPort.h"
#include "data/ports/StaffPort.h"
#include "data/staff/ManagerApprovals.h"
#include "data/store/DataContext.h"
#include "vault/VaultCore.h"

#include <QDateTime>

#include <functional>

namespace solvanta {

class StaffTable;

inline constexpr int kStaffSignInMaxFailures = 5;        // per member, then the member is locked
inline constexpr int kStaffSignInDeviceMaxFailures = 20; // per computer, across every entry
inline constexpr int kStaffSignInWindowMinutes = 15;     // failures older than this are forgotten
inline constexpr int kStaffSignInLockMinutes = 30;
inline constexpr char kStaffSignInGuardKey[] = "staff_signin_guard";

class StaffSignIn {
public:
    StaffSignIn(const DataContext &ctx, OperatorPort &operatorPort, StaffPort &staffPort,
                ManagerApprovals &approvals);
    // True when exactly one active member with an unrevoked card and a PIN matches the identifier
    // and the PIN verifies for that member alone. On failure the outputs are untouched and
    // `error` says why. Every attempt is audited; a typed entry that names nobody is recorded
    // masked (its first character and length), since PINs are often typed into the ID field.
    bool authenticateStaffLogin(const QString &identifier, const QString &pin,
                                StaffMember *outMember = nullptr, QString *outTenantId = nullptr,
                                QString *error = nullptr);

    // The PIN check of the operator switch at the till: the member of this business named by id
    // must be active, with an unrevoked card and a PIN, and the PIN must verify. It counts against
    // the same lockout as the sign-in (the member's and this computer's), and every attempt is
    // audited. False with `error` empty for a wrong PIN; with the reason for anything else.
    bool verifyOperatorSwitchPin(const QString &tenantId, const QString &memberId, const QString &pin,
                                 QString *error = nullptr);

    // A manager's approval given on the spot at the till: the member named by id must be able to
    // sign in, hold an owner's, administrator's or manager's role and have full access to
    // `permissionKey`, and the PIN must verify. Counts against the same lockout as the sign-in;
    // every attempt is audited, a granted one as "manager_approval" naming `what`.
    // With `approval` (its kind, subject and amount filled in), a granted approval also issues
    // the one-time token a sale needs to carry it out: the token and the manager's name are
    // filled in.
    bool verifyManagerApproval(const QString &tenantId, const QString &memberId, const QString &pin,
                               const QString &permissionKey, const QString &what, QString *error = nullptr,
                               CheckoutApproval *approval = nullptr);

    // The same one-time approval given by the operator signed in now, who holds full access to
    // `permissionKey` (and so needs no one else's PIN). Refused for anyone else.
    bool approveAsOperator(const QString &tenantId, const QString &permissionKey, const QString &what,
                           CheckoutApproval *approval, QString *error = nullptr);

    // When the member cannot sign in on this computer because of a lock (the member's own or this
    // computer's): the UTC time the lock ends. Invalid when the member may sign in.
    QDateTime staffSignInLockedUntil(const QString &tenantId, const QString &memberId);

    // Lifts a member's lock and failure count, and this computer's, for an owner or a manager at
    // the staff screen. Audited in the member's business. Refused for anyone else, and for a
    // member that does not exist.
    bool unlockStaffSignIn(const QString &tenantId, const QString &memberId, QString *error = nullptr);

private:
    // What a PIN check of a named member is for: who may answer it, and the audit lines it writes
    // (each summary takes the member's description as %1).
    struct MemberPinCheck {
        std::function<bool(const StaffMember &)> mayAnswer; // empty: any member who may sign in
        QString refusedText;                                // %1: the member's name
        QString attempt;
        QString event;
        QString severity = QStringLiteral("info");
        QString summary;
        QString failedEvent;
        QString wrongSummary;
        QString lockedSummary;
    };
    bool verifyMemberPin(const QString &tenantId, const QString &memberId, const QString &pin,
                         const MemberPinCheck &check, QString *error);

private:
    VaultCore &m_core;
    StaffTable &m_staff;
    OperatorPort &m_operatorPort;
    StaffPort &m_staffPort;
    ManagerApprovals &m_approvals;
};

// The form an identifier is recorded in when it names nobody: its first character followed by
// one "*" for every further character, so "0712345678" reads "0*********".
QString maskedSignInEntry(const QString &identifier);

} // namespace solvanta
