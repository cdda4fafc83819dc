// The owner of `z_reports`: the only code that writes a sealed Z report. A
// report is inserted once and never changed. Its identity, period and number
// are plain columns; every figure is kept in one payload sealed under
// "zrep:" + its id (the whole report but its id, business and created_at).
#pragma once

#include "data/tables/RecordTable.h"
#include "records/ZReport.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(ZReport, "z_reports", "zrep:",
    plain(&ZReport::id),
    plain(&ZReport::tenant_id).keptOnUpdate(),
    plain(&ZReport::z_seq),
    plain(&ZReport::z_number),
    plain(&ZReport::period_start),
    plain(&ZReport::period_end),
    plain(&ZReport::closed_by),
    plain(&ZReport::currency),
    plain(&ZReport::created_at).keptOnUpdate())
// clang-format on

class ZReportsTable : public RecordTable<ZReport> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's reports, highest z_seq first. A payload that cannot be
    // opened lists the report with its columns and zero figures.
    std::vector<ZReport> list(const QString &tenantId);
    // The tenant's report with the highest z_seq, read now (inside a scope:
    // as the scope sees it); false when there is none.
    bool latest(const QString &tenantId, ZReport *out);
    // The end of that report's period, without opening its payload.
    bool latestPeriodEnd(const QString &tenantId, QString *periodEnd);

    // --- writes, in the caller's scope ---
    // Inserts the completed report and, with `enqueue`, its outbox row
    // ("create", with its payload). A number or id already stored is refused,
    // with the reason in *error.
    bool insert(WriteScope &scope, const ZReport &report, bool enqueue, QString *error);

    // The 25-key payload of a report (everything except id, tenant, created_at).
    static QJsonObject payload(const ZReport &report);
    // The encrypted columns of the table: the payload.
    static std::vector<SealedColumn> sealedColumns();

private:
    ZReport readReport(const SqlStatement &q) const;
};

} // namespace solvanta
