#include "data/tables/TableVersions.h"

#include "vault/BusinessScope.h"
#include "vault/TriggerlessWrites.h"
#include "vault/VersionLook.h"

#include <QMutexLocker>

// The row counts come from SQLite's pre-update hook, which this system's
// SQLite is built with; its header declares the hook only when asked to.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace solvanta {

namespace {

// The row changes one connection made to the tables of its main database,
// counted by SQLite's pre-update hook: every row inserted, updated or
// deleted, by a statement or by a trigger, a row that REPLACE or a cascade
// removes and the rows of a DELETE without WHERE included (the hook turns
// SQLite's truncation off). A change is counted as it is made: a write later
// rolled back stays counted, so its stamp moves and a cache kept under the
// earlier one is read again, never kept past a change.
struct TableCount {
    qint64 changes = 0;
    qint64 deletes = 0;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct RowCounts {
    // Set afresh each time counting starts on a connection: no stamp of one
    // count equals a stamp of another.
    quint64 epoch = 0;
    std::unordered_map<std::string, TableCount, NameHash, std::equal_to<>> tables;

    TableCount of(const char *table) const
    {
        const auto it = tables.find(std::string_view(table));
        return it == tables.end() ? TableCount{} : it->second;
    }
};

void countRowChange(void *counts, sqlite3 *, int op, const char *database, const char *table, sqlite3_int64,
                    sqlite3_int64)
{
    if (std::strcmp(database, "main") != 0) return;
    auto &tables = static_cast<RowCounts *>(counts)->tables;
    auto it = tables.find(std::string_view(table));
    if (it == tables.end()) it = tables.emplace(table, TableCount{}).first;
    ++it->second.changes;
    if (op == SQLITE_DELETE) ++it->second.deletes;
}

// The counts of every connection asked for a stamp, by connection. A closed
// connection's entry is taken over by the next connection opened at its
// address, which finds no hook of its own and starts counting again.
std::mutex g_countsMutex;
std::unordered_map<sqlite3 *, std::unique_ptr<RowCounts>> g_counts;
quint64 g_epochs = 0;

// The counts of `db`, with the connection's own lock held for as long as
// they are read (the hook runs under it). `fresh`: counting began just now.
class CountsOf {
public:
    explicit CountsOf(sqlite3 *db) : m_lock(sqlite3_db_mutex(db))
    {
        sqlite3_mutex_enter(m_lock);
        std::lock_guard guard(g_countsMutex);
        std::unique_ptr<RowCounts> &slot = g_counts[db];
        if (!slot) slot = std::make_unique<RowCounts>();
        m_counts = slot.get();
        // A connection without triggers keeps the hook for its writer, which
        // calls this one.
        const bool counting = triggerless::runsWithout(db)
                                  ? triggerless::alsoCall(db, &countRowChange, m_counts)
                                  : sqlite3_preupdate_hook(db, &countRowChange, m_counts) == m_counts;
        if (!counting) {
            m_counts->tables.clear();
            m_counts->epoch = ++g_epochs;
            m_fresh = true;
        }
    }
    ~CountsOf() { sqlite3_mutex_leave(m_lock); }
    CountsOf(const CountsOf &) = delete;
    CountsOf &operator=(const CountsOf &) = delete;

    const RowCounts &operator*() const { return *m_counts; }
    const RowCounts *operator->() const { return m_counts; }
    bool fresh() const { return m_fresh; }

private:
    sqlite3_mutex *m_lock;
    RowCounts *m_counts = nullptr;
    bool m_fresh = false;
};

// A stamp also changes with the signed-in business, so no cache serves the
// rows it read for one business after another has signed in.
quint64 withSignIn(const VaultCore &core, quint64 generation)
{
    return generation + (businessscope::signInGeneration(core) << 32);
}

} // namespace

bool TableVersions::readDataVersion(qint64 *version)
{
    *version = VersionLook::of(connection(), [this] {
        CachedStatement dv = prepared(QStringLiteral("PRAGMA data_version;"));
        return dv->next() ? dv->int64(0) : qint64(-1);
    });
    return *version >= 0;
}

TableStamp TableVersions::tableStamp(const char *table)
{
    return tableStamps({table}).front();
}

TableStamp TableVersions::scopeStamp(const char *table)
{
    QMutexLocker lock(&mutex());
    TableStamp stamp;
    sqlite3 *db = connection();
    if (!db) return stamp;
    TableCount count;
    quint64 epoch = 0;
    {
        const CountsOf counts(db);
        // Counting that begins inside the scope counts from the scope's own
        // rows, not from a committed count: nothing to compare yet.
        if (counts.fresh()) return stamp;
        count = counts->of(table);
        epoch = counts->epoch;
    }
    if (!readDataVersion(&stamp.dataVersion)) return stamp;
    stamp.changes = count.changes;
    stamp.deletes = count.deletes;
    stamp.generation = withSignIn(core(), epoch);
    stamp.valid = true;
    return stamp;
}

qint64 TableVersions::rowChangesCounted(const char *table)
{
    QMutexLocker lock(&mutex());
    sqlite3 *db = connection();
    if (!db) return -1;
    const CountsOf counts(db);
    if (counts.fresh()) return -1;
    return counts->of(table).changes;
}

std::vector<TableStamp> TableVersions::tableStamps(std::initializer_list<const char *> tables)
{
    QMutexLocker lock(&mutex());
    std::vector<TableStamp> stamps(tables.size());
    sqlite3 *db = connection();
    if (!db) return stamps;
    if (!sqlite3_get_autocommit(db)) {
        VersionLook::endOnThisThread();
        return stamps;
    }
    quint64 epoch = 0;
    {
        const CountsOf counts(db);
        epoch = counts->epoch;
        std::size_t i = 0;
        for (const char *table : tables) {
            const TableCount count = counts->of(table);
            stamps[i].changes = count.changes;
            stamps[i].deletes = count.deletes;
            ++i;
        }
    }
    qint64 version = 0;
    if (!readDataVersion(&version)) return std::vector<TableStamp>(tables.size());
    const quint64 generation = withSignIn(core(), epoch);
    for (TableStamp &s : stamps) {
        s.dataVersion = version;
        s.generation = generation;
        s.valid = true;
    }
    return stamps;
}

} // namespace solvanta
