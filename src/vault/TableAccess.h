// What a table owner (src/data/tables) needs of the vault core and nobody else
// gets: the connection under the vault lock for its reads, and the sealing and
// opening of its encrypted columns. Writes go through the WriteScope the owner
// is handed, never through a connection of its own.
#pragma once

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

class TableAccess {
public:
    explicit TableAccess(VaultCore &core) : m_core(core) {}

    VaultCore &core() const { return m_core; }
    const VaultClock &clock() const { return m_core.clock(); }

protected:
    // For reads: hold the lock for as long as the connection is used.
    QRecursiveMutex &mutex() const { return m_core.m_mutex; }
    sqlite3 *connection() const { return m_core.m_db; }

    // A hot-path statement, prepared on first use; call with the lock held
    // (inside a scope, or under mutex()) and only while the vault is open.
    CachedStatement prepared(const QString &sql) const
    {
        return CachedStatement(m_core.preparedStatement(sql));
    }

    QString seal(const QString &text, const QString &context, bool *ok = nullptr) const
    {
        return m_core.encryptField(text, context, ok);
    }
    QString open(const QString &stored, const QString &context, bool *ok = nullptr) const
    {
        return m_core.decryptField(stored, context, ok);
    }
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

private:
    VaultCore &m_core;
};

} // namespace solvanta
