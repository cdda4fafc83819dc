// Automatic encrypted copies in a folder the owner chose (a USB stick, a
// second disk, a folder a cloud drive mirrors), pruned to the newest ones.
// The settings are the vault's, not a business's: one set per vault.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace solvanta {
class VaultDatabase;
}

namespace solvanta::backup {

inline constexpr char kSafeDirKey[] = "backup_safe_dir";
inline constexpr char kScheduleKey[] = "backup_schedule_seconds";
inline constexpr char kOnZReportKey[] = "backup_on_zreport";
inline constexpr char kOnExitKey[] = "backup_on_exit";
inline constexpr char kAutoUploadKey[] = "cloud_backup_auto_upload";
inline constexpr char kRetentionKey[] = "backup_local_retention";
inline constexpr char kLastLocalEpochKey[] = "backup_last_local_epoch";
inline constexpr char kLastLocalPathKey[] = "backup_last_local_path";
inline constexpr char kPassphraseKey[] = "backup_passphrase";

// How many automatic files the folder keeps: the setting, never fewer than 3.
int retentionCount(VaultDatabase &vault);
// Seconds between scheduled backups; 0 (none) for text that is no 32-bit number.
int scheduleSeconds(VaultDatabase &vault);

// "SolvantaDesk_AutoBackup_<local yyyy-MM-dd_HHmmss>_<trigger>.bkp".
QString autoBackupFileName(const QDateTime &localTime, const QString &trigger);

// Writes one backup into the safe folder (sealed with the backup password
// when one is set), then prunes the automatic files beyond the newest
// retentionCount() and notes when it ran. Nothing is pruned or noted when
// the backup could not be written. The business is read here; the sealing
// and the file run inside `elsewhere` when one is given (a worker thread, so
// the till goes on meanwhile), which must return once they have finished.
// A kManualTrigger backup is refused without the export right, before the
// folder is made or anything is read (BackupRights.h).
using RunElsewhere = std::function<void(const std::function<void()> &work)>;
bool backupToSafeFolder(VaultDatabase &vault, const QString &trigger, QString *pathOut = nullptr,
                        QString *error = nullptr, const RunElsewhere &elsewhere = {});

// The recovery snapshots the vault keeps beside its file (0 to 3), without
// the integrity check a full health report runs.
int recoveryPointCount(VaultDatabase &vault);

// Whether the schedule is due now: an interval is set, a folder is chosen and
// the last safe-folder backup is at least one interval old.
bool scheduledBackupDue(VaultDatabase &vault);

} // namespace solvanta::backup
