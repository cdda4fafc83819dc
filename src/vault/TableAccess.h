// What a table owner (src/data/tables) needs of the vault core and nobody else
// gets: the connection under the vault lock for its reads, and the sealing and
// opening of its encrypted columns. Writes go through the WriteScope the owner
// is handed, never through a connection of its own.
#pragma once

#include "vault/ReadConnection.h"
#include "vault/VaultCore.h"

#include <QMutexLocker>

namespace solvanta {

// A statement prepared once on the vault's connection, reset when the holder
// is done with it (so no half-read statement keeps a read open).
class CachedStatement {
public:
    explicit CachedStatement(SqlStatement &statement) : m_statement(statement) {}
    ~CachedStatement() { m_statement.reset(); }
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;
    SqlStatement &operator*() const { return m_statement; }
    SqlStatement *operator->() const { return &m_statement; }

private:
    SqlStatement &m_statement;
};

// The statement that queues an outbox row: the core's own and a table owner's.
inline constexpr char kOutboxInsertSql[] =
    "INSERT INTO sync_outbox(tenant_id, entity_type, entity_id, local_uuid, operation, "
    "payload_enc, status, retry_count, created_at) VALUES(?, ?, ?, ?, ?, ?, 'pending', 0, ?);";

// The statement that writes a sealed setting, on any connection that writes them.
inline constexpr char kSecureValueUpsertSql[] =
    "INSERT INTO secure_kv(k, v_enc, updated_at) VALUES(?, ?, ?) "
    "ON CONFLICT(k) DO UPDATE SET v_enc=excluded.v_enc, updated_at=excluded.updated_at;";

// The two as the statement caches take them: one text for the program's
// life, found again by its address.
inline const QString &outboxInsertSql()
{
    static const QString text = QString::fromLatin1(kOutboxInsertSql);
    return text;
}
inline const QString &secureValueUpsertSql()
{
    static const QString text = QString::fromLatin1(kSecureValueUpsertSql);
    return text;
}

class TableAccess {
public:
    explicit TableAccess(VaultCore &core) : m_core(core) {}

    VaultCore &core() const { return m_core; }
    const VaultClock &clock() const { return m_core.clock(); }

protected:
    // For reads: hold the lock for as long as the connection is used. On a
    // thread that reads through a ReadConnection of this vault, both are the
    // reader's, so a long read there keeps the vault's lock free.
    QRecursiveMutex &mutex() const
    {
        if (ReadConnection *reader = ReadConnection::onThisThread(m_core)) return reader->mutex();
        return m_core.m_mutex;
    }
    sqlite3 *connection() const
    {
        if (ReadConnection *reader = ReadConnection::onThisThread(m_core)) return reader->handle();
        return m_core.m_db;
    }

    // A hot-path statement, prepared on first use; call with the lock held
    // (inside a scope, or under mutex()) and only while the vault is open.
    CachedStatement prepared(const QString &sql) const
    {
        if (ReadConnection *reader = ReadConnection::onThisThread(m_core))
            return CachedStatement(reader->preparedStatement(sql));
        return CachedStatement(m_core.preparedStatement(sql));
    }

    QString seal(const QString &text, const QString &context, bool *ok = nullptr) const
    {
        return m_core.encryptField(text, context, ok);
    }
    // The same over text the writer made as UTF-8: the sealed form as it binds.
    QByteArray sealBytes(const QByteArray &utf8, const QString &context, bool *ok = nullptr) const
    {
        return m_core.encryptFieldBytes(utf8, context, ok);
    }
    QString open(const QString &stored, const QString &context, bool *ok = nullptr) const
    {
        return m_core.decryptField(stored, context, ok);
    }
    // The same of a column's stored UTF-8, read in place.
    QString openUtf8(QByteArrayView stored, const QString &context, bool *ok = nullptr) const
    {
        return m_core.decryptFieldUtf8(stored, context, ok);
    }
    // The key the sealed columns are opened with, for threads that open
    // fields on behalf of a thread holding the vault lock (which keeps the
    // key from being changed or wiped until they are done).
    const VaultKeyBlock &sealingKey() const { return m_core.m_key; }
    // The highest sequence of a number series ever committed for the tenant,
    // restores included (numbering starts above it).
    qint64 issuedNumberMark(const QString &tenantId, const QString &series) const
    {
        return m_core.issuedNumberMark(tenantId, series);
    }
    // A keyed digest (HMAC-SHA256 under a key derived from the vault key) of
    // a value that must be found again without being stored in the clear.
    QString keyedDigest(const QString &purpose, const QString &value) const
    {
        return m_core.keyedDigest(purpose, value);
    }

    // The outbox row of a record whose payload the owner has already written
    // as compact JSON text in UTF-8 (the same row WriteScope::enqueueOutbox
    // queues from an object), inside the owner's open scope. False when the
    // payload could not be sealed or the row written: the owner then fails
    // its write, and the scope rolls back whole.
    bool queueOutboxBytes(const QString &tenantId, const QString &entityType, const QString &entityId,
                          const QString &localUuid, const QString &operation, const QByteArray &payloadUtf8) const
    {
        bool sealed = false;
        const QByteArray stored = sealOutboxPayloadBytes(entityId, localUuid, payloadUtf8, &sealed);
        return sealed && queueSealedOutbox(tenantId, entityType, entityId, localUuid, operation, stored);
    }
    // A payload written as UTF-8, sealed as writeOutboxRow() seals its text,
    // on any thread: the bytes queueSealedOutbox() takes.
    QByteArray sealOutboxPayloadBytes(const QString &entityId, const QString &localUuid,
                                      const QByteArray &payloadUtf8, bool *ok) const
    {
        return sealedOutboxPayloadBytes(m_core, entityId, localUuid, payloadUtf8, ok);
    }
    // `sealedPayload` as it binds: what sealOutboxPayloadBytes() gave.
    bool queueSealedOutbox(const QString &tenantId, const QString &entityType, const QString &entityId,
                           const QString &localUuid, const QString &operation, const QByteArray &sealedPayload) const
    {
        if (!m_core.m_db) return false;
        CachedStatement stmt = prepared(outboxInsertSql());
        return writeSealedOutboxRow(m_core, *stmt, tenantId, entityType, entityId, localUuid, operation,
                                    sealedPayload);
    }

public:
    // Seals an outbox payload under its row's key and writes the row with
    // `insert`, the connection's own prepared kOutboxInsertSql (the vault's,
    // a reader's or a worker's writer): the one way an outbox row is made.
    static bool writeOutboxRow(const VaultCore &core, SqlStatement &insert, const QString &tenantId,
                               const QString &entityType, const QString &entityId, const QString &localUuid,
                               const QString &operation, const QString &payloadText)
    {
        bool sealed = false;
        const QString stored = sealedOutboxPayload(core, entityId, localUuid, payloadText, &sealed);
        return sealed && writeSealedOutboxRow(core, insert, tenantId, entityType, entityId, localUuid, operation,
                                              stored.toUtf8());
    }
    static QString sealedOutboxPayload(const VaultCore &core, const QString &entityId, const QString &localUuid,
                                       const QString &payloadText, bool *ok)
    {
        return core.encryptField(payloadText, QStringLiteral("outbox:") + outboxKeyId(entityId, localUuid), ok);
    }
    // The same of a payload written as UTF-8: the bytes as they bind.
    static QByteArray sealedOutboxPayloadBytes(const VaultCore &core, const QString &entityId,
                                               const QString &localUuid, const QByteArray &payloadUtf8, bool *ok)
    {
        return core.encryptFieldBytes(payloadUtf8, QStringLiteral("outbox:") + outboxKeyId(entityId, localUuid), ok);
    }
    static bool writeSealedOutboxRow(const VaultCore &core, SqlStatement &insert, const QString &tenantId,
                                     const QString &entityType, const QString &entityId, const QString &localUuid,
                                     const QString &operation, const QByteArray &stored)
    {
        const QString keyId = outboxKeyId(entityId, localUuid);
        insert.bind(1, tenantId).bind(2, entityType).bind(3, entityId).bind(4, keyId).bind(5, operation);
        insert.bindUtf8(6, stored).bind(7, core.clock().nowIso());
        const bool written = insert.exec();
        insert.reset();
        return written;
    }

    // Seals a setting under its key and writes it with `upsert`, the
    // connection's own prepared kSecureValueUpsertSql.
    static bool writeSecureValueRow(const VaultCore &core, SqlStatement &upsert, const QString &key,
                                    const QString &value)
    {
        bool sealed = false;
        const QString stored = core.encryptField(value, QStringLiteral("kv:") + key, &sealed);
        if (!sealed) return false;
        upsert.bind(1, key).bind(2, stored).bind(3, core.clock().nowIso());
        const bool written = upsert.exec();
        upsert.reset();
        return written;
    }

private:
    // The key an outbox row is sealed under and found by.
    static QString outboxKeyId(const QString &entityId, const QString &localUuid)
    {
        return localUuid.isEmpty() ? entityId : localUuid;
    }

    VaultCore &m_core;
};

} // namespace solvanta
