#include "data/staff/CurrentOperator.h"

#include "data/tables/DataTables.h"
#include "records/access/OperatorAccess.h"

#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

CurrentOperator::CurrentOperator(const DataContext &ctx, RolePort &rolePort, StaffPort &staffPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_rolePort(rolePort), m_staffPort(staffPort)
{
}

OperatorAccess CurrentOperator::currentOperatorAccess(bool withPreview)
{
    const QString tenantId = m_core.currentTenantId();
    const UserProfile user = m_core.loadUserProfile();

    OperatorAccessInputs in;
    in.roles = m_rolePort.listRoles(tenantId);
    if (withPreview) in.roleOverride = m_core.activeRoleOverride();
    in.activeOperatorStaffId = m_core.activeOperatorStaffId();
    in.loadStaff = [this, tenantId] {
        std::vector<OperatorStaffRef> refs;
        for (const StaffMember &m : m_staffPort.listStaffMembers(tenantId))
            refs.push_back({m.id, m.employee_id, m.position, m.role_id, m.role_name, m.email});
        return refs;
    };
    in.accountId = user.id;
    in.accountEmail = user.email;
    in.accountRole = user.role;
    in.customRoleId = user.custom_role_id;
    in.customRoleName = user.custom_role_name;
    return OperatorAccess(std::move(in));
}

OperatorAccess CurrentOperator::memberAccess(const QString &tenantId, const QString &memberId)
{
    OperatorAccessInputs in;
    in.roles = m_rolePort.listRoles(tenantId);
    in.activeOperatorStaffId = memberId.trimmed();
    in.loadStaff = [this, tenantId] {
        std::vector<OperatorStaffRef> refs;
        for (const StaffMember &m : m_staffPort.listStaffMembers(tenantId))
            refs.push_back({m.id, m.employee_id, m.position, m.role_id, m.role_name, m.email});
        return refs;
    };
    // No account of its own: a member who is not found has the cashier's
    // rights at most, never the owner's.
    in.accountId = QStringLiteral("staff:") + memberId.trimmed();
    in.accountRole = QStringLiteral("cashier");
    return OperatorAccess(std::move(in));
}

PermissionMap CurrentOperator::staffMemberPermissions(const QString &tenantId, const QString &memberId)
{
    return memberAccess(tenantId, memberId).permissions();
}

QString CurrentOperator::staffMemberRoleSlug(const QString &tenantId, const QString &memberId)
{
    return memberAccess(tenantId, memberId).roleSlug();
}

PermissionMap CurrentOperator::currentPermissions()
{
    return keptPermissions(false);
}

PermissionMap CurrentOperator::ownPermissions()
{
    return keptPermissions(true);
}

PermissionMap CurrentOperator::keptPermissions(bool own)
{
    QMutexLocker lock(&m_core.mutex());
    // The stamps are read before the rights: a write landing in between
    // moves them again, so what is kept is never older than its stamps say.
    const std::vector<TableStamp> stamps =
        m_tables.versions.tableStamps({"secure_kv", "roles", "staff_members"});
    // A stamp is invalid while the vault is closed or a transaction is open
    // (what it reads may yet be rolled back): the rights are worked out
    // afresh and not kept.
    const bool keepable = stamps[0].valid && stamps[1].valid && stamps[2].valid;
    if (!keepable) {
        m_kept = Kept{};
        return workOutPermissions(own);
    }
    if (!m_kept.valid || !(stamps[0] == m_kept.settings) || !(stamps[1] == m_kept.roles) ||
        !(stamps[2] == m_kept.staff)) {
        m_kept = Kept{};
        m_kept.valid = true;
        m_kept.settings = stamps[0];
        m_kept.roles = stamps[1];
        m_kept.staff = stamps[2];
    }
    std::optional<PermissionMap> &slot = own ? m_kept.own : m_kept.current;
    if (!slot) slot = workOutPermissions(own);
    return *slot;
}

PermissionMap CurrentOperator::workOutPermissions(bool ownOnly)
{
    // A preview shows the workspace as another role would see it, but never
    // opens more than the operator holds: each key takes the lower level.
    if (ownOnly || m_core.activeRoleOverride().isEmpty()) return currentOperatorAccess(false).permissions();
    const PermissionMap previewed = currentOperatorAccess(true).permissions();
    const PermissionMap own = currentOperatorAccess(false).permissions();
    PermissionMap lower;
    for (const PermissionDefinition &def : permissionCatalog())
        lower.insert(def.key, std::min(permissionLevel(previewed, def.key), permissionLevel(own, def.key)));
    return lower;
}

PermissionMap CurrentOperator::permissionsOfMemberRecord(const QString &tenantId, const StaffMember &member)
{
    OperatorAccessInputs in;
    in.roles = m_rolePort.listRoles(tenantId);
    in.activeOperatorStaffId = member.id.isEmpty() ? QStringLiteral("unsaved-member") : member.id;
    const OperatorStaffRef ref{in.activeOperatorStaffId, member.employee_id, member.position, member.role_id,
                               member.role_name, member.email};
    in.loadStaff = [ref] { return std::vector<OperatorStaffRef>{ref}; };
    in.accountId = QStringLiteral("staff:") + in.activeOperatorStaffId;
    in.accountRole = QStringLiteral("cashier");
    return OperatorAccess(std::move(in)).permissions();
}

QString CurrentOperator::currentRoleSlug()
{
    return currentOperatorAccess().roleSlug();
}

QString CurrentOperator::currentRoleLabel()
{
    return currentOperatorAccess().roleLabel();
}

QString CurrentOperator::currentOperatorSubtitle()
{
    return currentOperatorAccess().subtitle();
}

} // namespace solvanta
