// The vault storage core: the SQLite file with its pragmas, integrity check,
// snapshots and recovery; the schema; the master key and field encryption; the
// encrypted settings store; the sync outbox; the security audit chain; and the
// session profiles. VaultDatabase (src/data) adds the business operations on
// top of this class through domain base classes that derive virtually from it.
//
// Every public operation locks the one recursive mutex for its whole duration.
// Operations that change data call the notify hooks after their commit and
// after their lock is released; VaultDatabase turns the hooks into signals.
#pragma once

#include "vault/FieldCrypto.h"
#include "vault/SecurityAudit.h"
#include "vault/SessionProfiles.h"
#include "vault/SqlHelpers.h"
#include "vault/SyncOutbox.h"

#include <QJsonObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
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

    // Adds one pending outbox row inside the caller's open transaction, with
    // the mutex held by the caller. A false result must fail the caller.
    bool enqueueOutbox(const QString &tenantId, const QString &entityType, const QString &entityId,
                       const QString &localUuid, const QString &operation, const QJsonObject &payload);

    // The settings write and the audit append of the public operations, for
    // operations that write several things in one transaction: the caller holds
    // the mutex and has the transaction open. Nothing is committed here.
    bool writeSecureValueInTransaction(const QString &key, const QString &value);
    bool appendSecurityAuditEventInTransaction(const QString &tenantId, const QString &eventType,
                                               const QString &severity, const QString &summary,
                                               const QString &actorName = QString());

    // One write in its own BEGIN IMMEDIATE transaction: takes the mutex, refuses
    // a closed vault ("The vault is not open."), runs `write` and commits; any
    // failure rolls everything back. `write` sets its own error text when it
    // fails; a transaction that cannot begin reports `busyText` (or
    // `failureText` when that is empty), a failed commit `failureText`. The
    // caller sends its notifications after this returns, with the mutex free.
    bool runInWriteTransaction(const std::function<bool(QString *error)> &write, QString *error,
                               const QString &failureText = QString(), const QString &busyText = QString());

    // "DELETE FROM <table> WHERE tenant_id = ? AND id = ?" in its own
    // transaction; the table name is one of this program's own constants.
    bool deleteTenantRow(const char *table, const QString &tenantId, const QString &id);

private:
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
};

} // namespace solvanta
