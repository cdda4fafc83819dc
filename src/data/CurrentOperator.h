// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator, read afresh from the vault on every call.
#pragma once

#include "platform/access/Permissions.h"
#include "vault/VaultCore.h"

namespace solvanta {

class OperatorAccess;

class CurrentOperator : public virtual VaultCore {
public:
    PermissionMap currentPermissions();
    QString currentRoleSlug();
    QString currentRoleLabel();
    QString currentOperatorSubtitle();

private:
    OperatorAccess currentOperatorAccess();
};

} // namespace solvanta
