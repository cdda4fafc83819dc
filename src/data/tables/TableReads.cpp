#include "data/tables/TableReads.h"

#include "vault/FieldCrypto.h"
#include "vault/MasterKeyLock.h"

#include <sqlite3.h>

#include <algorithm>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace solvanta {

ReadQuery::ReadQuery(const TableReads &reads, const QString &sql) : m_lock(&reads.mutex())
{
    sqlite3 *db = reads.connection();
    if (!db) return;
    m_statement.emplace(db, sql);
    // Only a statement that leaves the file as it is may run here.
    if (!m_statement->isValid() || !sqlite3_stmt_readonly(m_statement->handle())) m_statement.reset();
}

QString TableReads::ParallelOpener::openSealed(const QString &stored, const QString &context) const
{
    // Each thread opens with a cipher context of its own.
    return decryptField(m_key, stored, context.toUtf8());
}

namespace {

// A few threads: the program shares the machine, and small parts are not
// worth a thread.
int partsFor(int count)
{
    constexpr int kMaxThreads = 4;
    constexpr int kSmallestPart = 256;
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return std::clamp(std::min(cores, count / kSmallestPart), 1, kMaxThreads);
}

// Starts `work` on threads of their own over the parts of [0, count) from
// part `first` on; the parts before it are the caller's.
std::vector<std::thread> startParts(int count, int parts, int first,
                                    const std::function<void(const TableReads::ParallelOpener &, int, int)> &work,
                                    const TableReads::ParallelOpener &opener)
{
    const int step = (count + parts - 1) / parts;
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(parts - first));
    for (int p = first; p < parts; ++p) {
        const int begin = p * step;
        const int end = std::min(count, begin + step);
        if (begin < end) workers.emplace_back([&work, &opener, begin, end] { work(opener, begin, end); });
    }
    return workers;
}

} // namespace

void TableReads::inParallel(int count, const std::function<void(const ParallelOpener &, int, int)> &work) const
{
    if (count <= 0) return;
    QMutexLocker lock(&mutex());
    // On a worker reading through a connection of its own the vault lock is
    // not held: the key is then kept in place by its own lock.
    std::shared_lock key(masterKeyLock());
    const ParallelOpener opener(sealingKey());
    const int parts = partsFor(count);
    std::vector<std::thread> workers = startParts(count, parts, 1, work, opener);
    work(opener, 0, std::min(count, (count + parts - 1) / parts));
    for (std::thread &t : workers)
        t.join();
}

void TableReads::inParallelWhile(int count, const std::function<void(const ParallelOpener &, int, int)> &work,
                                 const std::function<void()> &meanwhile) const
{
    QMutexLocker lock(&mutex());
    const ParallelOpener opener(sealingKey());
    std::vector<std::thread> workers;
    if (count > 0) workers = startParts(count, partsFor(count), 0, work, opener);
    if (meanwhile) meanwhile();
    for (std::thread &t : workers)
        t.join();
}

TableReads::MappedReads::MappedReads(const TableReads &reads) : m_reads(reads), m_lock(&reads.mutex())
{
    sqlite3 *db = m_reads.connection();
    if (db && m_reads.m_mappedDepth++ == 0) sqlite3_exec(db, "PRAGMA mmap_size = 4294967296;", nullptr, nullptr, nullptr);
}

TableReads::MappedReads::~MappedReads()
{
    if (m_reads.m_mappedDepth == 0) return;
    sqlite3 *db = m_reads.connection();
    if (--m_reads.m_mappedDepth == 0 && db) sqlite3_exec(db, "PRAGMA mmap_size = 0;", nullptr, nullptr, nullptr);
}

} // namespace solvanta
