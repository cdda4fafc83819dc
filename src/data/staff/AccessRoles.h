// The access roles of each business (`roles`), its departments and job titles, and the
// one-time seeding of the built-in roles and default departments.
#pragma once

#include "data/ports/RolePort.h"
#include "data/store/DataContext.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"
#include "vault/VaultCore.h"

#include <vector>

namespace solvanta {

inline constexpr char kRbacMigratedKeyPrefix[] = "rbac_v3_migrated:";

class DepartmentsTable;
class PositionsTable;
class RolesTable;

class AccessRoles : public RolePort {
public:
    explicit AccessRoles(const DataContext &ctx);
    // Built-in roles first, then by name.
    std::vector<StaffRole> listRoles(const QString &tenantId) override;
    // Creates or updates a role. The built-in flag is never taken from the record: a new role is
    // always a custom one and an update keeps the stored flag, so a role that arrives from a sync,
    // an import or a restore cannot make itself built in. Only a built-in role may keep a slug
    // that opens everything; any other role saved with one is given a distinct slug so that only
    // its own stored permissions apply.
    bool saveRole(const StaffRole &role, bool enqueue);
    // Deletes a custom role; a built-in role stays. True after a successful commit.
    bool deleteRole(const QString &tenantId, const QString &roleId);

    std::vector<Department> listDepartments(const QString &tenantId);
    bool saveDepartment(const Department &department, bool enqueue);
    // Deletes the business's department; true when the delete ran (also when there was none).
    bool deleteDepartment(const QString &tenantId, const QString &id);
    std::vector<StaffPosition> listStaffPositions(const QString &tenantId);
    bool saveStaffPosition(const StaffPosition &position, bool enqueue);

    // Gives a business the eight built-in roles, stamped with the vault's clock (once resetting
    // their permissions to the current defaults), and the default departments when it has none.
    // False (with the reason) for a business the scope refuses, or a role or
    // department that could not be saved.
    bool ensureBuiltInRoles(const QString &tenantId, QString *error = nullptr);

private:
    // `trustBuiltIn`: the record's built-in flag is this desk's own (the seeding of the built-in
    // roles); otherwise the flag is kept as stored.
    bool saveRoleRow(const StaffRole &role, bool enqueue, bool trustBuiltIn);
    // A department or job title with its id given, in its own scope.
    template <class Table, class T> bool saveNamedRow(Table &table, const T &row, bool enqueue);

private:
    VaultCore &m_core;
    RolesTable &m_roles;
    DepartmentsTable &m_departments;
    PositionsTable &m_positions;
};

// The slug a role is stored under: an empty slug comes from the name, and a full-access slug on
// a role that is not built in becomes "custom_" + that slug.
QString storedRoleSlug(const StaffRole &role);

} // namespace solvanta
