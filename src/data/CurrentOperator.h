// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator, read afresh from the vault on every call.
#pragma once

#include "data/AccessRoles.h"
#include "data/StaffDirectory.h"
#include "records/access/Permissions.h"

namespace solvanta {

class OperatorAccess;

class CurrentOperator : public virtual StaffDirectory, public virtual AccessRoles {
public:
    PermissionMap currentPermissions();
    QString currentRoleSlug();
    QString currentRoleLabel();
    QString currentOperatorSubtitle();

private:
    OperatorAccess currentOperatorAccess();
};

} // namespace solvanta
