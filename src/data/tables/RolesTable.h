// The owners of the roles register's tables: `roles` (the access roles of
// each business), `departments` and `positions` (job titles). Nothing in them
// is sealed. Saves are keyed by the id alone: a record that names another
// business updates the row of that id, which keeps its own business.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(StaffRole, "roles", "role:",
    plain(&StaffRole::id),
    plain(&StaffRole::tenant_id).keptOnUpdate(),
    plain(&StaffRole::name),
    plain(&StaffRole::slug),
    plain(&StaffRole::description),
    plain(&StaffRole::is_system),
    plain(&StaffRole::permissions_json),
    plain(&StaffRole::updated_at))
SOLVANTA_TABLE_COLUMNS(Department, "departments", "department:",
    plain(&Department::id),
    plain(&Department::tenant_id).keptOnUpdate(),
    plain(&Department::name))
SOLVANTA_TABLE_COLUMNS(StaffPosition, "positions", "position:",
    plain(&StaffPosition::id),
    plain(&StaffPosition::tenant_id).keptOnUpdate(),
    plain(&StaffPosition::name))
// clang-format on
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<StaffRole> = OtherBusinessKey::UpdatedKeepingItsBusiness;
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<Department> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<StaffPosition> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;

class RolesTable : public RecordTable<StaffRole> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // Built-in roles first, then by name.
    std::vector<StaffRole> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, StaffRole *out);
    // How many roles the tenant has; false when that could not be read.
    bool count(const QString &tenantId, int *count);
    // Whether the role of this id (of any business) is stored as built in;
    // inside a scope, as the scope sees it.
    bool storedAsBuiltIn(const QString &id);

    // --- writes, in the caller's scope ---
    // The row as given (slug and built-in flag already settled by the
    // caller) and, when asked, its outbox row.
    bool upsert(WriteScope &scope, const StaffRole &role, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const StaffRole &role);
    // Deletes the tenant's role unless it is built in.
    bool removeCustom(WriteScope &scope, const QString &tenantId, const QString &id);
};

// A table of named rows of a business (id, tenant, name), listed by name.
template <class T> class NamedRowsTable : public RecordTable<T> {
public:
    // `entityType` names the rows in the outbox ("department", "position").
    NamedRowsTable(VaultCore &core, const char *entityType)
        : RecordTable<T>(core), m_entityType(QString::fromLatin1(entityType))
    {
    }

    // --- reads (take the vault lock themselves) ---
    std::vector<T> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, T *out);
    // How many rows the tenant has; false when that could not be read.
    bool count(const QString &tenantId, int *count);

    // --- writes, in the caller's scope ---
    // The row and, when asked, its outbox row (its name).
    bool upsert(WriteScope &scope, const T &row, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const T &row);
    // Deletes the tenant's row (another business's row of that id stays).
    bool remove(WriteScope &scope, const QString &tenantId, const QString &id);

private:
    QString m_entityType;
};

extern template class NamedRowsTable<Department>;
extern template class NamedRowsTable<StaffPosition>;

class DepartmentsTable : public NamedRowsTable<Department> {
public:
    explicit DepartmentsTable(VaultCore &core) : NamedRowsTable(core, "department") {}
};

class PositionsTable : public NamedRowsTable<StaffPosition> {
public:
    explicit PositionsTable(VaultCore &core) : NamedRowsTable(core, "position") {}
};

} // namespace solvanta
