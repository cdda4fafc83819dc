#include "vault/VersionLook.h"

#include <sqlite3.h>

#include <array>

namespace solvanta {

namespace {

struct Looked {
    sqlite3 *db = nullptr;
    qint64 version = -1;
};

// A thread reads through the vault's connection and at most a reader or two
// of its own: a few places are enough; a connection beyond them reads afresh.
struct Look {
    int depth = 0;
    bool ended = false;
    std::array<Looked, 4> looked{};
};

thread_local Look t_look;

} // namespace

VersionLook::VersionLook()
{
    ++t_look.depth;
}

VersionLook::~VersionLook()
{
    if (--t_look.depth == 0) t_look = Look{};
}

qint64 VersionLook::of(sqlite3 *db, const std::function<qint64()> &read)
{
    Look &look = t_look;
    if (look.depth == 0 || look.ended || !db) return read();
    if (!sqlite3_get_autocommit(db)) {
        look.ended = true;
        return read();
    }
    for (const Looked &l : look.looked)
        if (l.db == db) return l.version;
    const qint64 version = read();
    if (version < 0) return version;
    for (Looked &l : look.looked) {
        if (l.db) continue;
        l = Looked{db, version};
        break;
    }
    return version;
}

void VersionLook::endOnThisThread()
{
    if (t_look.depth > 0) t_look.ended = true;
}

} // namespace solvanta
