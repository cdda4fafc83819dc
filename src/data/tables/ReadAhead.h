// A reading of a business's rows ahead of their first use, on a thread of its
// own through a read connection of its own, so that the first screen to need
// them finds them read. It is taken only when the table it was read from is
// still as it was when the reading began (its stamp) and the same business is
// signed in; otherwise the owner reads on the spot.
#pragma once

#include "data/tables/TableVersions.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace solvanta {

class VaultCore;

class ReadAheadWorker {
public:
    // Reads on the worker with its connection current; `stop` asks it to end
    // early. A null result is a reading that failed.
    using Read = std::function<std::shared_ptr<void>(const QString &tenantId, const std::atomic_bool &stop)>;

    explicit ReadAheadWorker(VaultCore &core);
    ~ReadAheadWorker(); // stops a reading under way and waits for it
    ReadAheadWorker(const ReadAheadWorker &) = delete;
    ReadAheadWorker &operator=(const ReadAheadWorker &) = delete;

    // Starts `read` for `tenantId`, whose table stood at `stamp` (taken by the
    // caller before this call, under the vault's lock). False, and nothing
    // started, when a reading is under way, the stamp is not valid (a write is
    // open), the vault is not open or the caller reads on a worker itself.
    // `whenRead` is called on the worker once the reading has ended.
    bool start(const QString &tenantId, const TableStamp &stamp, Read read, std::function<void()> whenRead = {});
    bool underWay() const { return m_reading != nullptr; }
    // Waits for the reading under way and hands it over when it was read whole
    // for `tenantId` at `stamp` in the current sign-in; null otherwise. Either
    // way the reading is over. `ranOutOfMemory` (when given) says whether the
    // reading ended for want of memory: it let go of what it had read on its
    // thread, and the program goes on.
    std::shared_ptr<void> take(const QString &tenantId, const TableStamp &stamp, bool *ranOutOfMemory = nullptr);
    // Lets go of a reading that has ended and was not taken (one still under
    // way is left to end: whoever asked for it is told as before). True when
    // there was one.
    bool letGoOfRead();

private:
    struct Reading;
    VaultCore &m_core;
    std::unique_ptr<Reading> m_reading;
};

// The same for one kind of result.
template <class Result>
class ReadAhead {
public:
    explicit ReadAhead(VaultCore &core) : m_worker(core) {}
    bool start(const QString &tenantId, const TableStamp &stamp,
               std::function<std::shared_ptr<Result>(const QString &, const std::atomic_bool &)> read,
               std::function<void()> whenRead = {})
    {
        return m_worker.start(
            tenantId, stamp,
            [read = std::move(read)](const QString &tenant, const std::atomic_bool &stop) -> std::shared_ptr<void> {
                return read(tenant, stop);
            },
            std::move(whenRead));
    }
    bool underWay() const { return m_worker.underWay(); }
    std::shared_ptr<Result> take(const QString &tenantId, const TableStamp &stamp, bool *ranOutOfMemory = nullptr)
    {
        return std::static_pointer_cast<Result>(m_worker.take(tenantId, stamp, ranOutOfMemory));
    }
    bool letGoOfRead() { return m_worker.letGoOfRead(); }

private:
    ReadAheadWorker m_worker;
};

} // namespace solvanta
