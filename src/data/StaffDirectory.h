// The staff register (`staff_members`): listing and saving team members, the salted and
// peppered staff PIN hash, and who works the till.
#pragma once

#include "data/StaffRecords.h"
#include "vault/VaultCore.h"

#include <vector>

namespace solvanta {

class StaffDirectory : public virtual VaultCore {
public:
    // Members of one business, by name, with their protected fields decrypted.
    std::vector<StaffMember> listStaffMembers(const QString &tenantId);
    bool saveStaffMember(const StaffMember &member, bool enqueue);

    // "s1$" + 16-character salt + "$" + 64 hex digits; empty for a blank PIN.
    static QString hashStaffPin(const QString &pin);
    // Accepts the hash form and, for older records, a PIN stored as plain text.
    static bool verifyStaffPin(const QString &pin, const QString &storedHash);
    // Whether a stored login PIN is an old plain-text one rather than a hash.
    static bool isPlainStoredPin(const QString &storedHash);

    // Verifies a member's PIN and, when the member still carries a plain-text PIN, replaces it
    // with its hash on this first success. The member's copy receives the new hash.
    bool verifyMemberPin(StaffMember &member, const QString &pin);

    // True only for a signed-in account (not a staff sign-in) whose role is owner or admin.
    bool isOwnerOrAdminUser();
    // The active operator's name, else the signed-in user's, else "Business User".
    QString currentOperatorName() override;
};

} // namespace solvanta
