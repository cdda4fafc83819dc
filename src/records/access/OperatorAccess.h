#pragma once

#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <vector>

#include <functional>

namespace solvanta {

// What access control needs of one staff member.
struct OperatorStaffRef {
    QString id;
    QString employee_id;
    QString position;
    QString role_id;
    QString role_name;
    QString email;
};

// Everything the current operator's identity is worked out from. The staff list is fetched
// only when an identity needs it (it costs a decrypting table read).
struct OperatorAccessInputs {
    std::vector<StaffRole> roles;  // the business's roles, system roles first, then by name
    QString roleOverride;          // role preview, as stored; empty when none runs
    QString activeOperatorStaffId; // trimmed; empty when the account itself works
    std::function<std::vector<OperatorStaffRef>()> loadStaff; // the business's staff, by name
    QString accountId; // "staff:" + member id after a Staff ID and PIN sign-in
    QString accountEmail;
    QString accountRole; // "owner" when the profile holds none
    QString customRoleId;
    QString customRoleName;
};

// The permissions, role slug, role label and subtitle of whoever works this computer: a role
// preview first, then an active staff operator, then a staff sign-in, then the account itself.
class OperatorAccess {
public:
    explicit OperatorAccess(OperatorAccessInputs inputs);

    PermissionMap permissions() const;
    QString roleSlug() const;
    QString roleLabel() const;
    QString subtitle() const;

private:
    const std::vector<OperatorStaffRef> &staff() const;
    const OperatorStaffRef *findMember(const QString &id) const;
    // The active operator, else the member of a staff sign-in; null when neither is found.
    const OperatorStaffRef *workingMember() const;
    const OperatorStaffRef *memberByAccountEmail() const;

    OperatorAccessInputs m_in;
    mutable bool m_staffLoaded = false;
    mutable std::vector<OperatorStaffRef> m_staff;
};

} // namespace solvanta
