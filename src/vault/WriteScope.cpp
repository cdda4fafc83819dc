#include "vault/WriteScope.h"

#include "vault/BusinessScope.h"
#include "vault/IssuedNumbers.h"
#include "vault/VaultCore.h"

#include <QByteArray>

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

} // namespace

WriteScope::WriteScope(VaultCore &core) : m_core(core), m_lock(&core.m_mutex), m_db(core.m_db)
{
    if (!m_db) {
        m_closed = true;
        m_lock.unlock();
        return;
    }
    m_parent = core.m_openScope;
    if (!m_parent && !core.writesAllowed(&m_stoppedReason)) {
        m_lock.unlock();
        return;
    }
    if (m_parent) {
        m_depth = m_parent->m_depth + 1;
        m_began = run(m_db, "SAVEPOINT " + savepointName(m_depth) + ';');
    } else {
        m_began = run(m_db, "BEGIN IMMEDIATE TRANSACTION;");
    }
    if (!m_began) {
        m_lock.unlock();
        return;
    }
    core.m_openScope = this;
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
    m_core.m_openScope = m_parent;
    if (!committed) {
        if (m_parent) {
            const QByteArray name = savepointName(m_depth);
            run(m_db, "ROLLBACK TO " + name + ';');
            run(m_db, "RELEASE " + name + ';');
        } else {
            run(m_db, "ROLLBACK;");
            businessscope::scopeEnded(m_core, false);
        }
    }
    m_lock.unlock();
}

void WriteScope::afterCommit(std::function<void()> action)
{
    if (m_began && !m_done) m_afterCommit.push_back(std::move(action));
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
        for (auto &action : m_afterCommit)
            m_parent->m_afterCommit.push_back(std::move(action));
        m_afterCommit.clear();
        m_done = true;
        m_core.m_openScope = m_parent;
        m_lock.unlock();
        return true;
    }
    if (!IssuedNumberHook::recordPendingMarks(m_core) || !run(m_db, "COMMIT;")) return refuse();
    m_done = true;
    m_core.m_openScope = nullptr;
    businessscope::scopeEnded(m_core, true);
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

bool WriteScope::enqueueOutbox(const QString &tenantId, const QString &entityType, const QString &entityId,
                               const QString &localUuid, const QString &operation, const QJsonObject &payload)
{
    if (!m_began || m_done) return false;
    if (m_core.insertOutboxRow(tenantId, entityType, entityId, localUuid, operation, payload)) return true;
    fail();
    return false;
}

bool WriteScope::writeSetting(const QString &key, const QString &value)
{
    if (!m_began || m_done) return false;
    if (m_core.upsertSecureValueRow(key, value)) return true;
    fail();
    return false;
}

bool WriteScope::writeSettingBytes(const QString &key, const QByteArray &utf8, QByteArray *sealedOut)
{
    if (!m_began || m_done) return false;
    if (m_core.upsertSecureValueBytes(key, utf8, sealedOut)) return true;
    fail();
    return false;
}

bool WriteScope::clearOutbox(const QString &tenantId)
{
    if (!m_began || m_done) return false;
    if (m_core.deleteOutboxRows(tenantId)) return true;
    fail();
    return false;
}

bool WriteScope::deleteSetting(const QString &key)
{
    if (!m_began || m_done) return false;
    if (m_core.deleteSecureValueRow(key)) return true;
    fail();
    return false;
}

bool WriteScope::appendAudit(const QString &tenantId, const QString &eventType, const QString &severity,
                             const QString &summary, const QString &actorName)
{
    if (!m_began || m_done) return false;
    if (m_core.insertAuditRow(tenantId, eventType, severity, summary, actorName)) return true;
    fail();
    return false;
}

qint64 WriteScope::issuedNumberMark(const QString &tenantId, const QString &series) const
{
    return m_core.issuedNumberMark(tenantId, series);
}

void WriteScope::noteIssuedNumber(const QString &tenantId, const QString &series, qint64 sequence)
{
    m_core.noteIssuedNumber(tenantId, series, sequence);
}

} // namespace solvanta
