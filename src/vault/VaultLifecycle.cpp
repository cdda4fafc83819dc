// Opening, configuring, recovering and closing the vault file.
#include "vault/BusinessScope.h"
#include "vault/LogFolder.h"
#include "vault/ConnectionPragmas.h"
#include "vault/GatheredLogWrites.h"
#include "vault/WriteConnection.h"
#include "vault/VaultCore.h"
#include "vault/IssuedNumbers.h"
#include "vault/VaultBackground.h"
#include "vault/OpenCheck.h"
#include "vault/VaultKeyFile.h"
#include "vault/MasterKeyLock.h"
#include "vault/StatementObserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMutexLocker>
#include <QUuid>

#include <mutex>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace solvanta {

namespace {

// SQLite keeps allocation statistics under one lock of the whole process,
// taken on every allocation and free of every connection: the till's
// connection would queue on it behind a reader working beside it (a backup,
// a page's worker). Nothing here reads those statistics, so they are off,
// set before SQLite first starts.
[[maybe_unused]] const bool kAllocationStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The core's own columns that hold field-encrypted text; the tables above
// the core add theirs (addSealedColumns). A database holding any such value
// cannot be read without the key it was sealed under.
struct EncryptedColumn {
    const char *table;
    const char *column;
};
constexpr EncryptedColumn kCoreEncryptedColumns[] = {
    {"secure_kv", "v_enc"},
    {"security_audit_log", "summary_enc"},
    {"sync_outbox", "payload_enc"},
};

// The settings of the vault connection, in the order they are applied.
const QString kReadOnlyFolder = QStringLiteral("The vault folder is read-only");
const QString kDiskFull = QStringLiteral("The disk is full: free space and start again.");

bool isDamageCode(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

QByteArray localName(const QString &path)
{
    return QFile::encodeName(path);
}

// How each vault object checks at its open and tells the user afterwards
// (vault/OpenCheck.h).
struct OpenCheckHooks {
    bool checkAfterOpen = false;
    std::function<void(const QString &failure)> tell;
};
std::mutex &openCheckHooksLock()
{
    static std::mutex lock;
    return lock;
}
QHash<const VaultCore *, OpenCheckHooks> &openCheckHooks()
{
    static QHash<const VaultCore *, OpenCheckHooks> hooks;
    return hooks;
}
bool checksAfterOpen(const VaultCore &vault)
{
    std::lock_guard<std::mutex> guard(openCheckHooksLock());
    return openCheckHooks().value(&vault).checkAfterOpen;
}
void tellAfterOpen(const VaultCore &vault, const QString &failure)
{
    std::function<void(const QString &)> tell;
    {
        std::lock_guard<std::mutex> guard(openCheckHooksLock());
        tell = openCheckHooks().value(&vault).tell;
    }
    if (tell) tell(failure);
}

} // namespace

QString VaultRecoveryReport::summary() const
{
    if (!recovered) return {};
    QString text = QStringLiteral("The vault was recovered because %1.").arg(reason);
    if (!damagedCopyPath.isEmpty())
        text += QStringLiteral(" The damaged database was kept as %1.").arg(damagedCopyPath);
    if (!restoredSnapshotPath.isEmpty())
        text +=
            QStringLiteral(" The snapshot %1 taken at %2 was restored; work saved after that time is not in "
                           "it.")
                .arg(restoredSnapshotPath, snapshotTakenAt);
    else
        text += QStringLiteral(" No snapshot could be verified, so the vault starts empty.");
    if (!rejectedSnapshots.isEmpty())
        text += QStringLiteral(" Snapshots that failed their check were kept for inspection: %1.")
                    .arg(rejectedSnapshots.join(QStringLiteral(", ")));
    return text;
}

VaultCore::VaultCore(QObject *parent) : QObject(parent) {}

VaultCore::~VaultCore()
{
    close();
    {
        std::lock_guard<std::mutex> guard(openCheckHooksLock());
        openCheckHooks().remove(this);
    }
    std::unique_lock key(masterKeyLock());
    m_key.wipe();
}

QString VaultCore::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool VaultCore::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_db != nullptr;
}

bool VaultCore::isKeyLoaded() const
{
    std::shared_lock key(masterKeyLock());
    return m_key.loaded;
}

QString VaultCore::dataFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_dataFolder;
}

QString VaultCore::databasePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_databasePath;
}

VaultOpenRefusal VaultCore::lastOpenRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_openRefusal;
}

VaultRecoveryReport VaultCore::takeRecoveryReport()
{
    QMutexLocker lock(&m_mutex);
    VaultRecoveryReport report = m_recovery;
    m_recovery = VaultRecoveryReport();
    return report;
}

bool VaultCore::openConnection(sqlite3 **db) const
{
    *db = nullptr;
    const int rc =
        sqlite3_open_v2(m_databasePath.toUtf8().constData(), db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, gatheredLogWritesVfs());
    if (rc != SQLITE_OK || !*db) {
        if (*db) sqlite3_close_v2(*db);
        *db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(*db, 1);
    traceStatementsWhenObserved(*db);
    return true;
}

int VaultCore::configureConnection(sqlite3 *db)
{
    for (const char *pragma : kConnectionPragmas) {
        const int rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    sqlite3_commit_hook(db, &VaultCore::onCommit, this);
    sqlite3_rollback_hook(db, &VaultCore::onRollback, this);
    vaultLogFolder(*this).watch(db, m_databasePath);
    return SQLITE_OK;
}

QString VaultCore::sqliteFailureMessage(int rc, sqlite3 *db) const
{
    const QString reason =
        QString::fromUtf8(db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    QString headline;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        headline = QStringLiteral("The vault is in use by another program: close it and start again.");
        break;
    case SQLITE_FULL:
        headline = kDiskFull;
        break;
    case SQLITE_READONLY: {
        // The folder and the vault's own files are told apart: a file made
        // read-only in a writable folder is named.
        const QString file = readOnlyVaultFile();
        headline = file.isEmpty()
                       ? kReadOnlyFolder + QStringLiteral(": allow writing to %1 and start again.").arg(m_dataFolder)
                       : readOnlyFileMessage(file);
        break;
    }
    case SQLITE_IOERR:
        headline = QStringLiteral("The disk reported an error while reading or writing the vault: check the "
                                  "disk and start again.");
        break;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        headline = QStringLiteral("The vault files cannot be opened: check that this user may read and write "
                                  "%1.")
                       .arg(m_dataFolder);
        break;
    case SQLITE_NOMEM:
        headline =
            QStringLiteral("There is not enough memory to open the vault: close other programs and start "
                           "again.");
        break;
    default:
        headline = QStringLiteral("The vault could not be opened.");
        break;
    }
    return headline + QStringLiteral(" (SQLite: %1)").arg(reason);
}

QString VaultCore::readOnlyVaultFile() const
{
    for (const QString &path : {m_databasePath, m_databasePath + QStringLiteral("-wal"),
                                m_databasePath + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(path)) continue;
        // Asked with this process's own rights, as for the folder.
        if (::faccessat(AT_FDCWD, localName(path).constData(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EROFS || errno == EPERM))
            return path;
    }
    return QString();
}

QString VaultCore::readOnlyFileMessage(const QString &path)
{
    return QStringLiteral("The vault file %1 is read-only: allow writing to it and start again.").arg(path);
}

bool VaultCore::failOpen(QString *error, const QString &message, VaultOpenRefusal refusal)
{
    m_openRefusal = refusal;
    if (error) *error = message;
    return false;
}

bool VaultCore::open(const QString &dataFolder, QString *error)
{
    return open(dataFolder, VaultOpenOptions(), error);
}

bool VaultCore::open(const QString &dataFolder, const VaultOpenOptions &options, QString *error)
{
    QMutexLocker lock(&m_mutex);
    if (m_db) return true;
    m_openRefusal = VaultOpenRefusal::None;
    m_recovery = VaultRecoveryReport();
    m_issuedNumbers.clear();
    m_reservedNumbers.clear();
    m_pendingNumbers.clear();
    Background::of(*this).unmarkedNumbers.clear();
    m_cachedSettings.clear();
    ++m_keyEpoch;
    m_dataFolder = dataFolder;
    m_databasePath = QDir(dataFolder).filePath(QLatin1String(kVaultDatabaseFileName));
    // SQLite's side files as they were before this attempt: those it makes
    // for an open that then fails go again with it.
    const QStringList sideFiles{m_databasePath + QStringLiteral("-wal"), m_databasePath + QStringLiteral("-shm")};
    QList<bool> sideFileExisted;
    for (const QString &path : sideFiles)
        sideFileExisted << QFileInfo::exists(path);
    if (openFolder(options, error)) return true;
    if (m_db) {
        // Nothing was written by the failed open. SQLite's own close removes
        // the journal files it made for the attempt when it can; one it could
        // not (a read-only database leaves them behind with its mode) would
        // stop every later open, so it is removed here.
        m_prepared.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        for (int i = 0; i < sideFiles.size(); ++i)
            if (!sideFileExisted.at(i) && QFileInfo::exists(sideFiles.at(i))) QFile::remove(sideFiles.at(i));
    }
    m_folderLock.release();
    return false;
}

QString VaultCore::missingDatabaseMessage(const QStringList &snapshots) const
{
    if (snapshots.isEmpty())
        return QStringLiteral(
                   "The vault database %1 is missing or empty, but its key file is still in the folder "
                   "and there is no snapshot to restore. Start an empty vault only if the shop's data "
                   "is gone for good.")
            .arg(m_databasePath);
    QStringList named;
    for (const QString &path : snapshots)
        named << QStringLiteral("%1 (taken %2)")
                     .arg(path, QFileInfo(path).lastModified().toUTC().toString(Qt::ISODate));
    return QStringLiteral(
               "The vault database %1 is missing or empty, but the folder holds snapshots of it: %2. "
               "Restore the newest snapshot that verifies?")
        .arg(m_databasePath, named.join(QStringLiteral("; ")));
}

bool VaultCore::openFolder(const VaultOpenOptions &options, QString *error)
{
    if (!QDir(m_dataFolder).exists() && !vaultfiles::makePrivateFolder(m_dataFolder))
        return failOpen(error, QStringLiteral("Failed to create data directory: ") + m_dataFolder);
    const QString readOnly =
        kReadOnlyFolder + QStringLiteral(": allow writing to %1 and start again.").arg(m_dataFolder);
    // Asked with this process's own rights, so an administrator without
    // override rights sees the folder as other users do.
    if (::faccessat(AT_FDCWD, localName(m_dataFolder).constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS || errno == EPERM))
        return failOpen(error, readOnly);

    switch (m_folderLock.acquire(QDir(m_dataFolder).filePath(QLatin1String(kVaultLockFileName)))) {
    case vaultfiles::FolderLock::Result::Taken:
        break;
    case vaultfiles::FolderLock::Result::HeldElsewhere:
        if (!options.openAnyway)
            return failOpen(error,
                            QStringLiteral("The vault is already open in another Solvanta Desk window."),
                            VaultOpenRefusal::InUseByAnotherWindow);
        break;
    case vaultfiles::FolderLock::Result::Failed:
        if (errno == ENOSPC || errno == EDQUOT) return failOpen(error, kDiskFull);
        if (errno == EACCES || errno == EROFS || errno == EPERM) return failOpen(error, readOnly);
        return failOpen(error, QStringLiteral("The vault folder %1 cannot be used: %2")
                                   .arg(m_dataFolder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    vaultfiles::makePrivateFolder(snapshotFolder()); // a failure shows when a snapshot is made
    if (!loadIssuedNumbers())
        return failOpen(error, QStringLiteral("The numbering record %1 cannot be read: %2")
                                   .arg(numbersFilePath(), QString::fromLocal8Bit(std::strerror(errno))));

    // A database that is missing or empty where a vault has lived is asked
    // about, never replaced by an empty shop on its own. A write-ahead log with
    // frames still holds the data, so that database is not missing.
    const bool keyExists = QFile::exists(QDir(m_dataFolder).filePath(QLatin1String(kVaultKeyFileName)));
    const QFileInfo dbInfo(m_databasePath);
    const QFileInfo walInfo(m_databasePath + QStringLiteral("-wal"));
    const bool databaseMissing =
        (!dbInfo.exists() || dbInfo.size() == 0) && (!walInfo.exists() || walInfo.size() == 0);
    const QStringList snapshots = existingSnapshots();
    // A database made anew knows nothing of the numbers on record.
    IssuedNumberHook::noteDatabaseMissing(*this, databaseMissing);
    if (databaseMissing && (keyExists || !snapshots.isEmpty())) {
        switch (options.whenDatabaseMissing) {
        case VaultOpenOptions::MissingDatabase::Refuse:
            return failOpen(error, missingDatabaseMessage(snapshots), VaultOpenRefusal::DatabaseMissing);
        case VaultOpenOptions::MissingDatabase::RestoreNewestSnapshot: {
            QString restoreError;
            QFile::remove(m_databasePath); // an empty file, nothing to keep
            if (!restoreLatestVerifiedSnapshot(&restoreError)) return failOpen(error, restoreError);
            m_recovery.recovered = true;
            m_recovery.reason = QStringLiteral("the database file was missing or empty");
            break;
        }
        case VaultOpenOptions::MissingDatabase::StartEmpty:
            break;
        }
    }

    // A missing key file is replaced only for a new or empty database: a new
    // key would make every value already sealed under the old one unreadable.
    if (!keyExists) {
        bool holds = false;
        if (!databaseHoldsEncryptedValues(&holds) || holds)
            return failOpen(error,
                            QStringLiteral("Vault key file is missing; the encrypted vault cannot be read "
                                           "without it."));
    }
    // The key is loaded (or derived) into a block of its own and only then
    // put in place, so sealing on other threads never waits for a derivation.
    VaultKeyBlock loaded;
    {
        std::shared_lock key(masterKeyLock());
        loaded.key = m_key.key;
        loaded.loaded = m_key.loaded;
        loaded.keyFileBytes = m_key.keyFileBytes;
    }
    const bool keyLoaded = loadOrCreateVaultKey(loaded, m_dataFolder, error);
    if (keyLoaded) {
        std::unique_lock key(masterKeyLock());
        m_key.key = loaded.key;
        m_key.loaded = loaded.loaded;
        m_key.keyFileBytes = loaded.keyFileBytes;
    }
    if (!keyLoaded) {
        m_openRefusal = VaultOpenRefusal::Failed;
        return false;
    }

    // A vault file that cannot be written (in a folder that can) stops the
    // open before SQLite makes side files after its mode.
    const QString readOnlyFile = readOnlyVaultFile();
    if (!readOnlyFile.isEmpty()) return failOpen(error, readOnlyFileMessage(readOnlyFile));

    // Created owner-only here, so SQLite's own files, which copy the
    // database's mode, are owner-only as well.
    if (!vaultfiles::createPrivateFile(m_databasePath)) {
        if (errno == ENOSPC || errno == EDQUOT) return failOpen(error, kDiskFull);
        return failOpen(error, QStringLiteral("Unable to open SQLite vault database."));
    }
    if (!openConnection(&m_db))
        return failOpen(error, QStringLiteral("Unable to open SQLite vault database."));

    // Only damage recovers; every other failure stops here with the files untouched.
    Background *bg = &Background::of(*this);
    ++bg->openGeneration;
    // A verdict left by an earlier open (its check stopped by the close) does not hold for this one.
    bg->openCheck = int(Background::OpenCheck::Settled);
    QString damage;
    bool checkOnWorker = false;
    const int configured = configureConnection(m_db);
    if (isDamageCode(configured)) {
        damage =
            QStringLiteral("SQLite found the file damaged (%1)").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
    } else if (configured != SQLITE_OK) {
        return failOpen(error, sqliteFailureMessage(configured, m_db));
    } else if (checksAfterOpen(*this) && !QFile::exists(damageMarkPath()) && QFileInfo(m_databasePath).size() > 0) {
        // The quick check runs on the worker while the program goes on;
        // commits wait for its verdict, and damage is recovered then.
        checkOnWorker = true;
    } else {
        // The quick check at the open; the full one follows in the background,
        // unless an earlier full check found damage: then it runs now.
        QString detail;
        int rc = SQLITE_OK;
        switch (runIntegrityCheck(&detail, &rc, /*full=*/QFile::exists(damageMarkPath()))) {
        case Integrity::Sound:
            break;
        case Integrity::Damaged:
            damage = QStringLiteral("the integrity check found damage (%1)").arg(detail);
            break;
        case Integrity::Unreadable:
            return failOpen(error, sqliteFailureMessage(rc, m_db));
        }
    }
    if (!damage.isEmpty() && !recoverDamagedDatabase(damage, error)) {
        m_openRefusal = VaultOpenRefusal::Failed;
        return false;
    }
    if (checkOnWorker) {
        bg->quickFirst = true;
        startBackgroundCheck();
    }
    if (Background::completeOpen(*this, keyExists, checkOnWorker, error)) return true;
    if (!checkOnWorker) return false;

    // A step of the open that failed on a damaged file waits for the check's
    // verdict and recovers as the check at the open would have.
    const VaultOpenRefusal refusal = m_openRefusal;
    switch (bg->waitForOpenCheck()) {
    case Background::OpenCheck::Damaged: {
        QString detail;
        {
            std::lock_guard<std::mutex> guard(bg->lock);
            detail = bg->openCheckDetail;
        }
        finishBackgroundCheck(/*waitForIt=*/true);
        bg->openCheck = int(Background::OpenCheck::Settled);
        m_openRefusal = VaultOpenRefusal::None;
        if (error) error->clear();
        if (!recoverDamagedDatabase(QStringLiteral("the integrity check found damage (%1)").arg(detail), error)) {
            m_openRefusal = VaultOpenRefusal::Failed;
            return false;
        }
        return Background::completeOpen(*this, /*keyExists=*/true, /*quickCheckFirst=*/false, error);
    }
    case Background::OpenCheck::Unreadable: {
        int rc = SQLITE_IOERR;
        {
            std::lock_guard<std::mutex> guard(bg->lock);
            rc = bg->openCheckRc;
        }
        finishBackgroundCheck(/*waitForIt=*/true);
        bg->openCheck = int(Background::OpenCheck::Settled);
        return failOpen(error, sqliteFailureMessage(rc, m_db));
    }
    default:
        finishBackgroundCheck(/*waitForIt=*/false);
        bg->openCheck = int(Background::OpenCheck::Settled);
        m_openRefusal = refusal;
        return false;
    }
}

bool VaultCore::Background::completeOpen(VaultCore &core, bool keyExists, bool quickCheckFirst, QString *error)
{
    // The key must fit this database before anything is written to it. A key
    // made just now fits by construction: nothing sealed was found above.
    int keyRc = SQLITE_OK;
    switch (keyExists ? core.checkKeyAgainstDatabase(&keyRc) : KeyCheck::Matches) {
    case KeyCheck::Matches:
        break;
    case KeyCheck::Foreign:
        return core.failOpen(error, QStringLiteral("This vault key belongs to another vault."),
                             VaultOpenRefusal::WrongKey);
    case KeyCheck::Unreadable:
        return core.failOpen(error, core.sqliteFailureMessage(keyRc, core.m_db));
    }

    QString schemaError;
    if (!core.ensureSchema(&schemaError)) {
        const int rc = sqlite3_extended_errcode(core.m_db);
        const int primary = rc & 0xff;
        const bool environment = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
                                 primary == SQLITE_FULL || primary == SQLITE_READONLY ||
                                 primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
                                 primary == SQLITE_NOMEM;
        return core.failOpen(error, environment ? core.sqliteFailureMessage(rc, core.m_db) : schemaError);
    }
    if (!core.storeKeyCheck(/*replace=*/!keyExists) || !core.watchIssuedNumbers())
        return core.failOpen(error, core.sqliteFailureMessage(sqlite3_extended_errcode(core.m_db), core.m_db));
    // Every table in place: from here on the connection works in the signed-in business.
    if (!businessscope::coverTables(core, core.m_db, &schemaError)) return core.failOpen(error, schemaError);
    IssuedNumberHook::followCommittedNumbers(core);

    core.seedTenantAfterOpen(core.currentTenantId());
    if (core.m_recovery.recovered)
        core.appendSecurityAuditEvent(core.currentTenantId(), QStringLiteral("vault_recovered"),
                                      QStringLiteral("critical"), core.m_recovery.summary(),
                                      QStringLiteral("system"));
    Background *bg = core.m_background.get();
    // The first snapshot is taken at once (of a file whose check has
    // passed); later ones when the program is idle or closing, once the
    // background check has passed.
    if (core.existingSnapshots().isEmpty()) {
        if (!quickCheckFirst || bg->waitForOpenCheck() == OpenCheck::Settled)
            core.makeSnapshot(/*onlyWhenChanged=*/false, nullptr);
    } else {
        core.loadLastSnapshotTime();
    }
    if (!quickCheckFirst) {
        QFile::remove(core.damageMarkPath()); // the full check ran at this open, and recovered if it had to
        core.startBackgroundCheck();
    }
    return true;
}

void VaultCore::Background::recoverAfterOpen(VaultCore &core, quint64 generation)
{
    bool recovered = false;
    QString failure;
    {
        QMutexLocker lock(&core.m_mutex);
        Background *bg = core.m_background.get();
        if (!core.m_db || !bg || bg->openGeneration != generation ||
            bg->openCheck.load() != int(OpenCheck::Damaged))
            return;
        if (core.m_openScope) {
            // A write scope waits in a dialog of its own: the recovery follows it.
            QMetaObject::invokeMethod(
                &core, [&core, generation] { recoverAfterOpen(core, generation); }, Qt::QueuedConnection);
            return;
        }
        QString detail;
        {
            std::lock_guard<std::mutex> guard(bg->lock);
            detail = bg->openCheckDetail;
        }
        core.finishBackgroundCheck(/*waitForIt=*/true);
        // The open's recovery, now: the damaged files kept aside, the newest
        // verified snapshot put in place, the file opened again and the rest
        // of the open run on it. Whatever was kept of the old file goes.
        core.m_recovery = VaultRecoveryReport();
        core.m_cachedSettings.clear();
        ++core.m_keyEpoch;
        bg->openCheck = int(OpenCheck::Settled);
        QString error;
        recovered = core.recoverDamagedDatabase(
                        QStringLiteral("the integrity check found damage (%1)").arg(detail), &error) &&
                    completeOpen(core, /*keyExists=*/true, /*quickCheckFirst=*/false, &error);
        if (!recovered) {
            // Nothing more is written: the next start recovers first.
            core.m_recovery = VaultRecoveryReport();
            bg->settleOpenCheck(OpenCheck::Damaged, error);
            failure = error;
        }
    }
    core.notifyPermissionsChanged();
    core.notifyDataChanged();
    tellAfterOpen(core, failure);
}

void VaultCore::Background::tellUnreadableAfterOpen(VaultCore &core, quint64 generation)
{
    QString failure;
    {
        QMutexLocker lock(&core.m_mutex);
        Background *bg = core.m_background.get();
        if (!core.m_db || !bg || bg->openGeneration != generation ||
            bg->openCheck.load() != int(OpenCheck::Unreadable))
            return;
        core.writesAllowed(&failure);
    }
    tellAfterOpen(core, failure);
}

VaultCore::Background &VaultCore::Background::of(VaultCore &core)
{
    if (!core.m_background) core.m_background = std::make_unique<Background>();
    return *core.m_background;
}

void checkVaultAfterOpen(VaultCore &vault, bool onWorker)
{
    std::lock_guard<std::mutex> guard(openCheckHooksLock());
    openCheckHooks()[&vault].checkAfterOpen = onWorker;
}

void whenVaultCheckedAfterOpen(VaultCore &vault, std::function<void(const QString &failure)> tell)
{
    std::lock_guard<std::mutex> guard(openCheckHooksLock());
    openCheckHooks()[&vault].tell = std::move(tell);
}

bool VaultCore::databaseHoldsEncryptedValues(bool *holds) const
{
    *holds = false;
    const QFileInfo info(m_databasePath);
    if (!info.exists() || info.size() == 0) return true;

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        if (db) sqlite3_close_v2(db);
        return false;
    }
    bool readable = true;
    {
        SqlStatement columns(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?;");
        if (!columns.isValid()) readable = false;
        std::vector<std::pair<QString, QString>> all;
        for (const auto &c : kCoreEncryptedColumns)
            all.emplace_back(QString::fromLatin1(c.table), QString::fromLatin1(c.column));
        all.insert(all.end(), m_sealedColumns.begin(), m_sealedColumns.end());
        for (const auto &[table, column] : all) {
            if (!readable || *holds) break;
            columns.reset();
            columns.bind(1, table).bind(2, column);
            const int rc = columns.step();
            if (rc == SQLITE_DONE) continue; // no such table or column in this file
            if (rc != SQLITE_ROW) {
                readable = false;
                break;
            }
            // Table and column names come from this program's own declarations,
            // never from the file. The key-check value guards nothing of its own.
            const bool settings = table == QLatin1String("secure_kv");
            const QString sql =
                QStringLiteral("SELECT 1 FROM %1 WHERE substr(%2, 1, 5) = 'ENC1:'%3 LIMIT 1;")
                    .arg(table, column,
                         settings ? QStringLiteral(" AND k <> '%1'").arg(QLatin1String(kVaultKeyCheckKey))
                                  : QString());
            SqlStatement probe(db, sql);
            const int probeRc = probe.step();
            if (probeRc == SQLITE_ROW)
                *holds = true;
            else if (probeRc != SQLITE_DONE)
                readable = false;
        }
    }
    sqlite3_close_v2(db);
    return readable;
}

bool VaultCore::recoverDamagedDatabase(const QString &reason, QString *error)
{
    // Keep the WAL in place: it may hold committed transactions that belong
    // with the damaged file, so it is renamed alongside it, never checkpointed.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_prepared.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;

    const QString corruptPath =
        m_databasePath + QStringLiteral(".corrupt.") + QString::number(QDateTime::currentSecsSinceEpoch());
    // The damaged files are set aside, never lost: where a rename is refused a
    // copy is kept instead, and when neither works the recovery stops before
    // the restore replaces anything.
    const auto setAside = [](const QString &from, const QString &to) {
        if (!QFile::exists(from) || QFile::rename(from, to)) return true;
        return vaultfiles::copyToPrivateFile(from, to) && QFile::remove(from);
    };
    bool keptAside = setAside(m_databasePath, corruptPath);
    for (const char *suffix : {"-wal", "-shm"})
        keptAside = keptAside &&
                    setAside(m_databasePath + QLatin1String(suffix), corruptPath + QLatin1String(suffix));
    if (!keptAside) {
        if (error)
            *error = QStringLiteral("Vault recovery failed: the damaged database could not be kept aside.");
        return false;
    }
    vaultfiles::syncFolder(m_dataFolder);
    m_recovery.recovered = true;
    m_recovery.reason = reason;
    m_recovery.damagedCopyPath = corruptPath;

    QString restoreMessage;
    if (!restoreLatestVerifiedSnapshot(&restoreMessage)) vaultfiles::createPrivateFile(m_databasePath);
    if (!openConnection(&m_db)) {
        if (error) *error = QStringLiteral("Vault recovery failed: ") + restoreMessage;
        return false;
    }
    // The recovered connection is set up exactly as a normal one.
    const int rc = configureConnection(m_db);
    if (rc != SQLITE_OK) {
        if (error) *error = QStringLiteral("Vault recovery failed: ") + sqliteFailureMessage(rc, m_db);
        return false;
    }
    return true;
}

void VaultCore::addSealedColumns(const std::vector<std::pair<QString, QString>> &columns)
{
    QMutexLocker lock(&m_mutex);
    for (const auto &c : columns)
        if (std::find(m_sealedColumns.begin(), m_sealedColumns.end(), c) == m_sealedColumns.end())
            m_sealedColumns.push_back(c);
}

SqlStatement &VaultCore::preparedStatement(const QString &sql)
{
    return m_prepared.statement(m_db, sql);
}

void VaultCore::close()
{
    // A sale marked due on this thread is not stored before the close: the
    // workers and the fold waited for here do not stand back for it.
    const WriteTurn::VaultWaits waits(vaultWriteTurn(*this));
    // A snapshot still being copied finishes first (it takes the lock to
    // put itself in place), and so does a fold of the log.
    joinIdleSnapshot();
    // A restore writing beside the till lands (or rolls back) whole first.
    if (m_background && m_background->work.joinable()) m_background->work.join();
    waitForLogFold();
    vaultLogFolder(*this).stop();
    // A write of a worker's own connection lands whole before the vault
    // closes (a worker that never lets go does not keep it open).
    std::unique_lock<WriteTurn> writes(vaultWriteTurn(*this), std::defer_lock);
    (void)writes.try_lock_for(std::chrono::seconds(30));
    QMutexLocker lock(&m_mutex);
    m_prepared.clear();
    m_cachedSettings.clear();
    ++m_keyEpoch;
    if (m_db) {
        settleIssuedNumbers();
        // Closing: a vault that changed since its newest snapshot gets a new
        // one, once the background check has passed; otherwise the check
        // stops. A log with frames counts as a change until it is folded in.
        const bool due = QFileInfo(m_databasePath + QStringLiteral("-wal")).size() != 0 ||
                         !snapshotHoldsCurrentContent();
        finishBackgroundCheck(/*waitForIt=*/due);
        const BackgroundCheck check = backgroundCheck();
        if (due && (check == BackgroundCheck::Sound || check == BackgroundCheck::Mended))
            makeSnapshot(/*onlyWhenChanged=*/true, nullptr);
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_folderLock.release();
}

void VaultCore::checkpoint()
{
    QMutexLocker lock(&m_mutex);
    if (m_db) sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}


} // namespace solvanta
