// AES-256-GCM field encryption, the password/PIN hash text, the passphrase
// envelope of backup files and the small digest helpers. Everything here is
// stateless; the master key travels in a VaultKeyBlock owned by the vault.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace solvanta {

// The vault's 32-byte master key and whether it was loaded from (or written
// to) the key file. Cleansed on destruction.
struct VaultKeyBlock {
    std::array<unsigned char, 32> key{};
    bool loaded = false;
    // The key file's bytes the key came from: reopening with the same file
    // needs no second key derivation.
    QByteArray keyFileBytes;

    VaultKeyBlock() = default;
    VaultKeyBlock(const VaultKeyBlock &) = delete;
    VaultKeyBlock &operator=(const VaultKeyBlock &) = delete;
    ~VaultKeyBlock();
    void wipe();
};

inline constexpr int kGcmIvBytes = 12;
inline constexpr int kGcmTagBytes = 16;
inline constexpr int kPbkdf2Iterations = 210000;
inline constexpr char kEncryptedFieldPrefix[] = "ENC1:";

// IV (12) + ciphertext + tag (16); empty on any failure or a key that is not 32 bytes.
QByteArray aesGcmEncrypt(const QByteArray &key, const QByteArray &plaintext, const QByteArray &aad);
QByteArray aesGcmDecrypt(const QByteArray &key, const QByteArray &sealed, const QByteArray &aad,
                         bool *ok = nullptr);

// "ENC1:" + base64(sealed blob) bound to the context. Empty text stays empty.
// Fails closed: with no master key loaded, or when sealing fails, the result is
// empty and *ok is false, so a writer never stores a secret in the clear.
QString encryptField(const VaultKeyBlock &block, const QString &text, const QByteArray &context,
                     bool *ok = nullptr);
// Text without the prefix reads as itself (values written by older builds);
// an undecryptable value reads as empty with *ok false.
QString decryptField(const VaultKeyBlock &block, const QString &stored, const QByteArray &context,
                     bool *ok = nullptr);

// decryptField() of the stored text as the UTF-8 the file holds it in (a
// column read in place): the same text, without making the stored one a
// string first.
QString decryptFieldUtf8(const VaultKeyBlock &block, QByteArrayView stored, const QByteArray &context,
                         bool *ok = nullptr);

// The same two over UTF-8 bytes, for large values a caller already holds as
// bytes (a module's whole collection): no round trip through QString.
QByteArray encryptFieldBytes(const VaultKeyBlock &block, const QByteArray &utf8, const QByteArray &context,
                             bool *ok = nullptr);
QByteArray decryptFieldBytes(const VaultKeyBlock &block, const QByteArray &stored, const QByteArray &context,
                             bool *ok = nullptr);

// HMAC-SHA256 of `message` under the vault key, as 64 lowercase hex digits;
// empty with no key loaded or when the digest could not be made.
QString keyedDigestHex(const VaultKeyBlock &block, const QByteArray &message);

QByteArray encryptWithKeyBlock(const VaultKeyBlock &block, const QByteArray &plaintext,
                               const QByteArray &aad);
QByteArray decryptWithKeyBlock(const VaultKeyBlock &block, const QByteArray &sealed, const QByteArray &aad,
                               bool *ok = nullptr);

// Salt (16) + sealed blob under PBKDF2-HMAC-SHA256(passphrase, salt, 210000).
// The cost is not stored with what it protects: everything the program writes
// and reads uses kPbkdf2Iterations. Tests of these functions alone may pass a
// lower cost, so a test never waits minutes on the derivation.
QByteArray encryptWithPassphrase(const QByteArray &plaintext, const QString &passphrase,
                                 const QByteArray &aad, int iterations = kPbkdf2Iterations);
QByteArray decryptWithPassphrase(const QByteArray &envelope, const QString &passphrase, const QByteArray &aad,
                                 bool *ok = nullptr, int iterations = kPbkdf2Iterations);

// "PBKDF2:" + base64(salt16) + ":" + base64(hash32), at the cost above.
QString hashPin(const QString &secret, int iterations = kPbkdf2Iterations);
bool verifyPin(const QString &candidate, const QString &storedHash, int iterations = kPbkdf2Iterations);

QString sha256Hex(const QByteArray &bytes);
bool pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, unsigned char *out32);

} // namespace solvanta
