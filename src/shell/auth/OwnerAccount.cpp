#include "shell/auth/OwnerAccount.h"

#include "data/VaultDatabase.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace solvanta {

namespace {

constexpr char kSaltedForm[] = "pbkdf2-sha256";
// Stored counts outside this range are not trusted to bound the work of a check.
constexpr int kMinStoredIterations = 1000;
constexpr int kMaxStoredIterations = 10000000;
// Crockford's base-32 alphabet: no I, L, O or U to misread.
constexpr char kRecoveryAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

QByteArray derive(const QString &secret, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    if (!pbkdf2Sha256(secret.toUtf8(), salt, iterations, reinterpret_cast<unsigned char *>(out.data())))
        return {};
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && !a.isEmpty() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool isOldUnsaltedHash(const QString &stored)
{
    if (stored.size() != 64) return false;
    for (const QChar c : stored)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString recoveryKey(const QString &email)
{
    return QLatin1String(kOwnerRecoveryHashPrefix) + email.trimmed().toLower();
}

} // namespace

QString hashOwnerSecret(const QString &secret, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1) return {};
    const QByteArray derived = derive(secret, salt, iterations);
    if (derived.isEmpty()) return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kSaltedForm))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derived.toBase64()));
}

OwnerSecretMatch matchOwnerSecret(const QString &secret, const QString &storedText)
{
    const QString stored = storedText.trimmed();
    if (stored.isEmpty()) return OwnerSecretMatch::NoMatch;
    if (isOldUnsaltedHash(stored)) {
        const QByteArray typed = sha256Hex(secret.toUtf8()).toLatin1();
        return sameBytes(typed, stored.toLatin1()) ? OwnerSecretMatch::MatchNeedsRehash
                                                   : OwnerSecretMatch::NoMatch;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kSaltedForm)) return OwnerSecretMatch::NoMatch;
    bool numeric = false;
    const int iterations = parts.at(1).toInt(&numeric);
    if (!numeric || iterations < kMinStoredIterations || iterations > kMaxStoredIterations)
        return OwnerSecretMatch::NoMatch;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.size() < 16 || expected.size() != 32) return OwnerSecretMatch::NoMatch;
    if (!sameBytes(derive(secret, salt, iterations), expected)) return OwnerSecretMatch::NoMatch;
    return iterations < kOwnerPasswordIterations ? OwnerSecretMatch::MatchNeedsRehash
                                                 : OwnerSecretMatch::Match;
}

bool writeLocalOwnerAccount(VaultDatabase *vault, const QString &email, const QString &password)
{
    if (!vault) return false;
    const QString hash = hashOwnerSecret(password);
    if (hash.isEmpty()) return false;
    return vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), email.trimmed().toLower()) &&
           vault->writeSecureValue(QLatin1String(kLocalOwnerPassHashKey), hash);
}

QString ownerBusinessId(VaultDatabase *vault, const QString &email)
{
    const QString key = email.trimmed().toLower();
    if (vault->loadUserProfile().email.trimmed().toLower() == key) return vault->currentTenantId();
    bool kept = false;
    const UserProfile owner = vault->rememberedOwnerProfile(key, &kept);
    if (kept && !owner.tenant_id.isEmpty()) return owner.tenant_id;
    return vault->currentTenantId();
}

QString makeRecoveryCode()
{
    unsigned char random[25];
    if (RAND_bytes(random, int(sizeof random)) != 1) return {};
    QString code;
    for (int i = 0; i < 25; ++i) {
        if (i > 0 && i % 5 == 0) code.append(QLatin1Char('-'));
        code.append(QLatin1Char(kRecoveryAlphabet[random[i] % 32]));
    }
    OPENSSL_cleanse(random, sizeof random);
    return code;
}

QString normalizedRecoveryCode(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        if (c.isSpace() || c == QLatin1Char('-')) continue;
        out.append(c.toUpper());
    }
    return out;
}

bool hasRecoveryCode(VaultDatabase *vault, const QString &email)
{
    return vault && !vault->readSecureValue(recoveryKey(email)).isEmpty();
}

bool storeRecoveryCode(VaultDatabase *vault, const QString &email, const QString &code)
{
    if (!vault) return false;
    const QString hash = hashOwnerSecret(normalizedRecoveryCode(code));
    return !hash.isEmpty() && vault->writeSecureValue(recoveryKey(email), hash);
}

bool recoveryCodeMatches(VaultDatabase *vault, const QString &email, const QString &typed)
{
    if (!vault) return false;
    const QString normalized = normalizedRecoveryCode(typed);
    if (normalized.isEmpty()) return false;
    return matchOwnerSecret(normalized, vault->readSecureValue(recoveryKey(email))) !=
           OwnerSecretMatch::NoMatch;
}

} // namespace solvanta
