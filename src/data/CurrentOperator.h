// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator, read afresh from the vault on every call.
#pragma once

#include "data/AccessRoles.h"
#include "data/StaffDirectory.h"
#include "platform/access/Permissions.h"

namespace solvanta {

class OperatorAccess;

class CurrentOperator : public virtual StaffDirectory, public virtual AccessRoles {
public:
    PermissionMap currentPermissions();
    QString currentRoleSlug();
    QString currentRoleLabel();
    QString currentOperatorSubtitle();

    // The permissions and role slug a staff member works with at the till, whoever is signed in.
    PermissionMap staffMemberPermissions(const QString &tenantId, const QString &memberId);
    QString staffMemberRoleSlug(const QString &tenantId, const QString &memberId);

private:
    OperatorAccess currentOperatorAccess();
    OperatorAccess memberAccess(const QString &tenantId, const QString &memberId);
};

} // namespace solvanta
