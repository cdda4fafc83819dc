#include "data/tables/DataTables.h"

namespace solvanta {

DataTables::DataTables(VaultCore &core)
    : versions(core), documents(core), inventory(core, versions), customers(core, versions), serials(core),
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
    add(sealedColumnsOf<StaffMember>());
    add({{PayrollTable::tableName(), QLatin1String(PayrollTable::kPayloadColumn)}});
    // Tables whose writers still live with their domains.
    for (const auto &[table, column] : {std::pair{"z_reports", "payload_enc"},
                                        {"campaigns", "message_enc"},
                                        {"customer_feedback", "payload_enc"},
                                        {"vendors", "phone_enc"},
                                        {"vendors", "email_enc"},
                                        {"vendors", "tax_id_enc"},
                                        {"vendors", "notes_enc"},
                                        {"expenses_bills", "notes_enc"},
                                        {"journal_entries", "memo_enc"},
                                        {"journal_entries", "lines_enc"}})
        out.emplace_back(QString::fromLatin1(table), QString::fromLatin1(column));
    return out;
}

} // namespace solvanta
