// The settings every connection that writes the vault file runs with: the
// vault's own connection and a worker's writing connection alike. No commit
// folds the log into the file itself (wal_autocheckpoint 0): the fold is
// done beside the till, by the vault's log folder (vault/LogFolder.h), so a
// sale's commit never pays for the pages another writer left in the log.
#pragma once

namespace solvanta {

inline constexpr const char *kConnectionPragmas[] = {
    "PRAGMA busy_timeout = 5000;",      "PRAGMA journal_mode = WAL;",  "PRAGMA synchronous = FULL;",
    "PRAGMA foreign_keys = ON;",        "PRAGMA temp_store = MEMORY;", "PRAGMA secure_delete = ON;",
    "PRAGMA wal_autocheckpoint = 0;",
};

} // namespace solvanta
