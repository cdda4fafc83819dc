#include "data/tables/TableReads.h"

#include "vault/FieldCrypto.h"

#include <sqlite3.h>

#include <algorithm>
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

void TableReads::inParallel(int count, const std::function<void(const ParallelOpener &, int, int)> &work) const
{
    if (count <= 0) return;
    QMutexLocker lock(&mutex());
    const ParallelOpener opener(sealingKey());
    // A few threads: the program shares the machine, and small parts are not
    // worth a thread.
    constexpr int kMaxThreads = 4;
    constexpr int kSmallestPart = 256;
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    const int parts = std::clamp(std::min(cores, count / kSmallestPart), 1, kMaxThreads);
    const int step = (count + parts - 1) / parts;
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(parts - 1));
    for (int p = 1; p < parts; ++p) {
        const int begin = p * step;
        const int end = std::min(count, begin + step);
        if (begin < end) workers.emplace_back([&work, &opener, begin, end] { work(opener, begin, end); });
    }
    work(opener, 0, std::min(count, step));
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
