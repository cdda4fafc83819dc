#include "data/staff/AccessRoles.h"

#include "data/tables/DataTables.h"
#include "records/access/RoleTemplates.h"
#include "vault/BusinessScope.h"

namespace solvanta {

AccessRoles::AccessRoles(const DataContext &ctx)
    : m_core(ctx.core), m_roles(ctx.tables.roles), m_departments(ctx.tables.departments),
      m_positions(ctx.tables.positions)
{
}

QString storedRoleSlug(const StaffRole &role)
{
    const QString slug = role.slug.isEmpty() ? roleSlug(role.name) : role.slug;
    if (isFullAccessRoleSlug(slug) && !role.is_system) return QStringLiteral("custom_") + slug;
    return slug;
}

std::vector<StaffRole> AccessRoles::listRoles(const QString &tenantId)
{
    return m_roles.list(tenantId);
}

bool AccessRoles::saveRole(const StaffRole &role, bool enqueue)
{
    return saveRoleRow(role, enqueue, false);
}

bool AccessRoles::saveRoleRow(const StaffRole &role, bool enqueue, bool trustBuiltIn)
{
    StaffRole r = role;
    if (r.id.isEmpty()) r.id = VaultCore::newUuid();
    if (r.tenant_id.isEmpty()) r.tenant_id = m_core.currentTenantId();
    if (r.updated_at.isEmpty()) r.updated_at = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    // Built in only when this desk stored it so; read inside the scope.
    if (!trustBuiltIn) r.is_system = m_roles.storedAsBuiltIn(r.id);
    r.slug = storedRoleSlug(r);
    if (!m_roles.upsert(scope, r, enqueue)) return false;
    scope.dataChanged();
    scope.permissionsChanged();
    scope.committed(QStringLiteral("Role permissions saved"));
    return scope.commit();
}

bool AccessRoles::deleteRole(const QString &tenantId, const QString &roleId)
{
    {
        WriteScope scope(m_core);
        if (!scope.began() || !m_roles.removeCustom(scope, tenantId, roleId)) return false;
        scope.dataChanged();
        scope.permissionsChanged();
        if (!scope.commit()) return false;
    }
    // A preview of a role that no longer exists ends with it.
    if (m_core.activeRoleOverride() == roleId) m_core.setActiveRoleOverride(QString());
    return true;
}

template <class Table, class T> bool AccessRoles::saveNamedRow(Table &table, const T &row, bool enqueue)
{
    // Callers give the id; a row without one would collide with every other such row.
    if (row.id.trimmed().isEmpty()) return false;
    T stored = row;
    if (stored.tenant_id.isEmpty()) stored.tenant_id = m_core.currentTenantId();
    WriteScope scope(m_core);
    if (!scope.began() || !table.upsert(scope, stored, enqueue)) return false;
    scope.dataChanged();
    return scope.commit();
}

std::vector<Department> AccessRoles::listDepartments(const QString &tenantId)
{
    return m_departments.list(tenantId);
}

bool AccessRoles::saveDepartment(const Department &department, bool enqueue)
{
    return saveNamedRow(m_departments, department, enqueue);
}

bool AccessRoles::deleteDepartment(const QString &tenantId, const QString &id)
{
    WriteScope scope(m_core);
    if (!scope.began() || !m_departments.remove(scope, tenantId, id)) return false;
    scope.dataChanged();
    return scope.commit();
}

std::vector<StaffPosition> AccessRoles::listStaffPositions(const QString &tenantId)
{
    return m_positions.list(tenantId);
}

bool AccessRoles::saveStaffPosition(const StaffPosition &position, bool enqueue)
{
    return saveNamedRow(m_positions, position, enqueue);
}

bool AccessRoles::ensureBuiltInRoles(const QString &tenantId, QString *error)
{
    // No business, or another one (whose roles read as none here): nothing to seed.
    if (const QString refusal = businessscope::businessRefusal(m_core, tenantId); !refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    const QString markerKey = QLatin1String(kRbacMigratedKeyPrefix) + tenantId;
    // Seeding acts only on what it could read: a read that fails (a busy or
    // failing disk) must not make edited roles look missing or unmigrated.
    int roleCount = 0;
    int departmentCount = 0;
    QString marker;
    const auto unread = [error] {
        if (error) *error = QStringLiteral("The business's roles could not be read.");
        return false;
    };
    if (!m_roles.count(tenantId, &roleCount) || !m_departments.count(tenantId, &departmentCount) ||
        !m_core.tryReadSecureValue(markerKey, &marker))
        return unread();
    const std::vector<StaffRole> roles = roleCount > 0 ? listRoles(tenantId) : std::vector<StaffRole>();
    if (roleCount > 0 && roles.empty()) return unread(); // counted, then could not be read
    bool saved = true;
    if (roles.empty()) {
        const QString now = m_core.nowIso();
        for (StaffRole role : builtInRoleTemplates(tenantId)) {
            role.updated_at = now;
            saved = saveRoleRow(role, false, true) && saved;
        }
        saved = m_core.writeSecureValue(markerKey, QStringLiteral("true")) && saved;
    } else if (marker != QLatin1String("true")) {
        // Once per business the built-in roles are brought to the current defaults; later edits stay.
        for (const StaffRole &role : roles) {
            if (!isBuiltInRoleSlug(role.slug)) continue;
            StaffRole updated = role;
            updated.permissions_json = permissionMapToJson(defaultPermissionsForRole(role.slug));
            saved = saveRole(updated, false) && saved;
        }
        saved = m_core.writeSecureValue(markerKey, QStringLiteral("true")) && saved;
    }
    if (departmentCount == 0) {
        for (const QString &name : defaultDepartmentNames())
            saved = saveDepartment(Department{VaultCore::newUuid(), tenantId, name}, false) && saved;
    }
    if (!saved && error) *error = QStringLiteral("The business's built-in roles could not all be saved.");
    return saved;
}

} // namespace solvanta
