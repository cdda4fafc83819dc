// The encrypted settings store `secure_kv`, the member forms of field
// encryption, and the plain single-row deletes.
#include "vault/BusinessScope.h"
#include "vault/VaultCore.h"
#include "vault/TableAccess.h"
#include "vault/VersionLook.h"
#include "vault/WriteScope.h"
#include "vault/FieldCrypto.h"
#include "vault/MasterKeyLock.h"

#include <QMessageAuthenticationCode>
#include <QMutexLocker>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

// Settings live in `secure_kv` as sealed text, and reads and writes seal and open it with m_key
// under a context built from the setting's own key name. Row access and the cache of opened values
// are used under m_mutex, and m_key is used under a shared hold of the lock returned here, taken
// inside m_mutex where both are needed. Whole writes go through a WriteScope, while the row-level
// writers drop the cached value, change the row and then report the change. Cached reads trust
// what they hold only while SQLite's data version stays the same and no transaction is open.
std::shared_mutex &masterKeyLock()
{
    // One lock for the whole process, shared by every VaultCore; C++ makes it once even when two
    // threads arrive here together.
    static std::shared_mutex lock;
    return lock;
}

namespace {

// Sealing and opening must build the same context: "currency" gives "kv:currency" in both. A
// change to the prefix would have to reckon with the values already stored under it.
QString kvContext(const QString &key)
{
    return QStringLiteral("kv:") + key;
}

} // namespace

// Holds the key lock for the length of the call. A std::shared_mutex may not be taken again by a
// thread that already has it, so code holding masterKeyLock() has to call the free function of the
// same name, as sealSettingBytes() does.
QString VaultCore::encryptField(const QString &text, const QString &context, bool *ok) const
{
    std::shared_lock key(masterKeyLock());
    return solvanta::encryptField(m_key, text, context.toUtf8(), ok);
}

QByteArray VaultCore::encryptFieldBytes(const QByteArray &utf8, const QString &context, bool *ok) const
{
    std::shared_lock key(masterKeyLock());
    return solvanta::encryptFieldBytes(m_key, utf8, context.toUtf8(), ok);
}

QString VaultCore::decryptFieldUtf8(QByteArrayView stored, const QString &context, bool *ok) const
{
    std::shared_lock key(masterKeyLock());
    return solvanta::decryptFieldUtf8(m_key, stored, context.toUtf8(), ok);
}

QString VaultCore::decryptField(const QString &stored, const QString &context, bool *ok) const
{
    std::shared_lock key(masterKeyLock());
    return solvanta::decryptField(m_key, stored, context.toUtf8(), ok);
}

QString VaultCore::keyedDigest(const QString &purpose, const QString &value) const
{
    std::shared_lock keyHold(masterKeyLock());
    QByteArray message = purpose.toUtf8();
    // The zero byte marks where the purpose ends: without it "ab" with "c" and "a" with "bc" would
    // be one message and one digest.
    message.append('\0');
    message.append(value.toUtf8());
    return keyedDigestHex(m_key, message);
}

// An HMAC-SHA256 under a random key of the business's own, kept as a setting, so the seal does not
// depend on m_key itself. An empty string means the key could not be read, made or stored.
QString VaultCore::businessSeal(const QString &tenantId, const QString &purpose, const QString &value)
{
    const QString keyName = QStringLiteral("business_seal_key_") + tenantId;
    QByteArray key;
    {
        // Read and, the first time, make the key inside one write scope, so two
        // tills starting at once agree on one key.
        WriteScope scope(*this);
        if (!scope.began()) return QString();
        StoredSetting stored;
        if (!readStoredSetting(keyName, &stored)) return QString();
        if (stored.found) {
            // A key that is there but does not open is a failure, not a reason to make another: a
            // new key would leave every earlier seal unmatched.
            if (!stored.readable) return QString();
            key = QByteArray::fromHex(stored.text.toLatin1());
            // Stored as 64 hex digits for 32 bytes; any other length is refused rather than used
            // as a weaker key.
            if (key.size() != 32) return QString();
        } else {
            key.resize(32);
            if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), int(key.size())) != 1) return QString();
            // The new key is used only once it is committed, so no seal is given out under a key
            // that a later call could not find.
            if (!scope.writeSetting(keyName, QString::fromLatin1(key.toHex())) || !scope.commit()) {
                OPENSSL_cleanse(key.data(), size_t(key.size()));
                return QString();
            }
        }
    }
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    mac.addData(purpose.toUtf8());
    mac.addData("\0", 1);
    mac.addData(value.toUtf8());
    return QString::fromLatin1(mac.result().toHex());
}

QByteArray VaultCore::encryptWithVaultKey(const QByteArray &plaintext, const QByteArray &aad) const
{
    std::shared_lock key(masterKeyLock());
    return encryptWithKeyBlock(m_key, plaintext, aad);
}

QByteArray VaultCore::decryptWithVaultKey(const QByteArray &sealed, const QByteArray &aad, bool *ok) const
{
    std::shared_lock key(masterKeyLock());
    return decryptWithKeyBlock(m_key, sealed, aad, ok);
}

// A closed vault, a missing row, a failed read and a value that does not open all give the
// default; tryReadSecureValue() and readStoredSetting() tell more of these apart.
QString VaultCore::readSecureValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db) return defaultValue;
    CachedStatement stmt(preparedStatement(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;")));
    stmt->bind(1, key);
    if (!stmt->next()) return defaultValue;
    bool ok = false;
    const QString value = decryptField(stmt->text(0), kvContext(key), &ok);
    return ok ? value : defaultValue;
}

QString VaultCore::readCachedSecureValue(const QString &key, const QString &defaultValue)
{
    return readCachedSecureValues({key}, {defaultValue}).value(0, defaultValue);
}

QStringList VaultCore::readCachedSecureValues(const QStringList &keys, const QStringList &defaultValues)
{
    QMutexLocker lock(&m_mutex);
    QStringList values;
    values.reserve(keys.size());
    // Every answer starts as its default, so each `continue` below leaves it in place. With fewer
    // defaults than keys, the rest start as empty strings.
    for (qsizetype i = 0; i < keys.size(); ++i) values.append(defaultValues.value(i));
    if (!m_db) return values;
    // Read inside an open transaction a value may still roll back: not kept.
    const bool keep = sqlite3_get_autocommit(m_db) != 0;
    if (keep) {
        // Another connection's commit may have changed any row; one look at
        // the file's version serves every key read together.
        const qint64 dataVersion = VersionLook::of(m_db, [this] {
            CachedStatement version(preparedStatement(QStringLiteral("PRAGMA data_version;")));
            return version->next() ? version->int64(0) : qint64(-1);
        });
        // The data version moves when another connection commits, not for this connection's own
        // writes, which is why the row writers remove their key from the cache themselves. A
        // version that could not be read (-1) empties the cache on each call.
        if (dataVersion < 0 || dataVersion != m_cachedSettingsVersion) {
            m_cachedSettings.clear();
            m_cachedSettingsVersion = dataVersion;
        }
    } else {
        // What this transaction reads is judged afresh from here on.
        VersionLook::endOnThisThread();
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        // Kept from before another business was signed in: not this one's to read.
        if (!businessscope::settingKeyInBusiness(*this, key)) continue;
        if (keep) {
            const auto it = m_cachedSettings.constFind(key);
            if (it != m_cachedSettings.constEnd()) {
                // An entry with no value is an answer too: the row was missing or did not open, so
                // the default stands without another read.
                if (it->has_value()) values[i] = **it;
                continue;
            }
        }
        CachedStatement stmt(preparedStatement(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;")));
        stmt->bind(1, key);
        const int rc = stmt->step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) continue; // a failed read is not kept
        std::optional<QString> value;
        if (rc == SQLITE_ROW) {
            bool ok = false;
            const QString text = decryptField(stmt->text(0), kvContext(key), &ok);
            if (ok) value = text;
        }
        // With the version unknown nothing is kept, as there would be no way to notice that it
        // went stale.
        if (keep && m_cachedSettingsVersion >= 0) m_cachedSettings.insert(key, value);
        if (value) values[i] = *value;
    }
    return values;
}

// False means the read itself failed. A missing row and one that does not open both return true
// with the default in `value`.
bool VaultCore::tryReadSecureValue(const QString &key, QString *value, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    *value = defaultValue;
    bool found = false;
    QString sealedText;
    if (!readSealedSetting(key, &found, &sealedText)) return false;
    if (!found) return true;
    bool ok = false;
    const QString stored = decryptField(sealedText, kvContext(key), &ok);
    if (ok) *value = stored;
    return true;
}

bool VaultCore::readStoredSetting(const QString &key, StoredSetting *out)
{
    QMutexLocker lock(&m_mutex);
    *out = StoredSetting();
    if (!readSealedSetting(key, &out->found, &out->sealedText)) return false;
    if (!out->found) return true;
    // The sealed text stays in `out` even when it does not open, so a caller can tell a damaged
    // value (found, not readable) from a missing one.
    bool ok = false;
    out->text = decryptField(out->sealedText, kvContext(key), &ok);
    out->readable = ok;
    if (!ok) out->text.clear();
    return true;
}

bool VaultCore::readSealedSetting(const QString &key, bool *found, QString *sealedText)
{
    // Callers here already hold m_mutex when they reach this line, so it has to be a mutex the
    // same thread may take again.
    QMutexLocker lock(&m_mutex);
    *found = false;
    sealedText->clear();
    if (!m_db) return false;
    // Prepared once: the customer tiers and other stored collections are read
    // on every sale to a known customer. The text is copied out before the
    // statement is let go, so no caller holds it.
    CachedStatement stmt(preparedStatement(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;")));
    stmt->bind(1, key);
    const int rc = stmt->step();
    // No row is a successful read with `found` left false; only an error returns false.
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    *found = true;
    *sealedText = stmt->text(0);
    return true;
}

bool VaultCore::readSealedSettingBytes(const QString &key, bool *found, QByteArray *sealed)
{
    QMutexLocker lock(&m_mutex);
    *found = false;
    sealed->clear();
    if (!m_db) return false;
    CachedStatement stmt(preparedStatement(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ? LIMIT 1;")));
    stmt->bind(1, key);
    const int rc = stmt->step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    *found = true;
    *sealed = stmt->utf8(0);
    return true;
}

namespace {

// "ENC1:" and the base64 of the 12-byte IV, with room to spare.
constexpr int kMarkHead = 48;

} // namespace

QByteArray VaultCore::settingMark(const QByteArray &stored)
{
    if (stored.size() > kMarkHead && stored.startsWith(kEncryptedFieldPrefix))
        return QByteArray::number(stored.size()) + ':' + stored.left(kMarkHead);
    return '=' + stored;
}

// Must give the very mark settingMark() gives for the same row, whichever of the two ways below
// reads it, or an unchanged value would look changed.
bool VaultCore::readSettingMark(const QString &key, bool *found, QByteArray *mark)
{
    QMutexLocker lock(&m_mutex);
    *found = false;
    mark->clear();
    if (!m_db) return false;
    qint64 row = 0;
    {
        CachedStatement stmt(preparedStatement(QStringLiteral("SELECT rowid FROM secure_kv WHERE k = ? LIMIT 1;")));
        stmt->bind(1, key);
        const int rc = stmt->step();
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return false;
        row = stmt->int64(0);
    }
    // Only the first page of a large value is read.
    sqlite3_blob *blob = nullptr;
    if (sqlite3_blob_open(m_db, "main", "secure_kv", "v_enc", row, 0, &blob) == SQLITE_OK) {
        const int size = sqlite3_blob_bytes(blob);
        // At most 49 bytes are read, however long the value is; the size in the mark comes from
        // the blob handle.
        QByteArray head(std::min(size, kMarkHead + 1), Qt::Uninitialized);
        const bool read = sqlite3_blob_read(blob, head.data(), int(head.size()), 0) == SQLITE_OK;
        sqlite3_blob_close(blob);
        if (read && size > kMarkHead && head.startsWith(kEncryptedFieldPrefix)) {
            *found = true;
            *mark = QByteArray::number(size) + ':' + head.left(kMarkHead);
            return true;
        }
    } else if (blob) {
        sqlite3_blob_close(blob);
    }
    // Reached for a short or unsealed value, and when the blob could not be opened or read: the
    // whole value is then read the ordinary way, and that read decides `found` and the result.
    QByteArray stored;
    if (!readSealedSettingBytes(key, found, &stored)) return false;
    if (*found) *mark = settingMark(stored);
    return true;
}

QByteArray VaultCore::openSettingBytes(const QString &key, const QByteArray &sealed, bool *ok) const
{
    std::shared_lock keyHold(masterKeyLock());
    return decryptFieldBytes(m_key, sealed, kvContext(key).toUtf8(), ok);
}

quint64 VaultCore::keyEpoch() const
{
    QMutexLocker lock(&m_mutex);
    return m_keyEpoch;
}

// `sealedOut` is assigned even when sealing fails, so only the returned flag says whether it may
// be stored.
bool VaultCore::sealSettingBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut) const
{
    bool sealed = false;
    {
        std::shared_lock keyHold(masterKeyLock());
        *sealedOut = solvanta::encryptFieldBytes(m_key, utf8, kvContext(key).toUtf8(), &sealed);
    }
    return sealed;
}

// Takes no lock and opens no transaction, yet changes the cache that readers use under m_mutex:
// the caller must already hold the vault for writing.
bool VaultCore::upsertSecureValueBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut)
{
    if (!m_db) return false;
    // Removed before the write and not replaced by the new value: should the transaction roll
    // back, the next read finds the old row instead of a value that was never committed.
    m_cachedSettings.remove(key);
    QByteArray stored;
    if (!sealSettingBytes(key, utf8, &stored)) return false;
    CachedStatement stmt(preparedStatement(secureValueUpsertSql()));
    stmt->bind(1, key).bindUtf8(2, stored).bind(3, m_clock.nowIso());
    if (!stmt->exec()) return false;
    // Handed out only after the row is written, so a failed call leaves the caller's bytes as they
    // were.
    if (sealedOut) *sealedOut = stored;
    businessscope::settingWritten(*this, key);
    return true;
}

// Each step runs only if the one before it succeeded, so a failed write is never committed.
bool VaultCore::writeSecureValue(const QString &key, const QString &value)
{
    WriteScope scope(*this);
    return scope.began() && scope.writeSetting(key, value) && scope.commit();
}

bool VaultCore::upsertSecureValueRow(const QString &key, const QString &value)
{
    if (!m_db) return false;
    m_cachedSettings.remove(key);
    if (!TableAccess::writeSecureValueRow(*this, preparedStatement(secureValueUpsertSql()), key, value))
        return false;
    businessscope::settingWritten(*this, key);
    return true;
}

bool VaultCore::deleteSecureValue(const QString &key)
{
    WriteScope scope(*this);
    return scope.began() && scope.deleteSetting(key) && scope.commit();
}

// The end of each key is compared as plain text, so an underscore in the suffix is only an
// underscore, where LIKE would take it for any character. For "_key", substr(k, -4) is the last
// four characters. An empty suffix makes it substr(k, 0), the whole key, and so matches no key
// that has a name.
QStringList VaultCore::secureKeysEndingWith(const QString &suffix)
{
    QMutexLocker lock(&m_mutex);
    QStringList keys;
    if (!m_db) return keys;
    SqlStatement stmt(
        m_db, "SELECT k FROM secure_kv WHERE length(k) >= length(?1) AND substr(k, -length(?1)) = ?1;");
    stmt.bind(1, suffix);
    while (stmt.next()) {
        const QString key = stmt.text(0);
        if (businessscope::settingKeyInBusiness(*this, key)) keys << key;
    }
    return keys;
}

// Deleting a key that has no row succeeds as well, and is reported to businessscope like any other
// change.
bool VaultCore::deleteSecureValueRow(const QString &key)
{
    if (!m_db) return false;
    m_cachedSettings.remove(key);
    CachedStatement stmt(preparedStatement(QStringLiteral("DELETE FROM secure_kv WHERE k = ?;")));
    stmt->bind(1, key);
    if (!stmt->exec()) return false;
    businessscope::settingWritten(*this, key);
    return true;
}

} // namespace solvanta
