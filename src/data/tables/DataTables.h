// Every table owner of the data layer, built once per vault on its core. The
// domains reach their tables through it; the vault learns the encrypted
// columns of every table from it.
#pragma once

#include "data/tables/TableVersions.h"
#include "data/tables/CustomersTable.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/InventoryTable.h"
#include "data/tables/SerialsTable.h"
#include "data/tables/RolesTable.h"
#include "data/tables/StaffActivityTables.h"
#include "data/tables/StaffTable.h"

#include <utility>
#include <vector>

namespace solvanta {

class DataTables {
public:
    explicit DataTables(VaultCore &core);
    DataTables(const DataTables &) = delete;
    DataTables &operator=(const DataTables &) = delete;

    TableVersions versions;
    DocumentsTable documents;
    InventoryTable inventory;
    CustomersTable customers;
    SerialsTable serials;
    // The staff register's tables.
    StaffTable staff;
    RolesTable roles;
    DepartmentsTable departments;
    PositionsTable positions;
    AttendancesTable attendances;
    TasksTable tasks;
    LeaveRequestsTable leaveRequests;
    PayrollTable payroll;

    // (table, column) of every encrypted column the owners declare.
    static std::vector<std::pair<QString, QString>> sealedColumns();
};

} // namespace solvanta
