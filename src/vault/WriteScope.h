// The one way anything writes to the vault. A scope takes the vault lock and
// begins a write transaction (BEGIN IMMEDIATE, so a check read inside it
// cannot be overtaken by another writer, in this process or another); a scope
// opened while another is open on the same vault becomes a savepoint inside
// it. Every table writer takes the scope it writes in.
//
// Leaving a scope without commit() rolls back everything written in it. The
// outermost commit() releases the lock and then sends the notifications asked
// for in the scope and in every scope nested in it, once each: one dataChanged
// per action, however many tables it touched.
//
// On a worker thread that holds a WriteConnection (vault/WriteConnection.h)
// the scope writes through that connection instead, and its notices and
// after-commit actions run on the vault's own thread once it has committed.
//
// The core's own rows (settings, outbox, audit) are written through the scope;
// a row that cannot be written fails the whole scope, so a change never
// commits without its sync row or its audit line.
#pragma once

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <vector>

class QJsonObject;
struct sqlite3;

namespace solvanta {

class VaultCore;
class VaultClock;
class WriteConnection;

class WriteScope {
public:
    explicit WriteScope(VaultCore &core);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // False when the vault is closed, writes stopped after damage was found,
    // or the transaction could not begin; the caller then writes nothing.
    bool began() const { return m_began; }
    // Why it did not begin: "The vault is not open." for a closed vault,
    // `busyText` otherwise.
    QString beginError(const QString &busyText) const;
    // began(), with the reason in *error when it did not.
    bool began(QString *error, const QString &busyText) const;

    bool isNested() const { return m_parent != nullptr; }
    sqlite3 *connection() const { return m_db; }
    VaultCore &core() const { return m_core; }
    const VaultClock &clock() const;

    // Marks the whole scope (and the one it is nested in) as failed: commit()
    // refuses and everything rolls back.
    void fail();
    bool failed() const;

    // Notifications to send once after the outermost commit. A later summary
    // replaces an earlier one, so the action that opened the scope names it.
    void dataChanged() { m_dataChanged = true; }
    void permissionsChanged() { m_permissionsChanged = true; }
    void committed(const QString &summary) { m_summary = summary; }
    // The notices asked for so far, taken back (this scope then sends
    // none of them), and notices added: how a worker that writes one change
    // in several transactions sends them once, with its last.
    struct Notices {
        bool dataChanged = false;
        bool permissionsChanged = false;
        QString summary;
    };
    Notices takeNotices();
    void addNotices(const Notices &notices);
    // Sends notices taken back from a scope on `core`'s own thread, after
    // everything already posted to it (a worker's commit's cache actions).
    static void sendNoticesLater(VaultCore &core, const Notices &notices);
    // Runs once the outermost scope has committed (still under the lock,
    // before the notifications): how a cache keeps in step with rows written
    // here. Dropped when the scope rolls back.
    void afterCommit(std::function<void()> action);
    // Runs once, inside the outermost scope's transaction, just before it
    // commits: what a cache notes of the file as this scope leaves it (its
    // reads there take no lock of their own). It must write nothing. Dropped
    // when the scope rolls back.
    void beforeCommit(std::function<void()> action);

    // Commits (or releases the savepoint). False when the scope failed or
    // SQLite refused; then *error (when given) receives `failureText` and
    // nothing of the scope stays.
    bool commit(QString *error = nullptr, const QString &failureText = QString());

    // --- the core's own rows, written in this scope ---
    // A false result has already failed the scope.
    bool enqueueOutbox(const QString &tenantId, const QString &entityType, const QString &entityId,
                       const QString &localUuid, const QString &operation, const QJsonObject &payload);
    // Every outbox row of the tenant, pending or synced (a reset of the business).
    bool clearOutbox(const QString &tenantId);
    bool writeSetting(const QString &key, const QString &value);
    // The same for a value held as UTF-8 bytes; *sealedOut gets the text as stored.
    bool writeSettingBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut = nullptr);
    bool deleteSetting(const QString &key);
    bool appendAudit(const QString &tenantId, const QString &eventType, const QString &severity,
                     const QString &summary, const QString &actorName = QString());

    // The record of numbers issued (kept with the vault, raised when this
    // scope commits, untouched when it rolls back): the highest sequence of a
    // series ever committed, and a number issued here.
    qint64 issuedNumberMark(const QString &tenantId, const QString &series) const;
    void noteIssuedNumber(const QString &tenantId, const QString &series, qint64 sequence);

private:
    WriteScope &root();
    void finish(bool committed);
    // The slot of the innermost open scope of this scope's connection.
    WriteScope *&openScope();
    void releaseTurn();
    bool commitOnWriter();
    void runBeforeCommit();
    // A setting written through a worker's connection: the vault's own
    // thread follows it once the write has landed.
    void settingWrittenHere(const QString &key);

    VaultCore &m_core;
    WriteConnection *m_writer = nullptr; // a worker's writing connection, or null: the vault's own
    QMutexLocker<QRecursiveMutex> m_lock;
    sqlite3 *m_db = nullptr;
    WriteScope *m_parent = nullptr;
    int m_depth = 0;
    bool m_began = false;
    bool m_turn = false; // holds the vault's write turn (outermost, on the vault's connection)
    bool m_closed = false;
    QString m_stoppedReason; // writes stopped after damage was found
    bool m_done = false;
    bool m_failed = false;
    bool m_dataChanged = false;
    bool m_permissionsChanged = false;
    QString m_summary;
    std::vector<std::function<void()>> m_beforeCommit;
    std::vector<std::function<void()>> m_afterCommit;
};

} // namespace solvanta
