// Staff sign-in by staff ID (or e-mail, name or phone) and PIN, across every business on this
// machine, behind a brute-force guard.
#pragma once

#include "data/StaffRecords.h"
#include "vault/VaultCore.h"

#include <QDateTime>

#include <functional>

namespace solvanta {

inline constexpr int kStaffSignInMaxFailures = 5;
inline constexpr int kStaffSignInWindowMinutes = 15;
inline constexpr int kStaffSignInLockMinutes = 5;
inline constexpr char kStaffSignInGuardKey[] = "staff_signin_guard";

class StaffSignIn : public virtual VaultCore {
public:
    // True when exactly one active member with an unrevoked card and a PIN matches the identifier
    // and the PIN verifies. On failure the outputs are untouched and `error` says why.
    bool authenticateStaffLogin(const QString &identifier, const QString &pin,
                                StaffMember *outMember = nullptr, QString *outTenantId = nullptr,
                                QString *error = nullptr);

    // The guard's clock (UTC), which is the vault's one clock; tests replace
    // it to step through the lockout.
    void setStaffSignInClock(std::function<QDateTime()> clock);
};

// What the guard counts attempts against: phone-like entries by their last nine digits, anything
// else case-folded with its blanks collapsed, so "emp-0002" and " EMP-0002 " are one ID.
QString staffSignInGuardKey(const QString &identifier);

} // namespace solvanta
