// A read-only connection of its own to the vault file, for work that reads a
// lot on a worker thread (a backup, the books for another program, the full
// integrity check) while the till goes on writing through the vault's own
// connection. WAL lets the vault commit meanwhile; one read transaction keeps
// every read of this connection at the moment it began.
//
// The field key stays with the vault: sealed columns read here are opened
// through the vault core, so the key is never copied.
#pragma once

#include "vault/SqlHelpers.h"

#include <QHash>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

struct sqlite3;

namespace solvanta {

class VaultCore;

class ReadConnection {
public:
    // Opens `path` read-only (SQLite's own SQLITE_OPEN_READONLY, so nothing
    // read through it can write the file). False with SQLite's reason.
    static bool openFile(const QString &path, sqlite3 **db, QString *error = nullptr);

    // A connection to the vault's file; isOpen() tells whether it opened.
    explicit ReadConnection(const VaultCore &core);
    // A connection to a database file with no vault behind it (sealed
    // columns do not open): for checks of the file itself.
    explicit ReadConnection(const QString &databasePath);
    ~ReadConnection();
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // A WriteConnection: scopes opened on its thread write here.
    bool isWritable() const { return m_writable; }
    QString errorText() const { return m_error; }
    sqlite3 *handle() const { return m_db; }
    const VaultCore *core() const { return m_core; }

    // Starts the one read transaction: from here on every read of this
    // connection sees the file as it was now, whatever commits later. False
    // (with the reason) when the file cannot be read.
    bool begin(QString *error = nullptr);
    bool inTransaction() const { return m_began; }

    // A setting of the settings store as this connection's transaction sees
    // it, opened under the vault key: false when the store could not be read;
    // a missing value (or one sealed under another key) reads as empty.
    bool tryReadSecureValue(const QString &key, QString *value);

    // A statement prepared once on this connection, reset and ready to bind.
    SqlStatement &preparedStatement(const QString &sql);
    // Held by the table owners while they read on this connection (one
    // worker uses a connection at a time; the lock only mirrors the vault's).
    QRecursiveMutex &mutex() const { return m_mutex; }

    // While one lives, every read a table owner of `connection`'s vault makes
    // on this thread goes to `connection` instead of the vault's own, and
    // takes none of the vault's lock. The vault's writes are not affected.
    class OnThisThread {
    public:
        explicit OnThisThread(ReadConnection &connection);
        ~OnThisThread();
        OnThisThread(const OnThisThread &) = delete;
        OnThisThread &operator=(const OnThisThread &) = delete;

    private:
        ReadConnection *m_previous;
    };
    // The connection this thread reads `core` through, or null: the vault's own.
    static ReadConnection *onThisThread(const VaultCore &core);

protected:
    // For a WriteConnection: nothing opened yet; it opens the file itself.
    ReadConnection(const VaultCore &core, bool writable) : m_core(&core), m_writable(writable) {}
    sqlite3 *&handleSlot() { return m_db; }
    QString &errorSlot() { return m_error; }

private:
    void openPath(const QString &path);

    const VaultCore *m_core = nullptr;
    bool m_writable = false;
    sqlite3 *m_db = nullptr;
    bool m_began = false;
    QString m_error;
    PreparedStatements m_prepared;
    mutable QRecursiveMutex m_mutex;
};

} // namespace solvanta
