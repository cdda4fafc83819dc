#include "records/access/OperatorAccess.h"

#include "records/access/RoleResolution.h"
#include "records/access/RoleTemplates.h"

namespace solvanta {

namespace {

const QString kStaffPrefix = QStringLiteral("staff:");

// The role name of a member for permissions: its role name unless blank, else its position.
QString memberRoleName(const OperatorStaffRef &member)
{
    return member.role_name.trimmed().isEmpty() ? member.position : member.role_name;
}

// Slug and label pick the role name whenever it is not empty, blank or not.
QString memberRoleNameForLabel(const OperatorStaffRef &member)
{
    return member.role_name.isEmpty() ? member.position : member.role_name;
}

// A role reference that names none of the business's roles (deleted, never there, or only a
// name that sounds like one) grants nothing until an owner assigns a role: a role name is not a
// role, and "Admin" must not open everything once the role of that name is gone.
PermissionMap rolePermissionsOrLocked(const std::vector<StaffRole> &roles, const QString &roleRef,
                                      const QString &roleName)
{
    PermissionMap map;
    if (resolveRolePermissions(roles, roleRef, roleName, map)) return map;
    return uniformPermissionMap(Locked);
}

// The roles an assigned reference (a member's role id, an account's custom role id) resolves
// against. When the reference is not blank only the role it names counts, and none when that role
// is gone, so a role name never leads to another role that happens to carry it: a custom "Owner"
// to the built-in owner, a deleted custom "Manager" to the built-in manager. A blank reference
// leaves the role name to find the role.
std::vector<StaffRole> assignedRoles(const std::vector<StaffRole> &roles, const QString &roleRef)
{
    if (roleRef.trimmed().isEmpty()) return roles;
    if (const StaffRole *role = matchRole(roles, roleRef, QString())) return {*role};
    return {};
}

PermissionMap memberPermissions(const std::vector<StaffRole> &roles, const OperatorStaffRef &member)
{
    return rolePermissionsOrLocked(assignedRoles(roles, member.role_id), member.role_id,
                                   memberRoleName(member));
}

} // namespace

OperatorAccess::OperatorAccess(OperatorAccessInputs inputs) : m_in(std::move(inputs)) {}

const std::vector<OperatorStaffRef> &OperatorAccess::staff() const
{
    if (!m_staffLoaded) {
        m_staffLoaded = true;
        if (m_in.loadStaff) m_staff = m_in.loadStaff();
    }
    return m_staff;
}

const OperatorStaffRef *OperatorAccess::findMember(const QString &id) const
{
    for (const OperatorStaffRef &member : staff()) {
        if (member.id == id) return &member;
    }
    return nullptr;
}

const OperatorStaffRef *OperatorAccess::workingMember() const
{
    if (!m_in.activeOperatorStaffId.isEmpty()) {
        if (const OperatorStaffRef *member = findMember(m_in.activeOperatorStaffId)) return member;
    }
    if (m_in.accountId.startsWith(kStaffPrefix)) {
        if (const OperatorStaffRef *member = findMember(m_in.accountId.mid(kStaffPrefix.size())))
            return member;
    }
    return nullptr;
}

const OperatorStaffRef *OperatorAccess::memberByAccountEmail() const
{
    const QString email = m_in.accountEmail.trimmed();
    if (email.isEmpty()) return nullptr;
    for (const OperatorStaffRef &member : staff()) {
        if (member.email.trimmed().compare(email, Qt::CaseInsensitive) != 0) continue;
        if (!member.role_id.trimmed().isEmpty() || !memberRoleName(member).trimmed().isEmpty())
            return &member;
    }
    return nullptr;
}

PermissionMap OperatorAccess::permissions() const
{
    if (!m_in.roleOverride.isEmpty())
        return rolePermissionsOrLocked(m_in.roles, m_in.roleOverride, QString());
    if (const OperatorStaffRef *member = workingMember()) return memberPermissions(m_in.roles, *member);

    const QString roleText = m_in.accountRole.trimmed();
    const QString roleKey = roleText.isEmpty() ? QStringLiteral("owner") : roleText;
    if (!isFullAccessRoleSlug(solvanta::roleSlug(roleKey))) {
        if (!m_in.customRoleId.trimmed().isEmpty() || !m_in.customRoleName.trimmed().isEmpty())
            return rolePermissionsOrLocked(assignedRoles(m_in.roles, m_in.customRoleId), m_in.customRoleId,
                                           m_in.customRoleName);
        if (const OperatorStaffRef *member = memberByAccountEmail())
            return memberPermissions(m_in.roles, *member);
    }
    // The account's own role comes from its signed-in profile (the account holder is the owner
    // when none is stored); without a business role of that name its defaults apply.
    PermissionMap map;
    if (resolveRolePermissions(m_in.roles, roleText, QString(), map)) return map;
    return defaultPermissionsForRole(roleKey);
}

QString OperatorAccess::roleSlug() const
{
    if (!m_in.roleOverride.isEmpty()) return resolveRoleSlug(m_in.roles, m_in.roleOverride, QString());
    if (const OperatorStaffRef *member = workingMember())
        return resolveRoleSlug(assignedRoles(m_in.roles, member->role_id), member->role_id,
                               memberRoleNameForLabel(*member));

    const QString roleKey = m_in.accountRole.isEmpty() ? QStringLiteral("owner") : m_in.accountRole;
    if (solvanta::roleSlug(roleKey) == QLatin1String("owner") ||
        (m_in.customRoleId.isEmpty() && m_in.customRoleName.isEmpty()))
        return resolveRoleSlug(m_in.roles, roleKey, QString());
    return resolveRoleSlug(assignedRoles(m_in.roles, m_in.customRoleId), m_in.customRoleId,
                           m_in.customRoleName);
}

QString OperatorAccess::roleLabel() const
{
    if (!m_in.roleOverride.isEmpty())
        return resolveRoleDisplayName(m_in.roles, m_in.roleOverride, QString()) +
               QStringLiteral(" (Preview)");
    if (const OperatorStaffRef *member = workingMember())
        return resolveRoleDisplayName(assignedRoles(m_in.roles, member->role_id), member->role_id,
                                      memberRoleNameForLabel(*member));

    const QString roleText = m_in.accountRole.trimmed();
    const QString roleKey = roleText.isEmpty() ? QStringLiteral("owner") : roleText;
    if (!isFullAccessRoleSlug(solvanta::roleSlug(roleKey))) {
        if (!m_in.customRoleId.isEmpty() || !m_in.customRoleName.isEmpty())
            return resolveRoleDisplayName(assignedRoles(m_in.roles, m_in.customRoleId), m_in.customRoleId,
                                          m_in.customRoleName);
        if (const OperatorStaffRef *member = memberByAccountEmail())
            return resolveRoleDisplayName(assignedRoles(m_in.roles, member->role_id), member->role_id,
                                          memberRoleName(*member));
    }
    if (!roleText.isEmpty()) return resolveRoleDisplayName(m_in.roles, roleText, QString());
    return QStringLiteral("Owner / Administrator");
}

QString OperatorAccess::subtitle() const
{
    if (!m_in.activeOperatorStaffId.isEmpty()) {
        if (const OperatorStaffRef *member = findMember(m_in.activeOperatorStaffId)) {
            if (!member->employee_id.trimmed().isEmpty()) return member->employee_id.trimmed();
            if (!member->email.trimmed().isEmpty()) return member->email.trimmed();
            if (!member->role_name.isEmpty()) return member->role_name;
            return QStringLiteral("Staff Operator");
        }
    }
    const QString email = m_in.accountEmail.trimmed();
    return email.isEmpty() ? QStringLiteral("Local Workspace") : email;
}

} // namespace solvanta
