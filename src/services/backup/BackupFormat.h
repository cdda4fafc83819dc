// The .bkp container: "SDBKP01", a mode byte, then the sealed, compressed
// JSON document. Passphrase mode carries its salt, so it opens on any PC
// given the passphrase; vault-key mode opens only where the same master key
// is loaded. The seven magic bytes are the associated data of the seal.
#pragma once

#include <QByteArray>
#include <QString>

namespace solvanta {
class VaultCore;
}

namespace solvanta::backup {

inline constexpr char kMagic[] = "SDBKP01";
inline constexpr int kMagicBytes = 7;
inline constexpr char kPassphraseMode = 'P';
inline constexpr char kVaultKeyMode = 'V';

// Messages the callers compare or show.
inline constexpr char kInvalidFormat[] = "Invalid or unrecognized .bkp file format.";
inline constexpr char kPassphraseRequired[] = "PASSPHRASE_REQUIRED";
inline constexpr char kOpenFailed[] =
    "Decryption or GCM authentication tag check failed (wrong passphrase or tampered file).";
inline constexpr char kInflateFailed[] = "Backup payload decompression failed.";
inline constexpr char kSealFailed[] = "AES-256-GCM backup encryption failed.";

// The most a backup document may unpack to, with room to spare over the
// largest shop a backup is made for. A restore allocates no more than this
// for the text, whatever a file declares or its stream would inflate to, and
// an export never writes a document a restore would refuse.
inline constexpr qint64 kMaxDocumentBytes = qint64(512) * 1024 * 1024;
// The largest sealed file worth reading: the longest compressed form of such
// a document (zlib's worst case on incompressible text) and the container.
inline constexpr qint64 kMaxBackupBytes = kMaxDocumentBytes + kMaxDocumentBytes / 1000 + 4096;
inline constexpr char kDocumentTooLarge[] =
    "This backup unpacks to more than 512 MB, more than any backup of this program holds; it was not opened.";
inline constexpr char kFileTooLarge[] =
    "This file is larger than any backup of this program (over 512 MB); it was not opened.";

// The whole container for a JSON text: compressed at level 9, sealed with the
// passphrase when it is not empty (used exactly as typed), else with the
// vault's master key. Empty when sealing failed (no key loaded, no random).
QByteArray sealDocument(const QByteArray &json, const QString &passphrase, const VaultCore &vault);
// The same for a document already compressed (the 4-byte length, the zlib stream).
QByteArray sealCompressed(const QByteArray &compressed, const QString &passphrase, const VaultCore &vault);

// The JSON text of a container; false with one of the messages above. The
// text is inflated in a stream into a buffer of the size the container
// declares, never past kMaxDocumentBytes: a stream that would inflate to more
// than it declares is refused as damaged the moment it does.
bool openDocument(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *json,
                  QString *error);
// The container opened but not inflated: the 4-byte length and the zlib
// stream, for a reader that inflates it as it goes (BackupReading.h).
bool openSealed(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *plain,
                QString *error);

} // namespace solvanta::backup
