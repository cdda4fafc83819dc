/*
 * Works out who is acting in the workspace and turns that into permissions, a role slug, a role
 * label and a subtitle. Permissions, slug and label try the sources in the same order: a role
 * override first, then the working staff member, then the signed-in account with its custom role.
 * The first source that applies decides, and a role that can't be resolved ends on default
 * permissions rather than on the next source. The staff list they share is loaded on first need
 * and kept, while the other inputs stay as they were handed to the constructor.
 */
#include "platform/access/OperatorAccess.h"

#include "platform/access/RoleResolution.h"
#include "platform/access/RoleTemplates.h"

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

// A role found among the stored roles wins over the built-in defaults. A member with neither a
// role name nor a position gets the cashier defaults.
PermissionMap memberPermissions(const std::vector<StaffRole> &roles, const OperatorStaffRef &member)
{
    PermissionMap map;
    const QString name = memberRoleName(member);
    if (resolveRolePermissions(roles, member.role_id, name, map)) return map;
    return defaultPermissionsForRole(name.isEmpty() ? QStringLiteral("cashier") : name);
}

} // namespace

OperatorAccess::OperatorAccess(OperatorAccessInputs inputs) : m_in(std::move(inputs)) {}

const std::vector<OperatorStaffRef> &OperatorAccess::staff() const
{
    if (!m_staffLoaded) {
        // Set before the load, so a missing loader or an empty list also counts as loaded and is
        // not asked for again. The list is filled once, which keeps the member pointers handed out
        // below valid for the life of this object.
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
    // An active operator id that matches nobody falls through to the account id. Null means the
    // account itself is acting.
    if (!m_in.activeOperatorStaffId.isEmpty()) {
        if (const OperatorStaffRef *member = findMember(m_in.activeOperatorStaffId)) return member;
    }
    if (m_in.accountId.startsWith(kStaffPrefix)) {
        // Account id "staff:42" looks up the member whose id is "42".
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
        // A matching email without role id, role name or position is passed over and the search
        // goes on, so of two members sharing an address the first one with a role is taken.
        if (!member.role_id.trimmed().isEmpty() || !memberRoleName(member).trimmed().isEmpty())
            return &member;
    }
    return nullptr;
}

PermissionMap OperatorAccess::permissions() const
{
    PermissionMap map;
    if (!m_in.roleOverride.isEmpty()) {
        if (resolveRolePermissions(m_in.roles, m_in.roleOverride, QString(), map)) return map;
        return defaultPermissionsForRole(m_in.roleOverride);
    }
    if (const OperatorStaffRef *member = workingMember()) return memberPermissions(m_in.roles, *member);

    const QString roleText = m_in.accountRole.trimmed();
    const QString roleKey = roleText.isEmpty() ? QStringLiteral("owner") : roleText;
    // Full-access account roles skip this block, so neither a custom role nor a staff record with
    // the same email can replace their permissions.
    if (!isFullAccessRoleSlug(solvanta::roleSlug(roleKey))) {
        if (!m_in.customRoleId.trimmed().isEmpty() || !m_in.customRoleName.trimmed().isEmpty()) {
            if (resolveRolePermissions(m_in.roles, m_in.customRoleId, m_in.customRoleName, map)) return map;
            // The custom role's id stands in when its name is blank. Once either is set, the email
            // match below is not tried.
            return defaultPermissionsForRole(m_in.customRoleName.trimmed().isEmpty() ? m_in.customRoleId
                                                                                     : m_in.customRoleName);
        }
        if (const OperatorStaffRef *member = memberByAccountEmail()) {
            if (resolveRolePermissions(m_in.roles, member->role_id, memberRoleName(*member), map)) return map;
            return defaultPermissionsForRole(memberRoleName(*member));
        }
    }
    if (resolveRolePermissions(m_in.roles, roleText, QString(), map)) return map;
    return defaultPermissionsForRole(roleKey);
}

QString OperatorAccess::roleSlug() const
{
    if (!m_in.roleOverride.isEmpty()) return resolveRoleSlug(m_in.roles, m_in.roleOverride, QString());
    if (const OperatorStaffRef *member = workingMember())
        return resolveRoleSlug(m_in.roles, member->role_id, memberRoleNameForLabel(*member));

    const QString roleKey = m_in.accountRole.isEmpty() ? QStringLiteral("owner") : m_in.accountRole;
    // An owner keeps the owner slug even when a custom role is set. The staff member matching the
    // account email plays no part in the slug.
    if (solvanta::roleSlug(roleKey) == QLatin1String("owner") ||
        (m_in.customRoleId.isEmpty() && m_in.customRoleName.isEmpty()))
        return resolveRoleSlug(m_in.roles, roleKey, QString());
    return resolveRoleSlug(m_in.roles, m_in.customRoleId, m_in.customRoleName);
}

QString OperatorAccess::roleLabel() const
{
    if (!m_in.roleOverride.isEmpty())
        return resolveRoleDisplayName(m_in.roles, m_in.roleOverride, QString()) +
               QStringLiteral(" (Preview)");
    if (const OperatorStaffRef *member = workingMember())
        return resolveRoleDisplayName(m_in.roles, member->role_id, memberRoleNameForLabel(*member));

    const QString roleText = m_in.accountRole.trimmed();
    const QString roleKey = roleText.isEmpty() ? QStringLiteral("owner") : roleText;
    if (!isFullAccessRoleSlug(solvanta::roleSlug(roleKey))) {
        if (!m_in.customRoleId.isEmpty() || !m_in.customRoleName.isEmpty())
            return resolveRoleDisplayName(m_in.roles, m_in.customRoleId, m_in.customRoleName);
        if (const OperatorStaffRef *member = memberByAccountEmail())
            return resolveRoleDisplayName(m_in.roles, member->role_id, memberRoleName(*member));
    }
    // A blank account role skips the lookup and gets the fixed label below.
    if (!roleText.isEmpty()) return resolveRoleDisplayName(m_in.roles, roleText, QString());
    return QStringLiteral("Owner / Administrator");
}

QString OperatorAccess::subtitle() const
{
    // Only the active operator id counts here; a "staff:" account without one shows its account
    // email.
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
