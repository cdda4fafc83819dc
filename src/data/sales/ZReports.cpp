#include "data/sales/ZReports.h"

#include "data/store/SequenceNumbers.h"
#include "data/tables/DataTables.h"
#include "records/ValueBounds.h"

#include <QDateTime>

#include <cmath>

#include <algorithm>

namespace solvanta {

ZReports::ZReports(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

QString openingFloatKey(const QString &tenantId)
{
    return QStringLiteral("register_opening_float_") + tenantId;
}

} // namespace

QJsonObject ZReports::zReportPayload(const ZReport &report)
{
    return ZReportsTable::payload(report);
}

std::vector<ZReport> ZReports::listZReports(const QString &tenantId)
{
    return m_tables.zReports.list(tenantId);
}

QString ZReports::currentZPeriodStart(const QString &tenantId)
{
    return currentZPeriodStart(tenantId, m_core.today());
}

QString ZReports::currentZPeriodStart(const QString &tenantId, const QDate &localToday)
{
    QString periodEnd;
    if (m_tables.zReports.latestPeriodEnd(tenantId, &periodEnd)) return periodEnd;
    return QDateTime(localToday, QTime(0, 0)).toUTC().toString(Qt::ISODate);
}

bool ZReports::saveZReport(ZReport &report, bool enqueue, QString *error)
{
    // The chain's last report is read inside the scope, so two closings at
    // once cannot both continue from the same one.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the Z report was not sealed."))) return false;
    if (report.id.isEmpty()) report.id = VaultCore::newUuid();
    if (report.tenant_id.isEmpty()) report.tenant_id = m_core.currentTenantId();
    if (report.created_at.isEmpty()) report.created_at = m_core.nowIso();
    if (report.period_end.isEmpty()) report.period_end = report.created_at;

    // The chain continues from the report with the highest z_seq.
    int lastSeq = 0;
    double lastGrandTotal = 0;
    ZReport last;
    if (m_tables.zReports.latest(report.tenant_id, &last)) {
        lastSeq = last.z_seq;
        lastGrandTotal = last.new_grand_total;
    }
    if (report.z_seq < 1 || report.z_number.isEmpty()) {
        // Above the highest ever sealed, also when the newest row is gone.
        report.z_seq = int(std::max<qint64>(
                           lastSeq, scope.issuedNumberMark(report.tenant_id,
                                                           VaultCore::numberSeriesKey("z_reports", QStringLiteral("Z"))))) +
                       1;
        report.z_number = QStringLiteral("Z-") + padSequence(report.z_seq);
    }
    report.prev_grand_total = lastGrandTotal;
    report.new_grand_total = report.gross_sales + lastGrandTotal;

    if (!m_tables.zReports.insert(scope, report, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Fiscal ") + report.z_number + QStringLiteral(" closed & sealed"));
    return scope.commit(error, QStringLiteral("The Z report could not be sealed."));
}

double ZReports::openingFloat()
{
    bool ok = false;
    const double value =
        m_core.readSecureValue(openingFloatKey(m_core.currentTenantId()), QStringLiteral("0")).toDouble(&ok);
    return ok ? value : 0.0;
}

bool ZReports::setOpeningFloat(double amount)
{
    // The float is cash put in the drawer: a finite amount of 0 or more within
    // the bound. Anything else is refused and the stored float stays as it was.
    if (!valueUsable(amount, ValueRange::NonNegative)) return false;
    const double stored = amount > 0 ? amount : 0.0; // never "-0.00"
    return m_core.writeSecureValue(openingFloatKey(m_core.currentTenantId()),
                                   QString::number(stored, 'f', 2));
}

} // namespace solvanta
