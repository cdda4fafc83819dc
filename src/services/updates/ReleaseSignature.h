// Who may hand this desk an installer to run: only the holder of the release
// key. The checksum list of a release ("SHA256SUMS.txt") travels with a
// detached Ed25519 signature ("SHA256SUMS.txt.sig": the 64 signature bytes in
// base64). The public half of the release key is fixed when the program is
// built; a program built without one verifies nothing and so runs nothing.
#pragma once

#include <QByteArray>
#include <QString>

namespace solvanta {

inline constexpr char kChecksumManifestName[] = "SHA256SUMS.txt";
inline constexpr char kChecksumSignatureName[] = "SHA256SUMS.txt.sig";

// The 32 bytes of the build's release public key; empty when the build has none
// or its setting is not the base64 of exactly 32 bytes.
QByteArray releasePublicKey();

// Decodes a public key given as base64 text of its 32 raw bytes; empty when it is
// anything else.
QByteArray decodeReleasePublicKey(const QByteArray &base64Text);

// Decodes a detached signature file: base64 text of 64 bytes, surrounding white
// space allowed. Empty when it is anything else.
QByteArray decodeReleaseSignature(const QByteArray &fileBytes);

// True only when `signature` (64 bytes) is a valid Ed25519 signature of exactly
// `message` under `publicKey` (32 bytes).
bool verifyEd25519(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// The checksum list is the release's: its signature file verifies under the key.
bool verifyChecksumManifest(const QByteArray &manifest, const QByteArray &signatureFile,
                            const QByteArray &publicKey);

} // namespace solvanta
