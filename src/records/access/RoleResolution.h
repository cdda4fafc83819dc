#pragma once

#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <vector>

namespace solvanta {

// Matching a role reference (an id, slug or name) and a role name against a business's roles,
// in list order: per role the reference is tried (id, slug, name ignoring case), then the name.
const StaffRole *matchRole(const std::vector<StaffRole> &roles, const QString &roleRef,
                           const QString &roleName);

// The matched role's slug; else the slug of the name, else of the reference, else empty.
QString resolveRoleSlug(const std::vector<StaffRole> &roles, const QString &roleRef, const QString &roleName);
// The matched role's name; else the trimmed name, else the reference with a capital first letter,
// else "Staff".
QString resolveRoleDisplayName(const std::vector<StaffRole> &roles, const QString &roleRef,
                               const QString &roleName);
// True when a role matched; only then is `out` written.
bool resolveRolePermissions(const std::vector<StaffRole> &roles, const QString &roleRef,
                            const QString &roleName, PermissionMap &out);

} // namespace solvanta
