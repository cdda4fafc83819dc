// Export and restore of the signed-in business as one .bkp byte string, and
// the atomic file around it. The file holds every business table but the
// outbox, the audit chain and the rate cache, and the text of every stored
// collection; no setting of the settings store (sessions, credentials,
// passphrases) ever enters it.
#pragma once

#include "services/backup/BackupReading.h"
#include "services/backup/BackupRights.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace solvanta {
class VaultCore;
class VaultDatabase;
}

namespace solvanta::backup {

inline constexpr char kFormatVersion[] = "1.3";
inline constexpr char kAppVersion[] = "1.7.9";
inline constexpr char kCancelled[] = "The backup was cancelled; nothing was written or restored.";

// Asked before each stage of the work that may run off the vault's thread
// (its name for a progress dialog); false stops the work, which then leaves
// nothing behind and reports kCancelled.
using GoOn = std::function<bool(const QString &stage)>;

// An export runs in two halves, both on any thread. The first reads the
// business in one read transaction on a connection of its own, so every
// table and collection is of one moment while sales go on committing through
// the vault's connection (they are not in this backup), and writes the JSON
// text as it reads, deflated piece by piece: it leaves the compressed
// document, the text never whole in memory. The second (key derivation,
// sealing, the file) needs no connection. Vault-key mode seals with the
// vault's master key through `vault`, which must stay open until both halves
// are done.
// An operator's export is refused without kExportRight before anything is
// read (BackupRights.h); a standing backup checks none.
struct BackupSnapshot {
    QByteArray compressed;
    const VaultCore *vault = nullptr;
};
bool snapshotBackup(VaultDatabase &vault, BackupSnapshot *out, QString *error = nullptr,
                    const GoOn &goOn = {}, BackupAct act = BackupAct::Operator);
bool sealBackup(const BackupSnapshot &snapshot, const QString &passphrase, QByteArray *out,
                QString *error = nullptr, const GoOn &goOn = {});
// Replaces `path` atomically with `bytes`: written beside it (`path`.tmp, in
// a folder made when missing), flushed, and renamed over it only when
// complete and not cancelled. The three failures say which step failed:
// "Cannot open destination file for writing: ", "Disk write failed while
// saving encrypted backup: " or "Failed to finalize backup file: ", each
// followed by the path; no temporary file is left behind.
bool writeBackupBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                      const GoOn &goOn = {});

// The complete sealed backup in *out; false with the reason in *error (which
// is only written on failure), and then *out is left as it was. A table or
// collection that cannot be read fails the export: a backup is never partial.
bool exportBackup(VaultDatabase &vault, const QString &passphrase, QByteArray *out, QString *error = nullptr);

struct RestoreOutcome {
    int restored = -1;     // rows saved or already held; -1 when nothing was restored
    QString error;         // the reason when restored is -1
    QStringList leftAlone; // rows whose id another business of this vault holds
    // Rows and stored-list entries the vault changed after the backup was
    // written, kept as they are (counted among the restored rows too).
    int kept = 0;
};

// The sentence a restore's message adds for what it kept; empty when it kept nothing.
QString keptSentence(const RestoreOutcome &outcome);

// Where a restore stands, for its progress dialog: written by the restore's
// thread, read by the window's. `stop` asks the restore to give up; it then
// rolls back whole and reports kCancelled.
struct RestoreProgress {
    std::atomic<const char *> table{nullptr}; // the label of the table being written ("product", ...)
    std::atomic<qint64> done{0};              // rows handed to their table so far
    std::atomic<qint64> total{0};             // rows of every table the backup carries
    std::atomic_bool stop{false};
};

// Merges a backup into the signed-in business, whole or not at all: a
// recovery snapshot first, then every row and collection in one write scope.
// The rows are written on a thread of their own through a writing connection
// of its own (as restoreLater() does), and this call waits for them.
// "PASSPHRASE_REQUIRED" in error asks the caller for the backup password.
// An operator without kRestoreRight is refused before the file is read or
// the backup opened, and nothing is restored (BackupRights.h); each row is
// then checked against its own table's right as well.
RestoreOutcome importBackup(VaultDatabase &vault, const QByteArray &bytes, const QString &passphrase);
RestoreOutcome restoreBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase);

// A restore's halves: opening the file (reading, key derivation, the tag
// check, inflating, parsing) runs on any thread and touches no row; applying
// the document runs on the vault's thread, whole or not at all, and is
// refused without kRestoreRight as the restores above are.
bool readBackupFile(const QString &path, QByteArray *bytes, QString *error);
// Opened for a streamed restore: the document's form is checked in full
// here, its rows are read again table by table as they are written, and
// neither its whole text nor all its rows are ever held at once.
bool openBackup(const VaultCore &vault, const QByteArray &bytes, const QString &passphrase, OpenedBackup *opened,
                QString *error, const GoOn &goOn = {});
RestoreOutcome applyBackup(VaultDatabase &vault, const OpenedBackup &opened);
// The same from a document parsed whole.
bool openBackup(const VaultCore &vault, const QByteArray &bytes, const QString &passphrase, QJsonObject *root,
                QString *error, const GoOn &goOn = {});
RestoreOutcome applyBackup(VaultDatabase &vault, const QJsonObject &root);

// The restore of an opened backup beside the till: written on a thread of
// the vault's own through a writing connection of its own, while this thread
// goes on answering (it reads the vault as it was until the restore commits,
// and its own writes are refused with VaultCore::kRestoreUnderWay meanwhile).
// `done` runs on this thread once the restore has committed or rolled back,
// never from within this call; the vault's notices of it come first. False
// (and `done` never runs) when another restore is under way.
bool restoreLater(VaultDatabase &vault, std::shared_ptr<const OpenedBackup> opened,
                  std::shared_ptr<RestoreProgress> progress, std::function<void(const RestoreOutcome &)> done);

// Exports and replaces `path` atomically (written beside it, flushed, then
// renamed over it): a failure or a crash leaves the old file as it was.
bool writeBackupFile(VaultDatabase &vault, const QString &path, const QString &passphrase,
                     QString *error = nullptr);

} // namespace solvanta::backup
