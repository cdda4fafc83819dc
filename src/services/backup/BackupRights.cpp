/*
 * Decides whether the current operator's permission level covers a backup action, and which
 * exports count as that operator's own act.
 */
#include "services/backup/BackupRights.h"

#include "data/VaultDatabase.h"

namespace solvanta::backup {

bool operatorHolds(VaultDatabase &vault, const BackupRight &right, QString *error)
{
    if (permissionLevel(vault.currentPermissions(), QString::fromLatin1(right.key)) >= right.level)
        return true;
    if (error) *error = QString::fromUtf8(right.message);
    return false;
}

BackupAct backupActOf(const QString &trigger)
{
    // The match is exact: "Manual" would count as standing.
    return trigger == QLatin1String(kManualTrigger) ? BackupAct::Operator : BackupAct::Standing;
}

} // namespace solvanta::backup
