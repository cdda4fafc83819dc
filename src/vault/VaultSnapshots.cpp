// The integrity check, the recovery snapshots and their restore, and the
// health report.
//
// A snapshot is copied into a temporary file and hashed in the same pass,
// while a read transaction on an emptied log keeps every checkpoint out of the
// database file, then flushed before the older ones move down a slot, so a
// failed copy never costs a good recovery point. Beside the newest snapshot a
// ".stamp" file records the database file's stamp at the moment of the copy;
// while the stamp still fits (with the log folded in), the content is the
// same and no new copy is made.
#include "vault/BesideTheTill.h"
#include "vault/LogFolder.h"
#include "vault/IntegrityCheck.h"
#include "vault/ReadConnection.h"
#include "vault/VaultCore.h"
#include "vault/VaultBackground.h"
#include "vault/WorkerMemory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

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

// The oldest snapshot once moved aside: its file freed a cut at a time,
// since a copy beside the till removes it.
void removeOutgoing(const QString &path)
{
    vaultfiles::removeInSteps(path);
    removeWithSideFiles(path);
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

VaultCore::Integrity VaultCore::runIntegrityCheck(QString *detail, int *rc, bool full)
{
    // The quick check reads every page once, through the connection's small
    // page cache: mapped into memory, the whole file would be resident at the
    // open, at the start's peak.
    const CheckResult result = runCheck(m_db, full ? "PRAGMA integrity_check(10);" : "PRAGMA quick_check(10);",
                                        detail, rc);
    switch (result) {
    case CheckResult::Sound:
        return Integrity::Sound;
    case CheckResult::Damaged:
        return Integrity::Damaged;
    case CheckResult::Unreadable:
        break;
    }
    return Integrity::Unreadable;
}

bool checkVaultFileIntegrity(const QString &databasePath, QString *detail)
{
    // The file of an open vault, read beside it: nothing here may write it.
    ReadConnection reader(databasePath);
    if (!reader.isOpen()) {
        if (detail) *detail = reader.errorText();
        return false;
    }
    int rc = SQLITE_OK;
    return runCheck(reader.handle(), "PRAGMA integrity_check(10);", detail, &rc) == CheckResult::Sound;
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
    joinIdleSnapshot();
    waitForLogFold();
    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;
    // Only a vault that passed the full check is copied.
    const BackgroundCheck check = waitForBackgroundCheck();
    if (check != BackgroundCheck::Sound && check != BackgroundCheck::Mended) return false;
    return makeSnapshot(/*onlyWhenChanged=*/false, snapshotPathOut);
}

bool VaultCore::createRecoverySnapshotBesideTheTill(QString *snapshotPathOut)
{
    joinIdleSnapshot();
    waitForLogFold();
    sqlite3 *hold = nullptr;
    vaultfiles::FileStamp stamp;
    // A fold the log folder began meanwhile is waited for outside the
    // vault's lock, so the window goes on while it ends; busy as long as the
    // waiting with the lock held would have taken, the snapshot is not taken.
    bool foldUnderWay = true;
    for (int tries = 0; foldUnderWay && tries < 600; ++tries) {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_db) return false;
            const BackgroundCheck check = waitForBackgroundCheck();
            if (check != BackgroundCheck::Sound && check != BackgroundCheck::Mended) return false;
            bool unchanged = false;
            hold = holdFileForCopy(/*onlyWhenChanged=*/false, &unchanged, &stamp, &foldUnderWay);
        }
        if (!foldUnderWay) break;
        vaultLogFolder(*this).waitForFold();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return hold && copyHeldFile(hold, stamp, snapshotPathOut, vaultfiles::CopyFlush::AsWritten);
}

bool VaultCore::startWorkBesideTheTill(std::function<void()> work)
{
    if (!m_background) m_background = std::make_unique<Background>();
    if (m_background->workBusy.exchange(true)) return false;
    if (m_background->work.joinable()) m_background->work.join();
    m_background->work = std::thread([this, work = std::move(work)] {
        // The work catches running out of memory itself and says what was
        // kept; this is the floor under it, so that a want of memory it did
        // not foresee ends the work (its scope rolled back) and not the program.
        try {
            work();
        } catch (const std::bad_alloc &) {
            tellOutOfMemory(*this, QStringLiteral("The work beside the till needs more memory than this computer has "
                                           "free; it was stopped, and what it had not saved was rolled back."));
        }
        m_background->workBusy = false;
    });
    return true;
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


// ---------------------------------------------------------------- the background check

namespace {

// Rows of an integrity check that speak only of an index's entries: an index
// rebuilt from its table mends them.
bool indexOnlyDamage(const QString &detail, QStringList *indexes)
{
    static const QRegularExpression row(QStringLiteral(
        "^(?:row \\d+ missing from index|wrong # of entries in index|non-unique entry in index) (\\S+)$"));
    indexes->clear();
    for (const QString &problem : detail.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(problem.trimmed());
        if (!m.hasMatch()) return false;
        if (!indexes->contains(m.captured(1))) indexes->append(m.captured(1));
    }
    return !indexes->isEmpty();
}

const QString kDamageMarkSuffix = QStringLiteral(".damaged");

} // namespace

QString VaultCore::damageMarkPath() const
{
    return m_databasePath + kDamageMarkSuffix;
}

void VaultCore::startBackgroundCheck()
{
    if (!m_background) m_background = std::make_unique<Background>();
    Background *bg = m_background.get();
    if (bg->check.joinable()) bg->check.join();
    {
        std::lock_guard<std::mutex> guard(bg->lock);
        bg->stopCheck = false;
        bg->detail.clear();
        bg->damagedIndexes.clear();
    }
    bg->state = int(BackgroundCheck::Running);
    const bool quickFirst = bg->quickFirst;
    bg->quickFirst = false;
    bg->openCheck = int(quickFirst ? Background::OpenCheck::Pending : Background::OpenCheck::Settled);
    const quint64 generation = bg->openGeneration;
    const QByteArray path = m_databasePath.toUtf8();
    const QString markPath = damageMarkPath();
    bg->check = std::thread([this, bg, path, markPath, quickFirst, generation] {
        BackgroundCheck outcome = BackgroundCheck::Unreadable;
        QString detail;
        QStringList indexes;
        sqlite3 *db = nullptr;
        QString openError;
        const bool opened = ReadConnection::openFile(QString::fromUtf8(path), &db, &openError);
        if (quickFirst) {
            // The open's own check: commits wait for it. Damage is recovered
            // as at the open, on the vault's thread; the full check is then
            // started again on the recovered file.
            Background::OpenCheck verdict = Background::OpenCheck::Unreadable;
            int rc = opened ? SQLITE_OK : SQLITE_CANTOPEN;
            QString quickDetail = openError;
            bool stopped = false;
            if (opened) {
                {
                    std::lock_guard<std::mutex> guard(bg->lock);
                    stopped = bg->stopCheck;
                    if (!stopped) bg->checkDb = db;
                }
                if (!stopped) {
                    switch (runCheck(db, "PRAGMA quick_check(10);", &quickDetail, &rc)) {
                    case CheckResult::Sound:
                        verdict = Background::OpenCheck::Settled;
                        break;
                    case CheckResult::Damaged:
                        verdict = Background::OpenCheck::Damaged;
                        break;
                    case CheckResult::Unreadable:
                        break;
                    }
                }
                std::lock_guard<std::mutex> guard(bg->lock);
                bg->checkDb = nullptr;
                stopped = stopped || bg->stopCheck;
            }
            if (stopped) {
                // Closed before the verdict: nothing more is written by this open.
                sqlite3_close_v2(db);
                bg->state = int(BackgroundCheck::NotRun);
                bg->settleOpenCheck(Background::OpenCheck::Unreadable, quickDetail, SQLITE_INTERRUPT);
                return;
            }
            if (verdict != Background::OpenCheck::Settled) {
                sqlite3_close_v2(db);
                // Until the recovery has run, the next start recovers first.
                if (verdict == Background::OpenCheck::Damaged)
                    vaultfiles::writeFileAtomically(markPath, quickDetail.toUtf8());
                bg->state = int(BackgroundCheck::NotRun);
                bg->settleOpenCheck(verdict, quickDetail, rc);
                if (verdict == Background::OpenCheck::Damaged)
                    QMetaObject::invokeMethod(
                        this, [this, generation] { Background::recoverAfterOpen(*this, generation); },
                        Qt::QueuedConnection);
                else
                    QMetaObject::invokeMethod(
                        this, [this, generation] { Background::tellUnreadableAfterOpen(*this, generation); },
                        Qt::QueuedConnection);
                return;
            }
            bg->settleOpenCheck(Background::OpenCheck::Settled);
        }
        if (opened) {
            // The check reads every page once, through the connection's small
            // page cache rather than a map of the file: it runs while the
            // window is being built, and the whole file would stay resident
            // beside it for as long as the check takes.
            bool stopped = false;
            {
                std::lock_guard<std::mutex> guard(bg->lock);
                stopped = bg->stopCheck;
                if (!stopped) bg->checkDb = db;
            }
            if (!stopped) {
                int rc = SQLITE_OK;
                switch (runCheck(db, "PRAGMA integrity_check(100);", &detail, &rc)) {
                case CheckResult::Sound:
                    outcome = BackgroundCheck::Sound;
                    break;
                case CheckResult::Damaged:
                    outcome = indexOnlyDamage(detail, &indexes) ? BackgroundCheck::IndexesDamaged
                                                                : BackgroundCheck::Damaged;
                    break;
                case CheckResult::Unreadable:
                    break;
                }
            }
            std::lock_guard<std::mutex> guard(bg->lock);
            bg->checkDb = nullptr;
        }
        sqlite3_close_v2(db);
        if (outcome == BackgroundCheck::Damaged) {
            // The next start runs the full check before anything else and recovers.
            vaultfiles::writeFileAtomically(markPath, detail.toUtf8());
        }
        {
            std::lock_guard<std::mutex> guard(bg->lock);
            bg->detail = detail;
            bg->damagedIndexes = indexes;
        }
        bg->state = int(outcome);
        if (outcome == BackgroundCheck::IndexesDamaged) {
            // Mended at once on the vault's own thread (or by the next write).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QMutexLocker lock(&m_mutex);
                    if (m_db && !m_openScope) writesAllowed(nullptr);
                },
                Qt::QueuedConnection);
        }
    });
}

void VaultCore::finishBackgroundCheck(bool waitForIt)
{
    Background *bg = m_background.get();
    if (!bg || !bg->check.joinable()) return;
    if (!waitForIt) {
        std::lock_guard<std::mutex> guard(bg->lock);
        bg->stopCheck = true;
        if (bg->checkDb) sqlite3_interrupt(bg->checkDb);
    }
    bg->check.join();
    if (!waitForIt && bg->state == int(BackgroundCheck::Unreadable)) bg->state = int(BackgroundCheck::NotRun);
}

VaultCore::BackgroundCheck VaultCore::backgroundCheck() const
{
    return m_background ? BackgroundCheck(m_background->state.load()) : BackgroundCheck::NotRun;
}

VaultCore::BackgroundCheck VaultCore::waitForBackgroundCheck()
{
    if (m_background && m_background->check.joinable()) m_background->check.join();
    return backgroundCheck();
}

QString VaultCore::writesStoppedReason() const
{
    QMutexLocker lock(&m_mutex);
    if (backgroundCheck() != BackgroundCheck::Damaged) return {};
    return QStringLiteral("The vault check found damage in the database file, so nothing more is saved to it. "
                          "Everything saved so far is kept: close Solvanta Desk and start it again to recover "
                          "the vault.");
}

bool VaultCore::writesAllowed(QString *reason)
{
    if (m_background) {
        switch (Background::OpenCheck(m_background->openCheck.load())) {
        case Background::OpenCheck::Settled:
        case Background::OpenCheck::Pending: // the commit waits for the verdict
            break;
        case Background::OpenCheck::Damaged:
            if (reason)
                *reason = QStringLiteral("The vault check found damage in the database file, so nothing more is "
                                         "saved to it. The vault is being recovered from its newest snapshot.");
            return false;
        case Background::OpenCheck::Unreadable: {
            int rc = SQLITE_IOERR;
            {
                std::lock_guard<std::mutex> guard(m_background->lock);
                rc = m_background->openCheckRc;
            }
            if (reason) *reason = sqliteFailureMessage(rc, nullptr);
            return false;
        }
        }
    }
    switch (backgroundCheck()) {
    case BackgroundCheck::IndexesDamaged:
        if (mendDamagedIndexes()) return true;
        break;
    case BackgroundCheck::Damaged:
        break;
    default:
        return true;
    }
    if (reason) *reason = writesStoppedReason();
    return false;
}

bool VaultCore::mendDamagedIndexes()
{
    Background *bg = m_background.get();
    QStringList indexes;
    {
        std::lock_guard<std::mutex> guard(bg->lock);
        indexes = bg->damagedIndexes;
    }
    // Damage an index rebuild did not mend the first time is not an index's.
    bool mended = !bg->mendedOnce && !indexes.isEmpty();
    for (const QString &name : std::as_const(indexes)) {
        if (!mended) break;
        // Only an index the schema names; its name quoted as an identifier.
        SqlStatement known(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?;");
        known.bind(1, name);
        mended = known.next();
        if (mended) {
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            mended = sqlite3_exec(m_db, (QStringLiteral("REINDEX \"%1\";").arg(quoted)).toUtf8().constData(),
                                  nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    bg->mendedOnce = true;
    if (!mended) {
        QString detail;
        {
            std::lock_guard<std::mutex> guard(bg->lock);
            detail = bg->detail;
        }
        vaultfiles::writeFileAtomically(damageMarkPath(), detail.toUtf8());
        bg->state = int(BackgroundCheck::Damaged);
        return false;
    }
    // The rebuilt indexes are checked again with everything else.
    startBackgroundCheck();
    return true;
}

// ---------------------------------------------------------------- snapshots taken while the program runs

sqlite3 *VaultCore::holdFileForCopy(bool onlyWhenChanged, bool *unchanged, vaultfiles::FileStamp *stamp,
                                    bool *foldUnderWay)
{
    *unchanged = false;
    if (foldUnderWay) *foldUnderWay = false;
    if (!m_db) return nullptr;
    vaultfiles::makePrivateFolder(snapshotFolder());
    // The log folded into the file, so the file alone holds the content. A
    // fold the log folder runs beside the till holds the checkpoint's lock
    // (SQLite answers busy at once, without its busy wait): the snapshot waits
    // for that fold to end, as it waited for the commit that folded before.
    int folded = SQLITE_BUSY;
    for (int tries = 0; tries < 600; ++tries) {
        folded = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (folded != SQLITE_BUSY) break;
        if (foldUnderWay) {
            *foldUnderWay = true;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (folded != SQLITE_OK) return nullptr;
    const QString walPath = m_databasePath + QStringLiteral("-wal");
    if (QFileInfo(walPath).size() != 0) return nullptr;
    if (onlyWhenChanged && snapshotHoldsCurrentContent()) {
        *unchanged = true;
        return nullptr;
    }
    // A read transaction on an empty log: until it ends no checkpoint may
    // write into the file, so the file stays exactly this content while it is
    // copied, and writers go on into the log.
    sqlite3 *hold = nullptr;
    if (!ReadConnection::openFile(m_databasePath, &hold)) return nullptr;
    bool held = sqlite3_exec(hold, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (held) {
        SqlStatement read(hold, "SELECT count(*) FROM sqlite_master;");
        held = read.next();
    }
    held = held && QFileInfo(walPath).size() == 0;
    if (!held) {
        sqlite3_close_v2(hold);
        return nullptr;
    }
    *stamp = vaultfiles::stampOf(m_databasePath);
    return hold;
}

bool VaultCore::copyHeldFile(sqlite3 *hold, const vaultfiles::FileStamp &stamp, QString *snapshotPathOut,
                             vaultfiles::CopyFlush flush)
{
    const QString newest = snapshotPath(1);
    const QString tmpPath = newest + QStringLiteral(".tmp");
    // The oldest snapshot, moved aside by the last copy and left by a stop
    // before it was removed.
    const QString outgoing = snapshotPath(kSnapshotSlots) + QStringLiteral(".outgoing");
    // Beside the till, the copy and the removals give way to it, each outside
    // the vault's lock; the copy the window waits for runs as it is.
    const auto besideTheTill = [flush](const std::function<void()> &work) {
        if (flush == vaultfiles::CopyFlush::AsWritten)
            runGivingWayToTheTill(work);
        else
            work();
    };
    removeDatabaseFiles(tmpPath);
    besideTheTill([&] { removeOutgoing(outgoing); });
    // Copied and hashed in one pass. Beside the till it is flushed as it is
    // written, since each sale meanwhile flushes the log. The file is read
    // through the handle SQLite holds it by: a descriptor of our own, closed,
    // would take this process's locks on the file with it, and another
    // process could then fold the log and remove it under the open vault.
    QString digest;
    sqlite3_file *file = nullptr;
    sqlite3_int64 size = 0;
    bool copied = sqlite3_file_control(hold, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
                  file->pMethods && file->pMethods->xFileSize(file, &size) == SQLITE_OK;
    if (copied) {
        const auto readHeld = [file](char *into, qint64 n, qint64 offset) {
            return file->pMethods->xRead(file, into, int(n), offset) == SQLITE_OK;
        };
        besideTheTill([&] { copied = vaultfiles::copyToPrivateFile(readHeld, size, tmpPath, &digest, flush); });
    }
    sqlite3_exec(hold, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(hold);
    if (!copied) {
        removeDatabaseFiles(tmpPath);
        return false;
    }

    QMutexLocker lock(&m_mutex);
    // Only now do the older snapshots move down a slot. The oldest is only
    // moved aside while the vault is locked, and removed once it is not:
    // freeing a file the vault's size takes the system over a tenth of a
    // second for a gigabyte, and a sale would wait for the lock all that time.
    removeWithSideFiles(outgoing);
    renameWithSideFiles(snapshotPath(kSnapshotSlots), outgoing);
    QFile::remove(snapshotPath(kSnapshotSlots) + kStampSuffix);
    for (int slot = kSnapshotSlots - 1; slot >= 1; --slot) {
        QFile::remove(snapshotPath(slot) + kStampSuffix);
        if (QFile::exists(snapshotPath(slot)))
            renameWithSideFiles(snapshotPath(slot), snapshotPath(slot + 1));
    }
    QFile::remove(newest + kStampSuffix);
    if (!QFile::rename(tmpPath, newest)) {
        removeDatabaseFiles(tmpPath);
        return false;
    }
    // Without its digest the snapshot would never be trusted; it still counts
    // as made, as before, and the next snapshot replaces it.
    vaultfiles::writeFileAtomically(newest + kDigestSuffix, digest.toLatin1(), /*flushFolder=*/false);
    m_lastSnapshotAt = m_clock.nowIso();
    // The database's stamp as it was copied: a later commit changes it.
    const QByteArray stampText = "database " + stamp.toText().toLatin1() + "\nsnapshot " +
                                 vaultfiles::stampOf(newest).toText().toLatin1() + "\ntaken " +
                                 m_lastSnapshotAt.toLatin1() + "\n";
    vaultfiles::writeFileAtomically(newest + kStampSuffix, stampText, /*flushFolder=*/false);
    vaultfiles::syncFolder(snapshotFolder());
    lock.unlock();
    besideTheTill([&] { removeOutgoing(outgoing); });
    if (snapshotPathOut) *snapshotPathOut = newest;
    return true;
}

bool VaultCore::makeSnapshot(bool onlyWhenChanged, QString *snapshotPathOut)
{
    bool unchanged = false;
    vaultfiles::FileStamp stamp;
    sqlite3 *hold = holdFileForCopy(onlyWhenChanged, &unchanged, &stamp);
    if (unchanged) {
        if (snapshotPathOut) *snapshotPathOut = snapshotPath(1);
        return true;
    }
    return hold && copyHeldFile(hold, stamp, snapshotPathOut, vaultfiles::CopyFlush::AtEnd);
}

void VaultCore::joinIdleSnapshot()
{
    if (m_background && m_background->snapshot.joinable()) m_background->snapshot.join();
}

void VaultCore::snapshotWhenIdle()
{
    if (!m_background || m_background->snapshotBusy) return;
    joinIdleSnapshot();
    QMutexLocker lock(&m_mutex);
    if (!m_db || m_openScope) return;
    const BackgroundCheck check = backgroundCheck();
    if (check != BackgroundCheck::Sound && check != BackgroundCheck::Mended) return;
    // Idle: nothing committed for a while.
    const QDateTime now = m_clock.currentUtc();
    if (m_background->lastCommit.isValid() && m_background->lastCommit.secsTo(now) < 120) return;
    // At least one a day of use: a younger newest snapshot is enough.
    const QDateTime last = QDateTime::fromString(m_lastSnapshotAt, Qt::ISODateWithMs);
    if (last.isValid() && last.secsTo(now) < 24 * 3600 && !existingSnapshots().isEmpty()) return;
    bool unchanged = false;
    vaultfiles::FileStamp stamp;
    // A fold under way: the next idle moment takes the snapshot rather than
    // the window waiting for the fold.
    bool foldUnderWay = false;
    sqlite3 *hold = holdFileForCopy(/*onlyWhenChanged=*/true, &unchanged, &stamp, &foldUnderWay);
    if (!hold) return;
    m_background->snapshotBusy = true;
    m_background->snapshot = std::thread([this, hold, stamp] {
        copyHeldFile(hold, stamp, nullptr, vaultfiles::CopyFlush::AsWritten);
        m_background->snapshotBusy = false;
    });
}

void VaultCore::waitForIdleSnapshot()
{
    joinIdleSnapshot();
}

void VaultCore::foldLogOf(const QString &databasePath)
{
    foldLogFile(databasePath);
}

void VaultCore::foldLogBesideTheTill()
{
    waitForLogFold();
    if (m_databasePath.isEmpty()) return;
    if (!m_background) m_background = std::make_unique<Background>();
    m_background->logFold = std::thread([path = m_databasePath] { foldLogOf(path); });
}

void VaultCore::waitForLogFold()
{
    if (m_background && m_background->logFold.joinable()) m_background->logFold.join();
    // The log folder's own, which a fold started here may have found under way.
    vaultLogFolder(*this).waitForFold();
}

void VaultCore::noteCommitForIdle()
{
    if (m_background) m_background->lastCommit = m_clock.currentUtc();
}

void VaultCore::loadLastSnapshotTime()
{
    m_lastSnapshotAt.clear();
    const QString newest = snapshotPath(1);
    QFile stampFile(newest + kStampSuffix);
    if (stampFile.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromLatin1(stampFile.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("taken "))) m_lastSnapshotAt = line.mid(6).trimmed();
    }
    if (m_lastSnapshotAt.isEmpty() && QFile::exists(newest + kDigestSuffix))
        m_lastSnapshotAt = QFileInfo(newest + kDigestSuffix).lastModified().toUTC().toString(Qt::ISODateWithMs);
}

} // namespace solvanta
