/*
 * Turns a key file on disk into the master key in memory, or makes both when the folder has no
 * such file. Label and machine identity form the input to PBKDF2, whose output wraps the master
 * key with AES-GCM; the salt travels in the file so that the same wrapping key can be derived
 * again. Loading and creating both end by filling the caller's block, and a failure leaves that
 * block as it was. Key buffers are overwritten once used, because QByteArray frees its memory
 * without clearing it.
 */
#include "vault/VaultKeyFile.h"
#include "vault/VaultFiles.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#ifndef SOLVANTA_MACHINE_KEY_LABEL
#error "SOLVANTA_MACHINE_KEY_LABEL must be defined by the build"
#endif

namespace solvanta {

using vaultfiles::syncFolder;

namespace {

// 24 characters plus the terminating zero give 25. The label is part of the derivation input, so
// changing it makes existing key files fail to unwrap.
static_assert(sizeof(SOLVANTA_MACHINE_KEY_LABEL) == 25, "the machine key label is 24 characters");

bool fail(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

// Holds the derived key for one wrap or unwrap and wipes it when the scope ends, early returns
// included.
struct WrappingKey {
    QByteArray bytes{32, '\0'};
    ~WrappingKey() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
    bool derive(const QByteArray &salt)
    {
        QByteArray material = machineKeyMaterial();
        const bool ok =
            pbkdf2Sha256(material, salt, kPbkdf2Iterations, reinterpret_cast<unsigned char *>(bytes.data()));
        OPENSSL_cleanse(material.data(), size_t(material.size()));
        return ok;
    }
};

} // namespace

// The result has to be the same at each start: a key file sealed under one value does not open
// under another.
QByteArray machineKeyMaterial()
{
    QByteArray material(SOLVANTA_MACHINE_KEY_LABEL);
    const QByteArray id = QSysInfo::machineUniqueId();
    if (!id.isEmpty())
        material += id;
    else
        material += QSysInfo::machineHostName().toUtf8() + "::" + QSysInfo::productType().toUtf8();
    return material;
}

// An existing file that cannot be read or unwrapped ends in failure and is never replaced by a new
// key, since values may already be sealed under the old one.
bool loadOrCreateVaultKey(VaultKeyBlock &block, const QString &dataFolder, QString *error)
{
    QDir dir(dataFolder);
    if (!dir.exists() && !vaultfiles::makePrivateFolder(dataFolder))
        return fail(error, QStringLiteral("Unable to create secure vault directory: ") + dataFolder);

    const QString path = dir.filePath(QLatin1String(kVaultKeyFileName));
    const QByteArray magic(kVaultKeyMagic);

    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("Cannot read vault key file."));
        const QByteArray content = file.readAll();
        file.close();
        // The layout is 6 bytes of magic, 16 of salt, then the sealed key from offset 22. A file
        // of 82 bytes leaves 60 for the sealed part.
        if (content.size() <= 81 || !content.startsWith(magic))
            return fail(error, QStringLiteral("Vault key file header is invalid or corrupted."));
        // The same file unwraps to the same key: a reopen skips the slow derivation.
        if (block.loaded && content == block.keyFileBytes) return true;
        const QByteArray salt = content.mid(6, 16);
        const QByteArray sealed = content.mid(22);
        WrappingKey wrapping;
        if (!wrapping.derive(salt)) return fail(error, QStringLiteral("PBKDF2 key derivation failed."));
        bool ok = false;
        // The magic passed here must equal the one given to aesGcmEncrypt when the file was made.
        QByteArray master = aesGcmDecrypt(wrapping.bytes, sealed, magic, &ok);
        // The length test also guards the copy below, which writes as many bytes as master holds.
        if (!ok || master.size() != 32) {
            if (!master.isEmpty()) OPENSSL_cleanse(master.data(), size_t(master.size()));
            return fail(error, QStringLiteral("Vault key authentication tag verification failed."));
        }
        std::copy(master.constBegin(), master.constEnd(), reinterpret_cast<char *>(block.key.data()));
        OPENSSL_cleanse(master.data(), size_t(master.size()));
        block.loaded = true;
        block.keyFileBytes = content;
        return true;
    }

    QByteArray master(32, '\0');
    auto cleanseMaster = [&master]() { OPENSSL_cleanse(master.data(), size_t(master.size())); };
    if (RAND_bytes(reinterpret_cast<unsigned char *>(master.data()), 32) != 1)
        return fail(error, QStringLiteral("OpenSSL CSPRNG failed to generate master key."));
    QByteArray salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), 16) != 1) {
        cleanseMaster();
        return fail(error, QStringLiteral("OpenSSL CSPRNG failed to generate salt."));
    }
    QByteArray sealed;
    {
        // The inner scope wipes the wrapping key before any file work starts.
        WrappingKey wrapping;
        if (!wrapping.derive(salt)) {
            cleanseMaster();
            return fail(error, QStringLiteral("PBKDF2 key derivation failed."));
        }
        sealed = aesGcmEncrypt(wrapping.bytes, master, magic);
    }
    if (sealed.isEmpty()) {
        cleanseMaster();
        return fail(error, QStringLiteral("Failed to wrap master key with AES-256-GCM."));
    }

    // The file is created owner-only from its first byte (never widened and
    // then narrowed), written whole and flushed before it takes the real name:
    // losing this file loses every encrypted value.
    const QString tmpPath = path + QStringLiteral(".tmp");
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    const QByteArray finalName = QFile::encodeName(path);
    ::unlink(tmpName.constData()); // a leftover of an interrupted start
    // With O_EXCL the open fails if the name exists again, so the key goes only into a file made
    // by this call.
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        cleanseMaster();
        return fail(error, QStringLiteral("Unable to write vault key file."));
    }
    const QByteArray content = magic + salt + sealed;
    bool written = true;
    // A write may take only part: if 50 of 82 bytes go out, the next round asks for the remaining
    // 32. Zero bytes written counts as failure, so the loop cannot spin.
    for (qsizetype done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += n;
    }
    // Flushed before the rename, so that the real name does not point at content still missing
    // from the disk after a power cut.
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        // The file is only useful whole: a short write must not become the key file.
        ::unlink(tmpName.constData());
        cleanseMaster();
        return fail(error, QStringLiteral("Unable to write vault key file."));
    }
    // Never over a key that appeared meanwhile: that one may already seal data.
    int renamed =
        ::renameat2(AT_FDCWD, tmpName.constData(), AT_FDCWD, finalName.constData(), RENAME_NOREPLACE);
    // EEXIST is not among these codes: a key file that appeared meanwhile stays, this call fails,
    // and a later call loads that file.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
        renamed = ::rename(tmpName.constData(), finalName.constData()); // a file system without the flag
    if (renamed != 0) {
        ::unlink(tmpName.constData());
        cleanseMaster();
        return fail(error, QStringLiteral("Atomic rename of vault key file failed."));
    }
    // The fsync above covered the file's content; the new name is an entry of the folder and needs
    // its own flush.
    syncFolder(dataFolder);
    std::copy(master.constBegin(), master.constEnd(), reinterpret_cast<char *>(block.key.data()));
    cleanseMaster();
    block.loaded = true;
    // Kept so that a later load finding identical bytes can skip PBKDF2.
    block.keyFileBytes = content;
    return true;
}

} // namespace solvanta
