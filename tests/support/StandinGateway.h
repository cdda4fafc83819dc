// What the payments and messaging tests (and benches) set up on the local
// stand-in: a verified cloud owner whose session the vault holds, and the
// gateway settings filled with the stand-in's published test keys.
#pragma once

#include "ApiCalls.h"
#include "StandinProcess.h"
#include "services/payments/IntegrationGateway.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace solvanta::test {

// The stand-in's test key of a party ("paystack", "secret_key").
inline QString standinKey(const QJsonObject &credentials, const char *party, const char *name)
{
    return credentials.value(QLatin1String(party)).toObject().value(QLatin1String(name)).toString();
}

// Registers and verifies `email` at the stand-in's cloud; the session token
// ("" when that failed) and the business's cloud id in *tenantId.
inline QString signUpCloudOwner(StandinProcess &standin, ApiClient &client, const QString &email,
                                QString *tenantId = nullptr)
{
    const QString password = QStringLiteral("correct-horse-7");
    apiPost(client, QStringLiteral("/auth/register"),
            QJsonObject{{QStringLiteral("company_name"), QStringLiteral("Gateway Traders")},
                        {QStringLiteral("business_type"), QStringLiteral("retail")},
                        {QStringLiteral("country_code"), QStringLiteral("KE")},
                        {QStringLiteral("base_currency"), QStringLiteral("KES")},
                        {QStringLiteral("name"), QStringLiteral("Amina Otieno")},
                        {QStringLiteral("email"), email},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("password_confirmation"), password}});
    // The stand-in mails the code it keeps.
    const QJsonArray mail = standin.mailbox(email);
    const QString body = mail.isEmpty() ? QString() : mail.last().toObject().value(QStringLiteral("body")).toString();
    const QString code = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(body).captured(1);
    const ApiResult verified =
        apiPost(client, QStringLiteral("/auth/verify-email"),
                QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("code"), code}});
    if (tenantId)
        *tenantId =
            verified.response.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("tenant_id")).toString();
    return verified.response.json.value(QStringLiteral("token")).toString();
}

// Daraja with the stand-in's keys on its sandbox.
inline DarajaConfig standinDaraja(const IntegrationGateway &gateway, const QJsonObject &credentials, bool sandbox = true)
{
    DarajaConfig daraja = gateway.loadDarajaConfig();
    daraja.is_sandbox = sandbox;
    daraja.consumer_key = standinKey(credentials, "daraja", "consumer_key");
    daraja.consumer_secret = standinKey(credentials, "daraja", "consumer_secret");
    daraja.shortcode = standinKey(credentials, "daraja", "shortcode");
    daraja.passkey = standinKey(credentials, "daraja", "passkey");
    return daraja;
}

// Every party's test keys stored; Paystack verified for exactly its keys
// when `verifyPaystack`.
inline void useStandinKeys(IntegrationGateway &gateway, const QJsonObject &credentials, bool verifyPaystack = false)
{
    MspaceSmsConfig sms;
    sms.username = standinKey(credentials, "mspace", "username");
    sms.api_key = standinKey(credentials, "mspace", "api_key");
    sms.sender_id = QStringLiteral("SHOPKE");
    gateway.saveMspaceSmsConfig(sms);
    WhatsAppConfig wa;
    wa.phone_number_id = standinKey(credentials, "whatsapp", "phone_number_id");
    wa.access_token = standinKey(credentials, "whatsapp", "access_token");
    gateway.saveWhatsAppConfig(wa);
    EmailConfig mail = gateway.loadEmailConfig();
    mail.api_key = standinKey(credentials, "mspace", "api_key");
    gateway.saveEmailConfig(mail);
    PaystackConfig paystack;
    paystack.public_key = standinKey(credentials, "paystack", "public_key");
    paystack.secret_key = standinKey(credentials, "paystack", "secret_key");
    if (verifyPaystack) {
        paystack.verified = true;
        paystack.verified_hash = paystackKeyFingerprint(paystack);
    }
    gateway.savePaystackConfig(paystack);
    gateway.saveDarajaConfig(standinDaraja(gateway, credentials));
}

} // namespace solvanta::test
