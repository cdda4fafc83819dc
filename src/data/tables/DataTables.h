// Every table owner of the data layer, built once per vault on its core. The
// domains reach their tables through it; the vault learns the encrypted
// columns of every table from it.
#pragma once

#include "data/tables/CampaignsTable.h"
#include "data/tables/CategoriesTable.h"
#include "data/tables/CustomersTable.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/ExpenseBillsTable.h"
#include "data/tables/FeedbackTable.h"
#include "data/tables/FxRatesTable.h"
#include "data/tables/InventoryTable.h"
#include "data/tables/JournalsTable.h"
#include "data/tables/LedgerAccountsTable.h"
#include "data/tables/SerialsTable.h"
#include "data/tables/RolesTable.h"
#include "data/tables/StaffActivityTables.h"
#include "data/tables/StaffTable.h"
#include "data/tables/TableReads.h"
#include "data/tables/TableVersions.h"
#include "data/tables/VendorsTable.h"
#include "data/tables/ZReportsTable.h"

#include <utility>
#include <vector>

namespace solvanta {

class DataTables {
public:
    explicit DataTables(VaultCore &core);
    DataTables(const DataTables &) = delete;
    DataTables &operator=(const DataTables &) = delete;

    TableVersions versions;
    // The read queries across tables of the figures.
    TableReads reads;
    DocumentsTable documents;
    InventoryTable inventory;
    CustomersTable customers;
    SerialsTable serials;
    JournalsTable journals;
    VendorsTable vendors;
    ExpenseBillsTable expenseBills;
    LedgerAccountsTable ledgerAccounts;
    FxRatesTable fxRates;
    ZReportsTable zReports;
    CampaignsTable campaigns;
    FeedbackTable feedback;
    CategoriesTable categories;
    // The staff register's tables.
    StaffTable staff;
    RolesTable roles;
    DepartmentsTable departments;
    PositionsTable positions;
    AttendancesTable attendances;
    TasksTable tasks;
    LeaveRequestsTable leaveRequests;
    PayrollTable payroll;

    // Deletes every row the tenant has in the business table `table` (one of
    // this program's own table names), through its owner, in the caller's
    // scope: a reset of the business. False when the delete failed or the
    // table is not one the owners know.
    bool clearTenant(WriteScope &scope, const QString &tenantId, const char *table);

    // (table, column) of every encrypted column the owners declare.
    static std::vector<std::pair<QString, QString>> sealedColumns();
};

} // namespace solvanta
