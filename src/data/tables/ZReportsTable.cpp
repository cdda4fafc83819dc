/*
 * Stores each Z report as plain columns plus one encrypted JSON payload, and puts the two back
 * together on reading. Insertion builds the payload, seals it under the report's id, writes the
 * row in the caller's scope and may queue the same payload for sync. Reading opens the payload
 * under that id and lays the columns over it. The reads lock the vault mutex themselves and treat
 * a missing connection like a tenant with no reports.
 */
#include "data/tables/ZReportsTable.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

namespace {

// Shared by the insert SQL and sealedColumns(); the SELECT texts spell the name out, so a rename
// has to reach them too.
const QStringList &payloadColumn()
{
    static const QStringList columns{QStringLiteral("payload_enc")};
    return columns;
}

} // namespace

QJsonObject ZReportsTable::payload(const ZReport &report)
{
    QJsonObject payload = writeRecord(report);
    payload.remove(QLatin1String("id"));
    payload.remove(QLatin1String("tenant_id"));
    payload.remove(QLatin1String("created_at"));
    return payload;
}

std::vector<SealedColumn> ZReportsTable::sealedColumns()
{
    return {{tableName(), payloadColumn().first()}};
}

// A row of selectSql() followed by the payload: the figures from the
// payload, then the columns over them.
ZReport ZReportsTable::readReport(const SqlStatement &q) const
{
    const ZReport columns = readRow(q);
    // Result columns count from 0, so the payload selected after the columnCount() table columns
    // sits at exactly that index. A query passed here must keep this order.
    const QString payloadText = open(q.text(columnCount()), sealContext(columns.id));
    ZReport report = readRecord<ZReport>(QJsonDocument::fromJson(payloadText.toUtf8()).object());
    // Copies each declared column over the payload's value; this also brings back the id, tenant
    // and created_at that payload() left out.
    std::apply([&](const auto &...c) { ((report.*(c.member) = columns.*(c.member)), ...); },
               tableColumnsOf<ZReport>);
    return report;
}

std::vector<ZReport> ZReportsTable::list(const QString &tenantId)
{
    std::vector<ZReport> reports;
    QMutexLocker lock(&mutex());
    if (!connection()) return reports;
    SqlStatement q(connection(), QStringLiteral("SELECT %1, payload_enc FROM z_reports WHERE tenant_id = ? "
                                                "ORDER BY z_seq DESC;")
                                     .arg(columnList()));
    q.bind(1, tenantId);
    while (q.next())
        reports.push_back(readReport(q));
    return reports;
}

bool ZReportsTable::latest(const QString &tenantId, ZReport *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(), QStringLiteral("SELECT %1, payload_enc FROM z_reports WHERE tenant_id = ? "
                                                "ORDER BY z_seq DESC LIMIT 1;")
                                     .arg(columnList()));
    q.bind(1, tenantId);
    // *out is left untouched when there is no report.
    if (!q.next()) return false;
    if (out) *out = readReport(q);
    return true;
}

bool ZReportsTable::latestPeriodEnd(const QString &tenantId, QString *periodEnd)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    SqlStatement q(connection(),
                   "SELECT period_end FROM z_reports WHERE tenant_id = ? ORDER BY z_seq DESC LIMIT 1;");
    q.bind(1, tenantId);
    if (!q.next()) return false;
    if (periodEnd) *periodEnd = q.text(0);
    return true;
}

bool ZReportsTable::insert(WriteScope &scope, const ZReport &report, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    // One object serves both the sealed column and the outbox row, so the two hold the same
    // figures.
    const QJsonObject figures = payload(report);
    bool sealed = false;
    const QString payloadEnc = seal(QString::fromUtf8(QJsonDocument(figures).toJson(QJsonDocument::Compact)),
                                    sealContext(report.id), &sealed);
    if (!sealed) return fail(QStringLiteral("The Z report could not be encrypted."));
    static const QString sql = writeSql(false, payloadColumn());
    QString message;
    // The sealed text fills the extra column named to writeSql(), so both lists must keep the same
    // order and length.
    switch (writeRow(scope, sql, report, {payloadEnc}, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::Constraint:
        return fail(
            QStringLiteral("%1 is already sealed; a Z report is stored only once.").arg(report.z_number));
    default:
        return fail(QStringLiteral("The Z report could not be sealed: %1").arg(message));
    }
    if (enqueue && !scope.enqueueOutbox(report.tenant_id, QStringLiteral("z_report"), report.id, report.id,
                                        QStringLiteral("create"), figures))
        return fail(QStringLiteral("The Z report could not be queued for sync."));
    return true;
}

} // namespace solvanta
