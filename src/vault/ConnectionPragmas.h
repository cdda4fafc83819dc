// The settings every connection that writes the vault file runs with: the
// vault's own connection and a worker's writing connection alike.
#pragma once

namespace solvanta {

inline constexpr const char *kConnectionPragmas[] = {
    "PRAGMA busy_timeout = 5000;",      "PRAGMA journal_mode = WAL;",  "PRAGMA synchronous = FULL;",
    "PRAGMA foreign_keys = ON;",        "PRAGMA temp_store = MEMORY;", "PRAGMA secure_delete = ON;",
    "PRAGMA wal_autocheckpoint = 256;",
};

} // namespace solvanta
