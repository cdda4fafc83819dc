// One look at the file's version for one short action of this thread.
//
// The keepers of rows read from the vault (the operator's rights, the
// operator's shift, the settings) keep them against SQLite's data_version,
// which moves when another connection commits. Reading it is a statement of
// its own: a read transaction, the file's locks taken and let go. A sale asks
// three keepers before it begins, each of them once. While a VersionLook is
// held on a thread, the first reading of a connection's version serves every
// later one there, as the keys readCachedSecureValues reads together share
// one: the action sees the file as it stood at its first look, as though a
// commit made meanwhile by another connection had come a moment later.
//
// The look serves reads outside a transaction only, and it ends on the
// thread at the first write scope opened (WriteScope) or the first keeper
// asked inside a transaction: nothing a scope writes, or reads after waiting
// for its turn, is judged by a version read before it. A look taken inside
// another is part of the outer one; another thread never sees it.
#pragma once

#include <QtGlobal>

#include <functional>

struct sqlite3;

namespace solvanta {

class VersionLook {
public:
    VersionLook();
    ~VersionLook();
    VersionLook(const VersionLook &) = delete;
    VersionLook &operator=(const VersionLook &) = delete;

    // The version `read` gives for `db` (-1 when it fails), read once for
    // `db` while a look is held on this thread; a failed reading is not kept.
    static qint64 of(sqlite3 *db, const std::function<qint64()> &read);
    // Ends the look held on this thread, if any: every later reading is afresh.
    static void endOnThisThread();
};

} // namespace solvanta
