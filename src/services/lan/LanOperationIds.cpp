/*
 * Remembers applied operation ids in one table per source, inside the caller's write scope, so an
 * id is kept or lost together with the change it belongs to. A caller first asks
 * lanOperationSeen(), which also moves a stored list into the tables, and files a new id with
 * noteLanOperation(). Database errors mark the scope as failed.
 */
#include "services/lan/LanOperationIds.h"

#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace solvanta {

namespace {

QString legacyKey(const QString &tenantId)
{
    return QStringLiteral("edge_cluster_op_ids_") + tenantId;
}

// The SQL compares these times as text. That follows the order of time only because each is UTC in
// the same fixed-width form, so everything written to or compared with `seen_at` must pass through
// here.
QString stamp(const QDateTime &utc)
{
    return utc.toUTC().toString(Qt::ISODateWithMs);
}

// The statements of each source's table.
const char *insertSql(LanOperationSource source)
{
    // An id filed again does not clash with its row but renews its sequence number and time.
    return source == LanOperationSource::Phone
               ? "INSERT INTO lan_phone_operation_ids(tenant_id, op_id, seq, seen_at) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(tenant_id, op_id) DO UPDATE SET seq = excluded.seq, seen_at = excluded.seen_at;"
               : "INSERT INTO lan_operation_ids(tenant_id, op_id, seq, seen_at) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(tenant_id, op_id) DO UPDATE SET seq = excluded.seq, seen_at = excluded.seen_at;";
}

const char *selectSql(LanOperationSource source)
{
    return source == LanOperationSource::Phone
               ? "SELECT seq FROM lan_phone_operation_ids WHERE tenant_id = ? AND op_id = ? AND seen_at >= ?;"
               : "SELECT seq FROM lan_operation_ids WHERE tenant_id = ? AND op_id = ? AND seen_at >= ?;";
}

const char *forgetSql(LanOperationSource source)
{
    return source == LanOperationSource::Phone
               ? "DELETE FROM lan_phone_operation_ids WHERE tenant_id = ? AND seen_at < ?;"
               : "DELETE FROM lan_operation_ids WHERE tenant_id = ? AND seen_at < ?;";
}

bool insertId(WriteScope &scope, LanOperationSource source, const QString &tenantId, const QString &opId, qint64 seq,
              const QString &at)
{
    SqlStatement q(scope.connection(), insertSql(source));
    q.bind(1, tenantId).bind(2, opId).bind(3, seq).bind(4, at);
    if (q.exec()) return true;
    scope.fail();
    return false;
}

// The list an earlier build kept, moved into the tables once (a phone's id by
// its missing sequence number).
bool adoptStoredList(WriteScope &scope, const QString &tenantId)
{
    const QString key = legacyKey(tenantId);
    const QString text = scope.core().readSecureValue(key).trimmed();
    if (text.isEmpty()) return true;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        const QString op = o.value(QStringLiteral("op_id")).toString();
        if (op.isEmpty()) continue;
        const QDateTime at = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
        const qint64 seq = o.value(QStringLiteral("seq")).toInteger();
        // An entry with seq 7 goes to the terminals' table, one without a seq reads as 0 and goes
        // to the phones'. An entry with no readable time counts as seen now, so it is kept for the
        // full term.
        if (!insertId(scope, seq > 0 ? LanOperationSource::Terminal : LanOperationSource::Phone, tenantId, op, seq,
                      at.isValid() ? stamp(at) : stamp(scope.clock().currentUtc())))
            return false;
    }
    // The setting goes in the same scope as the inserts. Were it left behind, each lookup would
    // adopt it again and put its old times over newer rows.
    if (scope.deleteSetting(key)) return true;
    scope.fail();
    return false;
}

} // namespace

// False means either not seen or failed, so the caller must check scope.failed() before applying
// the change. Even a lookup that finds the id may have moved the list, which lasts only if the
// scope is committed.
bool lanOperationSeen(WriteScope &scope, LanOperationSource source, const QString &tenantId, const QString &opId,
                      qint64 *seq)
{
    if (!adoptStoredList(scope, tenantId)) return false;
    // The lookup applies the age limit itself, since old rows stay until the next id of that
    // source is filed. An id exactly 30 days old still counts here and is not deleted by
    // forgetSql().
    const QString cutoff = stamp(scope.clock().currentUtc().addDays(-kLanOperationIdDays));
    SqlStatement q(scope.connection(), selectSql(source));
    q.bind(1, tenantId).bind(2, opId).bind(3, cutoff);
    const int rc = q.step();
    if (rc == SQLITE_ROW) {
        if (seq) *seq = q.int64(0);
        return true;
    }
    if (rc != SQLITE_DONE) scope.fail();
    return false;
}

bool noteLanOperation(WriteScope &scope, LanOperationSource source, const QString &tenantId, const QString &opId,
                      qint64 seq)
{
    // One reading of the clock serves both the cutoff and the new row.
    const QDateTime now = scope.clock().currentUtc();
    SqlStatement old(scope.connection(), forgetSql(source));
    old.bind(1, tenantId).bind(2, stamp(now.addDays(-kLanOperationIdDays)));
    if (!old.exec()) {
        scope.fail();
        return false;
    }
    return insertId(scope, source, tenantId, opId, seq, stamp(now));
}

} // namespace solvanta
