// The file work under the vault: private folders and files (0700 and 0600
// from the moment they exist, never tightened afterwards), flushed copies and
// atomic small writes, digests read in chunks, the change stamp of a file and
// the lock that keeps a vault folder to one process.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace solvanta::vaultfiles {

// Creates the folder with any missing parents; a folder this call creates is
// made 0700. True when the folder exists afterwards.
bool makePrivateFolder(const QString &path);

// Creates an empty file with mode 0600 when none exists (a file already there
// is left alone). False with errno set when the file cannot be made.
bool createPrivateFile(const QString &path);

// Writes a small file whole: a fresh 0600 temporary beside it is written,
// flushed to the disk and renamed over `path`, then the folder is flushed
// (unless the caller flushes it once after several such writes).
bool writeFileAtomically(const QString &path, const QByteArray &content, bool flushFolder = true);

// How much a write beside the till (a log fold, a snapshot's copy) puts on
// the disk between two flushes. Left to flush once at its end, such a write
// leaves hundreds of megabytes in the system's cache, and a sale's flush of
// the log waits for them to reach the disk.
constexpr qint64 kBytesBetweenFlushesBesideTheTill = qint64(512) << 10;

// When a copy is flushed: once, at its end; or also after every
// kBytesBetweenFlushesBesideTheTill it writes, for a copy made beside the till.
enum class CopyFlush { AtEnd, AsWritten };

// Reads `size` bytes at `offset` of a copy's source into `into`; false when
// they cannot all be read.
using ReadAt = std::function<bool(char *into, qint64 size, qint64 offset)>;

// Copies `from` into the new private file `to` (which must not exist) and
// flushes it to the disk. A failed copy leaves no `to` behind. With
// `sha256Hex` the copy's digest is taken on the way, in the same pass.
bool copyToPrivateFile(const QString &from, const QString &to, QString *sha256Hex = nullptr);
// The same with the first `size` bytes that `read` gives as the source: a
// file open elsewhere, read through the handle that holds it open.
bool copyToPrivateFile(const ReadAt &read, qint64 size, const QString &to, QString *sha256Hex, CopyFlush flush);

// How much of a file removeInSteps frees at a time.
constexpr qint64 kBytesFreedAtATime = qint64(8) << 20;

// Removes a file as large as the vault beside the till: cut from its end
// kBytesFreedAtATime at a time, then unlinked. Freed in one go, a gigabyte's
// blocks took the system over a tenth of a second, and a sale's flush of the
// log waited for all of it; cut down, it waits for one cut at most. True when
// the file is gone, or was never there.
bool removeInSteps(const QString &path);

// Flushes a file's data, or a folder's entries, to the disk.
bool syncFile(const QString &path);
bool syncFolder(const QString &path);

// Lower-case hexadecimal SHA-256 of a file, read one chunk at a time.
QString fileSha256Hex(const QString &path, bool *ok);

// Identity and last change of a file: inode, size, modification and status
// change times in nanoseconds. Any write to the file changes the status time,
// so an equal stamp means the file was not written in between.
struct FileStamp {
    qint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool valid() const { return size >= 0; }
    bool operator==(const FileStamp &o) const
    {
        return valid() && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
    QString toText() const;
    static FileStamp fromText(const QString &text);
};
FileStamp stampOf(const QString &path);

// An exclusive advisory lock on a lock file, held until release() or the
// object's end; the kernel drops it when the process dies. Each acquire opens
// its own descriptor, so a second holder in the same process is refused as
// well as one in another process.
class FolderLock {
public:
    enum class Result { Taken, HeldElsewhere, Failed };
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    Result acquire(const QString &lockFilePath);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace solvanta::vaultfiles
