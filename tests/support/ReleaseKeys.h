// A fresh Ed25519 key pair for the tests of signed releases.
#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

namespace solvanta::test {

// The 32-byte seed and the 32-byte public key.
struct KeyPair {
    QByteArray seed;
    QByteArray publicKey;
};

inline KeyPair makeKeyPair()
{
    KeyPair pair;
    EVP_PKEY *key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                     &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) return pair;
    size_t length = 32;
    pair.seed.resize(32);
    pair.publicKey.resize(32);
    EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char *>(pair.seed.data()), &length);
    length = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(pair.publicKey.data()), &length);
    EVP_PKEY_free(key);
    return pair;
}

} // namespace solvanta::test
