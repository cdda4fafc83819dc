// Working as one of the business's stored roles: the role a new business
// gets from the built-in templates, optionally with one right changed by the
// owner in the roles editor, taken on as the owner's role preview.
#pragma once

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"

#include <QTest>

namespace solvanta::test {

// The stored role of `slug`, with `key` set to `level` when a key is given,
// taken on as the owner's role preview.
inline void workAs(VaultDatabase &vault, const QString &slug, const QString &key, int level)
{
    const QString tenant = vault.currentTenantId();
    vault.ensureBuiltInRoles(tenant);
    StaffRole role;
    for (const StaffRole &r : vault.listRoles(tenant))
        if (r.slug == slug) role = r;
    QVERIFY2(!role.id.isEmpty(), qPrintable(slug));
    if (!key.isEmpty()) {
        PermissionMap map = permissionMapFromJson(role.permissions_json);
        setPermissionLevel(map, key, level, true); // as the roles editor sets one key
        role.permissions_json = permissionMapToJson(map);
        QVERIFY(vault.saveRole(role, false));
    }
    vault.setActiveRoleOverride(role.id);
    QCOMPARE(vault.currentRoleSlug(), slug);
}

} // namespace solvanta::test
