#include "data/staff/CurrentOperator.h"

#include "records/access/OperatorAccess.h"

#include <algorithm>

namespace solvanta {

CurrentOperator::CurrentOperator(const DataContext &ctx, RolePort &rolePort, StaffPort &staffPort)
    : m_core(ctx.core), m_rolePort(rolePort), m_staffPort(staffPort)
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
    // A preview shows the workspace as another role would see it, but never
    // opens more than the operator holds: each key takes the lower level.
    if (m_core.activeRoleOverride().isEmpty()) return currentOperatorAccess(false).permissions();
    const PermissionMap previewed = currentOperatorAccess(true).permissions();
    const PermissionMap own = currentOperatorAccess(false).permissions();
    PermissionMap lower;
    for (const PermissionDefinition &def : permissionCatalog())
        lower.insert(def.key, std::min(permissionLevel(previewed, def.key), permissionLevel(own, def.key)));
    return lower;
}

PermissionMap CurrentOperator::ownPermissions()
{
    return currentOperatorAccess(false).permissions();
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
