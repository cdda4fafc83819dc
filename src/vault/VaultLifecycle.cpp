// Opening, checking, snapshotting, recovering and closing the vault file.
#include "vault/VaultCore.h"
#include "vault/VaultKeyFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

namespace {

constexpr int kSnapshotSlots = 3;

QString fileSha256Hex(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    return sha256Hex(file.readAll());
}

void renameWithSideFile(const QString &from, const QString &to)
{
    QFile::rename(from, to);
    QFile::rename(from + QStringLiteral(".sha256"), to + QStringLiteral(".sha256"));
}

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

} // namespace

VaultCore::VaultCore() = default;

VaultCore::~VaultCore()
{
    close();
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
    QMutexLocker lock(&m_mutex);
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

QString VaultCore::snapshotFolder() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("snapshots"));
}

QString VaultCore::snapshotPath(int slot) const
{
    return QDir(snapshotFolder()).filePath(QStringLiteral("vault_snapshot_%1.db").arg(slot));
}

bool VaultCore::openConnection(sqlite3 **db) const
{
    *db = nullptr;
    const int rc =
        sqlite3_open_v2(m_databasePath.toUtf8().constData(), db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK || !*db) {
        if (*db) sqlite3_close_v2(*db);
        *db = nullptr;
        return false;
    }
    return true;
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
            // Table and column names come from this program's own declarations, never from the file.
            const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE substr(%2, 1, 5) = 'ENC1:' LIMIT 1;")
                                    .arg(table, column);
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

bool VaultCore::open(const QString &dataFolder, QString *error)
{
    QMutexLocker lock(&m_mutex);
    if (m_db) return true;

    m_dataFolder = dataFolder;
    if (!QDir(dataFolder).exists() && !QDir().mkpath(dataFolder)) {
        if (error) *error = QStringLiteral("Failed to create data directory: ") + dataFolder;
        return false;
    }
    QDir().mkpath(snapshotFolder());
    m_databasePath = QDir(dataFolder).filePath(QLatin1String(kVaultDatabaseFileName));

    // A missing key file is replaced only for a new or empty database: a new
    // key would make every value already sealed under the old one unreadable.
    if (!QFile::exists(QDir(dataFolder).filePath(QLatin1String(kVaultKeyFileName)))) {
        bool holds = false;
        if (!databaseHoldsEncryptedValues(&holds) || holds) {
            if (error)
                *error = QStringLiteral(
                    "Vault key file is missing; the encrypted vault cannot be read without it.");
            return false;
        }
    }
    if (!loadOrCreateVaultKey(m_key, dataFolder, error)) return false;

    if (!openConnection(&m_db)) {
        if (error) *error = QStringLiteral("Unable to open SQLite vault database.");
        return false;
    }
    execSql(m_db, "PRAGMA busy_timeout = 5000;");
    execSql(m_db, "PRAGMA journal_mode = WAL;");
    execSql(m_db, "PRAGMA synchronous = FULL;");
    execSql(m_db, "PRAGMA foreign_keys = ON;");
    execSql(m_db, "PRAGMA temp_store = MEMORY;");
    execSql(m_db, "PRAGMA secure_delete = ON;");
    execSql(m_db, "PRAGMA wal_autocheckpoint = 256;");

    if (!checkIntegrity() && !recoverDamagedDatabase(error)) return false;

    QString schemaError;
    if (!ensureSchema(&schemaError)) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (error) *error = schemaError;
        return false;
    }

    seedTenantAfterOpen(currentTenantId());
    createRecoverySnapshot();
    return true;
}

bool VaultCore::recoverDamagedDatabase(QString *error)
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
        return QFile::copy(from, to) && QFile::remove(from);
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

    QString restoreMessage;
    restoreLatestVerifiedSnapshot(&restoreMessage);
    if (!openConnection(&m_db)) {
        if (error) *error = QStringLiteral("Vault recovery failed: ") + restoreMessage;
        return false;
    }
    execSql(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON;");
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
    std::shared_ptr<SqlStatement> &slot = m_prepared[sql];
    if (!slot || !slot->isValid()) slot = std::make_shared<SqlStatement>(m_db, sql);
    slot->reset();
    return *slot;
}

void VaultCore::close()
{
    QMutexLocker lock(&m_mutex);
    m_prepared.clear();
    if (!m_db) return;
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void VaultCore::checkpoint()
{
    QMutexLocker lock(&m_mutex);
    if (m_db) sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool VaultCore::checkIntegrity(QString *detail)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;
    SqlStatement stmt(m_db, "PRAGMA integrity_check(10);");
    if (!stmt.isValid()) return false;
    QStringList problems;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        const QString row = stmt.text(0);
        if (row.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) problems << row;
    }
    // A check that stops on an error has not shown the file to be sound.
    if (rc != SQLITE_DONE) problems << QString::fromUtf8(sqlite3_errmsg(m_db));
    if (detail) *detail = problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; "));
    return problems.isEmpty();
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
    if (!m_db) return false;
    QDir().mkpath(snapshotFolder());

    QFile::remove(snapshotPath(3));
    QFile::remove(snapshotPath(3) + QStringLiteral(".sha256"));
    if (QFile::exists(snapshotPath(2))) renameWithSideFile(snapshotPath(2), snapshotPath(3));
    if (QFile::exists(snapshotPath(1))) renameWithSideFile(snapshotPath(1), snapshotPath(2));

    const QString newest = snapshotPath(1);
    const QString tmpPath = newest + QStringLiteral(".tmp");
    QFile::remove(tmpPath);
    sqlite3 *target = nullptr;
    if (sqlite3_open_v2(tmpPath.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        if (target) sqlite3_close_v2(target);
        QFile::remove(tmpPath);
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", m_db, "main");
    if (!backup) {
        sqlite3_close_v2(target);
        QFile::remove(tmpPath);
        return false;
    }
    const int stepRc = sqlite3_backup_step(backup, -1);
    const int finishRc = sqlite3_backup_finish(backup);
    sqlite3_close_v2(target);
    if (finishRc != SQLITE_OK || stepRc != SQLITE_DONE) {
        QFile::remove(tmpPath);
        return false;
    }
    if (!QFile::rename(tmpPath, newest)) {
        QFile::remove(tmpPath);
        return false;
    }

    bool readOk = false;
    const QString digest = fileSha256Hex(newest, &readOk);
    if (readOk) {
        QFile side(newest + QStringLiteral(".sha256"));
        if (side.open(QIODevice::WriteOnly | QIODevice::Truncate)) side.write(digest.toLatin1());
    }
    m_lastSnapshotAt = m_clock.nowIso();
    if (snapshotPathOut) *snapshotPathOut = newest;
    return true;
}

bool VaultCore::restoreLatestVerifiedSnapshot(QString *error)
{
    for (int slot = 1; slot <= kSnapshotSlots; ++slot) {
        const QString path = snapshotPath(slot);
        QFile side(path + QStringLiteral(".sha256"));
        if (!QFile::exists(path) || !side.open(QIODevice::ReadOnly)) continue;
        bool readOk = false;
        const QString actual = fileSha256Hex(path, &readOk);
        if (!readOk) continue;
        const QString expected = QString::fromLatin1(side.readAll()).trimmed();
        if (actual != expected) continue;
        QFile::remove(m_databasePath);
        if (QFile::copy(path, m_databasePath)) return true;
    }
    if (error) *error = QStringLiteral("No verified snapshot available.");
    return false;
}

} // namespace solvanta
