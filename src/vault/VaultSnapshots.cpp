// The integrity check, the recovery snapshots and their restore, and the
// health report.
//
// A snapshot is copied into a temporary file in steps, checked and hashed one
// chunk at a time before the older ones move down a slot, so a failed copy
// never costs a good recovery point. Beside the newest snapshot a ".stamp"
// file records the database file's stamp at the moment of the copy; while the
// stamp still fits and nothing was committed since, the content is the same
// and the open makes no new copy.
#include "vault/VaultCore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <sqlite3.h>

namespace solvanta {

namespace {

constexpr int kSnapshotSlots = 3;
// Pages copied per backup step: a few megabytes at a time.
constexpr int kBackupPagesPerStep = 1024;
constexpr int kBackupBusyRetries = 250;

const QString kDigestSuffix = QStringLiteral(".sha256");
const QString kStampSuffix = QStringLiteral(".stamp");

void renameWithSideFiles(const QString &from, const QString &to)
{
    QFile::rename(from, to);
    QFile::rename(from + kDigestSuffix, to + kDigestSuffix);
}

void removeWithSideFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + kDigestSuffix);
    QFile::remove(path + kStampSuffix);
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

QString utcIso(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// The rows of an integrity check that did not finish because a page could not
// be read carry the reason as "error code=N"; those are read failures, not
// damage, unless N itself says the file is corrupt.
int readFailureCode(const QStringList &problems)
{
    static const QRegularExpression code(QStringLiteral("error code=(\\d+)"));
    for (const QString &row : problems) {
        const QRegularExpressionMatch m = code.match(row);
        if (m.hasMatch()) {
            const int rc = m.captured(1).toInt();
            if ((rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB) return rc;
        }
        if (row.contains(QLatin1String("failed to get page")) ||
            row.contains(QLatin1String("Failed to read ptrmap")))
            return SQLITE_IOERR_READ;
    }
    return SQLITE_OK;
}

// Runs PRAGMA integrity_check (or quick_check) on a connection. Sound and
// Damaged as the rows say; Unreadable when the check could not read the file,
// with SQLite's result in *rc.
enum class CheckResult { Sound, Damaged, Unreadable };
CheckResult runCheck(sqlite3 *db, const char *pragma, QString *detail, int *rc)
{
    *rc = SQLITE_OK;
    SqlStatement stmt(db, pragma);
    if (!stmt.isValid()) {
        *rc = sqlite3_extended_errcode(db);
        if (detail) *detail = QString::fromUtf8(sqlite3_errmsg(db));
        const int primary = *rc & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? CheckResult::Damaged
                                                                     : CheckResult::Unreadable;
    }
    QStringList problems;
    int step;
    while ((step = stmt.step()) == SQLITE_ROW) {
        const QString row = stmt.text(0);
        if (row.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) problems << row;
    }
    if (step != SQLITE_DONE) {
        *rc = sqlite3_extended_errcode(db);
        problems << QString::fromUtf8(sqlite3_errmsg(db));
        if (detail) *detail = problems.join(QStringLiteral("; "));
        const int primary = *rc & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? CheckResult::Damaged
                                                                     : CheckResult::Unreadable;
    }
    if (detail) *detail = problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; "));
    if (problems.isEmpty()) return CheckResult::Sound;
    const int readRc = readFailureCode(problems);
    if (readRc != SQLITE_OK) {
        *rc = readRc;
        return CheckResult::Unreadable;
    }
    return CheckResult::Damaged;
}

// Checks a database file on a connection of its own.
CheckResult checkFile(const QString &path, QString *detail, int *rc)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *rc = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
        if (db) sqlite3_close_v2(db);
        return CheckResult::Unreadable;
    }
    sqlite3_extended_result_codes(db, 1);
    const CheckResult result = runCheck(db, "PRAGMA integrity_check(10);", detail, rc);
    sqlite3_close_v2(db);
    return result;
}

} // namespace

QString VaultCore::snapshotFolder() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("snapshots"));
}

QString VaultCore::snapshotPath(int slot) const
{
    return QDir(snapshotFolder()).filePath(QStringLiteral("vault_snapshot_%1.db").arg(slot));
}

QStringList VaultCore::existingSnapshots() const
{
    QStringList found;
    for (int slot = 1; slot <= kSnapshotSlots; ++slot)
        if (QFileInfo(snapshotPath(slot)).isFile()) found << snapshotPath(slot);
    return found;
}

VaultCore::Integrity VaultCore::runIntegrityCheck(QString *detail, int *rc)
{
    switch (runCheck(m_db, "PRAGMA integrity_check(10);", detail, rc)) {
    case CheckResult::Sound:
        return Integrity::Sound;
    case CheckResult::Damaged:
        return Integrity::Damaged;
    case CheckResult::Unreadable:
        break;
    }
    return Integrity::Unreadable;
}

bool VaultCore::checkIntegrity(QString *detail)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;
    SqlStatement probe(m_db, "PRAGMA integrity_check(10);");
    if (!probe.isValid()) return false;
    int rc = SQLITE_OK;
    return runIntegrityCheck(detail, &rc) == Integrity::Sound;
}

VaultHealthReport VaultCore::healthReport()
{
    QMutexLocker lock(&m_mutex);
    VaultHealthReport report;
    report.integrityOk = checkIntegrity();
    report.databaseBytes = QFileInfo(m_databasePath).size();
    const QFileInfo wal(m_databasePath + QStringLiteral("-wal"));
    report.walBytes = wal.exists() ? wal.size() : 0;
    for (int slot = 1; slot <= kSnapshotSlots; ++slot)
        if (!m_dataFolder.isEmpty() && QFile::exists(snapshotPath(slot))) ++report.snapshotCount;
    report.lastSnapshotAt = m_lastSnapshotAt;
    report.databasePath = m_databasePath;
    return report;
}

bool VaultCore::createRecoverySnapshot(QString *snapshotPathOut)
{
    QMutexLocker lock(&m_mutex);
    return makeSnapshot(/*onlyWhenChanged=*/false, snapshotPathOut);
}

bool VaultCore::snapshotHoldsCurrentContent()
{
    const QString newest = snapshotPath(1);
    QFile stampFile(newest + kStampSuffix);
    if (!stampFile.open(QIODevice::ReadOnly)) return false;
    const QStringList lines =
        QString::fromLatin1(stampFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 3 || !lines[0].startsWith(QLatin1String("database ")) ||
        !lines[1].startsWith(QLatin1String("snapshot ")) || !lines[2].startsWith(QLatin1String("taken ")))
        return false;
    if (QFileInfo(newest + kDigestSuffix).size() != 64) return false;
    const QFileInfo wal(m_databasePath + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() != 0) return false;
    if (!(vaultfiles::stampOf(m_databasePath) == vaultfiles::FileStamp::fromText(lines[0].mid(9))))
        return false;
    if (!(vaultfiles::stampOf(newest) == vaultfiles::FileStamp::fromText(lines[1].mid(9)))) return false;
    m_lastSnapshotAt = lines[2].mid(6).trimmed();
    return true;
}

bool VaultCore::makeSnapshot(bool onlyWhenChanged, QString *snapshotPathOut)
{
    if (!m_db) return false;
    vaultfiles::makePrivateFolder(snapshotFolder());
    const QString newest = snapshotPath(1);
    // Copied from a checkpointed file, so the file's stamp describes the whole
    // content; the stamp is only trusted (and only written) with an empty log.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (onlyWhenChanged && snapshotHoldsCurrentContent()) {
        m_snapshotStampLive = true;
        if (snapshotPathOut) *snapshotPathOut = newest;
        return true;
    }

    const QString tmpPath = newest + QStringLiteral(".tmp");
    removeDatabaseFiles(tmpPath);
    if (!vaultfiles::createPrivateFile(tmpPath)) return false;
    sqlite3 *target = nullptr;
    if (sqlite3_open_v2(tmpPath.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (target) sqlite3_close_v2(target);
        removeDatabaseFiles(tmpPath);
        return false;
    }
    // No journal and no flushing inside the copy: a copy that does not finish
    // is thrown away, and a finished one is checked and flushed once below.
    sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    bool copied = false;
    if (sqlite3_backup *backup = sqlite3_backup_init(target, "main", m_db, "main")) {
        int rc = SQLITE_OK;
        int busyRetries = 0;
        do {
            rc = sqlite3_backup_step(backup, kBackupPagesPerStep);
            if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
                if (++busyRetries > kBackupBusyRetries) break;
                sqlite3_sleep(20);
                rc = SQLITE_OK;
            }
        } while (rc == SQLITE_OK);
        const int finishRc = sqlite3_backup_finish(backup);
        copied = rc == SQLITE_DONE && finishRc == SQLITE_OK;
    }
    // The copy counts only once it reads back whole.
    if (copied) {
        QString detail;
        int rc = SQLITE_OK;
        copied = runCheck(target, "PRAGMA quick_check;", &detail, &rc) == CheckResult::Sound;
    }
    sqlite3_close_v2(target);
    bool digestOk = false;
    const QString digest = copied ? vaultfiles::fileSha256Hex(tmpPath, &digestOk) : QString();
    if (!copied || !digestOk || !vaultfiles::syncFile(tmpPath)) {
        removeDatabaseFiles(tmpPath);
        return false;
    }

    // Only now do the older snapshots move down a slot.
    removeWithSideFiles(snapshotPath(kSnapshotSlots));
    for (int slot = kSnapshotSlots - 1; slot >= 1; --slot) {
        QFile::remove(snapshotPath(slot) + kStampSuffix);
        if (QFile::exists(snapshotPath(slot)))
            renameWithSideFiles(snapshotPath(slot), snapshotPath(slot + 1));
    }
    if (!QFile::rename(tmpPath, newest)) {
        removeDatabaseFiles(tmpPath);
        return false;
    }
    // Without its digest the snapshot would never be trusted; it still counts
    // as made, as before, and the next snapshot replaces it.
    vaultfiles::writeFileAtomically(newest + kDigestSuffix, digest.toLatin1(), /*flushFolder=*/false);
    m_lastSnapshotAt = m_clock.nowIso();
    m_snapshotStampLive = false;
    const QFileInfo wal(m_databasePath + QStringLiteral("-wal"));
    if (!wal.exists() || wal.size() == 0) {
        const QByteArray stamp = "database " + vaultfiles::stampOf(m_databasePath).toText().toLatin1() +
                                 "\nsnapshot " + vaultfiles::stampOf(newest).toText().toLatin1() +
                                 "\ntaken " + m_lastSnapshotAt.toLatin1() + "\n";
        m_snapshotStampLive =
            vaultfiles::writeFileAtomically(newest + kStampSuffix, stamp, /*flushFolder=*/false);
    }
    vaultfiles::syncFolder(snapshotFolder());
    if (snapshotPathOut) *snapshotPathOut = newest;
    return true;
}

void VaultCore::rejectSnapshot(int slot)
{
    const QString path = snapshotPath(slot);
    const QString kept =
        path + QStringLiteral(".rejected.") + QString::number(QDateTime::currentSecsSinceEpoch());
    QFile::remove(path + kStampSuffix);
    renameWithSideFiles(path, kept);
    m_recovery.rejectedSnapshots << kept;
}

bool VaultCore::restoreLatestVerifiedSnapshot(QString *error)
{
    const QString restorePath = m_databasePath + QStringLiteral(".restore");
    for (int slot = 1; slot <= kSnapshotSlots; ++slot) {
        const QString path = snapshotPath(slot);
        if (!QFile::exists(path)) continue;
        QFile side(path + kDigestSuffix);
        if (!side.open(QIODevice::ReadOnly)) {
            rejectSnapshot(slot);
            continue;
        }
        const QString expected = QString::fromLatin1(side.readAll()).trimmed();
        side.close();
        bool readOk = false;
        const QString actual = vaultfiles::fileSha256Hex(path, &readOk);
        if (!readOk) continue; // unreadable now, not proven bad
        if (actual != expected) {
            rejectSnapshot(slot);
            continue;
        }
        // Restored into a file of its own and checked there; only a copy that
        // passes replaces anything.
        removeDatabaseFiles(restorePath);
        if (!vaultfiles::copyToPrivateFile(path, restorePath)) continue;
        QString detail;
        int rc = SQLITE_OK;
        const CheckResult check = checkFile(restorePath, &detail, &rc);
        if (check != CheckResult::Sound) {
            removeDatabaseFiles(restorePath);
            if (check == CheckResult::Damaged) rejectSnapshot(slot);
            continue;
        }
        QFile::remove(restorePath + QStringLiteral("-wal"));
        QFile::remove(restorePath + QStringLiteral("-shm"));
        if (!vaultfiles::syncFile(restorePath) || !QFile::rename(restorePath, m_databasePath)) {
            removeDatabaseFiles(restorePath);
            continue;
        }
        vaultfiles::syncFolder(m_dataFolder);
        m_recovery.restoredSnapshotPath = path;
        m_recovery.snapshotTakenAt = utcIso(QFileInfo(path).lastModified());
        return true;
    }
    if (error) *error = QStringLiteral("No verified snapshot available.");
    return false;
}

} // namespace solvanta
