#include "vault/GatheredLogWrites.h"

#include "vault/VaultFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// SQLite writes each page of a commit to the write-ahead log as two writes,
// the frame's 24-byte header and then the page, so a sale of thirty pages
// cost sixty system calls before the log's sync. The log file opened through
// this layer gathers consecutive writes in memory and writes them at once:
//
// - when the page of a commit frame (a frame whose header carries the
//   database's size) has been gathered, so a commit is in the file, or its
//   failure reported, before SQLite publishes it to other connections;
// - before anything else is asked of the file (a read, its size, a sync, a
//   truncation, a control, closing it), so SQLite never sees the file
//   without its own writes;
// - before a write that does not follow on, so writes reach the file in the
//   order they were made;
// - when a megabyte has been gathered.
//
// Frames that are not a commit's are seen by no other connection until a
// commit frame follows them, and that flushes them too. A connection that
// syncs at every commit (as the vault's do) has its commit flushed by the
// sync as well, before SQLite publishes it. The database file and every
// other file are the platform's own, untouched.
//
// A background writer's log (a pulled page's, an import's on a worker) is
// this layer with one more duty: at each commit's sync, when fewer than
// kLogRoomLeastBytes lie written beyond the end of what the commit wrote,
// zeros are written from the file's end to kLogRoomAheadBytes past that end,
// before the sync, so that sync flushes them and the file's new size. SQLite
// finds the log's frames by their salts and checksums, never by the file's
// size, and a frame of zeros is no frame, so the room changes nothing a
// reader or a recovery sees. What it spares is the next commit's flush: on
// the vault's disk a flush of a file that grew writes the file's metadata
// too, and during a large pull such a sale's flush waited up to a quarter of
// a second behind the disk's other writes, where a sale that lands within
// the file's size flushes its own pages only. A commit writes the log only
// while it holds the log's write lock, and a writer's sync follows its
// writes within that hold, so the zeros never meet another connection's
// frames. While a sale is due, the commit a background transaction ends
// with for it makes only the small room a sale needs: that flush is the one
// the sale waits for, and the larger room is made by a later commit.
//
// A further layer is for the connection that folds a restore's log into the
// vault file beside the till: there the database file is flushed after each
// half megabyte the fold writes to it. Left to itself, the fold put hundreds
// of megabytes into the system's cache, and a sale's flush of the log then
// waited for them to reach the disk: after the reference shop's restore,
// sales were up to half a second and a second late while the fold ran.
// Flushed as it goes, the fold takes about a second longer (4.3 s, from
// 3.5 s) and the sales meanwhile are at worst a few milliseconds late; a
// flush each quarter megabyte was no better and slower still.

namespace solvanta {
namespace {

constexpr char kVfsName[] = "solvanta-gathered-log";
constexpr char kFoldVfsName[] = "solvanta-log-fold";
constexpr char kRoomVfsName[] = "solvanta-background-log";
constexpr sqlite3_int64 kLogHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
constexpr std::size_t kMostGathered = std::size_t(1) << 20;
// The platform's write takes at most 128 KiB at a time (it keeps 17 bits of
// the length): what is gathered goes in pieces below that.
constexpr std::size_t kMostPerWrite = 0x1f000;
// How much the fold writes to the database file between two flushes (see
// above).
constexpr sqlite3_int64 kFoldBytesPerFlush = vaultfiles::kBytesBetweenFlushesBesideTheTill;

struct LogFile {
    sqlite3_file base; // first: SQLite sees this
    sqlite3_file *real = nullptr;
    std::vector<char> pending;
    sqlite3_int64 pendingAt = 0;
    sqlite3_int64 commitPageAt = -1; // where a commit frame's page is to be written
    // The fold's database file: written through, flushed after every
    // kFoldBytesPerFlush; nothing is gathered.
    bool flushedAsWritten = false;
    sqlite3_int64 writtenSinceFlush = 0;
    // A background writer's log: room is kept ahead of its end (see above).
    bool keepsRoom = false;
    bool wroteSinceSync = false;
    sqlite3_int64 writtenEnd = 0; // the furthest byte written since the last sync
};

enum class Kind { Gathered, KeepsRoom, Fold };

constexpr std::size_t realOffset()
{
    constexpr std::size_t align = alignof(std::max_align_t);
    return (sizeof(LogFile) + align - 1) / align * align;
}

LogFile *logOf(sqlite3_file *file)
{
    return reinterpret_cast<LogFile *>(file);
}

sqlite3_file *realOf(sqlite3_file *file)
{
    return logOf(file)->real;
}

int flush(LogFile *f)
{
    if (f->pending.empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    for (std::size_t done = 0; done < f->pending.size() && rc == SQLITE_OK; done += kMostPerWrite) {
        const std::size_t n = std::min(kMostPerWrite, f->pending.size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->pending.data() + done, int(n),
                                       f->pendingAt + sqlite3_int64(done));
    }
    f->pending.clear();
    if (f->pending.capacity() > kMostGathered * 2) f->pending.shrink_to_fit();
    return rc;
}

// What is gathered goes to the file first; then the call itself, on the file.
template <typename Call> int flushedThen(sqlite3_file *file, Call call)
{
    LogFile *f = logOf(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : call(f->real);
}

// A write that is not gathered: after what is, straight to the file.
int writeThrough(LogFile *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

int logClose(sqlite3_file *file)
{
    LogFile *f = logOf(file);
    const int flushed = flush(f);
    const int closed = f->real->pMethods->xClose(f->real);
    f->~LogFile();
    return flushed != SQLITE_OK ? flushed : closed;
}

int logRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return flushedThen(
        file, [&](sqlite3_file *real) { return real->pMethods->xRead(real, buffer, amount, offset); });
}

// A write to the fold's database file, flushed with those before it once
// they come to kFoldBytesPerFlush. Flushing more often than SQLite asks
// never makes a file less safe.
int foldWrite(LogFile *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    int rc = f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    f->writtenSinceFlush += amount;
    if (rc == SQLITE_OK && f->writtenSinceFlush >= kFoldBytesPerFlush) {
        f->writtenSinceFlush = 0;
        rc = f->real->pMethods->xSync(f->real, SQLITE_SYNC_NORMAL | SQLITE_SYNC_DATAONLY);
    }
    return rc;
}

int logWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    LogFile *f = logOf(file);
    if (f->flushedAsWritten) return foldWrite(f, buffer, amount, offset);
    f->wroteSinceSync = true;
    f->writtenEnd = std::max(f->writtenEnd, offset + amount);
    if (!f->pending.empty() && offset != f->pendingAt + sqlite3_int64(f->pending.size())) {
        const int rc = flush(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (std::size_t(amount) >= kMostGathered) return writeThrough(f, buffer, amount, offset);
    const char *bytes = static_cast<const char *>(buffer);
    try {
        if (f->pending.empty()) {
            f->pendingAt = offset;
            if (f->pending.capacity() == 0) f->pending.reserve(256 * 1024);
        }
        f->pending.insert(f->pending.end(), bytes, bytes + amount);
    } catch (const std::bad_alloc &) {
        return writeThrough(f, buffer, amount, offset); // no memory to gather in
    }
    if (offset == f->commitPageAt) {
        f->commitPageAt = -1;
        return flush(f);
    }
    if (amount == kFrameHeaderBytes && offset >= kLogHeaderBytes) {
        // A frame header: bytes 4 to 7 hold the database's size in pages
        // after the commit this frame ends, zero in every other frame.
        const auto *b = reinterpret_cast<const unsigned char *>(bytes);
        const bool commitFrame = (b[4] | b[5] | b[6] | b[7]) != 0;
        f->commitPageAt = commitFrame ? offset + kFrameHeaderBytes : -1;
    }
    if (f->pending.size() >= kMostGathered) return flush(f);
    return SQLITE_OK;
}

int logTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return flushedThen(file, [&](sqlite3_file *real) { return real->pMethods->xTruncate(real, size); });
}

// Zeros from the log file's end to kLogRoomAheadBytes past what this
// connection wrote, when less than kLogRoomLeastBytes is left there; with a
// sale due, the smaller room for a sale. A write
// the system refuses here fails the commit, as a refused write of its own
// frames does: a disk that refuses the log's writes is no place to go on
// writing a background transaction, and it is given up whole.
std::atomic<int> g_salesDue{0};

int keepRoomAhead(LogFile *f)
{
    static const std::vector<char> zeros(kMostPerWrite, 0);
    const bool forASale = g_salesDue.load() > 0;
    const sqlite3_int64 least = forASale ? kLogRoomLeastForASaleBytes : kLogRoomLeastBytes;
    sqlite3_int64 size = 0;
    int rc = f->real->pMethods->xFileSize(f->real, &size);
    if (rc != SQLITE_OK || size - f->writtenEnd >= least) return rc;
    const sqlite3_int64 end = f->writtenEnd + (forASale ? kLogRoomForASaleBytes : kLogRoomAheadBytes);
    for (sqlite3_int64 at = std::max(size, f->writtenEnd); at < end && rc == SQLITE_OK;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(zeros.size()), end - at));
        rc = f->real->pMethods->xWrite(f->real, zeros.data(), n, at);
        at += n;
    }
    return rc;
}

int logSync(sqlite3_file *file, int flags)
{
    return flushedThen(file, [&](sqlite3_file *real) {
        LogFile *f = logOf(file);
        const int rc = f->keepsRoom && f->wroteSinceSync ? keepRoomAhead(f) : SQLITE_OK;
        f->wroteSinceSync = false;
        f->writtenEnd = 0;
        return rc != SQLITE_OK ? rc : real->pMethods->xSync(real, flags);
    });
}

int logFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return flushedThen(file, [&](sqlite3_file *real) { return real->pMethods->xFileSize(real, size); });
}

int logLock(sqlite3_file *file, int level)
{
    return realOf(file)->pMethods->xLock(realOf(file), level);
}

int logUnlock(sqlite3_file *file, int level)
{
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}

int logCheckReservedLock(sqlite3_file *file, int *out)
{
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}

int logFileControl(sqlite3_file *file, int op, void *arg)
{
    return flushedThen(file, [&](sqlite3_file *real) { return real->pMethods->xFileControl(real, op, arg); });
}

int logSectorSize(sqlite3_file *file)
{
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}

int logDeviceCharacteristics(sqlite3_file *file)
{
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int logShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}

int logShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}

void logShmBarrier(sqlite3_file *file)
{
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}

int logShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

int logFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return flushedThen(file,
                       [&](sqlite3_file *real) { return real->pMethods->xFetch(real, offset, amount, out); });
}

int logUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
}

const sqlite3_io_methods &logMethods()
{
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m{};
        m.iVersion = 3;
        m.xClose = &logClose;
        m.xRead = &logRead;
        m.xWrite = &logWrite;
        m.xTruncate = &logTruncate;
        m.xSync = &logSync;
        m.xFileSize = &logFileSize;
        m.xLock = &logLock;
        m.xUnlock = &logUnlock;
        m.xCheckReservedLock = &logCheckReservedLock;
        m.xFileControl = &logFileControl;
        m.xSectorSize = &logSectorSize;
        m.xDeviceCharacteristics = &logDeviceCharacteristics;
        m.xShmMap = &logShmMap;
        m.xShmLock = &logShmLock;
        m.xShmBarrier = &logShmBarrier;
        m.xShmUnmap = &logShmUnmap;
        m.xFetch = &logFetch;
        m.xUnfetch = &logUnfetch;
        return m;
    }();
    return methods;
}

// One layer for each file layer SQLite has had as its default when a
// connection was opened through us (the platform's, or one a test put in
// front of it), so the layer always stands on the current default.
struct Layer {
    sqlite3_vfs vfs; // first: SQLite hands this back to openFile
    sqlite3_vfs *under = nullptr;
    Kind kind = Kind::Gathered;
    std::string name;
};

int openFile(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const Layer *layer = reinterpret_cast<Layer *>(vfs);
    sqlite3_vfs *under = layer->under;
    // Only the log is gathered (the database file, for the fold); every
    // other file is the layer underneath's, in its own structure (ours is
    // larger than it needs).
    const int ours = layer->kind == Kind::Fold ? SQLITE_OPEN_MAIN_DB : SQLITE_OPEN_WAL;
    if (!(flags & ours)) return under->xOpen(under, name, file, flags, outFlags);
    LogFile *f = new (file) LogFile;
    f->flushedAsWritten = layer->kind == Kind::Fold;
    f->keepsRoom = layer->kind == Kind::KeepsRoom;
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + realOffset());
    f->real->pMethods = nullptr;
    const int rc = under->xOpen(under, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods || f->real->pMethods->iVersion < 3) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~LogFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->base.pMethods = &logMethods();
    return SQLITE_OK;
}

const char *layerOver(sqlite3_vfs *under, Kind kind)
{
    static std::mutex lock;
    static std::vector<Layer *> layers; // registered with SQLite, so never freed
    std::lock_guard<std::mutex> guard(lock);
    for (const Layer *layer : layers)
        if (layer->under == under && layer->kind == kind) return layer->name.c_str();
    auto *layer = new Layer;
    layer->under = under;
    layer->kind = kind;
    const std::string base = kind == Kind::Fold        ? std::string(kFoldVfsName)
                             : kind == Kind::KeepsRoom ? std::string(kRoomVfsName)
                                                       : std::string(kVfsName);
    const auto sameKind =
        std::count_if(layers.begin(), layers.end(), [&](const Layer *l) { return l->kind == kind; });
    layer->name = sameKind == 0 ? base : base + "-" + std::to_string(sameKind + 1);
    // Everything but the opening is the layer underneath's, with its own data.
    layer->vfs = *under;
    layer->vfs.zName = layer->name.c_str();
    layer->vfs.pNext = nullptr;
    layer->vfs.szOsFile = int(realOffset()) + under->szOsFile;
    layer->vfs.xOpen = &openFile;
    if (sqlite3_vfs_register(&layer->vfs, 0) != SQLITE_OK) {
        delete layer;
        return nullptr;
    }
    layers.push_back(layer);
    return layer->name.c_str();
}

// The layer of the kind asked for over SQLite's current default.
const char *layerOverTheDefault(Kind kind)
{
    sqlite3_vfs *under = sqlite3_vfs_find(nullptr);
    if (!under || under->iVersion < 1) return nullptr;
    return layerOver(under, kind);
}

} // namespace

const char *gatheredLogWritesVfs()
{
    return layerOverTheDefault(Kind::Gathered);
}

void saleDueForTheLog(bool due)
{
    g_salesDue.fetch_add(due ? 1 : -1);
}

const char *backgroundLogWritesVfs()
{
    return layerOverTheDefault(Kind::KeepsRoom);
}

const char *logFoldVfs()
{
    return layerOverTheDefault(Kind::Fold);
}

} // namespace solvanta
