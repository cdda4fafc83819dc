/*
 * Finds which of a business's roles a stored reference or name points to, and derives a slug,
 * display name or permission map from it. The three resolvers all go through matchRole, so they
 * agree on the role; they differ in what they fall back on when nothing matches.
 */
#include "records/access/RoleResolution.h"

#include "records/access/RoleTemplates.h"

namespace solvanta {

namespace {

bool matchesRole(const StaffRole &role, const QString &trimmed, const QString &slug)
{
    // An empty text would otherwise equal an empty id, slug or name in a role.
    if (trimmed.isEmpty()) return false;
    return trimmed == role.id || slug == role.slug || role.name.compare(trimmed, Qt::CaseInsensitive) == 0;
}

} // namespace

const StaffRole *matchRole(const std::vector<StaffRole> &roles, const QString &roleRef,
                           const QString &roleName)
{
    const QString ref = roleRef.trimmed();
    const QString name = roleName.trimmed();
    const QString refSlug = ref.isEmpty() ? QString() : roleSlug(ref);
    const QString nameSlug = name.isEmpty() ? QString() : roleSlug(name);
    for (const StaffRole &role : roles) {
        // List order comes first: an earlier role matched by name beats a later one matched by id.
        // The pointer refers into the caller's vector and lasts only until that vector changes or
        // goes away.
        if (matchesRole(role, ref, refSlug) || matchesRole(role, name, nameSlug)) return &role;
    }
    return nullptr;
}

QString resolveRoleSlug(const std::vector<StaffRole> &roles, const QString &roleRef, const QString &roleName)
{
    if (const StaffRole *role = matchRole(roles, roleRef, roleName)) return role->slug;
    const QString name = roleName.trimmed();
    if (!name.isEmpty()) return roleSlug(name);
    const QString ref = roleRef.trimmed();
    if (!ref.isEmpty()) return roleSlug(ref);
    return QString();
}

QString resolveRoleDisplayName(const std::vector<StaffRole> &roles, const QString &roleRef,
                               const QString &roleName)
{
    if (const StaffRole *role = matchRole(roles, roleRef, roleName)) return role->name;
    const QString name = roleName.trimmed();
    if (!name.isEmpty()) return name;
    const QString ref = roleRef.trimmed();
    if (!ref.isEmpty()) return ref.left(1).toUpper() + ref.mid(1);
    return QStringLiteral("Staff");
}

bool resolveRolePermissions(const std::vector<StaffRole> &roles, const QString &roleRef,
                            const QString &roleName, PermissionMap &out)
{
    const StaffRole *role = matchRole(roles, roleRef, roleName);
    if (!role) return false;
    out = storedRolePermissions(*role);
    return true;
}

} // namespace solvanta
