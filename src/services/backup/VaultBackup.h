// Export and restore of the signed-in business as one .bkp byte string, and
// the atomic file around it. The file holds every business table but the
// outbox, the audit chain and the rate cache, and the text of every stored
// collection; no setting of the settings store (sessions, credentials,
// passphrases) ever enters it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace solvanta {
class VaultDatabase;
}

namespace solvanta::backup {

inline constexpr char kFormatVersion[] = "1.3";
inline constexpr char kAppVersion[] = "1.7.9";

// The complete sealed backup in *out; false with the reason in *error (which
// is only written on failure), and then *out is left as it was. A table or
// collection that cannot be read fails the export: a backup is never partial.
bool exportBackup(VaultDatabase &vault, const QString &passphrase, QByteArray *out, QString *error = nullptr);

struct RestoreOutcome {
    int restored = -1;     // rows saved; -1 when nothing was restored
    QString error;         // the reason when restored is -1
    QStringList leftAlone; // rows whose id another business of this vault holds
};

// Merges a backup into the signed-in business, whole or not at all: a
// recovery snapshot first, then every row and collection in one write scope.
// "PASSPHRASE_REQUIRED" in error asks the caller for the backup password.
RestoreOutcome importBackup(VaultDatabase &vault, const QByteArray &bytes, const QString &passphrase);
RestoreOutcome restoreBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase);

// Exports and replaces `path` atomically (written beside it, flushed, then
// renamed over it): a failure or a crash leaves the old file as it was.
bool writeBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase,
                     QString *error = nullptr);

} // namespace solvanta::backup
