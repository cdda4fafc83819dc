// The per-business hash chain of security events: each event's hash covers
// the previous event's hash and all of its own fields, so an edited, moved or
// deleted event breaks the chain from that point on.
#include "vault/SecurityAudit.h"
#include "vault/VaultCore.h"

#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

namespace {

QString summaryContext(const QString &tenantId, const QString &chainHash)
{
    return QStringLiteral("sec_audit:") + tenantId + QLatin1Char(':') + chainHash;
}

} // namespace

QString auditChainHash(const QString &prevHash, const QString &tenantId, const QString &eventType,
                       const QString &severity, const QString &actorName, const QString &summary,
                       const QString &createdAt)
{
    // One-pass substitution: a "%1" or "|" inside a value stays literal.
    const QString chained = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(prevHash, tenantId, eventType, severity, actorName, summary, createdAt);
    return sha256Hex(chained.toUtf8());
}

bool VaultCore::appendSecurityAuditEvent(const QString &tenantId, const QString &eventType,
                                         const QString &severity, const QString &summary,
                                         const QString &actorName)
{
    WriteScope scope(*this);
    return scope.began() && scope.appendAudit(tenantId, eventType, severity, summary, actorName) &&
           scope.commit();
}

bool VaultCore::insertAuditRow(const QString &tenantIdIn, const QString &eventTypeIn,
                               const QString &severityIn, const QString &summary, const QString &actorNameIn)
{
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    if (tenantId.isEmpty()) return false;
    const QString eventType = eventTypeIn.trimmed();
    if (eventType.isEmpty()) return false;
    QString actorName = actorNameIn.trimmed();
    if (actorName.isEmpty()) actorName = currentOperatorName();
    const QString createdAt = m_clock.nowIso();

    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;

    QString prevHash = QLatin1String(kAuditGenesisHash);
    {
        SqlStatement last(
            m_db, "SELECT chain_hash FROM security_audit_log WHERE tenant_id = ? ORDER BY id DESC LIMIT 1;");
        last.bind(1, tenantId);
        if (last.next() && !last.text(0).isEmpty()) prevHash = last.text(0);
    }
    QString severity = severityIn.trimmed();
    if (severity.isEmpty()) severity = QStringLiteral("info");

    const QString chainHash =
        auditChainHash(prevHash, tenantId, eventType, severity, actorName, summary, createdAt);
    bool sealed = false;
    const QString summaryEnc = encryptField(summary, summaryContext(tenantId, chainHash), &sealed);
    if (!sealed) return false;

    SqlStatement insert(m_db,
                        "INSERT INTO security_audit_log(tenant_id, event_type, severity, actor_name, "
                        "summary_enc, prev_hash, chain_hash, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?);");
    insert.bind(1, tenantId).bind(2, eventType).bind(3, severity).bind(4, actorName);
    insert.bind(5, summaryEnc).bind(6, prevHash).bind(7, chainHash).bind(8, createdAt);
    return insert.exec();
}

std::vector<SecurityAuditEvent> VaultCore::listSecurityAuditEvents(const QString &tenantIdIn, int limit)
{
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    QMutexLocker lock(&m_mutex);
    std::vector<SecurityAuditEvent> events;
    if (!m_db) return events;
    SqlStatement stmt(m_db, "SELECT id, tenant_id, event_type, severity, actor_name, summary_enc, prev_hash, "
                            "chain_hash, created_at FROM security_audit_log WHERE tenant_id = ? "
                            "ORDER BY id DESC LIMIT ?;");
    stmt.bind(1, tenantId).bind(2, qMax(limit, 1));
    while (stmt.next()) {
        SecurityAuditEvent e;
        e.id = stmt.int64(0);
        e.tenant_id = stmt.text(1);
        e.event_type = stmt.text(2);
        if (!stmt.isNull(3)) e.severity = stmt.text(3);
        e.actor_name = stmt.text(4);
        e.prev_hash = stmt.text(6);
        e.chain_hash = stmt.text(7);
        e.summary = decryptField(stmt.text(5), summaryContext(e.tenant_id, e.chain_hash));
        e.created_at = stmt.text(8);
        events.push_back(std::move(e));
    }
    return events;
}

bool VaultCore::verifySecurityAuditChain(const QString &tenantIdIn, int *verifiedCount)
{
    if (verifiedCount) *verifiedCount = 0;
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;
    SqlStatement stmt(
        m_db, "SELECT event_type, severity, actor_name, summary_enc, prev_hash, chain_hash, created_at "
              "FROM security_audit_log WHERE tenant_id = ? ORDER BY id ASC;");
    if (!stmt.isValid()) return false;
    stmt.bind(1, tenantId);
    QString expectedPrev = QLatin1String(kAuditGenesisHash);
    int count = 0;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        const QString prevHash = stmt.text(4);
        const QString chainHash = stmt.text(5);
        if (prevHash != expectedPrev) return false;
        bool ok = false;
        const QString summary = decryptField(stmt.text(3), summaryContext(tenantId, chainHash), &ok);
        if (!ok) return false;
        const QString rebuilt = auditChainHash(prevHash, tenantId, stmt.text(0), stmt.text(1), stmt.text(2),
                                               summary, stmt.text(6));
        if (rebuilt != chainHash) return false;
        expectedPrev = chainHash;
        ++count;
    }
    // A read that stops on an error has not verified the rest of the chain.
    if (rc != SQLITE_DONE) return false;
    if (verifiedCount) *verifiedCount = count;
    return true;
}

} // namespace solvanta
