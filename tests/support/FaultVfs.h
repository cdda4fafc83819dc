// A thin SQLite VFS for fault tests, in the manner of SQLite's own test
// harness: it forwards every call to the system's default VFS and, when armed,
// makes the nth read, write, sync or lock call fail with the chosen result
// (SQLITE_IOERR_*, SQLITE_FULL, SQLITE_BUSY). Installed as the default VFS, so
// every connection of the process (the vault's, its snapshot copies, the
// tests' own probes) passes through it.
//
//     FaultVfs &vfs = FaultVfs::install();
//     vfs.arm(FaultVfs::Write, 7, SQLITE_FULL); // the 7th write from now fails
//     ... run the operation ...
//     vfs.disarm();
//
// Memory-mapped reads are refused, so every page read is an xRead call.
// Reads made by a thread of the scheduler's idle class are counted apart.
// Unlocks never fail; only lock requests count as lock calls (xLock, and
// xShmLock when it takes a lock).
#pragma once

#include <sqlite3.h>

#include <sched.h>

#include <array>
#include <atomic>
#include <cstring>

namespace solvanta::test {

class FaultVfs {
public:
    enum Call { Read, Write, Sync, Lock, CallKinds };

    static FaultVfs &install()
    {
        static FaultVfs vfs;
        return vfs;
    }

    // Counting starts again; the nth call of `call` from now fails with `result`.
    void arm(Call call, int nth, int result)
    {
        state().counts.fill(0);
        state().idleReads = 0;
        state().armedCall = call;
        state().armedAt = nth;
        state().result = result;
        state().fired = false;
    }
    void disarm() { state().armedAt = 0; }
    // Counts calls from now on without failing any.
    void count() { arm(Read, 0, SQLITE_OK); }
    int calls(Call call) const { return state().counts[call]; }
    int readsInTheIdleClass() const { return state().idleReads; }
    bool fired() const { return state().fired; }

private:
    struct State {
        sqlite3_vfs *real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        std::array<int, CallKinds> counts{};
        Call armedCall = Read;
        int armedAt = 0;
        int result = SQLITE_OK;
        bool fired = false;
        std::atomic_int idleReads{0};
    };
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
    };

    static State &state()
    {
        static State s;
        return s;
    }

    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    // Counts the call; true (with the result to return) when it is the one to fail.
    static bool failing(Call call, int *rc)
    {
        State &s = state();
        ++s.counts[call];
        if (s.armedAt > 0 && call == s.armedCall && s.counts[call] == s.armedAt) {
            s.fired = true;
            *rc = s.result;
            return true;
        }
        return false;
    }

    FaultVfs()
    {
        State &s = state();
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.zName = "solvanta-fault-test";
        s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
        s.vfs.pNext = nullptr;
        s.vfs.xOpen = &FaultVfs::xOpen;

        sqlite3_io_methods &m = s.methods;
        m.iVersion = 3;
        m.xClose = [](sqlite3_file *f) {
            const int rc = real(f)->pMethods->xClose(real(f));
            f->pMethods = nullptr;
            return rc;
        };
        m.xRead = [](sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset) {
            int rc = SQLITE_OK;
            if (failing(Read, &rc)) return rc;
            if (sched_getscheduler(0) == SCHED_IDLE) ++state().idleReads;
            return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
        };
        m.xWrite = [](sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset) {
            int rc = SQLITE_OK;
            if (failing(Write, &rc)) return rc;
            return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
        };
        m.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        m.xSync = [](sqlite3_file *f, int flags) {
            int rc = SQLITE_OK;
            if (failing(Sync, &rc)) return rc;
            return real(f)->pMethods->xSync(real(f), flags);
        };
        m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        m.xLock = [](sqlite3_file *f, int level) {
            int rc = SQLITE_OK;
            if (failing(Lock, &rc)) return rc;
            return real(f)->pMethods->xLock(real(f), level);
        };
        m.xUnlock = [](sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
        m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            // No memory mapping: every page read stays an xRead call.
            if (op == SQLITE_FCNTL_MMAP_SIZE) {
                *static_cast<sqlite3_int64 *>(arg) = 0;
                return SQLITE_OK;
            }
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        m.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            int rc = SQLITE_OK;
            if ((flags & SQLITE_SHM_LOCK) && failing(Lock, &rc)) return rc;
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m.xShmUnmap = [](sqlite3_file *f, int deleteFlag) {
            return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
        };
        m.xFetch = [](sqlite3_file *, sqlite3_int64, int, void **page) {
            *page = nullptr;
            return SQLITE_OK;
        };
        m.xUnfetch = [](sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; };

        sqlite3_vfs_register(&s.vfs, /*makeDefault=*/1);
    }

    static int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        State &s = state();
        auto *f = reinterpret_cast<File *>(file);
        f->real = reinterpret_cast<sqlite3_file *>(f + 1);
        std::memset(f->real, 0, size_t(s.real->szOsFile));
        const int rc = s.real->xOpen(s.real, name, f->real, flags, outFlags);
        f->base.pMethods = f->real->pMethods ? &s.methods : nullptr;
        return rc;
    }
};

} // namespace solvanta::test
