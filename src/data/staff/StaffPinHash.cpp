/*
 * Makes and checks staff PIN hashes. A new hash takes a random salt and the process-wide scrypt
 * cost and writes both into its text; a check chooses its path by the stored prefix and derives
 * the key again from the values that text carries. Changing the cost therefore leaves existing
 * hashes verifiable and merely marks them as outdated. The pepper is compiled in, so a build with
 * another pepper matches none of the "s1$" or "s2$" hashes made with this one.
 */
#include "data/staff/StaffPinHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>

#ifndef SOLVANTA_STAFF_PIN_PEPPER
#error "SOLVANTA_STAFF_PIN_PEPPER must come from the build (see the top-level CMakeLists.txt)"
#endif

namespace solvanta {

namespace {

const QLatin1String kScryptPrefix("s2$");
const QLatin1String kIteratedPrefix("s1$");
constexpr int kIteratedRounds = 4096;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// These limits apply to the cost read from a stored hash as well as to a chosen one, so a damaged
// text cannot demand unbounded time or memory.
constexpr int kMaxLog2N = 20;
constexpr int kMaxR = 32;
constexpr int kMaxP = 16;
constexpr quint64 kMaxMemoryBytes = 64ull * 1024 * 1024;

// The three numbers share one atomic word, so a reader never sees half of a changed cost. 14, 8
// and 1 pack to 14 + 8·256 + 65536 = 67598; the limits above keep each within its eight bits.
std::atomic<quint32> g_cost{quint32(kDefaultStaffPinHashCost.log2N) |
                            (quint32(kDefaultStaffPinHashCost.r) << 8) |
                            (quint32(kDefaultStaffPinHashCost.p) << 16)};
std::atomic<quint64> g_evaluations{0};

// What OpenSSL's scrypt allocates: the V array of 128·r·(N + 2) bytes and the B array of 128·r·p.
quint64 memoryFor(const StaffPinHashCost &cost)
{
    // For 14, 8, 1 this is 1024 · 16387 = 16780288 bytes. With r = 8 and p = 1, log2N = 16 comes
    // to 67111936, just above the 67108864 allowed, so 15 is the highest that passes.
    return 128ull * quint64(cost.r) * ((quint64(1) << cost.log2N) + 2 + quint64(cost.p));
}

bool acceptable(const StaffPinHashCost &cost)
{
    // The range tests must come before memoryFor(), which shifts by log2N: a negative value there
    // would be undefined.
    return cost.log2N >= 1 && cost.log2N <= kMaxLog2N && cost.r >= 1 && cost.r <= kMaxR && cost.p >= 1 &&
           cost.p <= kMaxP && memoryFor(cost) <= kMaxMemoryBytes;
}

QByteArray scryptKey(const QString &pin, const QByteArray &salt, const StaffPinHashCost &cost)
{
    // The pepper is part of the password so a copied database alone does not allow a search.
    QByteArray password = QByteArray(SOLVANTA_STAFF_PIN_PEPPER) + pin.toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    g_evaluations.fetch_add(1, std::memory_order_relaxed);
    // The memory cap is the one acceptable() tests against. A failure comes back as an empty key,
    // which callers must check.
    const int ok =
        EVP_PBE_scrypt(password.constData(), size_t(password.size()),
                       reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()),
                       quint64(1) << cost.log2N, quint64(cost.r), quint64(cost.p), kMaxMemoryBytes,
                       reinterpret_cast<unsigned char *>(key.data()), size_t(key.size()));
    // Wiped before the result is looked at, so this buffer is cleared on failure too.
    OPENSSL_cleanse(password.data(), size_t(password.size()));
    return ok == 1 ? key : QByteArray();
}

// One hash over pepper, salt, ':' and PIN, then 4096 more over digest and salt. The salt goes in
// as the text it is stored as. Changing the order or the count would stop stored "s1$" hashes from
// verifying.
QByteArray iteratedDigest(const QString &salt, const QString &pin)
{
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray digest = QCryptographicHash::hash(
        QByteArray(SOLVANTA_STAFF_PIN_PEPPER) + saltBytes + ':' + pin.toUtf8(), QCryptographicHash::Sha256);
    for (int round = 0; round < kIteratedRounds; ++round)
        digest = QCryptographicHash::hash(digest + saltBytes, QCryptographicHash::Sha256);
    return digest;
}

// Equal-length inputs compared without an early exit; digests keep the length fixed.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    return CRYPTO_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

bool isLowerHex(const QString &text, int length)
{
    if (text.size() != length) return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

int smallNumber(const QString &text)
{
    // Three digits at most keep toInt() from overflowing, and the -1 for anything else fails the
    // range test in acceptable().
    if (text.isEmpty() || text.size() > 3) return -1;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    }
    return text.toInt();
}

struct ScryptHash {
    StaffPinHashCost cost;
    QByteArray salt;
    QByteArray key;
};

// The parts of an "s2$" hash, or false when it is not one this build accepts.
bool parseScrypt(const QString &stored, ScryptHash *out)
{
    if (!stored.startsWith(kScryptPrefix)) return false;
    const QStringList parts = stored.split(QLatin1Char('$'), Qt::KeepEmptyParts);
    // "s2", three cost numbers, salt and key make six parts. Empty parts are kept, so a missing
    // field fails its own check and does not shift the others.
    if (parts.size() != 6) return false;
    const StaffPinHashCost cost{smallNumber(parts.at(1)), smallNumber(parts.at(2)), smallNumber(parts.at(3))};
    if (!acceptable(cost)) return false;
    // fromHex() skips characters that are not hex, so the digits and the length are checked before
    // decoding.
    if (!isLowerHex(parts.at(4), 2 * kSaltBytes) || !isLowerHex(parts.at(5), 2 * kKeyBytes)) return false;
    out->cost = cost;
    out->salt = QByteArray::fromHex(parts.at(4).toLatin1());
    out->key = QByteArray::fromHex(parts.at(5).toLatin1());
    return true;
}

QString formatScrypt(const StaffPinHashCost &cost, const QByteArray &salt, const QByteArray &key)
{
    return kScryptPrefix + QStringLiteral("%1$%2$%3$").arg(cost.log2N).arg(cost.r).arg(cost.p) +
           QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) return QByteArray();
    return bytes;
}

} // namespace

bool setStaffPinHashCost(const StaffPinHashCost &cost)
{
    if (!acceptable(cost)) return false;
    g_cost.store(quint32(cost.log2N) | (quint32(cost.r) << 8) | (quint32(cost.p) << 16));
    return true;
}

StaffPinHashCost staffPinHashCost()
{
    const quint32 packed = g_cost.load();
    // Undoes the packing: 67598 gives 14, then 264 & 255 = 8, then 1.
    return StaffPinHashCost{int(packed & 0xff), int((packed >> 8) & 0xff), int((packed >> 16) & 0xff)};
}

QString makeStaffPinHash(const QString &pin)
{
    const QString p = pin.trimmed();
    if (p.isEmpty()) return QString();
    const StaffPinHashCost cost = staffPinHashCost();
    const QByteArray salt = randomBytes(kSaltBytes);
    if (salt.isEmpty()) return QString();
    const QByteArray key = scryptKey(p, salt, cost);
    if (key.isEmpty()) return QString();
    return formatScrypt(cost, salt, key);
}

bool checkStaffPin(const QString &pin, const QString &stored)
{
    const QString p = pin.trimmed();
    const QString s = stored.trimmed();
    if (p.isEmpty() || s.isEmpty()) return false;
    // The prefix settles the path: a malformed "s2$" text is refused here and never falls through
    // to the plain-text comparison below.
    if (s.startsWith(kScryptPrefix)) {
        ScryptHash hash;
        if (!parseScrypt(s, &hash)) return false;
        const QByteArray key = scryptKey(p, hash.salt, hash.cost);
        // The size test also catches a failed derivation, whose key is empty.
        return key.size() == hash.key.size() &&
               CRYPTO_memcmp(key.constData(), hash.key.constData(), size_t(key.size())) == 0;
    }
    if (s.startsWith(kIteratedPrefix)) {
        const QStringList parts = s.split(QLatin1Char('$'), Qt::KeepEmptyParts);
        if (parts.size() != 3) return false;
        const QByteArray computed = iteratedDigest(parts.at(1), p).toHex();
        // toHex() writes lower case, so the stored digits are lowered to match.
        return sameSecret(computed, parts.at(2).toLower().toLatin1());
    }
    return sameSecret(p.toUtf8(), s.toUtf8());
}

bool staffPinHashIsOutdated(const QString &stored)
{
    ScryptHash hash;
    return !parseScrypt(stored.trimmed(), &hash) || !(hash.cost == staffPinHashCost());
}

void verifyAgainstDummyStaffPinHash(const QString &pin)
{
    // A fresh salt each time costs nothing next to the hash and keeps no state between calls.
    QByteArray salt = randomBytes(kSaltBytes);
    // The derived key is thrown away and only the work counts, so a zero salt will do when random
    // bytes fail.
    if (salt.isEmpty()) salt = QByteArray(kSaltBytes, '\0');
    const QString p = pin.trimmed();
    scryptKey(p.isEmpty() ? QStringLiteral("0") : p, salt, staffPinHashCost());
}

quint64 staffPinHashEvaluations()
{
    return g_evaluations.load();
}

} // namespace solvanta
