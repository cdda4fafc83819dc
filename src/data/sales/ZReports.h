// Sealed Z reports (end of a register period) and the register opening float.
#pragma once

#include "data/ports/ZPeriodPort.h"
#include "data/store/DataContext.h"
#include "records/ZReport.h"
#include "vault/VaultCore.h"

#include <QDate>

#include <vector>

namespace solvanta {

class ZReports : public ZPeriodPort {
public:
    explicit ZReports(const DataContext &ctx);
    // The tenant's reports (tenant id used as given), highest z_seq first.
    std::vector<ZReport> listZReports(const QString &tenantId);

    // The end of the newest report, else local midnight of today (the
    // business clock's, unless a date is given) in UTC.
    QString currentZPeriodStart(const QString &tenantId);
    QString currentZPeriodStart(const QString &tenantId, const QDate &localToday) override;

    // Completes the record in place (id, tenant, created_at, period_end, the
    // number when none was given, the grand totalizer) and inserts it once.
    // A number the tenant already used is refused.
    bool saveZReport(ZReport &report, bool enqueue, QString *error = nullptr);

    // The current tenant's opening float; 0 when none was set.
    double openingFloat() override;
    // Stores the amount with two decimals. An amount that is not finite, is
    // negative or is beyond the bound is refused (false) and nothing is stored.
    bool setOpeningFloat(double amount) override;

    // The 25-key payload of a report (everything except id, tenant, created_at).
    static QJsonObject zReportPayload(const ZReport &report);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
