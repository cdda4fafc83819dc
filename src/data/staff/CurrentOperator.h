// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator, read afresh from the vault on every call.
#pragma once

#include "data/ports/OperatorPort.h"
#include "data/ports/RolePort.h"
#include "data/ports/StaffPort.h"
#include "data/store/DataContext.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "vault/VaultCore.h"

namespace solvanta {

class OperatorAccess;

class CurrentOperator : public OperatorPort {
public:
    CurrentOperator(const DataContext &ctx, RolePort &rolePort, StaffPort &staffPort);
    PermissionMap currentPermissions() override;
    QString currentRoleSlug() override;
    QString currentRoleLabel();
    QString currentOperatorSubtitle();

    // The permissions and role slug a staff member works with at the till, whoever is signed in.
    PermissionMap staffMemberPermissions(const QString &tenantId, const QString &memberId) override;
    QString staffMemberRoleSlug(const QString &tenantId, const QString &memberId) override;
    // The operator's own rights, ignoring a role preview.
    PermissionMap ownPermissions();
    // The rights a member record would work with once saved as it is (its
    // role id or name), before it is stored.
    PermissionMap permissionsOfMemberRecord(const QString &tenantId, const StaffMember &member);

private:
    OperatorAccess currentOperatorAccess(bool withPreview = true);
    OperatorAccess memberAccess(const QString &tenantId, const QString &memberId);

private:
    VaultCore &m_core;
    RolePort &m_rolePort;
    StaffPort &m_staffPort;
};

} // namespace solvanta
