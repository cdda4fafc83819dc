#include "data/tables/ReadAhead.h"

#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"
#include "vault/VaultCore.h"

#include <new>
#include <thread>

namespace solvanta {

struct ReadAheadWorker::Reading {
    QString tenantId;
    TableStamp stamp;   // the table's, taken before the reader began
    quint64 signIn = 0; // the signed-in business's generation then
    std::atomic_bool stop{false};
    std::shared_ptr<void> read; // the worker's, once joined; null when it failed
    bool outOfMemory = false;   // the worker's, once joined: it failed for want of memory
    std::atomic_bool ended{false}; // set by the worker once it has read, before `whenRead`
    std::thread thread;

    ~Reading()
    {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

ReadAheadWorker::ReadAheadWorker(VaultCore &core) : m_core(core) {}

ReadAheadWorker::~ReadAheadWorker() = default;

bool ReadAheadWorker::start(const QString &tenantId, const TableStamp &stamp, Read read,
                            std::function<void()> whenRead)
{
    if (m_reading || !stamp.valid || !m_core.connection() || ReadConnection::onThisThread(m_core)) return false;
    // Begun after the stamp was taken: a row written from here on, here or by
    // another connection, changes the stamp, and the reading is not taken.
    auto reader = std::make_unique<ReadConnection>(m_core);
    if (!reader->isOpen() || !reader->begin()) return false;
    auto reading = std::make_unique<Reading>();
    reading->tenantId = tenantId;
    reading->stamp = stamp;
    reading->signIn = businessscope::signInGeneration(m_core);
    Reading *r = reading.get();
    // The worker touches nothing of its owner's but what `read` reads.
    r->thread = std::thread([r, reader = std::move(reader), read = std::move(read),
                             whenRead = std::move(whenRead)]() mutable {
        {
            ReadConnection::OnThisThread readingThere(*reader);
            const quint64 failedBefore = failedSqlStepsOnThisThread();
            // Running out of memory ends the reading, not the program: what
            // it had read is let go here, as it unwinds, and the owner reads
            // on the spot or keeps what it has.
            try {
                r->read = read(r->tenantId, r->stop);
            } catch (const std::bad_alloc &) {
                r->read.reset();
                r->outOfMemory = true;
            }
            // A step that failed left the reading short: never a part for the whole.
            if (failedSqlStepsOnThisThread() != failedBefore || r->stop) r->read.reset();
        }
        reader.reset();
        r->ended = true;
        if (whenRead) whenRead();
    });
    m_reading = std::move(reading);
    return true;
}

std::shared_ptr<void> ReadAheadWorker::take(const QString &tenantId, const TableStamp &stamp,
                                            bool *ranOutOfMemory)
{
    if (ranOutOfMemory) *ranOutOfMemory = false;
    if (!m_reading) return nullptr;
    const std::unique_ptr<Reading> reading = std::move(m_reading);
    if (reading->thread.joinable()) reading->thread.join();
    if (ranOutOfMemory) *ranOutOfMemory = reading->outOfMemory;
    // A sign-in meanwhile may have hidden the business's rows from part of the reading.
    if (!reading->read || reading->tenantId != tenantId || !(reading->stamp == stamp) ||
        reading->signIn != businessscope::signInGeneration(m_core))
        return nullptr;
    return std::move(reading->read);
}

bool ReadAheadWorker::letGoOfRead()
{
    if (!m_reading || !m_reading->ended) return false;
    m_reading.reset();
    return true;
}

} // namespace solvanta
