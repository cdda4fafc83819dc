// Who may take the business out of the vault in a backup, and who may put a
// backup back: the operator's level of "sync.backups", as the Cloud & Backups
// page asks it for each action, checked again here when the
// export or the restore runs. So the right holds for every road to it, not
// only for the page's buttons: the File menu's export, a .bkp file the
// desktop opens with the program, the cloud browser's restore, any caller of
// VaultBackup.h.
//
// The operator is whoever works this computer (the signed-in account, a
// staff sign-in, the active staff operator or a role preview), read afresh
// at each check (VaultDatabase::currentPermissions).
#pragma once

#include "records/access/Permissions.h"

#include <QString>

namespace solvanta {
class VaultDatabase;
}

namespace solvanta::backup {

struct BackupRight {
    const char *key;     // permission key
    int level;           // the least level that allows the action
    const char *message; // the refusal, as the page words it
};

// Export (a .bkp file, the safe folder now, an upload to the cloud): View
// Only or more. Restore (from a file, from bytes, from the cloud): Full Access.
inline constexpr BackupRight kExportRight{"sync.backups", ViewOnly,
                                          "Backup export is locked for your current role."};
inline constexpr BackupRight kRestoreRight{"sync.backups", FullAccess,
                                           "Your current role cannot restore backup files."};

// True when the operator working this computer holds `right`; otherwise
// false with its message in *error.
bool operatorHolds(VaultDatabase &vault, const BackupRight &right, QString *error = nullptr);

// Whose act an export is. An operator's (the page, the menu, a caller of
// exportBackup or writeBackupFile) needs kExportRight. The business's
// standing backups (the safe folder's schedule, the copy after a Z report or
// at exit, the daily cloud upload) are the owner's settings at work and run
// whoever is working, as they always have: they check no right.
enum class BackupAct { Operator, Standing };

// The trigger of a backup an operator asked for there and then (the page's
// "Backup to Safe Folder Now", the cloud's "Upload Now"). Every other trigger
// ("scheduled", "app_exit", after a Z report, "auto_daily") names a standing
// backup.
inline constexpr char kManualTrigger[] = "manual";
BackupAct backupActOf(const QString &trigger);

} // namespace solvanta::backup
