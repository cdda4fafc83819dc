// The sync outbox: one row per change of a shared entity, written in the
// same transaction as the change, pushed oldest first by the sync engine.
#include "vault/SyncOutbox.h"
#include "vault/VaultCore.h"
#include "vault/TableAccess.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

namespace {

// listOutbox() reads these columns by position, 0 to 10, so a column put in the middle shifts
// every index after it. The trailing space lets a WHERE clause be appended.
constexpr char kOutboxColumns[] =
    "SELECT id, tenant_id, entity_type, entity_id, local_uuid, operation, payload_enc, "
    "status, retry_count, created_at, synced_at FROM sync_outbox ";

} // namespace

// Opens no scope and takes no lock itself: the caller's open write makes the row stand or fall
// with the change it describes. False when the payload could not be sealed or the row not written.
bool VaultCore::insertOutboxRow(const QString &tenantId, const QString &entityType, const QString &entityId,
                                const QString &localUuid, const QString &operation,
                                const QJsonObject &payload)
{
    if (!m_db) return false;
    // Prepared once: every posting queues a row per product and per document.
    return TableAccess::writeOutboxRow(*this, preparedStatement(outboxInsertSql()), tenantId,
                                       entityType, entityId, localUuid, operation,
                                       QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
}

std::vector<SyncOutboxEntry> VaultCore::listOutbox(const QString &tenantId, bool pendingOnly)
{
    QMutexLocker lock(&m_mutex);
    std::vector<SyncOutboxEntry> entries;
    if (!m_db) return entries;
    // Pending rows come lowest id first, 50 at a time: with 120 waiting, the next 50 appear only
    // once the first are marked synced. The full list is the newest 200, whatever their status.
    const QString sql =
        QLatin1String(kOutboxColumns) +
        (pendingOnly ? QStringLiteral("WHERE tenant_id = ? AND status = 'pending' ORDER BY id ASC LIMIT 50;")
                     : QStringLiteral("WHERE tenant_id = ? ORDER BY id DESC LIMIT 200;"));
    SqlStatement stmt(m_db, sql);
    stmt.bind(1, tenantId);
    while (stmt.next()) {
        SyncOutboxEntry e;
        e.id = stmt.int64(0);
        e.tenant_id = stmt.text(1);
        e.entity_type = stmt.text(2);
        e.entity_id = stmt.text(3);
        e.local_uuid = stmt.text(4);
        e.operation = stmt.text(5);
        // Must give the key the payload was sealed under: a row queued for entity "p7" without a
        // local uuid is sealed as "outbox:p7".
        const QString keyId = e.local_uuid.isEmpty() ? e.entity_id : e.local_uuid;
        e.payload = decryptField(stmt.text(6), QStringLiteral("outbox:") + keyId);
        e.status = stmt.text(7);
        e.retry_count = stmt.integer(8);
        e.created_at = stmt.text(9);
        e.synced_at = stmt.text(10);
        entries.push_back(std::move(e));
    }
    return entries;
}

int VaultCore::pendingOutboxCount(const QString &tenantId)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db) return 0;
    SqlStatement stmt(m_db, "SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';");
    stmt.bind(1, tenantId);
    // A closed vault also gives 0, so 0 alone does not prove the queue empty.
    return stmt.next() ? stmt.integer(0) : 0;
}

bool VaultCore::markOutboxSynced(qint64 rowId)
{
    WriteScope scope(*this);
    if (!scope.began()) return false;
    SqlStatement stmt(m_db, "UPDATE sync_outbox SET status = 'synced', synced_at = ? WHERE id = ?;");
    stmt.bind(1, m_clock.nowIso()).bind(2, rowId);
    // Returning here skips the commit, so the row is not marked synced.
    if (!stmt.exec()) return false;
    return scope.commit();
}

bool VaultCore::deleteOutboxRows(const QString &tenantId)
{
    if (!m_db) return false;
    // Takes pending rows along with synced ones: changes not yet pushed leave the queue too.
    SqlStatement stmt(m_db, "DELETE FROM sync_outbox WHERE tenant_id = ?;");
    stmt.bind(1, tenantId);
    return stmt.exec();
}

} // namespace solvanta
