// The page's view of the program's sync engine: when the workspace last
// synced, the engine's state in the shop's words, and a manual cycle.
#pragma once

#include "pages/sync/SyncVaultPage.h"

#include <QPointer>

namespace solvanta {

class SyncEngine;

class SyncEngineFeed : public SyncStatusFeed {
    Q_OBJECT
public:
    explicit SyncEngineFeed(SyncEngine *engine, QObject *parent = nullptr);
    QString lastSyncAt() const override;
    QString stateText() const override;
    void synchronizeNow() override;

private:
    QPointer<SyncEngine> m_engine;
};

} // namespace solvanta
