#include "data/desks/ServiceQueueTable.h"

#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

#include <sqlite3.h>

namespace solvanta {

namespace {

constexpr char kCreateSql[] =
    "CREATE TABLE IF NOT EXISTS service_queue_tickets ("
    "row_no INTEGER PRIMARY KEY, id TEXT NOT NULL, tenant_id TEXT NOT NULL, "
    "ticket_number TEXT NOT NULL DEFAULT '', department TEXT NOT NULL DEFAULT '', "
    "customer_name_enc TEXT NOT NULL DEFAULT '', service_point TEXT NOT NULL DEFAULT '', "
    "status TEXT NOT NULL DEFAULT 'waiting', created_at TEXT NOT NULL DEFAULT '', "
    "called_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS idx_sqt_tenant_status ON service_queue_tickets(tenant_id, status, row_no);"
    "CREATE INDEX IF NOT EXISTS idx_sqt_tenant_id ON service_queue_tickets(tenant_id, id, row_no);";

constexpr char kColumns[] =
    "row_no, id, ticket_number, department, customer_name_enc, service_point, status, created_at, called_at";

// The keys of the stored lists lie in [prefix, prefix with its last "_"
// raised by one): a range the settings' key index answers.
QString legacyUpperBound()
{
    QString upper = QLatin1String(ServiceQueueTable::kLegacyKeyPrefix);
    upper[upper.size() - 1] = QChar(upper.at(upper.size() - 1).unicode() + 1);
    return upper;
}

std::atomic<quint64> g_revision{0};

QString sealContext(const QString &id)
{
    return QStringLiteral("sqt:") + id;
}

} // namespace

quint64 ServiceQueueTable::revision()
{
    return g_revision.load();
}

qint64 ServiceQueueTable::dataVersion()
{
    QMutexLocker lock(&mutex());
    if (!connection() || !sqlite3_get_autocommit(connection())) return -1;
    CachedStatement q = prepared(QStringLiteral("PRAGMA data_version;"));
    return q->next() ? q->int64(0) : -1;
}

bool ServiceQueueTable::written(WriteScope &scope, SqlStatement &write)
{
    if (!write.exec()) {
        scope.fail();
        return false;
    }
    scope.afterCommit([] { ++g_revision; });
    return true;
}

bool ServiceQueueTable::prepare()
{
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return false;
        // Asked before every queue operation: two lookups on indexes.
        bool ready = false;
        {
            CachedStatement table = prepared(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'service_queue_tickets';"));
            ready = table->next();
        }
        if (ready) {
            CachedStatement stored = prepared(QStringLiteral("SELECT 1 FROM secure_kv WHERE k >= ? AND k < ? LIMIT 1;"));
            stored->bind(1, QLatin1String(kLegacyKeyPrefix)).bind(2, legacyUpperBound());
            if (!stored->next()) return true;
        }
    }
    WriteScope scope(core());
    if (!scope.began()) return false;
    return prepare(scope) && scope.commit();
}

bool ServiceQueueTable::prepare(WriteScope &scope)
{
    if (!execSql(scope.connection(), kCreateSql)) {
        scope.fail();
        return false;
    }
    return adoptStoredLists(scope);
}

bool ServiceQueueTable::adoptStoredLists(WriteScope &scope)
{
    QStringList keys;
    {
        CachedStatement stored = prepared(QStringLiteral("SELECT k FROM secure_kv WHERE k >= ? AND k < ? ORDER BY k;"));
        stored->bind(1, QLatin1String(kLegacyKeyPrefix)).bind(2, legacyUpperBound());
        while (stored->next()) keys << stored->text(0);
    }
    const int prefixLength = int(qstrlen(kLegacyKeyPrefix));
    for (const QString &key : keys) {
        // A value that does not open is left where it is: only what was read
        // is ever deleted.
        static const QString unreadable = QStringLiteral("\x01unreadable");
        const QString text = core().readSecureValue(key, unreadable);
        if (text == unreadable) continue;
        const QString tenantId = key.mid(prefixLength);
        const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
        // What the list held that is not a ticket (no id) was never shown nor
        // kept by any write; it goes with the setting.
        for (const QJsonValue &v : doc.array()) {
            const ServiceQueueTicket t = ServiceQueueTicket::fromJson(v.toObject());
            if (t.id.isEmpty()) continue;
            if (!insert(scope, tenantId, t)) return false;
        }
        if (!scope.deleteSetting(key)) return false;
    }
    return true;
}

ServiceQueueTicket ServiceQueueTable::readRow(SqlStatement &row) const
{
    ServiceQueueTicket t;
    t.id = row.text(1);
    t.ticket_number = row.text(2);
    t.department = row.text(3);
    const QString sealedName = row.text(4);
    t.customer_name = sealedName.isEmpty() ? QString() : open(sealedName, sealContext(t.id));
    t.service_point = row.text(5);
    t.status = row.text(6);
    t.created_at = row.text(7);
    t.called_at = row.text(8);
    return t;
}

std::vector<ServiceQueueTicket> ServiceQueueTable::select(const QString &tenantId, bool activeOnly)
{
    QMutexLocker lock(&mutex());
    std::vector<ServiceQueueTicket> out;
    if (!connection()) return out;
    CachedStatement q = prepared(QStringLiteral("SELECT %1 FROM service_queue_tickets WHERE tenant_id = ? %2"
                                                "ORDER BY row_no;")
                                     .arg(QLatin1String(kColumns),
                                          activeOnly ? QStringLiteral("AND status IN ('waiting', 'calling', "
                                                                      "'serving') ")
                                                     : QString()));
    q->bind(1, tenantId);
    while (q->next()) out.push_back(readRow(*q));
    return out;
}

std::vector<ServiceQueueTicket> ServiceQueueTable::list(const QString &tenantId)
{
    return select(tenantId, false);
}

std::vector<ServiceQueueTicket> ServiceQueueTable::listActive(const QString &tenantId)
{
    return select(tenantId, true);
}

bool ServiceQueueTable::insert(WriteScope &scope, const QString &tenantId, const ServiceQueueTicket &ticket)
{
    QString sealedName;
    if (!ticket.customer_name.isEmpty()) {
        bool ok = false;
        sealedName = seal(ticket.customer_name, sealContext(ticket.id), &ok);
        if (!ok) {
            scope.fail();
            return false;
        }
    }
    CachedStatement q = prepared(QStringLiteral(
        "INSERT INTO service_queue_tickets(id, tenant_id, ticket_number, department, customer_name_enc, "
        "service_point, status, created_at, called_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    q->bind(1, ticket.id).bind(2, tenantId).bind(3, ticket.ticket_number).bind(4, ticket.department);
    q->bind(5, sealedName).bind(6, ticket.service_point).bind(7, ticket.status).bind(8, ticket.created_at);
    q->bind(9, ticket.called_at);
    return written(scope, *q);
}

bool ServiceQueueTable::updateFirst(WriteScope &scope, const QString &tenantId, const QString &ticketId,
                                    const QString &status, const QString &servicePoint, const QString &calledAt,
                                    bool *found)
{
    *found = false;
    qint64 row = -1;
    {
        CachedStatement q = prepared(QStringLiteral(
            "SELECT row_no FROM service_queue_tickets WHERE tenant_id = ? AND id = ? ORDER BY row_no LIMIT 1;"));
        q->bind(1, tenantId).bind(2, ticketId);
        if (q->next()) row = q->int64(0);
    }
    if (row < 0) return false;
    *found = true;
    // An empty service point or call time leaves the stored one.
    CachedStatement u = prepared(QStringLiteral(
        "UPDATE service_queue_tickets SET status = ?, service_point = CASE WHEN ? = '' THEN service_point ELSE ? "
        "END, called_at = CASE WHEN ? = '' THEN called_at ELSE ? END WHERE row_no = ?;"));
    u->bind(1, status).bind(2, servicePoint).bind(3, servicePoint).bind(4, calledAt).bind(5, calledAt);
    u->bind(6, row);
    return written(scope, *u);
}

bool ServiceQueueTable::promoteCalling(WriteScope &scope, const QString &tenantId, const QString &servicePoint)
{
    CachedStatement u = prepared(QStringLiteral("UPDATE service_queue_tickets SET status = 'serving' WHERE "
                                                "tenant_id = ? AND status = 'calling' AND service_point = ?;"));
    u->bind(1, tenantId).bind(2, servicePoint);
    return written(scope, *u);
}

std::vector<std::pair<qint64, QString>> ServiceQueueTable::waiting(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    std::vector<std::pair<qint64, QString>> out;
    if (!connection()) return out;
    CachedStatement q = prepared(QStringLiteral("SELECT row_no, department FROM service_queue_tickets WHERE "
                                                "tenant_id = ? AND status = 'waiting' ORDER BY row_no;"));
    q->bind(1, tenantId);
    while (q->next()) out.emplace_back(q->int64(0), q->text(1));
    return out;
}

bool ServiceQueueTable::setCalled(WriteScope &scope, qint64 row, const QString &servicePoint,
                                  const QString &calledAt)
{
    CachedStatement u = prepared(QStringLiteral(
        "UPDATE service_queue_tickets SET status = 'calling', service_point = ?, called_at = ? WHERE row_no = ?;"));
    u->bind(1, servicePoint).bind(2, calledAt).bind(3, row);
    return written(scope, *u);
}

ServiceQueueTicket ServiceQueueTable::byRow(qint64 row)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    CachedStatement q = prepared(
        QStringLiteral("SELECT %1 FROM service_queue_tickets WHERE row_no = ?;").arg(QLatin1String(kColumns)));
    q->bind(1, row);
    return q->next() ? readRow(*q) : ServiceQueueTicket{};
}

bool ServiceQueueTable::clearFinished(WriteScope &scope, const QString &tenantId)
{
    CachedStatement d = prepared(QStringLiteral("DELETE FROM service_queue_tickets WHERE tenant_id = ? AND "
                                                "status NOT IN ('waiting', 'calling', 'serving');"));
    d->bind(1, tenantId);
    return written(scope, *d);
}

} // namespace solvanta
