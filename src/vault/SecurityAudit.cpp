// The per-business hash chain of security events: each event's hash covers
// the previous event's hash and all of its own fields, so an edited, moved or
// deleted event breaks the chain from that point on.
#include "vault/SecurityAudit.h"
#include "vault/VaultCore.h"

#include "vault/AuditCheckStop.h"
#include "vault/MasterKeyLock.h"
#include "vault/ReadConnection.h"

#include <QMutexLocker>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace solvanta {

namespace {

QString summaryContext(const QString &tenantId, const QString &chainHash)
{
    return QStringLiteral("sec_audit:") + tenantId + QLatin1Char(':') + chainHash;
}

// SHA-256 of `bytes` in lower-case hex, as sha256Hex writes it.
bool sha256HexOf(const QByteArray &bytes, char (*hex)[64])
{
    unsigned char digest[32];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) ||
        length != sizeof digest)
        return false;
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < sizeof digest; ++i) {
        (*hex)[2 * i] = kDigits[digest[i] >> 4];
        (*hex)[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return true;
}

// The columns of a run of the chain's events as stored, one buffer for all
// of them: a check of a long chain makes no string per field.
class AuditChainChunk {
public:
    enum Field { EventType = 0, Severity, ActorName, SummaryEnc, PrevHash, ChainHash, CreatedAt, FieldCount };
    static constexpr qsizetype kRows = 2048;

    // The current row of a statement selecting the fields in the order above.
    void add(sqlite3_stmt *stmt)
    {
        for (int k = 0; k < FieldCount; ++k) {
            m_starts.push_back(m_bytes.size());
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, k));
            if (text) m_bytes.append(text, sqlite3_column_bytes(stmt, k));
        }
    }
    qsizetype count() const { return qsizetype(m_starts.size() / FieldCount); }
    bool full() const { return count() >= kRows; }
    QByteArrayView field(qsizetype row, Field k) const
    {
        const std::size_t at = std::size_t(row) * FieldCount + std::size_t(k);
        const qsizetype begin = m_starts[at];
        const qsizetype end = at + 1 < m_starts.size() ? m_starts[at + 1] : m_bytes.size();
        return QByteArrayView(m_bytes.constData() + begin, end - begin);
    }

    // Whether every event's hash is that of its fields, its summary opened
    // under the context it was sealed with. The bytes hashed are those the
    // append hashed: the fields' UTF-8 joined by "|" (auditChainHash).
    template <typename GoOn>
    bool allHold(const VaultKeyBlock &key, const QByteArray &tenant, const GoOn &goOn) const
    {
        QByteArray input;
        QByteArray context;
        char hex[64];
        bool ok = true;
        for (qsizetype r = 0; r < count() && ok && goOn(); ++r) {
            const QByteArrayView chain = field(r, ChainHash);
            context.clear();
            context.append("sec_audit:").append(tenant).append(':').append(chain);
            const QByteArrayView sealed = field(r, SummaryEnc);
            QByteArray summary =
                decryptFieldBytes(key, QByteArray::fromRawData(sealed.data(), sealed.size()), context, &ok);
            if (ok) {
                input.clear();
                input.append(field(r, PrevHash)).append('|').append(tenant).append('|');
                input.append(field(r, EventType)).append('|').append(field(r, Severity)).append('|');
                input.append(field(r, ActorName)).append('|').append(summary).append('|');
                input.append(field(r, CreatedAt));
                ok = sha256HexOf(input, &hex) && QByteArrayView(hex, sizeof hex) == chain;
            }
            if (!summary.isEmpty()) OPENSSL_cleanse(summary.data(), std::size_t(summary.size()));
        }
        if (!input.isEmpty()) OPENSSL_cleanse(input.data(), std::size_t(input.size()));
        return ok;
    }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
};

// The chain's events as they are read, checked in runs side by side while
// the reading goes on: each event's hash is checked on its own, so a run
// read is handed to a checker thread at once, and the reader is done soon
// after its last row. The checkers hold none of the reader's lock; each
// holds the key in place while it opens a run.
class AuditChainCheckers {
public:
    AuditChainCheckers(const VaultKeyBlock &key, const QByteArray &tenant, const std::atomic_bool *stop)
        : m_key(key), m_tenant(tenant), m_stop(stop)
    {
        m_chunks.push_back(std::make_unique<AuditChainChunk>());
    }
    ~AuditChainCheckers() { finish(); }

    // Whether the check goes on: no run failed and nobody asked it to stop.
    bool goesOn() const
    {
        return m_intact.load(std::memory_order_relaxed) && !(m_stop && m_stop->load(std::memory_order_relaxed));
    }

    void add(sqlite3_stmt *stmt)
    {
        AuditChainChunk *last = m_chunks.back().get();
        last->add(stmt);
        if (!last->full()) return;
        handOver(last);
        m_chunks.push_back(std::make_unique<AuditChainChunk>());
        // Threads only for a chain long enough to fill a second run.
        if (m_chunks.size() == 2) {
            const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) - 1;
            for (int t = 0; t < threads; ++t)
                m_threads.emplace_back([this] { work(); });
        }
    }

    // After the last row: the calling thread checks what is left beside the
    // checkers; then each event's link to the one before it. True when every
    // event holds.
    bool finishAndLink(qsizetype *events)
    {
        if (m_chunks.back()->count() > 0) handOver(m_chunks.back().get());
        finish();
        if (!goesOn()) return false;
        QByteArrayView expectedPrev(kAuditGenesisHash);
        qsizetype rows = 0;
        for (const auto &chunk : m_chunks) {
            for (qsizetype r = 0; r < chunk->count(); ++r) {
                if (!(chunk->field(r, AuditChainChunk::PrevHash) == expectedPrev)) return false;
                expectedPrev = chunk->field(r, AuditChainChunk::ChainHash);
            }
            rows += chunk->count();
        }
        *events = rows;
        return true;
    }

    // Ends the check at once, with no verdict.
    void abandon()
    {
        m_intact = false;
        finish();
    }

private:
    void handOver(AuditChainChunk *chunk)
    {
        {
            std::lock_guard hold(m_lock);
            m_ready.push_back(chunk);
        }
        m_wake.notify_one();
    }

    // Checks runs until none is left and no more will come.
    void work()
    {
        for (;;) {
            AuditChainChunk *chunk = nullptr;
            {
                std::unique_lock hold(m_lock);
                m_wake.wait(hold, [this] { return !m_ready.empty() || m_readDone; });
                if (m_ready.empty()) return;
                chunk = m_ready.front();
                m_ready.pop_front();
            }
            if (!goesOn()) continue;
            std::shared_lock key(masterKeyLock());
            if (!chunk->allHold(m_key, m_tenant, [this] { return goesOn(); })) m_intact = false;
        }
    }

    void finish()
    {
        {
            std::lock_guard hold(m_lock);
            if (m_readDone) return;
            m_readDone = true;
        }
        m_wake.notify_all();
        work();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

    const VaultKeyBlock &m_key;
    const QByteArray m_tenant;
    const std::atomic_bool *m_stop;
    std::atomic_bool m_intact{true};
    std::vector<std::unique_ptr<AuditChainChunk>> m_chunks; // the reading thread's
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<AuditChainChunk *> m_ready; // under m_lock, with m_readDone
    bool m_readDone = false;
    std::vector<std::thread> m_threads;
};

} // namespace

QString auditChainHash(const QString &prevHash, const QString &tenantId, const QString &eventType,
                       const QString &severity, const QString &actorName, const QString &summary,
                       const QString &createdAt)
{
    // One-pass substitution: a "%1" or "|" inside a value stays literal.
    const QString chained = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(prevHash, tenantId, eventType, severity, actorName, summary, createdAt);
    return sha256Hex(chained.toUtf8());
}

bool VaultCore::appendSecurityAuditEvent(const QString &tenantId, const QString &eventType,
                                         const QString &severity, const QString &summary,
                                         const QString &actorName)
{
    WriteScope scope(*this);
    return scope.began() && scope.appendAudit(tenantId, eventType, severity, summary, actorName) &&
           scope.commit();
}

bool VaultCore::insertAuditRow(const QString &tenantIdIn, const QString &eventTypeIn,
                               const QString &severityIn, const QString &summary, const QString &actorNameIn)
{
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    if (tenantId.isEmpty()) return false;
    const QString eventType = eventTypeIn.trimmed();
    if (eventType.isEmpty()) return false;
    QString actorName = actorNameIn.trimmed();
    if (actorName.isEmpty()) actorName = currentOperatorName();
    const QString createdAt = m_clock.nowIso();

    QMutexLocker lock(&m_mutex);
    if (!m_db) return false;

    QString prevHash = QLatin1String(kAuditGenesisHash);
    {
        SqlStatement last(
            m_db, "SELECT chain_hash FROM security_audit_log WHERE tenant_id = ? ORDER BY id DESC LIMIT 1;");
        last.bind(1, tenantId);
        if (last.next() && !last.text(0).isEmpty()) prevHash = last.text(0);
    }
    QString severity = severityIn.trimmed();
    if (severity.isEmpty()) severity = QStringLiteral("info");

    const QString chainHash =
        auditChainHash(prevHash, tenantId, eventType, severity, actorName, summary, createdAt);
    bool sealed = false;
    const QString summaryEnc = encryptField(summary, summaryContext(tenantId, chainHash), &sealed);
    if (!sealed) return false;

    SqlStatement insert(m_db,
                        "INSERT INTO security_audit_log(tenant_id, event_type, severity, actor_name, "
                        "summary_enc, prev_hash, chain_hash, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?);");
    insert.bind(1, tenantId).bind(2, eventType).bind(3, severity).bind(4, actorName);
    insert.bind(5, summaryEnc).bind(6, prevHash).bind(7, chainHash).bind(8, createdAt);
    return insert.exec();
}

std::vector<SecurityAuditEvent> VaultCore::listSecurityAuditEvents(const QString &tenantIdIn, int limit)
{
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    QMutexLocker lock(&m_mutex);
    std::vector<SecurityAuditEvent> events;
    if (!m_db) return events;
    SqlStatement stmt(m_db, "SELECT id, tenant_id, event_type, severity, actor_name, summary_enc, prev_hash, "
                            "chain_hash, created_at FROM security_audit_log WHERE tenant_id = ? "
                            "ORDER BY id DESC LIMIT ?;");
    stmt.bind(1, tenantId).bind(2, qMax(limit, 1));
    while (stmt.next()) {
        SecurityAuditEvent e;
        e.id = stmt.int64(0);
        e.tenant_id = stmt.text(1);
        e.event_type = stmt.text(2);
        if (!stmt.isNull(3)) e.severity = stmt.text(3);
        e.actor_name = stmt.text(4);
        e.prev_hash = stmt.text(6);
        e.chain_hash = stmt.text(7);
        e.summary = decryptField(stmt.text(5), summaryContext(e.tenant_id, e.chain_hash));
        e.created_at = stmt.text(8);
        events.push_back(std::move(e));
    }
    return events;
}

namespace {

// The stop flag of the innermost AuditCheckStop of this thread.
thread_local const std::atomic_bool *t_auditCheckStop = nullptr;

} // namespace

AuditCheckStop::AuditCheckStop(const std::atomic_bool &stop) : m_previous(t_auditCheckStop)
{
    t_auditCheckStop = &stop;
}

AuditCheckStop::~AuditCheckStop()
{
    t_auditCheckStop = m_previous;
}

const std::atomic_bool *AuditCheckStop::onThisThread()
{
    return t_auditCheckStop;
}

bool VaultCore::verifySecurityAuditChain(const QString &tenantIdIn, int *verifiedCount)
{
    // Asked from the thread the check runs on; the parts checked side by
    // side read the same flag.
    const std::atomic_bool *stop = AuditCheckStop::onThisThread();
    if (verifiedCount) *verifiedCount = 0;
    const QString tenantId = tenantIdIn.isEmpty() ? currentTenantId() : tenantIdIn;
    const QByteArray tenant = tenantId.toUtf8();
    // The stored bytes of every event, read in one pass under the lock of the
    // connection read (the vault's own, or this thread's read connection);
    // the checkers hash the runs read meanwhile, outside it, so a sale does
    // not wait for them.
    AuditChainCheckers checkers(m_key, tenant, stop);
    {
        ReadConnection *reader = ReadConnection::onThisThread(*this);
        QMutexLocker lock(reader ? &reader->mutex() : &m_mutex);
        sqlite3 *db = reader ? reader->handle() : m_db;
        if (!db) {
            checkers.abandon();
            return false;
        }
        // The whole log is read once, in the order it was written (the
        // table's own, not through the index, which would look up each row),
        // and through a memory map rather than a copy of each page.
        sqlite3_exec(db, "PRAGMA mmap_size = 4294967296;", nullptr, nullptr, nullptr);
        int rc = SQLITE_ERROR;
        {
            SqlStatement stmt(db, "SELECT event_type, severity, actor_name, summary_enc, prev_hash, chain_hash, "
                                  "created_at FROM security_audit_log NOT INDEXED WHERE tenant_id = ? ORDER BY id ASC;");
            if (stmt.isValid()) {
                stmt.bind(1, tenantId);
                for (qint64 n = 0; (rc = stmt.step()) == SQLITE_ROW; ++n) {
                    // A failed event already decides the verdict.
                    if ((n & 1023) == 0 && !checkers.goesOn()) break;
                    checkers.add(stmt.handle());
                }
            }
        }
        sqlite3_exec(db, "PRAGMA mmap_size = 0;", nullptr, nullptr, nullptr);
        // A read that stops on an error, or because the check was asked to
        // stop, has not verified the rest of the chain.
        if (rc != SQLITE_DONE) {
            checkers.abandon();
            return false;
        }
    }
    // Each event's own hash, and its link to the one before it.
    qsizetype events = 0;
    if (!checkers.finishAndLink(&events)) return false;
    if (verifiedCount) *verifiedCount = int(events);
    return true;
}

} // namespace solvanta
