// A queued change of a shared entity, as the sync engine pushes it.
#pragma once

#include <QString>

namespace solvanta {

struct SyncOutboxEntry {
    qint64 id = 0;
    QString tenant_id;
    QString entity_type;
    QString entity_id;
    QString local_uuid;
    QString operation;
    QString payload; // decrypted compact JSON; empty when it cannot be read
    QString status = QStringLiteral("pending");
    int retry_count = 0;
    QString created_at;
    QString synced_at;
};

} // namespace solvanta
