#include "services/payments/IntegrationSettings.h"

#include <QCryptographicHash>

namespace solvanta {

namespace {

// The fingerprint's fixed parts: a label per provider and a separator that no
// key contains, so that moving text from one field to the next changes it.
constexpr char kFingerprintSeparator = '\x1f';

QString fingerprintOf(const char *label, std::initializer_list<QString> values)
{
    QString text = QLatin1String(label);
    for (const QString &value : values) {
        text += QLatin1Char(kFingerprintSeparator);
        text += value.trimmed();
    }
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void readFlag(const QJsonObject &o, const char *key, bool &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isBool()) out = v.toBool();
}

void readText(const QJsonObject &o, const char *key, QString &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) out = v.toString();
}

bool anyTender(const PosPaymentMethods &m)
{
    return m.cash || m.mpesa_stk || m.mpesa_manual || m.card || m.bank_transfer || m.credit || m.wallet ||
           m.split_tender;
}

} // namespace

QString paystackKeyFingerprint(const PaystackConfig &c)
{
    return fingerprintOf("solvanta-paystack-v1", {c.public_key, c.secret_key});
}

QString darajaKeyFingerprint(const DarajaConfig &c)
{
    return fingerprintOf("solvanta-daraja-v1",
                         {c.is_sandbox ? QStringLiteral("sandbox") : QStringLiteral("live"), c.consumer_key,
                          c.consumer_secret, c.shortcode, c.passkey, c.transaction_type, c.callback_url});
}

bool isPaystackVerifiedFor(const PaystackConfig &c)
{
    return c.verified && !c.secret_key.trimmed().isEmpty() && paystackKeyFingerprint(c) == c.verified_hash;
}

bool isDarajaVerifiedFor(const DarajaConfig &c)
{
    return c.verified && !c.consumer_key.trimmed().isEmpty() && !c.consumer_secret.trimmed().isEmpty() &&
           !c.shortcode.trimmed().isEmpty() && !c.passkey.trimmed().isEmpty() &&
           darajaKeyFingerprint(c) == c.verified_hash;
}

MspaceSmsConfig mspaceSmsConfigFromJson(const QJsonObject &o)
{
    MspaceSmsConfig c;
    readFlag(o, "enabled", c.enabled);
    readText(o, "username", c.username);
    readText(o, "sender_id", c.sender_id);
    readText(o, "api_key", c.api_key);
    return c;
}

EmailConfig emailConfigFromJson(const QJsonObject &o, const EmailConfig &defaults)
{
    EmailConfig c = defaults;
    readFlag(o, "enabled", c.enabled);
    readText(o, "provider", c.provider);
    readText(o, "from_name", c.from_name);
    readText(o, "from_email", c.from_email);
    readText(o, "api_key", c.api_key);
    readText(o, "api_endpoint", c.api_endpoint);
    return c;
}

WhatsAppConfig whatsAppConfigFromJson(const QJsonObject &o)
{
    WhatsAppConfig c;
    readFlag(o, "enabled", c.enabled);
    readText(o, "phone_number_id", c.phone_number_id);
    readText(o, "access_token", c.access_token);
    readText(o, "business_phone", c.business_phone);
    return c;
}

PaystackConfig paystackConfigFromJson(const QJsonObject &o)
{
    PaystackConfig c;
    readFlag(o, "enabled", c.enabled);
    readText(o, "public_key", c.public_key);
    readText(o, "secret_key", c.secret_key);
    readFlag(o, "verified", c.verified);
    readText(o, "verified_hash", c.verified_hash);
    readText(o, "verified_summary", c.verified_summary);
    return c;
}

DarajaConfig darajaConfigFromJson(const QJsonObject &o, const DarajaConfig &defaults)
{
    DarajaConfig c = defaults;
    readFlag(o, "enabled", c.enabled);
    readFlag(o, "is_sandbox", c.is_sandbox);
    readText(o, "consumer_key", c.consumer_key);
    readText(o, "consumer_secret", c.consumer_secret);
    readText(o, "shortcode", c.shortcode);
    readText(o, "passkey", c.passkey);
    readText(o, "transaction_type", c.transaction_type);
    readText(o, "callback_url", c.callback_url);
    readFlag(o, "verified", c.verified);
    readText(o, "verified_hash", c.verified_hash);
    readText(o, "verified_summary", c.verified_summary);
    return c;
}

PosPaymentMethods posPaymentMethodsFromJson(const QJsonObject &o)
{
    PosPaymentMethods m;
    readFlag(o, "cash", m.cash);
    readFlag(o, "mpesa_stk", m.mpesa_stk);
    readFlag(o, "mpesa_manual", m.mpesa_manual);
    readFlag(o, "card", m.card);
    readFlag(o, "bank_transfer", m.bank_transfer);
    readFlag(o, "credit", m.credit);
    readFlag(o, "wallet", m.wallet);
    readFlag(o, "split_tender", m.split_tender);
    readText(o, "mpesa_manual_hint", m.mpesa_manual_hint);
    if (!anyTender(m)) m.cash = true;
    return m;
}

QJsonObject toStoredJson(const MspaceSmsConfig &c)
{
    return QJsonObject{{QStringLiteral("enabled"), c.enabled},
                       {QStringLiteral("username"), c.username.trimmed()},
                       {QStringLiteral("sender_id"), c.sender_id.trimmed()},
                       {QStringLiteral("api_key"), c.api_key.trimmed()}};
}

QJsonObject toStoredJson(const EmailConfig &c)
{
    return QJsonObject{{QStringLiteral("enabled"), c.enabled},
                       {QStringLiteral("provider"), c.provider},
                       {QStringLiteral("from_name"), c.from_name.trimmed()},
                       {QStringLiteral("from_email"), c.from_email.trimmed()},
                       {QStringLiteral("api_key"), c.api_key.trimmed()},
                       {QStringLiteral("api_endpoint"), c.api_endpoint.trimmed()}};
}

QJsonObject toStoredJson(const WhatsAppConfig &c)
{
    return QJsonObject{{QStringLiteral("enabled"), c.enabled},
                       {QStringLiteral("phone_number_id"), c.phone_number_id.trimmed()},
                       {QStringLiteral("access_token"), c.access_token.trimmed()},
                       {QStringLiteral("business_phone"), c.business_phone.trimmed()}};
}

QJsonObject toStoredJson(const PaystackConfig &c)
{
    const bool verified = isPaystackVerifiedFor(c);
    return QJsonObject{{QStringLiteral("enabled"), c.enabled},
                       {QStringLiteral("public_key"), c.public_key.trimmed()},
                       {QStringLiteral("secret_key"), c.secret_key.trimmed()},
                       {QStringLiteral("verified"), verified},
                       {QStringLiteral("verified_hash"), verified ? c.verified_hash : QString()},
                       {QStringLiteral("verified_summary"), verified ? c.verified_summary.trimmed() : QString()}};
}

QJsonObject toStoredJson(const DarajaConfig &c, const QString &defaultCallbackUrl)
{
    // The fingerprint covers the record as passed; trimming the stored texts
    // keeps it, since it is taken over trimmed values.
    const bool verified = isDarajaVerifiedFor(c);
    DarajaConfig stored = c;
    stored.transaction_type = c.transaction_type.trimmed();
    if (stored.transaction_type.isEmpty()) stored.transaction_type = QStringLiteral("CustomerPayBillOnline");
    stored.callback_url = c.callback_url.trimmed();
    if (stored.callback_url.isEmpty()) stored.callback_url = defaultCallbackUrl;
    // A blank type or callback is stored as its default; the verification
    // then follows the stored values, or it would be lost on the next read.
    const QString hash = verified ? darajaKeyFingerprint(stored) : QString();
    return QJsonObject{{QStringLiteral("enabled"), c.enabled},
                       {QStringLiteral("is_sandbox"), c.is_sandbox},
                       {QStringLiteral("consumer_key"), c.consumer_key.trimmed()},
                       {QStringLiteral("consumer_secret"), c.consumer_secret.trimmed()},
                       {QStringLiteral("shortcode"), c.shortcode.trimmed()},
                       {QStringLiteral("passkey"), c.passkey.trimmed()},
                       {QStringLiteral("transaction_type"), stored.transaction_type},
                       {QStringLiteral("callback_url"), stored.callback_url},
                       {QStringLiteral("verified"), verified},
                       {QStringLiteral("verified_hash"), hash},
                       {QStringLiteral("verified_summary"), verified ? c.verified_summary.trimmed() : QString()}};
}

QJsonObject toStoredJson(const PosPaymentMethods &m)
{
    return QJsonObject{{QStringLiteral("cash"), m.cash || !anyTender(m)},
                       {QStringLiteral("mpesa_stk"), m.mpesa_stk},
                       {QStringLiteral("mpesa_manual"), m.mpesa_manual},
                       {QStringLiteral("card"), m.card},
                       {QStringLiteral("bank_transfer"), m.bank_transfer},
                       {QStringLiteral("credit"), m.credit},
                       {QStringLiteral("wallet"), m.wallet},
                       {QStringLiteral("split_tender"), m.split_tender},
                       {QStringLiteral("mpesa_manual_hint"), m.mpesa_manual_hint.trimmed()}};
}

} // namespace solvanta
