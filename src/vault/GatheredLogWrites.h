// The file layer the vault's writing connections open the file through: the
// platform's own, except that what a commit writes to the write-ahead log is
// gathered and handed to the system in one write instead of two per page.
#pragma once

namespace solvanta {

// The name to pass to sqlite3_open_v2 as its VFS: the layer over SQLite's
// current default file layer, registered the first time it is asked for.
// Null when it could not be registered (the connection then opens through
// the default file layer itself).
const char *gatheredLogWritesVfs();

} // namespace solvanta
