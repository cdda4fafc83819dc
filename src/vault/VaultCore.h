// The vault storage core: the SQLite file with its pragmas, integrity check,
// snapshots and recovery; the schema; the master key and field encryption; the
// encrypted settings store; the sync outbox; the security audit chain; the
// session profiles; the one clock; and the one way to write (WriteScope).
// VaultDatabase (src/data) adds the business operations on top of it.
//
// Every public operation locks the one recursive mutex for its whole duration.
// Every write runs in a WriteScope, which sends the notify hooks after its
// commit with the lock released; VaultDatabase turns the hooks into signals.
#pragma once

#include "vault/FieldCrypto.h"
#include "vault/SecurityAudit.h"
#include "vault/SessionProfiles.h"
#include "vault/SqlHelpers.h"
#include "vault/SyncOutbox.h"
#include "vault/VaultClock.h"
#include "vault/WriteScope.h"

#include <QJsonObject>
#include <QRecursiveMutex>
#include <QString>

#include <QHash>

#include <functional>
#include <memory>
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
inline constexpr char kDefaultTenantId[] = "local-default-tenant";

class VaultCore {
public:
    VaultCore();
    virtual ~VaultCore();
    VaultCore(const VaultCore &) = delete;
    VaultCore &operator=(const VaultCore &) = delete;

    // --- lifecycle ---
    bool open(const QString &dataFolder, QString *error = nullptr);
    void close();
    bool isOpen() const;
    void checkpoint();
    bool checkIntegrity(QString *detail = nullptr);
    VaultHealthReport healthReport();
    bool createRecoverySnapshot(QString *snapshotPath = nullptr);
    // The one clock every "now" of the vault and the data layer reads.
    const VaultClock &clock() const { return m_clock; }
    // Pins the clock (an invalid moment returns to the system clock).
    void setFixedNow(const QDateTime &moment) { m_clock.setFixedNow(moment); }
    void setClockSource(std::function<QDateTime()> source) { m_clock.setSource(std::move(source)); }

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

    // --- settings store ---
    QString readSecureValue(const QString &key, const QString &defaultValue = QString());
    bool writeSecureValue(const QString &key, const QString &value);
    bool deleteSecureValue(const QString &key);

    // --- sync outbox ---
    std::vector<SyncOutboxEntry> listOutbox(const QString &tenantId, bool pendingOnly);
    int pendingOutboxCount(const QString &tenantId);
    bool markOutboxSynced(qint64 rowId);
    bool wipeTenantTables(const QString &tenantId);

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
    void clearSession();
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

    // --- single-row deletes (tenant id, row id); true when the delete ran ---
    bool deleteCustomer(const QString &tenantId, const QString &id);
    bool deleteStaffMember(const QString &tenantId, const QString &id);
    bool deleteDepartment(const QString &tenantId, const QString &id);
    bool deleteVendor(const QString &tenantId, const QString &id);
    bool deleteExpenseBill(const QString &tenantId, const QString &id);
    bool deleteJournalEntry(const QString &tenantId, const QString &id);

protected:
    // Hooks called after a commit, with the mutex released. Default: nothing.
    virtual void notifyDataChanged() {}
    virtual void notifyPermissionsChanged() {}
    virtual void notifyVaultCommitted(const QString &summary) { Q_UNUSED(summary); }
    // Step 9 of open: seed what every business needs (roles, chart of accounts).
    virtual void seedTenantAfterOpen(const QString &tenantId) { Q_UNUSED(tenantId); }

    // For table writers: the connection (null while closed) and the lock that
    // must be held for as long as it is used.
    sqlite3 *connection() const { return m_db; }
    QRecursiveMutex &mutex() const { return m_mutex; }

    // Field encryption bound to the row's context ("doc:" + id and the like).
    // Fails closed: *ok false and empty text when the value cannot be sealed;
    // the writer must then roll back.
    QString encryptField(const QString &text, const QString &context, bool *ok = nullptr) const;
    QString decryptField(const QString &stored, const QString &context, bool *ok = nullptr) const;
    VaultKeyBlock &masterKeyBlock() { return m_key; }

    // The clock's today, today as "yyyy-MM-dd", and now as a row stamp.
    QDate today() const { return m_clock.today(); }
    QString todayIso() const { return m_clock.todayIso(); }
    QString nowIso() const { return m_clock.nowIso(); }

    // "DELETE FROM <table> WHERE tenant_id = ? AND id = ?" in its own
    // transaction; the table name is one of this program's own constants.
    bool deleteTenantRow(const char *table, const QString &tenantId, const QString &id);

private:
    friend class WriteScope;
    friend class TableAccess;

    // A statement on the open connection prepared once and kept until close,
    // reset and ready to bind; for the statements of the hot paths.
    SqlStatement &preparedStatement(const QString &sql);
    QString keyedDigest(const QString &purpose, const QString &value) const;

    // The rows of the core's own tables, written inside an open scope.
    bool insertOutboxRow(const QString &tenantId, const QString &entityType, const QString &entityId,
                         const QString &localUuid, const QString &operation, const QJsonObject &payload);
    bool upsertSecureValueRow(const QString &key, const QString &value);
    bool deleteSecureValueRow(const QString &key);
    bool insertAuditRow(const QString &tenantId, const QString &eventType, const QString &severity,
                        const QString &summary, const QString &actorName);

    bool openConnection(sqlite3 **db) const;
    bool recoverDamagedDatabase(QString *error);
    bool databaseHoldsEncryptedValues(bool *holds) const;
    QString snapshotFolder() const;
    QString snapshotPath(int slot) const;

    sqlite3 *m_db = nullptr;
    VaultKeyBlock m_key;
    QString m_dataFolder;
    QString m_databasePath;
    QString m_lastSnapshotAt;
    mutable QRecursiveMutex m_mutex;
    VaultClock m_clock;
    WriteScope *m_openScope = nullptr; // the innermost open scope, under the mutex
    QHash<QString, std::shared_ptr<SqlStatement>> m_prepared;
    std::vector<std::pair<QString, QString>> m_sealedColumns;
};

} // namespace solvanta
