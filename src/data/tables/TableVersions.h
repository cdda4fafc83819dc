// Change stamps for caches of decrypted rows. A stamp of a table changes
// whenever any statement on this connection inserts, updates or deletes one
// of its rows (SQLite's pre-update hook counts them, a write later rolled
// back included), whenever another connection commits to the file, and
// whenever the vault is reopened. A cache built under one stamp is valid
// exactly while the table's stamp is unchanged, whoever wrote the rows (sale
// postings, imports, resets, deletes).
#pragma once

#include "vault/TableAccess.h"

#include <initializer_list>
#include <vector>

namespace solvanta {

struct TableStamp {
    quint64 generation = 0; // new each time counting starts on a connection
    qint64 dataVersion = 0; // SQLite's data_version: commits by other connections
    qint64 changes = 0;     // row changes of the table on this connection
    qint64 deletes = 0;     // of which deletions (counted in `changes` too)
    bool valid = false;     // false: do not cache (closed vault, open transaction)

    // No row left the table since `earlier`, as far as can be told: the
    // same connection and no commit by another one, and no deletion here.
    bool nothingDeletedSince(const TableStamp &earlier) const
    {
        return valid && earlier.valid && generation == earlier.generation &&
               dataVersion == earlier.dataVersion && deletes == earlier.deletes;
    }
    bool operator==(const TableStamp &o) const
    {
        return valid && o.valid && generation == o.generation && dataVersion == o.dataVersion &&
               changes == o.changes;
    }
};

class TableVersions : public TableAccess {
public:
    using TableAccess::TableAccess;

    // `table` is one of this program's own table names. Call with the mutex
    // held. Inside an open transaction the stamp is invalid, so nothing read
    // there (and perhaps rolled back later) is ever cached.
    TableStamp tableStamp(const char *table);
    // The stamps of several tables at once (one read of data_version for
    // all of them), each equal to what tableStamp() gives for it.
    std::vector<TableStamp> tableStamps(std::initializer_list<const char *> tables);
    // The counts as the open write scope sees them (its own row changes
    // counted), valid only where the connection was counted before the
    // scope. Never a stamp to cache a read under: an owner compares it with
    // its committed stamp to tell whether its own writes are all that
    // changed the table inside the scope.
    TableStamp scopeStamp(const char *table);
    // The row changes of `table` counted so far on the connection in use
    // (those its triggers made included); -1 when it is not counted yet.
    // For an owner to tell how many rows one of its statements changed.
    qint64 rowChangesCounted(const char *table);

private:
    bool readDataVersion(qint64 *version);
};

} // namespace solvanta
