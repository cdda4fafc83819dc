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

// The whole container for a JSON text: compressed at level 9, sealed with the
// passphrase when it is not empty (used exactly as typed), else with the
// vault's master key. Empty when sealing failed (no key loaded, no random).
QByteArray sealDocument(const QByteArray &json, const QString &passphrase, const VaultCore &vault);

// The JSON text of a container; false with one of the messages above.
bool openDocument(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *json,
                  QString *error);

} // namespace solvanta::backup
