#pragma once

#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <QJsonObject>
#include <QStringList>
#include <vector>

#include <optional>

namespace solvanta {

// Lower-case ASCII letters, digits and single inner underscores; "custom_role" when nothing is left.
QString roleSlug(const QString &nameOrId);

// The eight ids of the roles every business receives.
const QStringList &builtInRoleSlugs();
bool isBuiltInRoleSlug(const QString &slug);
// Slugs that open everything without looking at stored permissions.
bool isFullAccessRoleSlug(const QString &slug);

PermissionMap defaultPermissionsForRole(const QString &roleNameOrSlug);
std::vector<StaffRole> builtInRoleTemplates(const QString &tenantId);
StaffRole makeBuiltInRole(const QString &tenantId, const QString &timestamp, const QString &name,
                          const QString &slug, const QString &description, bool isSystem);
QStringList defaultDepartmentNames();

QString permissionMapToJson(const PermissionMap &map);
QJsonObject permissionMapToJsonObject(const PermissionMap &map);
// Anything that is not a non-empty JSON object naming catalogue keys (empty or blank text, text
// that is not JSON, an array, null, an empty object, an object of foreign keys only) reads as every
// key Locked: a stored map that says nothing grants nothing.
PermissionMap permissionMapFromJson(const QString &text);
PermissionMap permissionMapFromJsonObject(const QJsonObject &object);

// The map stored text describes, or nothing when the text is blank, not a JSON object, or an
// empty object: callers decide what such a role may do instead of granting everything.
std::optional<PermissionMap> parseStoredPermissionMap(const QString &text);

// What a stored role grants. Only the built-in owner role (flagged built in by this desk, with the
// owner slug) opens everything without looking at its stored map; every other role gets its
// stored map, and a map that is blank or unreadable gives every key Locked.
PermissionMap storedRolePermissions(const StaffRole &role);

} // namespace solvanta
