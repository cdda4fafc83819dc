// The vault storage core: the SQLite file with its pragmas, integrity check,
// snapshots and recovery; the schema; the master key and field encryption; the
// encrypted settings store; the sync outbox; the security audit chain; the
// session profiles; the one clock; and the one way to write (WriteScope).
// VaultDatabase (src/data) adds the business operations on top of it.
//
// Every public operation locks the one recursive mutex for its whole duration.
// Every write runs in a WriteScope, which sends the notify hooks after its
// commit with the lock released; VaultDatabase turns the hooks into signals.
//
// What the open guarantees:
// - Only damage starts a recovery: SQLite reporting a corrupt file or "not a
//   database", or the integrity check listing problems. A busy or locked
//   file, a full disk, a read-only folder, an I/O or permission error fails
//   the open with SQLite's reason in a message the user can act on, and
//   nothing on disk is touched.
// - A recovery keeps the damaged files aside (".corrupt." + seconds), restores
//   the newest snapshot that both matches its digest and passes the integrity
//   check (restored into a temporary file first, flushed, then renamed), and
//   is reported once through takeRecoveryReport() and as a "vault_recovered"
//   row of the audit chain. A snapshot that fails is moved out of the rotation
//   (".rejected." + seconds) and kept for inspection.
// - A missing or empty database beside a key or snapshots is never silently
//   replaced by an empty shop: the open refuses and says which snapshots
//   exist, until the caller answers through VaultOpenOptions.
// - The key must belong to this database: a key-check value sealed under the
//   master key is kept in the database, and a key that cannot open it is
//   refused ("This vault key belongs to another vault.") before anything is
//   written.
// - One process at a time: the open holds an exclusive lock on
//   "solvanta_vault.lock" until close (the kernel drops it if the process
//   dies). Another holder, in this or another process, gets "The vault is
//   already open in another Solvanta Desk window." unless the caller sets
//   VaultOpenOptions::openAnyway.
// - Numbers are never handed out twice: every document number committed lies
//   below a top recorded, and flushed, before its commit completes, in
//   "solvanta_vault.numbers" beside the vault, which outlives any restore;
//   numbering starts above it. The top is raised a block at a time, so one
//   sale in a block pays the flush; a clean close lowers it to the highest
//   number committed. Numbering has gaps only after a crash or a restore.
// - Files and folders the vault creates are 0600 and 0700 from the start.
#pragma once

#include "vault/FieldCrypto.h"
#include "vault/SecurityAudit.h"
#include "vault/SessionProfiles.h"
#include "vault/SqlHelpers.h"
#include "vault/SyncOutbox.h"
#include "vault/VaultClock.h"
#include "vault/WriteScope.h"
#include "vault/VaultFiles.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace solvanta {

struct VaultHealthReport {
    bool integrityOk = false;
    QString journalMode = QStringLiteral("wal");
    QString cipherLabel = QStringLiteral("AES-256-GCM (OpenSSL EVP AEAD)");
    qint64 databaseBytes = 0;
    qint64 walBytes = 0;
    int snapshotCount = 0;
    QString lastSnapshotAt;
    QString databasePath;
};

inline constexpr char kVaultDatabaseFileName[] = "solvanta_vault.db";
inline constexpr char kVaultLockFileName[] = "solvanta_vault.lock";
inline constexpr char kVaultNumbersFileName[] = "solvanta_vault.numbers";
inline constexpr char kDefaultTenantId[] = "local-default-tenant";
// The settings key of the key-check value: a fixed text sealed under the master key.
inline constexpr char kVaultKeyCheckKey[] = "vault_key_check";

// Sequences of numbered series stay below this (eighteen digits, so that the
// next one still fits a 64-bit integer). A series grows a digit whenever it
// needs one; only a stored number too long to count (typed in, imported) is
// passed over.
inline constexpr qint64 kNumberSequenceLimit = 1000000000000000000LL;

// The caller's answers to the questions an open may have to ask.
struct VaultOpenOptions {
    // Open although another window or process holds the vault's lock, as the
    // user may choose after "The vault is already open in another Solvanta
    // Desk window." The lock is then not taken by this open. Tests that race
    // two vault objects on one folder set it as well.
    bool openAnyway = false;

    // What to do when the database file is missing or empty while the key
    // file or snapshots show that a vault lived in the folder.
    enum class MissingDatabase {
        Refuse,                // the default: fail and name the snapshots
        RestoreNewestSnapshot, // put the newest verified snapshot in place
        StartEmpty,            // begin an empty vault under the existing key
    };
    MissingDatabase whenDatabaseMissing = MissingDatabase::Refuse;
};

// Why the last open failed, where the caller can offer a way on.
enum class VaultOpenRefusal {
    None,                 // the last open succeeded (or never ran)
    InUseByAnotherWindow, // another holder has the lock: offer "open anyway"
    DatabaseMissing,      // offer to restore the newest snapshot
    WrongKey,             // the key file belongs to another vault
    Failed,               // any other failure; the message says what to do
};

// What an open that recovered did, shown once to the user when it starts.
struct VaultRecoveryReport {
    bool recovered = false;
    QString reason;                // what made the open recover
    QString damagedCopyPath;       // where the damaged database went (empty when it was missing)
    QString restoredSnapshotPath;  // empty when no snapshot verified: the vault started empty
    QString snapshotTakenAt;       // UTC ISO time of the restored snapshot
    QStringList rejectedSnapshots; // snapshots that failed verification, kept aside
    // One paragraph for the user and the audit row.
    QString summary() const;
};

// One row of the settings store as it is stored.
struct StoredSetting {
    bool found = false;   // a row holds the key
    bool readable = true; // its text opened under the vault key
    QString sealedText;   // the row's text as stored
    QString text;         // the clear text, when readable
};

class VaultCore : public QObject {
public:
    // The series key of a numbered table other than documents, or of a
    // register (`table` is then the register's storage prefix): the table and
    // the number's stem (its text before the trailing digits, without the last '-').
    static QString numberSeriesKey(const char *table, const QString &stem);

    explicit VaultCore(QObject *parent = nullptr);
    virtual ~VaultCore();
    VaultCore(const VaultCore &) = delete;
    VaultCore &operator=(const VaultCore &) = delete;

    // --- lifecycle ---
    bool open(const QString &dataFolder, QString *error = nullptr);
    bool open(const QString &dataFolder, const VaultOpenOptions &options, QString *error = nullptr);
    VaultOpenRefusal lastOpenRefusal() const;
    // The report of a recovery during the last open, once: later calls return
    // an empty report until another open recovers.
    VaultRecoveryReport takeRecoveryReport();
    void close();
    bool isOpen() const;
    void checkpoint();
    bool checkIntegrity(QString *detail = nullptr);

    // The open runs SQLite's quick check; the full integrity check then runs
    // on a read-only connection of its own in a worker thread while the
    // program works. Snapshots wait until it has passed. Damage it finds stops
    // every write at once (nothing committed is touched) and makes the next
    // start run the full check first and recover; damage confined to indexes
    // is mended in place by rebuilding them, and checked again.
    enum class BackgroundCheck { NotRun, Running, Sound, IndexesDamaged, Mended, Damaged, Unreadable };
    BackgroundCheck backgroundCheck() const;
    // Waits until the check has finished and returns how it ended.
    BackgroundCheck waitForBackgroundCheck();
    // Why writes are refused since the check found damage; empty while writes go on.
    QString writesStoppedReason() const;
    // Called now and then while the program runs. When nothing was committed
    // for a while, the check has passed, the newest snapshot is a day old (or
    // missing) and no longer holds the content, a new snapshot is copied on a
    // worker thread while a read connection holds the file still. Returns at once.
    void snapshotWhenIdle();
    // Waits for a snapshot snapshotWhenIdle() started.
    void waitForIdleSnapshot();
    // Folds what the write-ahead log holds into the vault file by a passive
    // checkpoint on a connection and thread of its own, which never holds up
    // a writer; returns at once. For a commit that left hundreds of
    // megabytes in the log (a restore), so that the till's next commit does
    // not fold them with the sale waiting.
    void foldLogBesideTheTill();
    // Waits for a fold foldLogBesideTheTill() started.
    void waitForLogFold();
    // The same fold on the calling thread, on a connection of its own to the
    // file at `databasePath`; a fold already under way elsewhere is let be.
    static void foldLogOf(const QString &databasePath);
    VaultHealthReport healthReport();
    // A new newest snapshot: copied and hashed in one pass while a read
    // connection holds the file still, flushed, its digest written; the older
    // ones move down a slot only after the new one is whole. Waits for the
    // background check and refuses while it has not passed.
    bool createRecoverySnapshot(QString *snapshotPath = nullptr);
    // The same from a worker while the till goes on selling: the vault's
    // lock is held only while the log is folded and the file held still,
    // and the copy gives way to the till (as the idle snapshot's does).
    bool createRecoverySnapshotBesideTheTill(QString *snapshotPath = nullptr);

    // Long work that writes the vault from a connection of its own (a
    // restore), on a thread of the vault's own: close() waits for it. One at
    // a time; false (and nothing started) while one runs.
    bool startWorkBesideTheTill(std::function<void()> work);
    // While a restore writes: the vault's own connection begins no write
    // (its scopes fail at once with kRestoreUnderWay rather than wait for
    // the restore's seconds), and the till says so before a sale begins.
    static constexpr char kRestoreUnderWay[] = "A backup is being restored — sales resume when it ends.";
    bool restoreUnderWay() const { return m_restoreUnderWay.load(); }
    void setRestoreUnderWay(bool underWay) { m_restoreUnderWay.store(underWay); }

    // The one clock every "now" of the vault and the data layer reads.
    const VaultClock &clock() const { return m_clock; }
    // Pins the clock (an invalid moment returns to the system clock).
    void setFixedNow(const QDateTime &moment) { m_clock.setFixedNow(moment); }
    void setClockSource(std::function<QDateTime()> source) { m_clock.setSource(std::move(source)); }
    // The clock's today, today as "yyyy-MM-dd", and now as a row stamp.
    QDate today() const { return m_clock.today(); }
    QString todayIso() const { return m_clock.todayIso(); }
    QString nowIso() const { return m_clock.nowIso(); }

    // Encrypted columns of the tables above the core (table, column), for the
    // check of a file opened without its key. The core's own are known.
    void addSealedColumns(const std::vector<std::pair<QString, QString>> &columns);

    // Only called by open(), with the connection closed and the mutex held.
    bool restoreLatestVerifiedSnapshot(QString *error = nullptr);
    QString dataFolder() const;
    QString databasePath() const;
    static QString newUuid();

    // --- schema ---
    bool ensureSchema(QString *error = nullptr);

    // --- whole-vault key operations (backup files pass their magic as aad) ---
    QByteArray encryptWithVaultKey(const QByteArray &plaintext, const QByteArray &aad) const;
    QByteArray decryptWithVaultKey(const QByteArray &sealed, const QByteArray &aad, bool *ok = nullptr) const;
    bool isKeyLoaded() const;
    // A seal a business hands out with a token (a voucher code, a meter
    // token, a card number): HMAC-SHA256, in lower-case hex, of the purpose
    // and the value under the business's own random key. The key (32 random
    // bytes) is made the first time the business needs one and kept sealed in
    // the settings store, so one business can never forge another's seals and
    // no key is built into the program. Empty when the vault is closed or the
    // key cannot be read or stored; callers then refuse.
    QString businessSeal(const QString &tenantId, const QString &purpose, const QString &value);

    // --- settings store ---
    QString readSecureValue(const QString &key, const QString &defaultValue = QString());
    // The same read, telling a value that is missing or sealed under another
    // key (*value = defaultValue, true) from a store that could not be read (false).
    bool tryReadSecureValue(const QString &key, QString *value, const QString &defaultValue = QString());
    // A setting as it is stored, for a caller that must tell an absent value
    // from one that cannot be opened, or see later whether it changed: false
    // when the store could not be read (closed vault, I/O error).
    bool readStoredSetting(const QString &key, StoredSetting *setting);
    // Only whether a row is there and its sealed text, left sealed: what a
    // check for a change since an earlier read needs, without the cost of
    // opening a large value again.
    bool readSealedSetting(const QString &key, bool *found, QString *sealedText);
    // The same read in the stored bytes, and the opening of what it read: for
    // a large value kept opened by its reader, which tells by the sealed bytes
    // alone whether what it keeps is still what is stored.
    bool readSealedSettingBytes(const QString &key, bool *found, QByteArray *sealed);
    QByteArray openSettingBytes(const QString &key, const QByteArray &sealed, bool *ok) const;
    // What tells one stored value of a setting from any other without
    // reading all of it: a value this program sealed starts with its own
    // random IV, so its length and first bytes are enough; any other value is
    // marked by its whole text. settingMark gives the same mark from the
    // stored text itself.
    bool readSettingMark(const QString &key, bool *found, QByteArray *mark);
    static QByteArray settingMark(const QByteArray &stored);
    // Moves on at every open and close: what a keeper of opened values
    // compares to forget them once the vault (and its key) is gone.
    quint64 keyEpoch() const;
    // readSecureValue for a setting read on a hot path and seldom written:
    // decrypted once and kept until this connection writes or deletes the key,
    // a transaction rolls back, another connection commits, or the vault closes.
    QString readCachedSecureValue(const QString &key, const QString &defaultValue = QString());
    // The same for several keys read together (a key missing or unreadable
    // gives its default, or empty text): the file's version is looked at once.
    QStringList readCachedSecureValues(const QStringList &keys, const QStringList &defaultValues = {});
    bool writeSecureValue(const QString &key, const QString &value);
    bool deleteSecureValue(const QString &key);
    // The keys of the settings store that end with `suffix` (compared
    // exactly), read now (inside a scope: as the scope sees them).
    QStringList secureKeysEndingWith(const QString &suffix);

    // --- sync outbox ---
    std::vector<SyncOutboxEntry> listOutbox(const QString &tenantId, bool pendingOnly);
    int pendingOutboxCount(const QString &tenantId);
    bool markOutboxSynced(qint64 rowId);

    // --- security audit chain ---
    bool appendSecurityAuditEvent(const QString &tenantId, const QString &eventType, const QString &severity,
                                  const QString &summary, const QString &actorName = QString());
    std::vector<SecurityAuditEvent> listSecurityAuditEvents(const QString &tenantId, int limit);
    bool verifySecurityAuditChain(const QString &tenantId, int *verifiedCount = nullptr);

    // --- session, tenant and user profiles ---
    TenantProfile loadTenantProfile();
    void saveTenantProfile(const TenantProfile &profile);
    UserProfile loadUserProfile();
    void saveUserProfile(const UserProfile &profile);
    QString currentTenantId();
    QString authToken();
    void setAuthToken(const QString &token);
    // Keeps the current business and owner profile (below) before it clears.
    void clearSession();
    // Keeps the current business under "business_profile:" + its id and the
    // signed-in owner's profile under "saved_user_profile:" + the lower-case
    // e-mail. Staff logins and the demo business are not kept.
    void rememberSessionProfiles();
    // Makes a kept business the current one; false (nothing written) when this
    // vault keeps none under that id.
    bool restoreBusinessProfile(const QString &tenantId);
    // The kept profile of an owner account; *found false (and a default
    // profile) when none is kept for that e-mail.
    UserProfile rememberedOwnerProfile(const QString &email, bool *found = nullptr);
    QString deviceId();
    QString activeRoleOverride();
    void setActiveRoleOverride(const QString &roleId);
    QString activeOperatorStaffId();
    void setActiveOperatorStaffId(const QString &staffId);
    QString monitorPairingToken();
    QString regenerateMonitorPairingToken();
    // Who works the till. This core knows only the signed-in user; the staff
    // register overrides it to name the active operator staff member first.
    virtual QString currentOperatorName();

    // The lock every read and write of the vault holds: hold it across several
    // reads that must see one state of the file.
    QRecursiveMutex &mutex() const { return m_mutex; }
    // The connection and the sealing of columns, for the table owners (through
    // TableAccess and ReadQuery), the core's own tables, and tests and
    // benchmarks that set up raw rows. Domains write through the owners.
    sqlite3 *connection() const { return m_db; }
    QString encryptField(const QString &text, const QString &context, bool *ok = nullptr) const;
    // The same over UTF-8 text, its sealed form as the UTF-8 it binds as: the
    // same bytes as encryptField()'s, for a writer that made its text as bytes.
    QByteArray encryptFieldBytes(const QByteArray &utf8, const QString &context, bool *ok = nullptr) const;
    QString decryptField(const QString &stored, const QString &context, bool *ok = nullptr) const;
    // decryptField() of the stored text as the file's UTF-8 (a column read in place).
    QString decryptFieldUtf8(QByteArrayView stored, const QString &context, bool *ok = nullptr) const;

protected:
    // Hooks called after a commit, with the mutex released. Default: nothing.
    virtual void notifyDataChanged() {}
    virtual void notifyPermissionsChanged() {}
    virtual void notifyVaultCommitted(const QString &summary) { Q_UNUSED(summary); }
    // The last act of a successful open, once the schema and key check are in
    // place: seed what every business needs (roles, chart of accounts).
    virtual void seedTenantAfterOpen(const QString &tenantId) { Q_UNUSED(tenantId); }

    VaultKeyBlock &masterKeyBlock() { return m_key; }


    // The highest sequence of the series (the number's text before its first
    // '-') ever committed for the tenant, restores included; 0 when none.
    qint64 issuedNumberMark(const QString &tenantId, const QString &series) const;

private:
    friend class WriteScope;
    friend class TableAccess;
    friend class CollectionStore; // numbers its registers through the record of issued numbers

    // A statement on the open connection prepared once and kept until close,
    // reset and ready to bind; for the statements of the hot paths.
    SqlStatement &preparedStatement(const QString &sql);
    QString keyedDigest(const QString &purpose, const QString &value) const;

    // The rows of the core's own tables, written inside an open scope.
    bool insertOutboxRow(const QString &tenantId, const QString &entityType, const QString &entityId,
                         const QString &localUuid, const QString &operation, const QJsonObject &payload);
    bool deleteOutboxRows(const QString &tenantId);
    bool upsertSecureValueRow(const QString &key, const QString &value);
    // The same from UTF-8 bytes; *sealedOut receives the text as stored.
    bool upsertSecureValueBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut);
    // A setting's value sealed as it is stored (false when no key is loaded).
    bool sealSettingBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut) const;
    bool deleteSecureValueRow(const QString &key);
    bool insertAuditRow(const QString &tenantId, const QString &eventType, const QString &severity,
                        const QString &summary, const QString &actorName);

    enum class Integrity { Sound, Damaged, Unreadable };

    bool openFolder(const VaultOpenOptions &options, QString *error);
    bool openConnection(sqlite3 **db) const;
    // Every setting of the vault connection, the same after a recovery as on a
    // normal open. Returns SQLite's result of the first setting that failed.
    int configureConnection(sqlite3 *db);
    // The trigger that reports committed document numbers (the tables exist).
    bool watchIssuedNumbers();
    // The full integrity check, or SQLite's quick check when `full` is false.
    Integrity runIntegrityCheck(QString *detail, int *rc, bool full = true);
    // The first of the database and its side files that exists and cannot be
    // written by this process; empty when there is none.
    QString readOnlyVaultFile() const;
    static QString readOnlyFileMessage(const QString &path);
    bool failOpen(QString *error, const QString &message,
                  VaultOpenRefusal refusal = VaultOpenRefusal::Failed);
    QString sqliteFailureMessage(int rc, sqlite3 *db) const;
    bool recoverDamagedDatabase(const QString &reason, QString *error);
    QString missingDatabaseMessage(const QStringList &snapshots) const;
    bool databaseHoldsEncryptedValues(bool *holds) const;
    enum class KeyCheck { Matches, Foreign, Unreadable };
    KeyCheck checkKeyAgainstDatabase(int *rc);
    bool storeKeyCheck(bool replace);
    QString snapshotFolder() const;
    QString snapshotPath(int slot) const;
    QStringList existingSnapshots() const;
    bool snapshotHoldsCurrentContent();
    bool makeSnapshot(bool onlyWhenChanged, QString *snapshotPathOut);
    // Under the mutex: the log folded into the file and a read transaction
    // opened that keeps checkpoints out of the file until copyHeldFile ends it.
    // A fold the log folder is running meanwhile is waited for, with the
    // mutex held; given `foldUnderWay`, it is not: null is returned at once,
    // with *foldUnderWay set, for a caller that waits outside the mutex (or
    // tries again later) so the window's thread is not held for the fold.
    sqlite3 *holdFileForCopy(bool onlyWhenChanged, bool *unchanged, vaultfiles::FileStamp *stamp,
                             bool *foldUnderWay = nullptr);
    // `flush`: AsWritten for a copy made beside the till, AtEnd for one the
    // window waits for.
    bool copyHeldFile(sqlite3 *hold, const vaultfiles::FileStamp &stamp, QString *snapshotPathOut,
                      vaultfiles::CopyFlush flush);
    void joinIdleSnapshot();
    void loadLastSnapshotTime();

    struct Background;
    void startBackgroundCheck();
    // Waits for the check, or stops it, and joins its thread.
    void finishBackgroundCheck(bool waitForIt);
    // For the outermost WriteScope, under the mutex: false (with the reason)
    // once damage stopped writes; mends damaged indexes first.
    bool writesAllowed(QString *reason);
    bool mendDamagedIndexes();
    QString damageMarkPath() const;
    void noteCommitForIdle();
    void rejectSnapshot(int slot);

    // Issued-number bookkeeping, fed by the trigger and settled at commit.
    static int onCommit(void *vault);
    static void onRollback(void *vault);
    friend struct IssuedNumberHook; // the SQL function behind the trigger
    void noteIssuedNumber(const QString &tenantId, const QString &series, qint64 sequence);
    bool loadIssuedNumbers();
    bool writeIssuedNumbers(const QHash<QString, qint64> &numbers);
    // Lowers the record to the numbers committed (a clean close).
    void settleIssuedNumbers();
    QString numbersFilePath() const;

    sqlite3 *m_db = nullptr;
    VaultKeyBlock m_key;
    QString m_dataFolder;
    QString m_databasePath;
    std::atomic_bool m_restoreUnderWay{false};
    QString m_lastSnapshotAt;
    mutable QRecursiveMutex m_mutex;
    VaultClock m_clock;
    WriteScope *m_openScope = nullptr; // the innermost open scope, under the mutex
    PreparedStatements m_prepared;
    std::vector<std::pair<QString, QString>> m_sealedColumns;

    vaultfiles::FolderLock m_folderLock;
    VaultOpenRefusal m_openRefusal = VaultOpenRefusal::None;
    VaultRecoveryReport m_recovery;
    QHash<QString, qint64> m_issuedNumbers;   // "tenant\x1fseries" -> highest committed sequence
    QHash<QString, qint64> m_reservedNumbers; // the tops on record, at or above the committed
    QHash<QString, qint64> m_pendingNumbers; // noted inside the open transaction
    qint64 m_issuedGeneration = 0;           // of the newest slot of the numbers file
    std::unique_ptr<Background> m_background; // the check and idle snapshot threads
    QHash<QString, std::optional<QString>> m_cachedSettings; // readCachedSecureValue; nullopt: absent
    qint64 m_cachedSettingsVersion = -1;                     // the data_version they were read at
    quint64 m_keyEpoch = 0;                                  // keyEpoch()
};

} // namespace solvanta
