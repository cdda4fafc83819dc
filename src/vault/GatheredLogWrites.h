// The file layer the vault's writing connections open the file through: the
// platform's own, except that what a commit writes to the write-ahead log is
// gathered and handed to the system in one write instead of two per page.
// Beside it, the layer the log is folded into the vault file through.
#pragma once

namespace solvanta {

// The name to pass to sqlite3_open_v2 as its VFS: the layer over SQLite's
// current default file layer, registered the first time it is asked for.
// Null when it could not be registered (the connection then opens through
// the default file layer itself).
const char *gatheredLogWritesVfs();

// The layer for a connection that folds the log into the vault file beside
// the till: the database file is flushed after each half megabyte written
// to it, so that the fold never leaves more than that for a sale's flush to
// wait behind. Null as above.
const char *logFoldVfs();

} // namespace solvanta
