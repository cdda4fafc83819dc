#include "data/tables/DataTables.h"

#include <cstring>

namespace solvanta {

DataTables::DataTables(VaultCore &core)
    : versions(core), documents(core), inventory(core, versions), customers(core, versions), serials(core),
      journals(core), vendors(core), expenseBills(core), ledgerAccounts(core), fxRates(core), zReports(core),
      campaigns(core), feedback(core), categories(core)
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
    // Tables whose writers still live with their domains.
    for (const auto &[table, column] : {std::pair{"staff_members", "phone_enc"},
                                        {"staff_members", "salary_enc"},
                                        {"staff_members", "email_enc"},
                                        {"staff_members", "national_id_enc"},
                                        {"staff_members", "emergency_contact_enc"},
                                        {"staff_members", "login_pin_hash"},
                                        {"payroll_payments", "payload_enc"}})
        out.emplace_back(QString::fromLatin1(table), QString::fromLatin1(column));
    return out;
}

namespace {

// TRANSITIONAL: the staff tables, cleared here until they have owners.
constexpr const char *kStaffTables[] = {"staff_members", "departments", "positions",      "roles",
                                        "attendances",   "tasks",       "leave_requests", "payroll_payments"};

} // namespace

bool DataTables::clearTenant(WriteScope &scope, const QString &tenantId, const char *table)
{
    const auto is = [table](const char *name) { return std::strcmp(table, name) == 0; };
    if (is("documents")) return documents.clearTenant(scope, tenantId);
    if (is("document_payment_refs")) return documents.clearTenantReferences(scope, tenantId);
    if (is("inventory_items")) return inventory.clearTenant(scope, tenantId);
    if (is("inventory_categories")) return categories.clearTenant(scope, tenantId);
    if (is("product_serials")) return serials.clearTenant(scope, tenantId);
    if (is("customers")) return customers.clearTenant(scope, tenantId);
    if (is("vendors")) return vendors.clearTenant(scope, tenantId);
    if (is("ledger_accounts")) return ledgerAccounts.clearTenant(scope, tenantId);
    if (is("expenses_bills")) return expenseBills.clearTenant(scope, tenantId);
    if (is("journal_entries")) return journals.clearTenant(scope, tenantId);
    if (is("z_reports")) return zReports.clearTenant(scope, tenantId);
    if (is("campaigns")) return campaigns.clearTenant(scope, tenantId);
    if (is("customer_feedback")) return feedback.clearTenant(scope, tenantId);
    for (const char *staffTable : kStaffTables) {
        if (!is(staffTable)) continue;
        SqlStatement q(scope.connection(),
                       QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(staffTable)));
        q.bind(1, tenantId);
        return q.exec();
    }
    return false;
}

} // namespace solvanta
