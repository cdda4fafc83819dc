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

// The columns of the chain's events as stored, one buffer for all of them:
// a check of a long chain makes no string per field.
class AuditChainRows {
public:
    enum Field { EventType = 0, Severity, ActorName, SummaryEnc, PrevHash, ChainHash, CreatedAt, FieldCount };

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
    bool allHold(const VaultKeyBlock &key, const QByteArray &tenant, const std::atomic_bool *stop) const
    {
        const qsizetype rows = count();
        constexpr qsizetype kSmallestPart = 1024;
        const int parts = int(std::clamp<qsizetype>(
            std::min<qsizetype>(qsizetype(std::max(1u, std::thread::hardware_concurrency())), rows / kSmallestPart),
            1, 4));
        const qsizetype step = (rows + parts - 1) / std::max(parts, 1);
        std::atomic_bool intact{true};
        const auto check = [&](qsizetype begin, qsizetype end) {
            QByteArray input;
            QByteArray context;
            char hex[64];
            for (qsizetype r = begin; r < end && intact.load(std::memory_order_relaxed); ++r) {
                if (stop && (r & 1023) == 0 && stop->load(std::memory_order_relaxed)) {
                    intact = false;
                    break;
                }
                const QByteArrayView chain = field(r, ChainHash);
                context.clear();
                context.append("sec_audit:").append(tenant).append(':').append(chain);
                const QByteArrayView sealed = field(r, SummaryEnc);
                bool ok = false;
                QByteArray summary = decryptFieldBytes(
                    key, QByteArray::fromRawData(sealed.data(), sealed.size()), context, &ok);
                if (ok) {
                    input.clear();
                    input.append(field(r, PrevHash)).append('|').append(tenant).append('|');
                    input.append(field(r, EventType)).append('|').append(field(r, Severity)).append('|');
                    input.append(field(r, ActorName)).append('|').append(summary).append('|');
                    input.append(field(r, CreatedAt));
                    ok = sha256HexOf(input, &hex) && QByteArrayView(hex, sizeof hex) == chain;
                }
                if (!summary.isEmpty()) OPENSSL_cleanse(summary.data(), std::size_t(summary.size()));
                if (!ok) intact = false;
            }
            if (!input.isEmpty()) OPENSSL_cleanse(input.data(), std::size_t(input.size()));
        };
        std::vector<std::thread> workers;
        for (int p = 1; p < parts; ++p) {
            const qsizetype begin = p * step;
            const qsizetype end = std::min(rows, begin + step);
            if (begin < end) workers.emplace_back(check, begin, end);
        }
        check(0, std::min(rows, step));
        for (std::thread &t : workers)
            t.join();
        return intact;
    }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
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
    // the rows are checked after it, so a sale meanwhile does not wait for them.
    AuditChainRows rows;
    {
        ReadConnection *reader = ReadConnection::onThisThread(*this);
        QMutexLocker lock(reader ? &reader->mutex() : &m_mutex);
        sqlite3 *db = reader ? reader->handle() : m_db;
        if (!db) return false;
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
                    if (stop && (n & 1023) == 0 && stop->load(std::memory_order_relaxed)) break;
                    rows.add(stmt.handle());
                }
            }
        }
        sqlite3_exec(db, "PRAGMA mmap_size = 0;", nullptr, nullptr, nullptr);
        // A read that stops on an error, or because the check was asked to
        // stop, has not verified the rest of the chain.
        if (rc != SQLITE_DONE) return false;
    }
    // Each event links to the one before it...
    QByteArrayView expectedPrev(kAuditGenesisHash);
    for (qsizetype r = 0; r < rows.count(); ++r) {
        if (!(rows.field(r, AuditChainRows::PrevHash) == expectedPrev)) return false;
        expectedPrev = rows.field(r, AuditChainRows::ChainHash);
    }
    // ...and its own hash covers its fields: each event is checked on its
    // own, so a long chain is checked in parts side by side. The key stays
    // in place until every part is done.
    std::shared_lock key(masterKeyLock());
    if (!rows.allHold(m_key, tenant, stop)) return false;
    if (verifiedCount) *verifiedCount = int(rows.count());
    return true;
}

} // namespace solvanta
