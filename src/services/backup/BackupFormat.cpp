/*
 * Turns a JSON document into a sealed backup file and back. Writing compresses, encrypts, then
 * puts the magic bytes and a mode byte in front; reading undoes these steps in reverse and checks
 * sizes before the costly ones. Both directions must pass the same magic bytes as associated data,
 * or the seal does not open. Results are handed over only on full success, so a failed call leaves
 * the caller's output untouched.
 */
#include "services/backup/BackupFormat.h"

#include "vault/FieldCrypto.h"
#include "vault/VaultCore.h"

#include <QtEndian>

#include <zlib.h>

#include <utility>

namespace solvanta::backup {

namespace {

QByteArray magicBytes()
{
    // The explicit length leaves out the literal's terminating null, which is not part of the
    // file.
    return QByteArray(kMagic, kMagicBytes);
}

void setError(QString *error, const char *message)
{
    if (error) *error = QString::fromLatin1(message);
}

// The length-prefixed zlib stream of the plaintext (the layout qCompress
// writes) inflated in place into a buffer of the declared length.
bool inflateDocument(const QByteArray &plain, QByteArray *text, QString *error)
{
    constexpr qsizetype kLengthBytes = 4;
    if (plain.size() <= kLengthBytes) {
        setError(error, kInflateFailed);
        return false;
    }
    const quint32 declared = qFromBigEndian<quint32>(plain.constData());
    // Checked before the buffer is allocated, because the length comes from the file. The bytes 00
    // 00 01 00 declare 256.
    if (qint64(declared) > kMaxDocumentBytes) {
        setError(error, kDocumentTooLarge);
        return false;
    }
    if (declared == 0) {
        setError(error, kInflateFailed);
        return false;
    }
    // The contents may start uninitialized because the buffer is released only once inflate has
    // filled all of it.
    QByteArray out(qsizetype(declared), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        setError(error, kInflateFailed);
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData() + kLengthBytes));
    stream.avail_in = uInt(plain.size() - kLengthBytes);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(declared);
    int status = Z_OK;
    // Input that runs out early makes inflate return Z_BUF_ERROR, so a truncated stream ends the
    // loop instead of spinning.
    while (status == Z_OK && stream.avail_out > 0)
        status = inflate(&stream, Z_NO_FLUSH);
    // The buffer is full and never grows: only the stream's checksum may
    // follow. A byte more says it inflates past what it declares.
    Bytef spare = 0;
    // Still Z_OK means the buffer filled before the stream's end was seen; one spare byte of room
    // lets inflate go on to the checksum.
    if (status == Z_OK) {
        stream.next_out = &spare;
        stream.avail_out = 1;
        status = inflate(&stream, Z_NO_FLUSH);
        if (stream.avail_out == 0) status = Z_DATA_ERROR;
    }
    // The count matters as well as the end: a stream that declares 100 bytes but ends properly
    // after 90 is refused.
    const bool whole = status == Z_STREAM_END && stream.total_out == uLong(declared);
    inflateEnd(&stream);
    if (!whole) {
        setError(error, kInflateFailed);
        return false;
    }
    *text = std::move(out);
    return true;
}

} // namespace

QByteArray sealDocument(const QByteArray &json, const QString &passphrase, const VaultCore &vault)
{
    // qCompress puts the 4-byte big-endian length before the zlib stream, which is the layout
    // inflateDocument reads.
    return sealCompressed(qCompress(json, 9), passphrase, vault);
}

QByteArray sealCompressed(const QByteArray &compressed, const QString &passphrase, const VaultCore &vault)
{
    if (compressed.isEmpty()) return {};
    const bool withPassphrase = !passphrase.isEmpty();
    const QByteArray sealed = withPassphrase ? encryptWithPassphrase(compressed, passphrase, magicBytes())
                                             : vault.encryptWithVaultKey(compressed, magicBytes());
    if (sealed.isEmpty()) return {};
    QByteArray out;
    out.reserve(sealed.size() + kMagicBytes + 1);
    out.append(magicBytes());
    // Records which key was used, so that openSealed can choose the matching one.
    out.append(withPassphrase ? kPassphraseMode : kVaultKeyMode);
    out.append(sealed);
    return out;
}

bool openSealed(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *plain,
                QString *error)
{
    if (file.size() > kMaxBackupBytes) {
        setError(error, kFileTooLarge);
        return false;
    }
    // Seven magic bytes and the mode byte make 8, so a file of 8 bytes or fewer has no sealed
    // part.
    if (file.size() <= kMagicBytes + 1 || !file.startsWith(magicBytes())) {
        setError(error, kInvalidFormat);
        return false;
    }
    // The payload taken next only borrows the file's memory and must not outlive it.
    const char mode = file.at(kMagicBytes);
    // The sealed part read where it lies: a backup is hundreds of megabytes.
    const QByteArray payload =
        QByteArray::fromRawData(file.constData() + kMagicBytes + 1, file.size() - kMagicBytes - 1);
    bool ok = false;
    QByteArray opened;
    if (mode == kPassphraseMode) {
        // Reported before any decryption, with a message of its own, so a caller can tell a
        // missing passphrase from a wrong one.
        if (passphrase.isEmpty()) {
            setError(error, kPassphraseRequired);
            return false;
        }
        opened = decryptWithPassphrase(payload, passphrase, magicBytes(), &ok);
    } else {
        // Any other mode byte is tried as the vault's own key: a changed byte
        // then fails the tag check like any other tampering.
        opened = vault.decryptWithVaultKey(payload, magicBytes(), &ok);
    }
    if (!ok || opened.isEmpty()) {
        setError(error, kOpenFailed);
        return false;
    }
    // A null output is accepted: the call then only tests whether the file opens.
    if (plain) *plain = std::move(opened);
    return true;
}

bool openDocument(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *json,
                  QString *error)
{
    QByteArray plain;
    if (!openSealed(file, passphrase, vault, &plain, error)) return false;
    QByteArray text;
    if (!inflateDocument(plain, &text, error)) return false;
    if (json) *json = std::move(text);
    return true;
}

} // namespace solvanta::backup
