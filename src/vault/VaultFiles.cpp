/*
 * Does the vault's file work directly on POSIX calls: private creation, flushing, replacement by
 * rename, hashed copies, stepwise removal, file stamps and the lock. Failure comes back as a plain
 * result, and errno is carried past much of the clean-up so that a caller can still name the
 * cause. Both copy functions end in the one that takes a reader, so a file and a caller's own
 * source are flushed and hashed alike. Making a new name durable is a separate step from flushing
 * content: syncFolder does it.
 */
#include "vault/VaultFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace solvanta::vaultfiles {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

// The result is usually a temporary, so its constData() lasts just until the end of the calling
// statement; removeInSteps needs the name twice and therefore keeps it in a variable.
QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes a descriptor without losing the errno of the failure before it.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// One write() may take fewer bytes than asked: with 100 to write and 60 accepted, the loop goes on
// with the remaining 40.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) return true;
    const QString parent = info.absolutePath();
    // Parents made here get the default permissions; 0700 applies to the last folder alone. A
    // folder that already exists keeps its mode.
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) return false;
    if (::mkdir(local(path).constData(), 0700) == 0) return true;
    // The folder may have appeared since the check above, which counts as success if it really is
    // a folder.
    return errno == EEXIST && QFileInfo(path).isDir();
}

// True means the name exists afterwards; a file already there keeps its content and mode.
bool createPrivateFile(const QString &path)
{
    const int fd = ::open(local(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

bool syncFile(const QString &path)
{
    const int fd = ::open(local(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    closeKeepingErrno(fd);
    return ok;
}

bool syncFolder(const QString &path)
{
    const int fd = ::open(local(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    closeKeepingErrno(fd);
    return ok;
}

// Readers of the path see the old content or the new, never a part, because the temporary file is
// flushed before the rename. Writers of the same path must take turns, as they share one ".tmp"
// name. A leftover from an interrupted write is removed first, or O_EXCL would refuse to create
// it.
bool writeFileAtomically(const QString &path, const QByteArray &content, bool flushFolder)
{
    const QString tmp = path + QStringLiteral(".tmp");
    ::unlink(local(tmp).constData());
    const int fd = ::open(local(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, content.constData(), content.size()) && ::fsync(fd) == 0;
    closeKeepingErrno(fd);
    if (!written || ::rename(local(tmp).constData(), local(path).constData()) != 0) {
        const int saved = errno;
        ::unlink(local(tmp).constData());
        errno = saved;
        return false;
    }
    // A false from here comes after the rename: the new content is already in place, but its
    // folder entry is not confirmed on disk.
    return !flushFolder || syncFolder(QFileInfo(path).absolutePath());
}

// Shrinks the file from its end before unlinking it, so each call frees a bounded amount. The
// content is lost even if the final unlink fails. O_NOFOLLOW keeps a symbolic link's target from
// being truncated; the link itself is then unlinked. A missing file counts as removed.
bool removeInSteps(const QString &path)
{
    const QByteArray name = local(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            for (off_t size = info.st_size; size > 0;) {
                size = std::max<off_t>(0, size - off_t(kBytesFreedAtATime));
                if (::ftruncate(fd, size) != 0) break; // unlinked whole below
            }
        }
        closeKeepingErrno(fd);
    }
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

bool copyToPrivateFile(const QString &from, const QString &to, QString *sha256Hex)
{
    const int in = ::open(local(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    bool copied = ::fstat(in, &info) == 0;
    if (copied) {
        const auto readAt = [in](char *into, qint64 size, qint64 offset) {
            while (size > 0) {
                const ssize_t n = ::pread(in, into, size_t(size), off_t(offset));
                if (n < 0 && errno == EINTR) continue;
                // End of file before the size taken by fstat fails the copy, so a source that
                // shrank meanwhile gives no short copy.
                if (n <= 0) return false;
                into += n;
                size -= n;
                offset += n;
            }
            return true;
        };
        copied = copyToPrivateFile(readAt, qint64(info.st_size), to, sha256Hex, CopyFlush::AtEnd);
    }
    closeKeepingErrno(in);
    return copied;
}

// An existing target makes this fail and stays untouched, since the clean-up below is reached only
// once this call has created the file. The digest is set only on success.
bool copyToPrivateFile(const ReadAt &read, qint64 size, const QString &to, QString *sha256Hex, CopyFlush flush)
{
    const int out = ::open(local(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    // The digest, when wanted, is taken of each chunk as it is copied.
    EVP_MD_CTX *ctx = sha256Hex ? EVP_MD_CTX_new() : nullptr;
    bool ok = !sha256Hex || (ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1);
    // A copy flushed as it goes is read and written a flush's worth at a time.
    const qint64 chunk = flush == CopyFlush::AsWritten ? kBytesBetweenFlushesBesideTheTill : kChunkBytes;
    std::unique_ptr<char[]> buffer(new char[size_t(chunk)]);
    // With 1048576-byte chunks, 2500000 bytes are copied as two full chunks and a last one of
    // 402848. A size of 0 skips the loop and leaves an empty file.
    for (qint64 at = 0; ok && at < size; at += chunk) {
        const qint64 n = std::min(chunk, size - at);
        ok = read(buffer.get(), n, at) && (!ctx || EVP_DigestUpdate(ctx, buffer.get(), size_t(n)) == 1) &&
             writeAll(out, buffer.get(), n) && (flush == CopyFlush::AtEnd || ::fdatasync(out) == 0);
    }
    ok = ok && ::fsync(out) == 0;
    // Saved before the digest, close and unlink calls, which could overwrite it.
    const int saved = errno;
    if (ctx) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
        EVP_MD_CTX_free(ctx);
        if (ok)
            *sha256Hex =
                QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
    }
    ::close(out);
    if (!ok) ::unlink(local(to).constData());
    errno = saved;
    return ok;
}

// `ok` must not be null; it tells a failure from a result.
QString fileSha256Hex(const QString &path, bool *ok)
{
    *ok = false;
    const int fd = ::open(local(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool good = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
    while (good) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(kChunkBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) good = false;
        // Zero is the normal end and leaves `good` true; a read error has just cleared it.
        if (n <= 0) break;
        good = EVP_DigestUpdate(ctx, buffer.get(), size_t(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    good = good && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    ::close(fd);
    if (!good) return {};
    *ok = true;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString FileStamp::toText() const
{
    return QStringLiteral("%1 %2 %3 %4").arg(inode).arg(size).arg(modifiedNs).arg(changedNs);
}

// Anything but four whole numbers separated by single spaces gives a default stamp, never a
// half-filled one.
FileStamp FileStamp::fromText(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    FileStamp stamp;
    if (parts.size() != 4) return stamp;
    bool ok[4] = {};
    const qint64 values[4] = {parts[0].toLongLong(&ok[0]), parts[1].toLongLong(&ok[1]),
                              parts[2].toLongLong(&ok[2]), parts[3].toLongLong(&ok[3])};
    if (!(ok[0] && ok[1] && ok[2] && ok[3])) return stamp;
    stamp.inode = values[0];
    stamp.size = values[1];
    stamp.modifiedNs = values[2];
    stamp.changedNs = values[3];
    return stamp;
}

FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(local(path).constData(), &st) != 0) return stamp;
    stamp.inode = qint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds are widened to 64 bits before scaling: 3 s and 5 ns become 3000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// Any lock held by this object is dropped first, so a failed call leaves it holding none. flock
// belongs to the open descriptor, so a second object in the same process is refused too; LOCK_NB
// makes that refusal immediate.
FolderLock::Result FolderLock::acquire(const QString &lockFilePath)
{
    release();
    const int fd = ::open(local(lockFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        closeKeepingErrno(fd);
        return elsewhere ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Taken;
}

// Harmless when nothing is held. The lock file stays on disk, as the lock and not the file's
// presence marks the holder.
void FolderLock::release()
{
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace solvanta::vaultfiles
