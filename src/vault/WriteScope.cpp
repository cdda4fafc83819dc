#include "vault/WriteScope.h"

#include "vault/TriggerlessWrites.h"

#include "vault/BusinessScope.h"
#include "vault/IssuedNumbers.h"
#include "vault/SqlHelpers.h"
#include "vault/TableAccess.h"
#include "vault/VaultCore.h"
#include "vault/VersionLook.h"
#include "vault/TillHold.h"
#include "vault/WriteConnection.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonDocument>
#include <QMetaObject>

#include <chrono>

#include <sqlite3.h>

namespace solvanta {

namespace {

QByteArray savepointName(int depth)
{
    return QByteArrayLiteral("write_scope_") + QByteArray::number(depth);
}

bool run(sqlite3 *db, const QByteArray &sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The writing connection of this thread's worker, or null: the vault's own.
WriteConnection *writerOf(const VaultCore &core)
{
    ReadConnection *connection = ReadConnection::onThisThread(core);
    return connection && connection->isWritable() ? static_cast<WriteConnection *>(connection) : nullptr;
}

QRecursiveMutex &lockOf(VaultCore &core, WriteConnection *writer)
{
    return writer ? writer->mutex() : core.mutex();
}

// As long as a write of the vault's own connection waits for the file's
// writer lock.
constexpr std::chrono::milliseconds kTurnWait{5000};

} // namespace

WriteScope::WriteScope(VaultCore &core)
    : m_core(core), m_writer(writerOf(core)), m_lock(&lockOf(core, m_writer)),
      m_db(m_writer ? m_writer->handle() : core.m_db)
{
    // What the scope writes, and whatever is read once it has waited for its
    // turn, is judged by versions read afresh.
    VersionLook::endOnThisThread();
    if (!m_db) {
        m_closed = true;
        m_lock.unlock();
        return;
    }
    m_parent = openScope();
    if (!m_parent) {
        if (m_writer) {
            // The worker took the turn before it began; the file's damage is
            // the vault's to mend.
            m_stoppedReason = core.writesStoppedReason();
            if (!m_writer->holdsTurn() || !m_stoppedReason.isEmpty()) {
                m_lock.unlock();
                return;
            }
        } else if (const TillHeld held = tillHeldBy(core); !held.title.isEmpty()) {
            // A restore or an import holds the turn for seconds: nothing waits for it.
            m_stoppedReason = held.text;
            m_lock.unlock();
            return;
        } else {
            // The write turn first, with the vault's lock let go meanwhile
            // (still held when this thread held it before the scope).
            m_lock.unlock();
            m_turn = vaultWriteTurn(core).try_lock_for(kTurnWait);
            m_lock.relock();
            if (!m_turn || !core.m_db) {
                m_closed = !core.m_db;
                releaseTurn();
                m_lock.unlock();
                return;
            }
            m_db = core.m_db;
            if (!core.writesAllowed(&m_stoppedReason)) {
                releaseTurn();
                m_lock.unlock();
                return;
            }
        }
    }
    if (m_parent) {
        m_depth = m_parent->m_depth + 1;
        m_began = run(m_db, "SAVEPOINT " + savepointName(m_depth) + ';');
    } else {
        m_began = run(m_db, "BEGIN IMMEDIATE TRANSACTION;");
    }
    if (!m_began) {
        releaseTurn();
        m_lock.unlock();
        return;
    }
    openScope() = this;
}

WriteScope *&WriteScope::openScope()
{
    return m_writer ? m_writer->openScope() : m_core.m_openScope;
}

void WriteScope::releaseTurn()
{
    if (!std::exchange(m_turn, false)) return;
    vaultWriteTurn(m_core).unlock();
}

WriteScope::~WriteScope()
{
    if (m_began && !m_done) finish(false);
}

QString WriteScope::beginError(const QString &busyText) const
{
    if (m_closed) return QStringLiteral("The vault is not open.");
    return m_stoppedReason.isEmpty() ? busyText : m_stoppedReason;
}

bool WriteScope::began(QString *error, const QString &busyText) const
{
    if (m_began) return true;
    if (error) *error = beginError(busyText);
    return false;
}

const VaultClock &WriteScope::clock() const
{
    return m_core.clock();
}

WriteScope &WriteScope::root()
{
    WriteScope *s = this;
    while (s->m_parent)
        s = s->m_parent;
    return *s;
}

void WriteScope::fail()
{
    m_failed = true;
    if (m_began) root().m_failed = true;
}

bool WriteScope::failed() const
{
    return m_failed;
}

void WriteScope::finish(bool committed)
{
    m_done = true;
    openScope() = m_parent;
    if (!committed) {
        if (m_parent) {
            const QByteArray name = savepointName(m_depth);
            run(m_db, "ROLLBACK TO " + name + ';');
            run(m_db, "RELEASE " + name + ';');
            if (m_writer) triggerless::partlyRolledBack(m_db);
        } else {
            run(m_db, "ROLLBACK;");
            if (!m_writer) businessscope::scopeEnded(m_core, false);
            else triggerless::rolledBack(m_db);
        }
    }
    releaseTurn();
    m_lock.unlock();
}

WriteScope::Notices WriteScope::takeNotices()
{
    Notices taken{std::exchange(m_dataChanged, false), std::exchange(m_permissionsChanged, false),
                  std::exchange(m_summary, QString())};
    return taken;
}

void WriteScope::addNotices(const Notices &notices)
{
    m_dataChanged = m_dataChanged || notices.dataChanged;
    m_permissionsChanged = m_permissionsChanged || notices.permissionsChanged;
    if (m_summary.isEmpty()) m_summary = notices.summary;
}

void WriteScope::sendNoticesLater(VaultCore &core, const Notices &notices)
{
    VaultCore *target = &core;
    QMetaObject::invokeMethod(
        target,
        [target, notices] {
            if (notices.dataChanged) target->notifyDataChanged();
            if (notices.permissionsChanged) target->notifyPermissionsChanged();
            if (!notices.summary.isEmpty()) target->notifyVaultCommitted(notices.summary);
        },
        Qt::QueuedConnection);
}

void WriteScope::afterCommit(std::function<void()> action)
{
    if (m_began && !m_done) m_afterCommit.push_back(std::move(action));
}

void WriteScope::beforeCommit(std::function<void()> action)
{
    if (m_began && !m_done) m_beforeCommit.push_back(std::move(action));
}

void WriteScope::runBeforeCommit()
{
    const std::vector<std::function<void()>> actions = std::move(m_beforeCommit);
    m_beforeCommit.clear();
    for (const auto &action : actions)
        action();
}

bool WriteScope::commit(QString *error, const QString &failureText)
{
    const auto refuse = [&] {
        if (m_began && !m_done) finish(false);
        if (error && !failureText.isEmpty()) *error = failureText;
        return false;
    };
    if (!m_began || m_done || m_failed) return refuse();
    if (m_parent) {
        if (!run(m_db, "RELEASE " + savepointName(m_depth) + ';')) return refuse();
        // What this scope asked for is sent with the scope it is nested in.
        m_parent->m_dataChanged = m_parent->m_dataChanged || m_dataChanged;
        m_parent->m_permissionsChanged = m_parent->m_permissionsChanged || m_permissionsChanged;
        if (!m_summary.isEmpty() && m_parent->m_summary.isEmpty()) m_parent->m_summary = m_summary;
        for (auto &action : m_beforeCommit)
            m_parent->m_beforeCommit.push_back(std::move(action));
        m_beforeCommit.clear();
        for (auto &action : m_afterCommit)
            m_parent->m_afterCommit.push_back(std::move(action));
        m_afterCommit.clear();
        m_done = true;
        openScope() = m_parent;
        m_lock.unlock();
        return true;
    }
    if (m_writer) return commitOnWriter() || refuse();
    if (!IssuedNumberHook::recordPendingMarks(m_core)) return refuse();
    runBeforeCommit();
    if (!run(m_db, "COMMIT;")) return refuse();
    m_done = true;
    m_core.m_openScope = nullptr;
    businessscope::scopeEnded(m_core, true);
    // The file is free for the next writer; what follows only brings this
    // connection's caches in step.
    releaseTurn();
    const std::vector<std::function<void()>> actions = std::move(m_afterCommit);
    for (const auto &action : actions)
        action();
    m_lock.unlock();
    // After the commit and with the lock free, so a listener can read at once.
    if (m_dataChanged) m_core.notifyDataChanged();
    if (m_permissionsChanged) m_core.notifyPermissionsChanged();
    if (!m_summary.isEmpty()) m_core.notifyVaultCommitted(m_summary);
    return true;
}

bool WriteScope::commitOnWriter()
{
    runBeforeCommit();
    // A connection without triggers: their work for what is not done yet.
    if (QString why; !triggerless::settle(m_db, &why)) {
        qWarning().noquote() << "A write was not committed:" << why;
        return false;
    }
    if (!run(m_db, "COMMIT;")) return false;
    m_done = true;
    openScope() = nullptr;
    m_lock.unlock();
    // The vault's own thread learns of the rows, as after a commit of its own
    // connection: the actions under the vault's lock, then the notices. A
    // vault gone meanwhile takes them with it.
    VaultCore *core = &m_core;
    QMetaObject::invokeMethod(
        core,
        [core, actions = std::move(m_afterCommit), dataChanged = m_dataChanged,
         permissionsChanged = m_permissionsChanged, summary = m_summary] {
            {
                QMutexLocker lock(&core->m_mutex);
                for (const auto &action : actions)
                    action();
            }
            if (dataChanged) core->notifyDataChanged();
            if (permissionsChanged) core->notifyPermissionsChanged();
            if (!summary.isEmpty()) core->notifyVaultCommitted(summary);
        },
        Qt::QueuedConnection);
    return true;
}

bool WriteScope::enqueueOutbox(const QString &tenantId, const QString &entityType, const QString &entityId,
                               const QString &localUuid, const QString &operation, const QJsonObject &payload)
{
    if (!m_began || m_done) return false;
    if (m_writer) {
        if (TableAccess::writeOutboxRow(m_core, m_writer->preparedStatement(outboxInsertSql()),
                                        tenantId, entityType, entityId, localUuid, operation,
                                        QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))))
            return true;
        fail();
        return false;
    }
    if (m_core.insertOutboxRow(tenantId, entityType, entityId, localUuid, operation, payload)) return true;
    fail();
    return false;
}

bool WriteScope::writeSetting(const QString &key, const QString &value)
{
    if (!m_began || m_done) return false;
    if (m_writer) {
        if (TableAccess::writeSecureValueRow(m_core, m_writer->preparedStatement(secureValueUpsertSql()),
                                             key, value)) {
            settingWrittenHere(key);
            return true;
        }
        fail();
        return false;
    }
    if (m_core.upsertSecureValueRow(key, value)) return true;
    fail();
    return false;
}

bool WriteScope::writeSettingBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut)
{
    if (!m_began || m_done) return false;
    if (m_writer) {
        QByteArray stored;
        if (m_core.sealSettingBytes(key, utf8, &stored)) {
            SqlStatement &upsert = m_writer->preparedStatement(secureValueUpsertSql());
            upsert.bind(1, key).bindUtf8(2, stored).bind(3, m_core.clock().nowIso());
            const bool written = upsert.exec();
            upsert.reset();
            if (written) {
                if (sealedOut) *sealedOut = stored;
                settingWrittenHere(key);
                return true;
            }
        }
        fail();
        return false;
    }
    if (m_core.upsertSecureValueBytes(key, utf8, sealedOut)) return true;
    fail();
    return false;
}

void WriteScope::settingWrittenHere(const QString &key)
{
    // What the vault's own connection follows of a setting it writes (a
    // session key names the business), once the worker's write has landed.
    VaultCore *core = &m_core;
    afterCommit([core, key] { businessscope::settingWritten(*core, key); });
}

bool WriteScope::clearOutbox(const QString &tenantId)
{
    if (!m_began || m_done) return false;
    // The core's other rows are written through the vault's own connection.
    if (!m_writer && m_core.deleteOutboxRows(tenantId)) return true;
    fail();
    return false;
}

bool WriteScope::deleteSetting(const QString &key)
{
    if (!m_began || m_done) return false;
    if (m_writer) {
        SqlStatement &remove = m_writer->preparedStatement(QStringLiteral("DELETE FROM secure_kv WHERE k = ?;"));
        remove.bind(1, key);
        const bool removed = remove.exec();
        remove.reset();
        if (removed) {
            settingWrittenHere(key);
            return true;
        }
        fail();
        return false;
    }
    if (m_core.deleteSecureValueRow(key)) return true;
    fail();
    return false;
}

bool WriteScope::appendAudit(const QString &tenantId, const QString &eventType, const QString &severity,
                             const QString &summary, const QString &actorName)
{
    if (!m_began || m_done) return false;
    // The core's other rows are written through the vault's own connection.
    if (!m_writer && m_core.insertAuditRow(tenantId, eventType, severity, summary, actorName)) return true;
    fail();
    return false;
}

qint64 WriteScope::issuedNumberMark(const QString &tenantId, const QString &series) const
{
    return m_core.issuedNumberMark(tenantId, series);
}

void WriteScope::noteIssuedNumber(const QString &tenantId, const QString &series, qint64 sequence)
{
    // The record is kept by the vault's own connection's commits.
    if (m_writer) return;
    m_core.noteIssuedNumber(tenantId, series, sequence);
}

} // namespace solvanta
