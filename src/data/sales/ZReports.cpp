#include "data/sales/ZReports.h"

#include "data/store/SequenceNumbers.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>

#include <sqlite3.h>

#include <cmath>

namespace solvanta {

ZReports::ZReports(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

QString openingFloatKey(const QString &tenantId)
{
    return QStringLiteral("register_opening_float_") + tenantId;
}

} // namespace

QJsonObject ZReports::zReportPayload(const ZReport &report)
{
    QJsonObject payload = writeRecord(report);
    payload.remove(QLatin1String("id"));
    payload.remove(QLatin1String("tenant_id"));
    payload.remove(QLatin1String("created_at"));
    return payload;
}

std::vector<ZReport> ZReports::listZReports(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    std::vector<ZReport> reports;
    if (!m_core.connection()) return reports;
    SqlStatement q(m_core.connection(),
                   "SELECT id, tenant_id, z_seq, z_number, period_start, period_end, closed_by, "
                   "currency, payload_enc, created_at FROM z_reports WHERE tenant_id = ? "
                   "ORDER BY z_seq DESC;");
    q.bind(1, tenantId);
    while (q.next()) {
        const QString id = q.text(0);
        // An unreadable payload lists the report with its columns and zero figures.
        const QString payloadText = m_core.decryptField(q.text(8), QStringLiteral("zrep:") + id);
        ZReport r = readRecord<ZReport>(QJsonDocument::fromJson(payloadText.toUtf8()).object());
        r.id = id;
        r.tenant_id = q.text(1);
        r.z_seq = q.integer(2);
        r.z_number = q.text(3);
        r.period_start = q.text(4);
        r.period_end = q.text(5);
        r.closed_by = q.text(6);
        r.currency = q.text(7);
        r.created_at = q.text(9);
        reports.push_back(std::move(r));
    }
    return reports;
}

QString ZReports::currentZPeriodStart(const QString &tenantId)
{
    return currentZPeriodStart(tenantId, m_core.today());
}

QString ZReports::currentZPeriodStart(const QString &tenantId, const QDate &localToday)
{
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.connection()) {
            SqlStatement q(
                m_core.connection(),
                "SELECT period_end FROM z_reports WHERE tenant_id = ? ORDER BY z_seq DESC LIMIT 1;");
            q.bind(1, tenantId);
            if (q.next()) return q.text(0);
        }
    }
    return QDateTime(localToday, QTime(0, 0)).toUTC().toString(Qt::ISODate);
}

bool ZReports::saveZReport(ZReport &report, bool enqueue, QString *error)
{
    {
        // The chain's last report is read inside the scope, so two closings at
        // once cannot both continue from the same one.
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; the Z report was not sealed.")))
            return false;
        sqlite3 *db = scope.connection();
        if (report.id.isEmpty()) report.id = VaultCore::newUuid();
        if (report.tenant_id.isEmpty()) report.tenant_id = m_core.currentTenantId();
        if (report.created_at.isEmpty()) report.created_at = m_core.nowIso();
        if (report.period_end.isEmpty()) report.period_end = report.created_at;

        // The chain continues from the report with the highest z_seq.
        int lastSeq = 0;
        double lastGrandTotal = 0;
        {
            SqlStatement q(db, "SELECT z_seq, payload_enc, id FROM z_reports WHERE tenant_id = ? "
                               "ORDER BY z_seq DESC LIMIT 1;");
            q.bind(1, report.tenant_id);
            if (q.next()) {
                lastSeq = q.integer(0);
                const QString text = m_core.decryptField(q.text(1), QStringLiteral("zrep:") + q.text(2));
                lastGrandTotal = readRecord<ZReport>(QJsonDocument::fromJson(text.toUtf8()).object()).new_grand_total;
            }
        }
        if (report.z_seq < 1 || report.z_number.isEmpty()) {
            report.z_seq = lastSeq + 1;
            report.z_number = QStringLiteral("Z-") + padSequence(report.z_seq);
        }
        report.prev_grand_total = lastGrandTotal;
        report.new_grand_total = report.gross_sales + lastGrandTotal;

        const QJsonObject payload = zReportPayload(report);
        bool sealed = false;
        const QString payloadEnc =
            m_core.encryptField(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)),
                                QStringLiteral("zrep:") + report.id, &sealed);
        if (!sealed) {
            if (error) *error = QStringLiteral("The Z report could not be encrypted.");
            return false;
        }
        SqlStatement insert(db, "INSERT INTO z_reports(id, tenant_id, z_seq, z_number, period_start, period_end, "
                                "closed_by, currency, payload_enc, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        insert.bind(1, report.id)
            .bind(2, report.tenant_id)
            .bind(3, report.z_seq)
            .bind(4, report.z_number)
            .bind(5, report.period_start)
            .bind(6, report.period_end)
            .bind(7, report.closed_by)
            .bind(8, report.currency)
            .bind(9, payloadEnc)
            .bind(10, report.created_at);
        if (!insert.exec()) {
            if (error) {
                if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_CONSTRAINT)
                    *error = QStringLiteral("%1 is already sealed; a Z report is stored only once.")
                                 .arg(report.z_number);
                else
                    *error = QStringLiteral("The Z report could not be sealed: %1").arg(insert.errorText());
            }
            return false;
        }
        if (enqueue && !scope.enqueueOutbox(report.tenant_id, QStringLiteral("z_report"), report.id,
                                            report.id, QStringLiteral("create"), payload)) {
            if (error) *error = QStringLiteral("The Z report could not be queued for sync.");
            return false;
        }
        scope.dataChanged();
        scope.committed(QStringLiteral("Fiscal ") + report.z_number + QStringLiteral(" closed & sealed"));
        return scope.commit(error, QStringLiteral("The Z report could not be sealed."));
    }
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
    const double stored = (amount > 0 && std::isfinite(amount)) ? amount : 0.0;
    return m_core.writeSecureValue(openingFloatKey(m_core.currentTenantId()),
                                   QString::number(stored, 'f', 2));
}

} // namespace solvanta
