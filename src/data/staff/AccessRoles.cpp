#include "data/staff/AccessRoles.h"

#include "records/access/RoleTemplates.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

AccessRoles::AccessRoles(const DataContext &ctx) : m_core(ctx.core) {}

QString storedRoleSlug(const StaffRole &role)
{
    const QString slug = role.slug.isEmpty() ? roleSlug(role.name) : role.slug;
    if (isFullAccessRoleSlug(slug) && !role.is_system) return QStringLiteral("custom_") + slug;
    return slug;
}

std::vector<StaffRole> AccessRoles::listRoles(const QString &tenantId)
{
    std::vector<StaffRole> roles;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return roles;
    SqlStatement stmt(
        m_core.connection(),
        "SELECT id, tenant_id, name, slug, description, is_system, permissions_json, updated_at "
        "FROM roles WHERE tenant_id = ? ORDER BY is_system DESC, name ASC;");
    stmt.bind(1, tenantId);
    while (stmt.next()) {
        StaffRole role;
        role.id = stmt.text(0);
        role.tenant_id = stmt.text(1);
        role.name = stmt.text(2);
        role.slug = stmt.text(3);
        role.description = stmt.text(4);
        role.is_system = stmt.integer(5) != 0;
        role.permissions_json = stmt.text(6);
        role.updated_at = stmt.text(7);
        roles.push_back(std::move(role));
    }
    return roles;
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
    {
        if (!trustBuiltIn) {
            // Built in only when this desk stored it so; read inside the scope.
            SqlStatement stored(scope.connection(), "SELECT is_system FROM roles WHERE id = ? LIMIT 1;");
            stored.bind(1, r.id);
            r.is_system = stored.next() && stored.integer(0) != 0;
        }
        r.slug = storedRoleSlug(r);
        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO roles(id, tenant_id, name, slug, description, is_system, permissions_json, "
            "updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, slug = excluded.slug, "
            "description = excluded.description, is_system = excluded.is_system, "
            "permissions_json = excluded.permissions_json, updated_at = excluded.updated_at;");
        stmt.bind(1, r.id).bind(2, r.tenant_id).bind(3, r.name).bind(4, r.slug).bind(5, r.description);
        stmt.bind(6, r.is_system).bind(7, r.permissions_json).bind(8, r.updated_at);
        if (!stmt.exec()) return false;
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("name"), r.name);
            payload.insert(QStringLiteral("slug"), r.slug);
            payload.insert(QStringLiteral("description"), r.description);
            payload.insert(QStringLiteral("is_system"), r.is_system);
            payload.insert(QStringLiteral("permissions_json"), r.permissions_json);
            if (!scope.enqueueOutbox(r.tenant_id, QStringLiteral("role"), r.id, r.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
    }
    scope.dataChanged();
    scope.permissionsChanged();
    scope.committed(QStringLiteral("Role permissions saved"));
    return scope.commit();
}

bool AccessRoles::deleteRole(const QString &tenantId, const QString &roleId)
{
    {
        WriteScope scope(m_core);
        if (!scope.began()) return false;
        SqlStatement stmt(scope.connection(),
                          "DELETE FROM roles WHERE tenant_id = ? AND id = ? AND is_system = 0;");
        stmt.bind(1, tenantId).bind(2, roleId);
        if (!stmt.exec()) return false;
        scope.dataChanged();
        scope.permissionsChanged();
        if (!scope.commit()) return false;
    }
    // A preview of a role that no longer exists ends with it.
    if (m_core.activeRoleOverride() == roleId) m_core.setActiveRoleOverride(QString());
    return true;
}

std::vector<Department> AccessRoles::listNamedRows(const char *table, const QString &tenantId)
{
    std::vector<Department> rows;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return rows;
    SqlStatement stmt(m_core.connection(),
                      QStringLiteral("SELECT id, tenant_id, name FROM %1 WHERE tenant_id = ? "
                                     "ORDER BY name ASC;")
                          .arg(QLatin1String(table)));
    stmt.bind(1, tenantId);
    while (stmt.next())
        rows.push_back({stmt.text(0), stmt.text(1), stmt.text(2)});
    return rows;
}

bool AccessRoles::saveNamedRow(const char *table, const char *entityType, const Department &row, bool enqueue)
{
    // Callers give the id; a row without one would collide with every other such row.
    if (row.id.trimmed().isEmpty()) return false;
    const QString tenantId = row.tenant_id.isEmpty() ? m_core.currentTenantId() : row.tenant_id;
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    {
        SqlStatement stmt(scope.connection(),
                          QStringLiteral("INSERT INTO %1(id, tenant_id, name) VALUES(?, ?, ?) "
                                         "ON CONFLICT(id) DO UPDATE SET name = excluded.name;")
                              .arg(QLatin1String(table)));
        stmt.bind(1, row.id).bind(2, tenantId).bind(3, row.name);
        if (!stmt.exec()) return false;
        if (enqueue) {
            QJsonObject payload;
            payload.insert(QStringLiteral("name"), row.name);
            if (!scope.enqueueOutbox(tenantId, QString::fromLatin1(entityType), row.id, row.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
    }
    scope.dataChanged();
    return scope.commit();
}

std::vector<Department> AccessRoles::listDepartments(const QString &tenantId)
{
    return listNamedRows("departments", tenantId);
}

bool AccessRoles::saveDepartment(const Department &department, bool enqueue)
{
    return saveNamedRow("departments", "department", department, enqueue);
}

std::vector<StaffPosition> AccessRoles::listStaffPositions(const QString &tenantId)
{
    std::vector<StaffPosition> positions;
    for (const Department &row : listNamedRows("positions", tenantId))
        positions.push_back({row.id, row.tenant_id, row.name});
    return positions;
}

bool AccessRoles::saveStaffPosition(const StaffPosition &position, bool enqueue)
{
    return saveNamedRow("positions", "position", Department{position.id, position.tenant_id, position.name},
                        enqueue);
}

void AccessRoles::ensureBuiltInRoles(const QString &tenantId)
{
    if (tenantId.trimmed().isEmpty()) return;
    const QString markerKey = QLatin1String(kRbacMigratedKeyPrefix) + tenantId;
    // Seeding acts only on what it could read: a read that fails (a busy or
    // failing disk) must not make edited roles look missing or unmigrated.
    int roleCount = 0;
    int departmentCount = 0;
    QString marker;
    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.connection()) return;
        SqlStatement counts(m_core.connection(), "SELECT (SELECT COUNT(*) FROM roles WHERE tenant_id = ?1), "
                                                 "(SELECT COUNT(*) FROM departments WHERE tenant_id = ?1);");
        counts.bind(1, tenantId);
        if (counts.step() != SQLITE_ROW) return;
        roleCount = counts.integer(0);
        departmentCount = counts.integer(1);
        if (!m_core.tryReadSecureValue(markerKey, &marker)) return;
    }
    const std::vector<StaffRole> roles = roleCount > 0 ? listRoles(tenantId) : std::vector<StaffRole>();
    if (roleCount > 0 && roles.empty()) return; // counted, then could not be read
    if (roles.empty()) {
        for (const StaffRole &role : builtInRoleTemplates(tenantId))
            saveRoleRow(role, false, true);
        m_core.writeSecureValue(markerKey, QStringLiteral("true"));
    } else if (marker != QLatin1String("true")) {
        // Once per business the built-in roles are brought to the current defaults; later edits stay.
        for (const StaffRole &role : roles) {
            if (!isBuiltInRoleSlug(role.slug)) continue;
            StaffRole updated = role;
            updated.permissions_json = permissionMapToJson(defaultPermissionsForRole(role.slug));
            saveRole(updated, false);
        }
        m_core.writeSecureValue(markerKey, QStringLiteral("true"));
    }
    if (departmentCount == 0) {
        for (const QString &name : defaultDepartmentNames())
            saveDepartment(Department{VaultCore::newUuid(), tenantId, name}, false);
    }
}

} // namespace solvanta
