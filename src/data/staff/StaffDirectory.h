// The staff register (`staff_members`): listing and saving team members, the staff PIN hash
// (sealed in its column like the other protected fields), and who works the till.
#pragma once

#include "data/ports/StaffPort.h"
#include "data/store/DataContext.h"
#include "records/StaffRecords.h"
#include "vault/VaultCore.h"

#include <vector>

namespace solvanta {

class StaffTable;

// The shortest sign-in PIN a member may be given.
inline constexpr int kMinimumStaffPinLength = 4;

class StaffDirectory : public StaffPort {
public:
    explicit StaffDirectory(const DataContext &ctx);
    // Members of one business, by name, with their protected fields decrypted.
    std::vector<StaffMember> listStaffMembers(const QString &tenantId) override;
    // Refuses a new PIN shorter than kMinimumStaffPinLength.
    // Refused (with the reason in *error) for a commission rate that is not a
    // finite number from 0 to 100, or a sign-in PIN under four characters.
    bool saveStaffMember(const StaffMember &member, bool enqueue, QString *error = nullptr);
    // Deletes the business's member with a "delete" outbox row and an audit
    // line in the same transaction; true when the delete ran (also when
    // there was no such member, which queues and logs nothing).
    bool deleteStaffMember(const QString &tenantId, const QString &id);

    // The scrypt hash of the trimmed PIN (see StaffPinHash.h); empty for a blank PIN.
    static QString hashStaffPin(const QString &pin);
    // Accepts the current hash form, the older "s1$" hashes and, for older records, a PIN stored
    // as plain text.
    static bool verifyStaffPin(const QString &pin, const QString &storedHash);

    // True only for a signed-in account (not a staff sign-in) whose role is owner or admin.
    bool isOwnerOrAdminUser();
    // The active operator's name, else the signed-in user's, else "Business User".
    QString currentOperatorName();

private:
    VaultCore &m_core;
    StaffTable &m_staff;
};

} // namespace solvanta
