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

// The layer for a connection that writes the vault beside the till (a
// pulled page, an import on a worker): as gatheredLogWritesVfs, and each of
// its commits leaves the log file with room written ahead of its end, so
// that a commit of the vault's own connection right after it (a sale)
// writes into the file as it stands. A flush of a file whose size changed
// writes the file's metadata as well, and the disk queues that write behind
// everything else sent to it; a flush of pages within the file's size does
// not. Null as above.
const char *backgroundLogWritesVfs();

// How much a background writer's commit leaves written ahead of the log's
// end (zeros, which no reader takes for a frame), and how little room left
// has it written afresh. While a sale is due the commit (the one its
// transaction ends with for the sale) makes only the room the sale needs:
// what it adds to its own flush, the sale waits for.
constexpr long long kLogRoomAheadBytes = 4LL << 20;
constexpr long long kLogRoomLeastBytes = 2LL << 20;
constexpr long long kLogRoomForASaleBytes = 1LL << 20;
constexpr long long kLogRoomLeastForASaleBytes = 512LL << 10;

// A sale comes due in this process (true) or is stored or given up (false).
void saleDueForTheLog(bool due);

// The layer for a connection that folds the log into the vault file beside
// the till: the database file is flushed after each half megabyte written
// to it, so that the fold never leaves more than that for a sale's flush to
// wait behind. Null as above.
const char *logFoldVfs();

} // namespace solvanta
