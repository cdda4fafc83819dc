/*
 * Builds the table owners on one vault core, then gives that core the encrypted columns they
 * declare. The column list comes from a static function, so it needs no built owner. Clearing a
 * business's rows matches a table name to its owner, which deletes them in the caller's scope; no
 * commit is made here, so that stays with the caller.
 */
#include "data/tables/DataTables.h"

#include "data/desks/ServiceQueueTable.h"

#include <cstring>

namespace solvanta {

// Members are built in the order the class declares them, not the order written here. The versions
// member is declared first, so it exists before inventory and customers receive it, and it
// outlives the reference customers keeps.
DataTables::DataTables(VaultCore &core)
    : versions(core), reads(core), documents(core), inventory(core, versions), customers(core, versions), serials(core),
      journals(core), vendors(core), expenseBills(core), ledgerAccounts(core), fxRates(core), zReports(core),
      campaigns(core), feedback(core), categories(core),
      staff(core), roles(core), departments(core), positions(core), attendances(core), tasks(core),
      leaveRequests(core), payroll(core)
{
    core.addSealedColumns(sealedColumns());
}

std::vector<std::pair<QString, QString>> DataTables::sealedColumns()
{
    std::vector<std::pair<QString, QString>> out;
    const auto add = [&out](const std::vector<SealedColumn> &columns) {
        for (const SealedColumn &c : columns)
            out.emplace_back(c.table, c.column);
    };
    add(sealedColumnsOf<FinancialDocument>());
    add(sealedColumnsOf<InventoryItem>());
    add(sealedColumnsOf<Customer>());
    add(sealedColumnsOf<ProductSerial>());
    add(sealedColumnsOf<JournalEntry>());
    add(sealedColumnsOf<Vendor>());
    add(sealedColumnsOf<ExpenseBill>());
    add(sealedColumnsOf<PromotionCampaign>());
    add(ZReportsTable::sealedColumns());
    add(FeedbackTable::sealedColumns());
    add(sealedColumnsOf<StaffMember>());
    // Payroll names its single sealed column through a constant, so the pair is put together by
    // hand.
    add({{PayrollTable::tableName(), QLatin1String(PayrollTable::kPayloadColumn)}});
    // The service queue's table is not a member of this class; its column is added through the
    // constants in its own header.
    add({{QLatin1String(ServiceQueueTable::kTable), QLatin1String(ServiceQueueTable::kSealedColumn)}});
    return out;
}

bool DataTables::clearTenant(WriteScope &scope, const QString &tenantId, const char *table)
{
    // Compares the text, not the pointer, and is case-sensitive; the name must be a non-null,
    // terminated string.
    const auto is = [table](const char *name) { return std::strcmp(table, name) == 0; };
    if (is("documents")) return documents.clearTenant(scope, tenantId);
    // The references are a second table of the documents owner, with a delete of their own.
    if (is("document_payment_refs")) return documents.clearTenantReferences(scope, tenantId);
    if (is("inventory_items")) return inventory.clearTenant(scope, tenantId);
    if (is("inventory_categories")) return categories.clearTenant(scope, tenantId);
    if (is("product_serials")) return serials.clearTenant(scope, tenantId);
    if (is("customers")) return customers.clearTenant(scope, tenantId);
    if (is("vendors")) return vendors.clearTenant(scope, tenantId);
    if (is("ledger_accounts")) return ledgerAccounts.clearTenant(scope, tenantId);
    // The name must match exactly: "expense_bills" would miss this branch and end in false.
    if (is("expenses_bills")) return expenseBills.clearTenant(scope, tenantId);
    if (is("journal_entries")) return journals.clearTenant(scope, tenantId);
    if (is("z_reports")) return zReports.clearTenant(scope, tenantId);
    if (is("campaigns")) return campaigns.clearTenant(scope, tenantId);
    if (is("customer_feedback")) return feedback.clearTenant(scope, tenantId);
    if (is("staff_members")) return staff.clearTenant(scope, tenantId);
    if (is("departments")) return departments.clearTenant(scope, tenantId);
    if (is("positions")) return positions.clearTenant(scope, tenantId);
    if (is("roles")) return roles.clearTenant(scope, tenantId);
    if (is("attendances")) return attendances.clearTenant(scope, tenantId);
    if (is("tasks")) return tasks.clearTenant(scope, tenantId);
    if (is("leave_requests")) return leaveRequests.clearTenant(scope, tenantId);
    if (is("payroll_payments")) return payroll.clearTenant(scope, tenantId);
    // No branch matched, so nothing was deleted; a caller cannot tell this from a failed delete.
    return false;
}

} // namespace solvanta
