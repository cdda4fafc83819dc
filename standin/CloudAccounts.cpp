// Accounts of the maker's cloud: registration with a mailed code, e-mail
// verification, sign-in, password reset by a mailed code, and sessions.
//
// Guessing gets nowhere, as on the real service: the stand-in chooses every
// code (a code the desk sends is ignored), a code allows a few wrong tries and
// then needs a new one, sign-in slows down after repeated wrong passwords and
// then locks the account until its password is reset, and sessions expire.
#include "Parties.h"
#include "Store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>

namespace standin {

namespace {

// The stand-in keeps test accounts, so its hash is salted but kept cheap
// enough that a sign-in round trip stays in milliseconds.
constexpr int kHashIterations = 20000;
constexpr int kResetCodeMinutes = 15;
constexpr int kResetCodeTries = 5;
constexpr int kVerificationCodeMinutes = 30;
constexpr int kVerificationCodeTries = 5;
// Wrong passwords in a row: from the fifth, each further try waits (the wait
// doubles every time, from the base below); the tenth locks the account.
constexpr int kSlowAfterFailures = 5;
constexpr int kLockAfterFailures = 10;
constexpr qint64 kDefaultBlockMs = 30000;
constexpr qint64 kLongestBlockMs = 3600 * 1000;
constexpr qint64 kDefaultSessionSeconds = 30LL * 24 * 3600;

const char kBlockMeta[] = "sign_in_block_ms";
const char kSessionMeta[] = "session_seconds";

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

QString stamp(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromStamp(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (when.isValid()) when.setTimeSpec(Qt::UTC);
    return when;
}

qint64 metaNumber(Store &store, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = store.meta(QLatin1String(key)).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

bool sameCode(const QString &given, const QString &kept)
{
    const QByteArray a = given.toUtf8(), b = kept.toUtf8();
    return a.size() == b.size() && !a.isEmpty() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                      EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QString lowerEmail(const Call &call)
{
    return call.trimmed("email").toLower();
}

bool looksLikeEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && email.indexOf(QLatin1Char('.'), at) > at + 1 && !email.endsWith(QLatin1Char('.')) &&
           !email.contains(QLatin1Char(' '));
}

Reply fieldErrors(const QJsonObject &errors)
{
    const QString first = errors.begin()->toArray().first().toString();
    return Reply::json(422,
                       QJsonObject{{QStringLiteral("message"), first}, {QStringLiteral("errors"), errors}});
}

QJsonArray one(const QString &text)
{
    return QJsonArray{text};
}

struct Account {
    bool found = false;
    QString id, email, name, phone, passwordHash, pendingCode, tenantId;
    bool verified = false;
};

Account findAccount(Store &store, const QString &email)
{
    Account account;
    const auto rows =
        store.rows("SELECT id, email, name, phone, password_hash, verified, pending_code, tenant_id "
                   "FROM accounts WHERE email = ?",
                   {email});
    if (rows.empty()) return account;
    const auto &r = rows.front();
    account.found = true;
    account.id = r[0].toString();
    account.email = r[1].toString();
    account.name = r[2].toString();
    account.phone = r[3].toString();
    account.passwordHash = r[4].toString();
    account.verified = r[5].toLongLong() != 0;
    account.pendingCode = r[6].toString();
    account.tenantId = r[7].toString();
    return account;
}

// A new token for the account: only its hash is kept.
QString issueToken(Store &store, const Account &account, const QString &deviceId)
{
    const QString token = QStringLiteral("sdc_") + randomToken(24);
    const QDateTime now = nowUtc();
    const QDateTime ends = now.addSecs(metaNumber(store, kSessionMeta, kDefaultSessionSeconds));
    store.exec("INSERT INTO tokens (token_hash, account_id, tenant_id, device_id, created_at, expires_at) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               {tokenHash(token), account.id, account.tenantId, deviceId, stamp(now), stamp(ends)});
    return token;
}

Reply sessionReply(Store &store, const Account &account, const QString &deviceId)
{
    const QJsonObject tenant = tenantProfile(store, account.tenantId);
    const QJsonObject user{{QStringLiteral("id"), account.id},
                           {QStringLiteral("tenant_id"), account.tenantId},
                           {QStringLiteral("name"), account.name},
                           {QStringLiteral("email"), account.email},
                           {QStringLiteral("role"), QStringLiteral("owner")},
                           {QStringLiteral("permissions"), QJsonArray{QStringLiteral("*")}}};
    return Reply::json(
        200, QJsonObject{{QStringLiteral("token"), issueToken(store, account, deviceId)},
                         {QStringLiteral("handshake"), QJsonObject{{QStringLiteral("tenant"), tenant}}},
                         {QStringLiteral("user"), user}});
}

// A fresh code of the stand-in's own choosing replaces any earlier one.
void sendVerificationCode(Store &store, const QString &email)
{
    const QString code = randomDigits(6);
    store.exec("INSERT INTO verification_codes (email, code, expires_at, tries_left) VALUES (?, ?, ?, ?) "
               "ON CONFLICT (email) DO UPDATE SET code = excluded.code, expires_at = excluded.expires_at, "
               "tries_left = excluded.tries_left",
               {email, code, stamp(nowUtc().addSecs(kVerificationCodeMinutes * 60)), kVerificationCodeTries});
    store.mail(QStringLiteral("email"), email, QStringLiteral("Your Solvanta Desk verification code"),
               QStringLiteral("Your verification code is %1. It expires in %2 minutes.")
                   .arg(code)
                   .arg(kVerificationCodeMinutes));
}

Reply registerAccount(Store &store, const Call &call)
{
    const QString email = lowerEmail(call);
    const QString password = call.text("password");
    QJsonObject errors;
    if (call.trimmed("company_name").isEmpty())
        errors.insert(QStringLiteral("company_name"), one(QStringLiteral("The business name is required.")));
    if (call.trimmed("name").isEmpty())
        errors.insert(QStringLiteral("name"), one(QStringLiteral("Your name is required.")));
    if (!looksLikeEmail(email))
        errors.insert(QStringLiteral("email"), one(QStringLiteral("Enter a valid e-mail address.")));
    if (password.size() < 8)
        errors.insert(QStringLiteral("password"),
                      one(QStringLiteral("The password must be at least 8 characters.")));
    else if (password != call.text("password_confirmation"))
        errors.insert(QStringLiteral("password"),
                      one(QStringLiteral("The password confirmation does not match.")));
    if (!errors.isEmpty()) return fieldErrors(errors);

    Account account = findAccount(store, email);
    if (account.found && account.verified)
        return fieldErrors(
            QJsonObject{{QStringLiteral("email"), one(QStringLiteral("The email has already been taken."))}});

    const QString tenantId = account.found ? account.tenantId : newId();
    QJsonObject tenant{{QStringLiteral("id"), tenantId},
                       {QStringLiteral("name"), call.trimmed("company_name")},
                       {QStringLiteral("business_type"), call.trimmed("business_type")},
                       {QStringLiteral("country_code"), call.trimmed("country_code")},
                       {QStringLiteral("base_currency"), call.trimmed("base_currency")},
                       {QStringLiteral("timezone"), call.trimmed("timezone")},
                       {QStringLiteral("language"), call.trimmed("language")},
                       {QStringLiteral("phone"), call.trimmed("phone")},
                       {QStringLiteral("email"), email}};
    const QString tenantJson = QString::fromUtf8(QJsonDocument(tenant).toJson(QJsonDocument::Compact));

    store.begin();
    bool ok = store.exec("INSERT INTO tenants (id, profile_json) VALUES (?, ?) "
                         "ON CONFLICT (id) DO UPDATE SET profile_json = excluded.profile_json",
                         {tenantId, tenantJson});
    if (account.found)
        ok = ok &&
             store.exec("UPDATE accounts SET name = ?, phone = ?, password_hash = ?, pending_code = '' "
                        "WHERE id = ?",
                        {call.trimmed("name"), call.trimmed("phone"), hashPassword(password), account.id});
    else
        ok = ok && store.exec(
                       "INSERT INTO accounts (id, email, name, phone, password_hash, verified, pending_code, "
                       "tenant_id, created_at) VALUES (?, ?, ?, ?, ?, 0, '', ?, ?)",
                       {newId(), email, call.trimmed("name"), call.trimmed("phone"), hashPassword(password),
                        tenantId, utcStamp()});
    if (!ok || !store.commit()) {
        store.rollback();
        return Reply::message(500, QStringLiteral("The account could not be stored."));
    }
    sendVerificationCode(store, email);
    return Reply::json(201,
                       QJsonObject{{QStringLiteral("requires_email_verification"), true},
                                   {QStringLiteral("message"),
                                    QStringLiteral("Enter the verification code sent to %1.").arg(email)}});
}

Reply verifyEmail(Store &store, const Call &call)
{
    const Account account = findAccount(store, lowerEmail(call));
    const QString invalid = QStringLiteral("The verification code is not valid.");
    if (!account.found || account.verified) return Reply::message(422, invalid);
    const auto rows = store.rows(
        "SELECT code, expires_at, tries_left FROM verification_codes WHERE email = ?", {account.email});
    if (rows.empty())
        return Reply::message(422, QStringLiteral("This code can no longer be used. Ask for a new code."));
    const QDateTime expires = fromStamp(rows.front()[1].toString());
    if (!expires.isValid() || expires < nowUtc()) {
        store.exec("DELETE FROM verification_codes WHERE email = ?", {account.email});
        return Reply::message(422, QStringLiteral("The verification code has expired. Ask for a new code."));
    }
    if (!sameCode(call.trimmed("code"), rows.front()[0].toString())) {
        const qint64 left = rows.front()[2].toLongLong() - 1;
        if (left <= 0) {
            store.exec("DELETE FROM verification_codes WHERE email = ?", {account.email});
            return Reply::message(422, QStringLiteral("Too many wrong codes. Ask for a new code."));
        }
        store.exec("UPDATE verification_codes SET tries_left = ? WHERE email = ?", {left, account.email});
        return Reply::message(422, invalid);
    }
    store.exec("UPDATE accounts SET verified = 1, pending_code = '' WHERE id = ?", {account.id});
    store.exec("DELETE FROM verification_codes WHERE email = ?", {account.email});
    Account verified = account;
    verified.verified = true;
    return sessionReply(store, verified, call.trimmed("device_id"));
}

// Whether a password may be tried for this address now; otherwise the answer.
std::optional<Reply> signInRefusal(Store &store, const QString &email)
{
    const auto rows =
        store.rows("SELECT blocked_until, locked FROM sign_in_failures WHERE email = ?", {email});
    if (rows.empty()) return std::nullopt;
    if (rows.front()[1].toLongLong() != 0)
        return Reply::json(423, QJsonObject{{QStringLiteral("locked"), true},
                                            {QStringLiteral("message"),
                                             QStringLiteral("This account is locked after too many failed "
                                                            "sign-ins. Reset the password to unlock it.")}});
    const QDateTime until = fromStamp(rows.front()[0].toString());
    const qint64 waitMs = until.isValid() ? nowUtc().msecsTo(until) : 0;
    if (waitMs <= 0) return std::nullopt;
    const qint64 waitSeconds = (waitMs + 999) / 1000;
    Reply reply = Reply::json(
        429,
        QJsonObject{{QStringLiteral("retry_after"), waitSeconds},
                    {QStringLiteral("message"),
                     QStringLiteral("Too many failed sign-ins for this account. Try again in %1 %2.")
                         .arg(waitSeconds)
                         .arg(waitSeconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"))}});
    reply.headers.emplace_back("Retry-After", std::to_string(waitSeconds));
    return reply;
}

// One more wrong password for the address: the answer to this try.
Reply recordSignInFailure(Store &store, const QString &email)
{
    const qint64 failures =
        store.value("SELECT failures FROM sign_in_failures WHERE email = ?", {email}).toLongLong() + 1;
    QString blockedUntil;
    if (failures >= kSlowAfterFailures && failures < kLockAfterFailures) {
        const qint64 base = metaNumber(store, kBlockMeta, kDefaultBlockMs);
        const qint64 ms =
            std::min(kLongestBlockMs, base << std::min<qint64>(failures - kSlowAfterFailures, 20));
        blockedUntil = stamp(nowUtc().addMSecs(ms));
    }
    const bool locked = failures >= kLockAfterFailures;
    store.exec("INSERT INTO sign_in_failures (email, failures, blocked_until, locked) VALUES (?, ?, ?, ?) "
               "ON CONFLICT (email) DO UPDATE SET failures = excluded.failures, "
               "blocked_until = excluded.blocked_until, locked = excluded.locked",
               {email, failures, blockedUntil, locked ? 1 : 0});
    if (locked) {
        Store::say(QStringLiteral("[stand-in] sign-in locked for %1 after %2 wrong passwords")
                       .arg(email)
                       .arg(failures));
        return *signInRefusal(store, email);
    }
    return Reply::message(401, QStringLiteral("These credentials do not match our records."));
}

Reply login(Store &store, const Call &call)
{
    const QString email = lowerEmail(call);
    // Counted by address whether or not an account has it, so the answers
    // tell no one which addresses exist.
    if (auto refusal = signInRefusal(store, email)) return *refusal;
    const Account account = findAccount(store, email);
    if (!account.found || !passwordMatches(call.text("password"), account.passwordHash))
        return recordSignInFailure(store, email);
    store.exec("DELETE FROM sign_in_failures WHERE email = ?", {email});
    if (!account.verified) {
        const QJsonObject tenant = tenantProfile(store, account.tenantId);
        return Reply::json(403,
                           QJsonObject{{QStringLiteral("requires_email_verification"), true},
                                       {QStringLiteral("company_name"), tenant.value(QStringLiteral("name"))},
                                       {QStringLiteral("message"),
                                        QStringLiteral("Verify your e-mail address before signing in.")}});
    }
    return sessionReply(store, account, call.trimmed("device_id"));
}

Reply resendVerification(Store &store, const Call &call)
{
    const Account account = findAccount(store, lowerEmail(call));
    if (!account.found) return Reply::message(404, QStringLiteral("No account uses this e-mail address."));
    if (account.verified)
        return Reply::message(422, QStringLiteral("This e-mail address is already verified."));
    sendVerificationCode(store, account.email);
    return Reply::message(200, QStringLiteral("A new verification code was sent to %1.").arg(account.email));
}

Reply forgotPassword(Store &store, const Call &call)
{
    const Account account = findAccount(store, lowerEmail(call));
    if (account.found) {
        const QString code = randomDigits(6);
        const QString expires =
            QDateTime::currentDateTimeUtc().addSecs(kResetCodeMinutes * 60).toString(Qt::ISODateWithMs);
        store.exec(
            "INSERT INTO reset_codes (email, code, expires_at, tries_left) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (email) DO UPDATE SET code = excluded.code, expires_at = excluded.expires_at, "
            "tries_left = excluded.tries_left",
            {account.email, code, expires, kResetCodeTries});
        const QString text =
            QStringLiteral("Your Solvanta Desk password reset code is %1. It expires in %2 minutes.")
                .arg(code)
                .arg(kResetCodeMinutes);
        store.mail(QStringLiteral("email"), account.email,
                   QStringLiteral("Reset your Solvanta Desk password"), text);
        if (!account.phone.isEmpty()) store.mail(QStringLiteral("sms"), account.phone, QString(), text);
    }
    // The same answer either way: the reply tells no one which addresses exist.
    return Reply::message(
        200, QStringLiteral("If the address belongs to an account, a reset code is on its way."));
}

Reply resetRefused(const QString &error)
{
    return Reply::json(422, QJsonObject{{QStringLiteral("ok"), false},
                                        {QStringLiteral("status"), QStringLiteral("refused")},
                                        {QStringLiteral("error"), error},
                                        {QStringLiteral("message"), error}});
}

Reply resetPassword(Store &store, const Call &call)
{
    const QString email = lowerEmail(call);
    const QString password = call.text("password");
    if (password.size() < 8)
        return resetRefused(QStringLiteral("The password must be at least 8 characters."));
    if (password != call.text("password_confirmation"))
        return resetRefused(QStringLiteral("The password confirmation does not match."));

    const auto rows =
        store.rows("SELECT code, expires_at, tries_left FROM reset_codes WHERE email = ?", {email});
    const QString invalid = QStringLiteral("The reset code is not valid or has expired.");
    if (rows.empty()) return resetRefused(invalid);
    const QDateTime expires = QDateTime::fromString(rows.front()[1].toString(), Qt::ISODateWithMs);
    if (!expires.isValid() || expires < QDateTime::currentDateTimeUtc() ||
        rows.front()[2].toLongLong() <= 0) {
        store.exec("DELETE FROM reset_codes WHERE email = ?", {email});
        return resetRefused(invalid);
    }
    if (!sameCode(call.trimmed("token"), rows.front()[0].toString())) {
        store.exec("UPDATE reset_codes SET tries_left = tries_left - 1 WHERE email = ?", {email});
        store.exec("DELETE FROM reset_codes WHERE email = ? AND tries_left <= 0", {email});
        return resetRefused(invalid);
    }
    const Account account = findAccount(store, email);
    store.begin();
    // A reset signs every device out: the old password's tokens go with it.
    const bool ok = store.exec("UPDATE accounts SET password_hash = ? WHERE id = ?",
                               {hashPassword(password), account.id}) &&
                    store.exec("DELETE FROM tokens WHERE account_id = ?", {account.id}) &&
                    store.exec("DELETE FROM reset_codes WHERE email = ?", {email}) &&
                    store.exec("DELETE FROM sign_in_failures WHERE email = ?", {email});
    if (!ok || !store.commit()) {
        store.rollback();
        return Reply::message(500, QStringLiteral("The password could not be changed."));
    }
    return Reply::json(
        200, QJsonObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("status"), QStringLiteral("reset")},
                         {QStringLiteral("message"),
                          QStringLiteral("Your password was reset. Sign in with the new password.")}});
}

} // namespace

QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, kHashIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool passwordMatches(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (iterations < 1 || expected.size() != 32) return false;
    const QByteArray actual = pbkdf2(password.toUtf8(), salt, iterations);
    return CRYPTO_memcmp(actual.constData(), expected.constData(), 32) == 0;
}

QJsonObject tenantProfile(Store &store, const QString &tenantId)
{
    const QVariant text = store.value("SELECT profile_json FROM tenants WHERE id = ?", {tenantId});
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

std::optional<Session> sessionOf(Store &store, const Call &call, Reply *refusal)
{
    const QString token = call.bearerToken();
    if (token.isEmpty()) {
        *refusal = Reply::message(401, QStringLiteral("Unauthenticated."));
        return std::nullopt;
    }
    for (const char *local : {"local-owner-session-", "staff-local-session-", "offline-demo-session-"}) {
        if (token.startsWith(QLatin1String(local))) {
            *refusal =
                Reply::message(401, QStringLiteral("An offline session of the desk is not a cloud sign-in."));
            return std::nullopt;
        }
    }
    const QString hash = tokenHash(token);
    const auto rows = store.rows(
        "SELECT account_id, tenant_id, device_id, expires_at FROM tokens WHERE token_hash = ?", {hash});
    if (rows.empty()) {
        *refusal = Reply::message(401, QStringLiteral("Unauthenticated."));
        return std::nullopt;
    }
    const QDateTime ends = fromStamp(rows.front()[3].toString());
    if (!ends.isValid() || ends <= nowUtc()) {
        store.exec("DELETE FROM tokens WHERE token_hash = ?", {hash});
        *refusal =
            Reply::json(401, QJsonObject{{QStringLiteral("session_expired"), true},
                                         {QStringLiteral("message"),
                                          QStringLiteral("Your session has expired. Sign in again.")}});
        return std::nullopt;
    }
    return Session{rows.front()[0].toString(), rows.front()[1].toString(), rows.front()[2].toString(), hash};
}

void addAccountRoutes(Routes &routes, Store &store)
{
    const QString base = QLatin1String(kCloudPrefix) + QStringLiteral("/auth/");
    Store *s = &store;
    routes.add("POST", base + QStringLiteral("register"),
               jsonBody([s](const Call &c) { return registerAccount(*s, c); }));
    routes.add("POST", base + QStringLiteral("verify-email"),
               jsonBody([s](const Call &c) { return verifyEmail(*s, c); }));
    routes.add("POST", base + QStringLiteral("login"), jsonBody([s](const Call &c) { return login(*s, c); }));
    routes.add("POST", base + QStringLiteral("resend-verification"),
               jsonBody([s](const Call &c) { return resendVerification(*s, c); }));
    routes.add("POST", base + QStringLiteral("forgot-password"),
               jsonBody([s](const Call &c) { return forgotPassword(*s, c); }));
    routes.add("POST", base + QStringLiteral("reset-password"),
               jsonBody([s](const Call &c) { return resetPassword(*s, c); }));

    // For tests and demos: how long sessions last and sign-in waits start,
    // and ending an account's sessions now.
    const QString control = QLatin1String(kControlPrefix);
    routes.add("GET", control + QStringLiteral("/guessing"), [s](const Call &) {
        return Reply::json(200, QJsonObject{{QStringLiteral("session_seconds"),
                                             metaNumber(*s, kSessionMeta, kDefaultSessionSeconds)},
                                            {QStringLiteral("sign_in_block_ms"),
                                             metaNumber(*s, kBlockMeta, kDefaultBlockMs)}});
    });
    routes.add(
        "POST", control + QStringLiteral("/guessing"), jsonBody([s](const Call &c) {
            for (const char *key : {kSessionMeta, kBlockMeta}) {
                const QJsonValue v = c.json.value(QLatin1String(key));
                if (v.isUndefined()) continue;
                if (!v.isDouble() || v.toDouble() < 1 || v.toDouble() > 1e10 ||
                    v.toDouble() != double(qint64(v.toDouble())))
                    return Reply::message(
                        422,
                        QStringLiteral("\"%1\" must be a whole number above 0.").arg(QLatin1String(key)));
            }
            for (const char *key : {kSessionMeta, kBlockMeta}) {
                const QJsonValue v = c.json.value(QLatin1String(key));
                if (!v.isUndefined()) s->setMeta(QLatin1String(key), QString::number(qint64(v.toDouble())));
            }
            return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
        }));
    routes.add("POST", control + QStringLiteral("/sessions/expire"), jsonBody([s](const Call &c) {
                   const Account account = findAccount(*s, lowerEmail(c));
                   if (!account.found)
                       return Reply::message(404, QStringLiteral("No account uses this e-mail address."));
                   s->exec("UPDATE tokens SET expires_at = ? WHERE account_id = ?",
                           {stamp(nowUtc().addSecs(-1)), account.id});
                   return Reply::json(200, QJsonObject{{QStringLiteral("expired"), s->changes()}});
               }));
}

} // namespace standin
