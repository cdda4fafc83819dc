/*
 * Adapts a sync engine to the feed the page listens to: it passes on the engine's state signal,
 * and answers with empty strings when there is no engine, which the page takes as a sign to hide
 * its sync controls.
 */
#include "pages/sync/SyncEngineFeed.h"

#include "services/cloud/SyncEngine.h"

namespace solvanta {

SyncEngineFeed::SyncEngineFeed(SyncEngine *engine, QObject *parent) : SyncStatusFeed(parent), m_engine(engine)
{
    if (m_engine) connect(m_engine, &SyncEngine::syncStateChanged, this, &SyncStatusFeed::changed);
}

QString SyncEngineFeed::lastSyncAt() const
{
    return m_engine ? m_engine->lastSyncAt() : QString();
}

QString SyncEngineFeed::stateText() const
{
    if (!m_engine) return {};
    switch (m_engine->state()) {
    case SyncEngine::Synced:
        return QStringLiteral("Up to date");
    case SyncEngine::Syncing:
        return QStringLiteral("Syncing...");
    // States other than the two above are shown as offline.
    default:
        return QStringLiteral("Offline Mode");
    }
}

void SyncEngineFeed::synchronizeNow()
{
    if (m_engine) m_engine->synchronizeNow();
}

} // namespace solvanta
