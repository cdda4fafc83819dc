/*
 * Takes the backup settings from the vault's secure store and turns them into one finished file in
 * the chosen folder. backupToSafeFolder() snapshots, seals and writes through the VaultBackup
 * functions, then thins out older copies and stores the time and path of the run.
 * scheduledBackupDue() reads that stored time back, so a failed backup leaves the schedule due.
 * Nothing is cached here: a changed setting counts from the next call.
 */
#include "services/backup/SafeFolderBackup.h"

#include "data/VaultDatabase.h"
#include "services/backup/VaultBackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace solvanta::backup {

namespace {

QString setting(VaultDatabase &vault, const char *key, const char *fallback = "")
{
    return vault.readSecureValue(QLatin1String(key), QLatin1String(fallback));
}

} // namespace

int retentionCount(VaultDatabase &vault)
{
    bool ok = false;
    const int keep = setting(vault, kRetentionKey, "30").toInt(&ok);
    // "10" gives 10, while "2", "-1" and "abc" all give 3.
    return ok && keep > 2 ? keep : 3;
}

int scheduleSeconds(VaultDatabase &vault)
{
    bool ok = false;
    const int seconds = setting(vault, kScheduleKey, "0").toInt(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

QString autoBackupFileName(const QDateTime &localTime, const QString &trigger)
{
    QString label = trigger;
    for (QChar &c : label) {
        // isLetterOrNumber() alone would let letters of other scripts into the file name, hence
        // the ASCII test. Characters are replaced one for one: "shift 2/b" becomes "shift_2_b".
        const bool kept =
            (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!kept) c = QLatin1Char('_');
    }
    if (label.isEmpty()) label = QStringLiteral("auto");
    return QStringLiteral("SolvantaDesk_AutoBackup_%1_%2.bkp")
        .arg(localTime.toString(QStringLiteral("yyyy-MM-dd_HHmmss")), label);
}

bool backupToSafeFolder(VaultDatabase &vault, const QString &trigger, QString *pathOut, QString *error,
                        const RunElsewhere &elsewhere)
{
    const BackupAct act = backupActOf(trigger);
    if (act == BackupAct::Operator && !operatorHolds(vault, kExportRight, error)) return false;
    const QString folder = setting(vault, kSafeDirKey).trimmed();
    if (folder.isEmpty()) {
        if (error) *error = QStringLiteral("No Safe PC Backup Folder has been selected yet.");
        return false;
    }
    QDir dir(folder);
    // Makes the folder itself, along with any missing parents.
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("Cannot create or access Safe Backup Folder: ") + folder;
        return false;
    }
    // One reading serves both the file name and the stored time, so the next interval counts from
    // the start of this backup, not its end.
    const QDateTime now = vault.clock().currentUtc();
    const QString path = dir.filePath(autoBackupFileName(now.toLocalTime(), trigger));
    const QString passphrase = setting(vault, kPassphraseKey);
    // Stays false if `elsewhere` returns without running the work, which then counts as a failure.
    bool written = false;
    QString why;
    // The read too runs elsewhere: on a connection of its own, so a sale
    // rung up meanwhile goes through (and is in the next backup).
    const auto seal = [&] {
        BackupSnapshot snapshot;
        QByteArray bytes;
        // The first step that fails stops the chain and leaves its reason in `why`.
        written = snapshotBackup(vault, &snapshot, &why, {}, act) &&
                  sealBackup(snapshot, passphrase, &bytes, &why) && writeBackupBytes(path, bytes, &why);
    };
    if (elsewhere)
        elsewhere(seal);
    else
        seal();
    if (!written) {
        if (error) *error = why;
        return false;
    }

    // Only once the new file stands complete do older automatic copies go.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("SolvantaDesk_AutoBackup_*.bkp")},
                                                  QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    const int keep = retentionCount(vault);
    // The list runs newest first: with keep = 3 and five files, indexes 3 and 4 go. The new file
    // is spared even if file times sort it among the old.
    for (qsizetype i = keep; i < files.size(); ++i)
        if (files.at(i).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            QFile::remove(files.at(i).absoluteFilePath());

    vault.writeSecureValue(QLatin1String(kLastLocalEpochKey), QString::number(now.toSecsSinceEpoch()));
    vault.writeSecureValue(QLatin1String(kLastLocalPathKey), path);
    if (pathOut) *pathOut = path;
    return true;
}

int recoveryPointCount(VaultDatabase &vault)
{
    const QString folder = vault.dataFolder();
    if (folder.isEmpty()) return 0;
    const QDir snapshots(QDir(folder).filePath(QStringLiteral("snapshots")));
    int count = 0;
    // Gaps are fine: slots 1 and 3 alone count as 2.
    for (int slot = 1; slot <= 3; ++slot)
        if (snapshots.exists(QStringLiteral("vault_snapshot_%1.db").arg(slot))) ++count;
    return count;
}

bool scheduledBackupDue(VaultDatabase &vault)
{
    if (!vault.isOpen()) return false;
    const int interval = scheduleSeconds(vault);
    if (interval <= 0 || setting(vault, kSafeDirKey).trimmed().isEmpty()) return false;
    // Text that is no number reads as 0, which makes the backup due at once.
    const qint64 last = setting(vault, kLastLocalEpochKey, "0").toLongLong();
    return vault.clock().currentUtc().toSecsSinceEpoch() - last >= interval;
}

} // namespace solvanta::backup
