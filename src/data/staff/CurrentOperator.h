// Who works this computer and what they may do: the effective permissions, role slug, role label
// and subtitle of the current operator.
//
// The operator's rights are asked for on every page switch, every menu and
// before every guarded write, so they are worked out once and kept while the
// tables they are read from (the settings, which hold the signed-in account,
// the active staff operator and a role preview; the roles; the staff) stay as
// they were. Whoever writes one of those tables - this program's own pages, a
// sync pull, a LAN request, a restore, another program on the file - moves
// its stamp (data/tables/TableVersions.h), and the next ask works the rights
// out again, so a right taken away is never granted after the write that took
// it. A sign-out or another business signed in moves every stamp too. The
// role slug, label and subtitle are read afresh on every call.
#pragma once

#include "data/ports/OperatorPort.h"
#include "data/ports/RolePort.h"
#include "data/ports/StaffPort.h"
#include "data/store/DataContext.h"
#include "data/tables/TableVersions.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "vault/VaultCore.h"

#include <optional>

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
    // The rights as the vault holds them now (own: without a role preview).
    PermissionMap workOutPermissions(bool ownOnly);
    // The same, kept while the stamps they were read under hold.
    PermissionMap keptPermissions(bool own);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    RolePort &m_rolePort;
    StaffPort &m_staffPort;

    struct Kept {
        bool valid = false;
        TableStamp settings;
        TableStamp roles;
        TableStamp staff;
        std::optional<PermissionMap> current;
        std::optional<PermissionMap> own;
    };
    Kept m_kept; // under the vault's lock
};

} // namespace solvanta
