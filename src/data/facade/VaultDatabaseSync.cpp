// The facade's forwarders to what the cloud sync writes. The sync acts for
// the business, not for whoever works the till, so no operator gate applies.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"

namespace solvanta {

bool VaultDatabase::applyPulledChanges(const QString &tenantId, const QJsonObject &reply,
                                       const QString &cursor, SyncPullOutcome *outcome, QString *error)
{
    return m_domains->syncApply.applyPulledChanges(tenantId, reply, cursor, outcome, error);
}

bool VaultDatabase::flushPulledTables(const QString &tenantId, QString *error)
{
    return m_domains->syncApply.flushPulledTables(tenantId, error);
}

bool VaultDatabase::mergeDocumentMetadata(const QString &tenantId, const QString &key,
                                          const QJsonObject &serverMetadata)
{
    return m_domains->syncApply.mergeDocumentMetadata(tenantId, key, serverMetadata);
}

bool VaultDatabase::markOutboxRowsSynced(const std::vector<qint64> &rowIds)
{
    return m_domains->syncApply.markOutboxRowsSynced(rowIds);
}

bool VaultDatabase::resyncPending(const QString &tenantId)
{
    return m_domains->syncApply.resyncPending(tenantId);
}

bool VaultDatabase::queueResyncPage(const QString &tenantId, int rows, int *queued, QString *error)
{
    return m_domains->syncApply.queueResyncPage(tenantId, rows, queued, error);
}

bool VaultDatabase::saveFxRates(const std::vector<FxRate> &rates)
{
    return m_domains->syncApply.saveFxRates(rates);
}

} // namespace solvanta
