// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator, read afresh from the vault on every call.
#pragma once

#include "data/ports/OperatorPort.h"
#include "data/ports/RolePort.h"
#include "data/ports/StaffPort.h"
#include "records/access/Permissions.h"
#include "vault/VaultCore.h"

namespace solvanta {

class OperatorAccess;

class CurrentOperator : public virtual VaultCore,
                        public virtual StaffPort,
                        public virtual RolePort,
                        public virtual OperatorPort {
public:
    PermissionMap currentPermissions() override;
    QString currentRoleSlug() override;
    QString currentRoleLabel();
    QString currentOperatorSubtitle();

private:
    OperatorAccess currentOperatorAccess();
};

} // namespace solvanta
