/*
 * Answers what the current operator may do and how they are labelled. Each public method has
 * currentOperatorAccess gather the roles, override, active staff id and signed-in profile into a
 * new OperatorAccess, then asks it for one answer. Nothing is kept between calls, so a changed
 * role shows on the next one.
 */
#include "data/CurrentOperator.h"

#include "records/access/OperatorAccess.h"

namespace solvanta {

OperatorAccess CurrentOperator::currentOperatorAccess()
{
    const QString tenantId = currentTenantId();
    const UserProfile user = loadUserProfile();

    OperatorAccessInputs in;
    in.roles = listRoles(tenantId);
    in.roleOverride = activeRoleOverride();
    in.activeOperatorStaffId = activeOperatorStaffId();
    // Passed as a callback, so the staff list is read only if OperatorAccess calls it. It captures
    // this, so the access object must not outlive this one.
    in.loadStaff = [this, tenantId] {
        std::vector<OperatorStaffRef> refs;
        for (const StaffMember &m : listStaffMembers(tenantId))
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

PermissionMap CurrentOperator::currentPermissions()
{
    return currentOperatorAccess().permissions();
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
