#include "vault/FieldCrypto.h"

#include <QCryptographicHash>
#include <QStringList>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace solvanta {

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;
struct MacContextDeleter {
    void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacContextDeleter>;

// OpenSSL's HMAC, looked up once for the process.
EVP_MAC *hmacAlgorithm()
{
    static EVP_MAC *const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

const auto *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

QByteArray keyBytes(const VaultKeyBlock &block)
{
    return QByteArray(reinterpret_cast<const char *>(block.key.data()), int(block.key.size()));
}

// Holds a derived or copied key and cleanses it when done.
struct ScopedSecret {
    QByteArray bytes;
    ~ScopedSecret()
    {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

std::atomic<quint64> g_forks{0};

void countFork()
{
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

// Tells this process from a child forked off it (and that child from its own
// children) without a system call per field: forks are counted as they happen.
// Where they cannot be counted, the process id tells instead.
quint64 processEpoch()
{
    static const bool counted = pthread_atfork(nullptr, nullptr, countFork) == 0;
    return counted ? g_forks.load(std::memory_order_relaxed) : (quint64(1) << 63) | quint64(getpid());
}

// The field sealer of one thread: an AES-256-GCM context for each direction,
// keyed once with the vault key and given only a fresh IV per field, instead
// of a context, a key copy and a wipe for every value; and, made when first
// asked, an HMAC-SHA256 context keyed with it for the keyed digests. It keeps
// its own copy of the key to tell when the vault's key is another one; both
// are cleansed when the key is wiped and when the thread ends.
//
// Its nonces come from the system's random generator in batches: one draw of
// a few dozen nonces costs what one draw of a single nonce does. A nonce is
// handed out once and wiped from the batch; a batch drawn before a fork is
// never used after it, so parent and child never share one.
struct ThreadSealer {
    static constexpr int kNoncesPerDraw = 64;
    CipherContext enc;
    CipherContext dec;
    MacContext mac;
    std::array<unsigned char, 32> key{};
    bool keyed = false;
    std::array<unsigned char, kGcmIvBytes * kNoncesPerDraw> nonces{};
    int noncesLeft = 0;
    quint64 noncesDrawnIn = 0;

    bool takeNonce(unsigned char *iv)
    {
        const quint64 self = processEpoch();
        if (noncesLeft == 0 || noncesDrawnIn != self) {
            noncesLeft = 0;
            if (RAND_bytes(nonces.data(), int(nonces.size())) != 1) return false;
            noncesLeft = kNoncesPerDraw;
            noncesDrawnIn = self;
        }
        unsigned char *next = nonces.data() + std::size_t(--noncesLeft) * kGcmIvBytes;
        std::memcpy(iv, next, kGcmIvBytes);
        OPENSSL_cleanse(next, kGcmIvBytes);
        return true;
    }

    ~ThreadSealer() { forget(); }

    void forget()
    {
        if (enc) EVP_CIPHER_CTX_reset(enc.get());
        if (dec) EVP_CIPHER_CTX_reset(dec.get());
        mac.reset();
        OPENSSL_cleanse(key.data(), key.size());
        keyed = false;
    }

    bool ready(const VaultKeyBlock &block)
    {
        if (keyed && CRYPTO_memcmp(key.data(), block.key.data(), key.size()) == 0) return true;
        forget();
        if (!enc) enc.reset(EVP_CIPHER_CTX_new());
        if (!dec) dec.reset(EVP_CIPHER_CTX_new());
        if (!enc || !dec) return false;
        if (EVP_EncryptInit_ex(enc.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
            EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1 ||
            EVP_EncryptInit_ex(enc.get(), nullptr, nullptr, block.key.data(), nullptr) != 1 ||
            EVP_DecryptInit_ex(dec.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
            EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1 ||
            EVP_DecryptInit_ex(dec.get(), nullptr, nullptr, block.key.data(), nullptr) != 1) {
            forget();
            return false;
        }
        key = block.key;
        keyed = true;
        return true;
    }

    bool macReady(const VaultKeyBlock &block)
    {
        if (!ready(block)) return false;
        if (mac) return true;
        EVP_MAC *algorithm = hmacAlgorithm();
        if (!algorithm) return false;
        mac.reset(EVP_MAC_CTX_new(algorithm));
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
            OSSL_PARAM_construct_end()};
        if (!mac || EVP_MAC_init(mac.get(), block.key.data(), block.key.size(), params) != 1) {
            mac.reset();
            return false;
        }
        return true;
    }
};

thread_local ThreadSealer t_sealer;

// IV (12) + ciphertext + tag (16) of `plaintext` under the thread's keyed context.
bool sealWithThreadSealer(const VaultKeyBlock &block, const QByteArray &plaintext, const QByteArray &aad,
                          QByteArray *out)
{
    if (!t_sealer.ready(block)) return false;
    EVP_CIPHER_CTX *ctx = t_sealer.enc.get();
    out->resize(kGcmIvBytes + plaintext.size() + kGcmTagBytes);
    auto *iv = reinterpret_cast<unsigned char *>(out->data());
    if (!t_sealer.takeNonce(iv)) return false;
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1) return false;
    int len = 0;
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx, nullptr, &len, bytesOf(aad), int(aad.size())) != 1)
        return false;
    auto *cipher = iv + kGcmIvBytes;
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx, cipher, &len, bytesOf(plaintext), int(plaintext.size())) != 1)
            return false;
        written = len;
    }
    if (EVP_EncryptFinal_ex(ctx, cipher + written, &len) != 1) return false;
    written += len;
    if (written != plaintext.size()) return false;
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, cipher + written) == 1;
}

bool openWithThreadSealer(const VaultKeyBlock &block, const QByteArray &sealed, const QByteArray &aad,
                          QByteArray *plain)
{
    if (sealed.size() <= kGcmIvBytes + kGcmTagBytes - 1 || !t_sealer.ready(block)) return false;
    EVP_CIPHER_CTX *ctx = t_sealer.dec.get();
    const auto *iv = bytesOf(sealed);
    const int cipherLen = int(sealed.size()) - kGcmIvBytes - kGcmTagBytes;
    plain->resize(cipherLen);
    if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1) return false;
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx, nullptr, &len, bytesOf(aad), int(aad.size())) != 1)
        return false;
    if (cipherLen > 0) {
        if (EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain->data()), &len, iv + kGcmIvBytes,
                              cipherLen) != 1)
            return false;
        if (len != cipherLen) return false;
    }
    unsigned char tag[kGcmTagBytes];
    std::memcpy(tag, iv + kGcmIvBytes + cipherLen, kGcmTagBytes);
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag) != 1) return false;
    unsigned char finalBlock[16];
    return EVP_DecryptFinal_ex(ctx, finalBlock, &len) == 1;
}

} // namespace

VaultKeyBlock::~VaultKeyBlock()
{
    wipe();
}

void VaultKeyBlock::wipe()
{
    // This thread's sealer keyed with this key forgets it too.
    if (t_sealer.keyed && CRYPTO_memcmp(t_sealer.key.data(), key.data(), key.size()) == 0) t_sealer.forget();
    OPENSSL_cleanse(key.data(), key.size());
    loaded = false;
    keyFileBytes.clear();
}

QString keyedDigestHex(const VaultKeyBlock &block, const QByteArray &message)
{
    if (!block.loaded || !t_sealer.macReady(block)) return QString();
    // The context keeps the key's inner and outer pads: each digest starts
    // again from them.
    EVP_MAC_CTX *ctx = t_sealer.mac.get();
    unsigned char digest[32];
    std::size_t length = 0;
    if (EVP_MAC_init(ctx, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(ctx, bytesOf(message), std::size_t(message.size())) != 1 ||
        EVP_MAC_final(ctx, digest, &length, sizeof digest) != 1 || length != sizeof digest) {
        t_sealer.mac.reset();
        return QString();
    }
    const QString hex = QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest), int(sizeof digest)).toHex());
    OPENSSL_cleanse(digest, sizeof digest);
    return hex;
}

QByteArray aesGcmEncrypt(const QByteArray &key, const QByteArray &plaintext, const QByteArray &aad)
{
    if (key.size() != 32) return {};
    QByteArray out(kGcmIvBytes + plaintext.size() + kGcmTagBytes, Qt::Uninitialized);
    auto *iv = reinterpret_cast<unsigned char *>(out.data());
    if (RAND_bytes(iv, kGcmIvBytes) != 1) return {};

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return {};
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return {};
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1) return {};
    if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), iv) != 1) return {};
    int len = 0;
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytesOf(aad), int(aad.size())) != 1)
        return {};
    auto *cipher = iv + kGcmIvBytes;
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), cipher, &len, bytesOf(plaintext), int(plaintext.size())) != 1)
            return {};
        written = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + written, &len) != 1) return {};
    written += len;
    if (written != plaintext.size()) return {};
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, cipher + written) != 1) return {};
    return out;
}

QByteArray aesGcmDecrypt(const QByteArray &key, const QByteArray &sealed, const QByteArray &aad, bool *ok)
{
    if (ok) *ok = false;
    if (key.size() != 32 || sealed.size() <= kGcmIvBytes + kGcmTagBytes - 1) return {};
    const auto *iv = bytesOf(sealed);
    const int cipherLen = int(sealed.size()) - kGcmIvBytes - kGcmTagBytes;
    const auto *cipher = iv + kGcmIvBytes;
    QByteArray tag = sealed.right(kGcmTagBytes);

    QByteArray plain(cipherLen, Qt::Uninitialized);
    auto fail = [&plain]() {
        if (!plain.isEmpty()) OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return QByteArray();
    };
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return fail();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return fail();
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1) return fail();
    if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), iv) != 1) return fail();
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytesOf(aad), int(aad.size())) != 1)
        return fail();
    int written = 0;
    if (cipherLen > 0) {
        if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, cipher,
                              cipherLen) != 1)
            return fail();
        written = len;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag.data()) != 1) return fail();
    unsigned char finalBlock[16];
    if (EVP_DecryptFinal_ex(ctx.get(), finalBlock, &len) != 1) return fail();
    if (written != cipherLen) return fail();
    if (ok) *ok = true;
    return plain;
}

namespace {

// A sealed field as it is stored: the prefix, then the sealed blob in plain
// padded base64, written in one go into `out` (which is sized to it). This
// thread's last sealed blob and stored text are kept for the next field, so
// a field costs no buffer of its own beyond its result.
constexpr qsizetype kPrefixBytes = qsizetype(sizeof(kEncryptedFieldPrefix)) - 1;

qsizetype storedSize(qsizetype sealedBytes)
{
    return kPrefixBytes + (sealedBytes + 2) / 3 * 4;
}

void writeStored(const QByteArray &sealed, char *out)
{
    std::memcpy(out, kEncryptedFieldPrefix, std::size_t(kPrefixBytes));
    // OpenSSL's encoder writes the padded base64 of the whole blob and a
    // closing NUL after it, which `out` has room for.
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out + kPrefixBytes), bytesOf(sealed), int(sealed.size()));
}

thread_local QByteArray t_sealedField;
thread_local QByteArray t_storedField;

// A buffer that grew for an unusually long field does not stay that large.
void letGoOfLongFields()
{
    constexpr qsizetype kKeptBytes = 64 * 1024;
    if (t_sealedField.capacity() > kKeptBytes) t_sealedField = QByteArray();
    if (t_storedField.capacity() > kKeptBytes) t_storedField = QByteArray();
}

} // namespace

QString encryptField(const VaultKeyBlock &block, const QString &text, const QByteArray &context, bool *ok)
{
    if (ok) *ok = true;
    if (text.isEmpty()) return QString();
    if (!block.loaded || !sealWithThreadSealer(block, text.toUtf8(), context, &t_sealedField)) {
        if (ok) *ok = false;
        return QString();
    }
    t_storedField.resize(storedSize(t_sealedField.size()));
    writeStored(t_sealedField, t_storedField.data());
    QString out = QString::fromLatin1(t_storedField);
    letGoOfLongFields();
    return out;
}

namespace {

// The sealed blob of a field's base64, as QByteArray::fromBase64() reads it.
// Every field this program seals is plain base64 (the alphabet, padded to
// fours): that is decoded here by table, several times faster than Qt's
// reader, which a backup of a whole shop spends a good part of its time in.
// Anything else (blanks, other characters, no padding) is left to Qt's
// reader, which skips what it does not know, so it still reads as it did.
QByteArray sealedOfBase64(QByteArrayView base64)
{
    static constexpr auto kValues = [] {
        std::array<signed char, 256> v{};
        v.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            v[std::size_t(static_cast<unsigned char>(alphabet[i]))] = static_cast<signed char>(i);
        return v;
    }();
    const auto byQt = [base64] {
        return QByteArray::fromBase64(QByteArray::fromRawData(base64.data(), base64.size()));
    };
    const qsizetype size = base64.size();
    if (size == 0 || size % 4 != 0) return byQt();
    const auto *in = reinterpret_cast<const unsigned char *>(base64.data());
    const int padding = in[size - 1] != '=' ? 0 : in[size - 2] != '=' ? 1 : 2;
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto *to = reinterpret_cast<unsigned char *>(out.data());
    const qsizetype whole = padding > 0 ? size - 4 : size;
    for (qsizetype i = 0; i < whole; i += 4) {
        const int a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]], d = kValues[in[i + 3]];
        if ((a | b | c | d) < 0) return byQt();
        const unsigned n = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        *to++ = static_cast<unsigned char>(n >> 16);
        *to++ = static_cast<unsigned char>(n >> 8);
        *to++ = static_cast<unsigned char>(n);
    }
    if (padding > 0) {
        const unsigned char *last = in + whole;
        const int a = kValues[last[0]], b = kValues[last[1]], c = padding == 1 ? kValues[last[2]] : 0;
        if ((a | b | c) < 0) return byQt();
        const unsigned n = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6;
        *to++ = static_cast<unsigned char>(n >> 16);
        if (padding == 1) *to++ = static_cast<unsigned char>(n >> 8);
    }
    return out;
}

// The text of a sealed blob, its clear bytes wiped once made a string; empty
// with *ok false when it cannot be opened.
QString openedText(const VaultKeyBlock &block, const QByteArray &sealed, const QByteArray &context, bool *ok)
{
    QByteArray plain;
    if (!block.loaded || !openWithThreadSealer(block, sealed, context, &plain)) {
        if (!plain.isEmpty()) OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        if (ok) *ok = false;
        return QString();
    }
    const QString text = QString::fromUtf8(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return text;
}

} // namespace

QString decryptField(const VaultKeyBlock &block, const QString &stored, const QByteArray &context, bool *ok)
{
    if (ok) *ok = true;
    if (stored.isEmpty()) return QString();
    const QLatin1String prefix(kEncryptedFieldPrefix);
    if (!stored.startsWith(prefix)) return stored;
    return openedText(block, sealedOfBase64(QStringView(stored).mid(prefix.size()).toLatin1()), context, ok);
}

QString decryptFieldUtf8(const VaultKeyBlock &block, QByteArrayView stored, const QByteArray &context, bool *ok)
{
    if (ok) *ok = true;
    if (stored.isEmpty()) return QString();
    const QByteArrayView prefix(kEncryptedFieldPrefix);
    if (!stored.startsWith(prefix)) return QString::fromUtf8(stored);
    const QByteArrayView base64 = stored.sliced(prefix.size());
    return openedText(block, sealedOfBase64(base64), context, ok);
}

QByteArray encryptFieldBytes(const VaultKeyBlock &block, const QByteArray &utf8, const QByteArray &context, bool *ok)
{
    if (ok) *ok = true;
    if (utf8.isEmpty()) return QByteArray();
    if (!block.loaded || !sealWithThreadSealer(block, utf8, context, &t_sealedField)) {
        if (ok) *ok = false;
        return QByteArray();
    }
    // A QByteArray keeps room for a NUL after its bytes: the encoder's goes there.
    QByteArray out(storedSize(t_sealedField.size()), Qt::Uninitialized);
    writeStored(t_sealedField, out.data());
    letGoOfLongFields();
    return out;
}

QByteArray decryptFieldBytes(const VaultKeyBlock &block, const QByteArray &stored, const QByteArray &context,
                             bool *ok)
{
    if (ok) *ok = true;
    if (stored.isEmpty()) return QByteArray();
    const QByteArrayView prefix(kEncryptedFieldPrefix);
    if (!stored.startsWith(prefix)) return stored;
    QByteArray plain;
    if (!block.loaded ||
        !openWithThreadSealer(block, sealedOfBase64(QByteArrayView(stored).sliced(prefix.size())), context, &plain)) {
        if (!plain.isEmpty()) OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        if (ok) *ok = false;
        return QByteArray();
    }
    return plain;
}

QByteArray encryptWithKeyBlock(const VaultKeyBlock &block, const QByteArray &plaintext, const QByteArray &aad)
{
    if (!block.loaded) return {};
    ScopedSecret key{keyBytes(block)};
    return aesGcmEncrypt(key.bytes, plaintext, aad);
}

QByteArray decryptWithKeyBlock(const VaultKeyBlock &block, const QByteArray &sealed, const QByteArray &aad,
                               bool *ok)
{
    if (ok) *ok = false;
    if (!block.loaded) return {};
    ScopedSecret key{keyBytes(block)};
    return aesGcmDecrypt(key.bytes, sealed, aad, ok);
}

bool pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, unsigned char *out32)
{
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytesOf(salt), int(salt.size()),
                             iterations, EVP_sha256(), 32, out32) == 1;
}

QByteArray encryptWithPassphrase(const QByteArray &plaintext, const QString &passphrase,
                                 const QByteArray &aad, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), 16) != 1) return {};
    ScopedSecret key{QByteArray(32, '\0')};
    if (!pbkdf2Sha256(passphrase.toUtf8(), salt, iterations,
                      reinterpret_cast<unsigned char *>(key.bytes.data())))
        return {};
    const QByteArray sealed = aesGcmEncrypt(key.bytes, plaintext, aad);
    if (sealed.isEmpty()) return {};
    return salt + sealed;
}

QByteArray decryptWithPassphrase(const QByteArray &envelope, const QString &passphrase, const QByteArray &aad,
                                 bool *ok, int iterations)
{
    if (ok) *ok = false;
    if (envelope.size() <= 43) return {};
    const QByteArray salt = envelope.left(16);
    ScopedSecret key{QByteArray(32, '\0')};
    if (!pbkdf2Sha256(passphrase.toUtf8(), salt, iterations,
                      reinterpret_cast<unsigned char *>(key.bytes.data())))
        return {};
    return aesGcmDecrypt(key.bytes, envelope.mid(16), aad, ok);
}

QString hashPin(const QString &secret, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), 16) != 1) return {};
    ScopedSecret derived{QByteArray(32, '\0')};
    if (!pbkdf2Sha256(secret.toUtf8(), salt, iterations,
                      reinterpret_cast<unsigned char *>(derived.bytes.data())))
        return {};
    return QStringLiteral("PBKDF2:") + QString::fromLatin1(salt.toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(derived.bytes.toBase64());
}

bool verifyPin(const QString &candidate, const QString &storedHash, int iterations)
{
    if (!storedHash.startsWith(QLatin1String("PBKDF2:"))) return false;
    const QStringList parts = storedHash.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 3) return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(1).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(2).toLatin1());
    if (salt.size() != 16 || expected.size() != 32) return false;
    ScopedSecret derived{QByteArray(32, '\0')};
    if (!pbkdf2Sha256(candidate.toUtf8(), salt, iterations,
                      reinterpret_cast<unsigned char *>(derived.bytes.data())))
        return false;
    return CRYPTO_memcmp(derived.bytes.constData(), expected.constData(), 32) == 0;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace solvanta
