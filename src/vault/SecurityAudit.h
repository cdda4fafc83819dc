// One event of a business's hash-chained security audit log.
#pragma once

#include <QString>

namespace solvanta {

struct SecurityAuditEvent {
    qint64 id = 0;
    QString tenant_id;
    QString event_type;
    QString severity = QStringLiteral("info");
    QString actor_name;
    QString summary;
    QString prev_hash;
    QString chain_hash;
    QString created_at;
};

// prev_hash of every business's first event. Fixed for good: changing it
// breaks every existing chain at its first event.
inline constexpr char kAuditGenesisHash[] =
    "ff3274f5e6a3fc8fa5ee4034e223e8039a78306766b7bcc6cb0f80ea71defc4d";

// SHA-256 hex of "prev|tenant|type|severity|actor|summary|created_at".
QString auditChainHash(const QString &prevHash, const QString &tenantId, const QString &eventType,
                       const QString &severity, const QString &actorName, const QString &summary,
                       const QString &createdAt);

} // namespace solvanta
