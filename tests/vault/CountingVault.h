// A vault that counts what it announces: the data and permission change
// notices and the summary of each committed write, to show that they go out
// once after the outermost commit and never after a rollback.
#pragma once

#include "vault/VaultCore.h"

#include <QStringList>

namespace solvanta::test {

class CountingVault : public VaultCore {
public:
    int dataChanges = 0;
    int permissionChanges = 0;
    QStringList summaries;
    using VaultCore::connection;

protected:
    void notifyDataChanged() override { ++dataChanges; }
    void notifyPermissionsChanged() override { ++permissionChanges; }
    void notifyVaultCommitted(const QString &summary) override { summaries << summary; }
};

} // namespace solvanta::test
