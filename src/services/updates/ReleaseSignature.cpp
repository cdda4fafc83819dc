/*
 * Turns base64 text into raw key and signature bytes and checks Ed25519 signatures through
 * OpenSSL. The decoders answer bad input with an empty array, and the size test in verifyEd25519
 * turns such an array into false, so a failed decode needs no handling of its own.
 */
#include "services/updates/ReleaseSignature.h"

#include <openssl/evp.h>

#include <memory>

#ifndef SOLVANTA_RELEASE_PUBLIC_KEY
#define SOLVANTA_RELEASE_PUBLIC_KEY ""
#endif

namespace solvanta {

namespace {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

QByteArray strictBase64(const QByteArray &text, int expectedBytes)
{
    // Only the ends are trimmed, so a final newline is fine; a line break or other stray character
    // inside the text aborts the decoding.
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes) return {};
    return decoded.decoded;
}

} // namespace

QByteArray decodeReleasePublicKey(const QByteArray &base64Text)
{
    return strictBase64(base64Text, kPublicKeyBytes);
}

QByteArray releasePublicKey()
{
    static const QByteArray key = decodeReleasePublicKey(QByteArray(SOLVANTA_RELEASE_PUBLIC_KEY));
    return key;
}

QByteArray decodeReleaseSignature(const QByteArray &fileBytes)
{
    return strictBase64(fileBytes, kSignatureBytes);
}

bool verifyEd25519(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the whole message is checked in one
    // call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Compared with 1 because OpenSSL may also return a negative error, which a plain conversion
    // to bool would read as success.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

bool verifyChecksumManifest(const QByteArray &manifest, const QByteArray &signatureFile,
                            const QByteArray &publicKey)
{
    // Even an empty message can carry a valid signature, so an empty list is refused first.
    return !manifest.isEmpty() && verifyEd25519(manifest, decodeReleaseSignature(signatureFile), publicKey);
}

} // namespace solvanta
