#include "services/payments/IntegrationGateway.h"

#include "data/VaultDatabase.h"
#include "services/HttpExchange.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QUrl>

namespace solvanta {

namespace {

using namespace integration_keys;

QString lowerTrimmedProvider(const QString &text)
{
    const QString p = text.trimmed().toLower();
    if (p == QLatin1String("daraja") || p == QLatin1String("solvanta_managed")) return p;
    return QStringLiteral("paystack");
}

// Why an exchange ended without an answer, said the way a cashier can act on it.
QString exchangeFailureText(const HttpAnswer &answer, const QUrl &url)
{
    const QString host = url.host();
    switch (answer.failure) {
    case HttpAnswer::Failure::Refused:
        return QStringLiteral("Connection refused by %1").arg(host);
    case HttpAnswer::Failure::HostNotFound:
        return QStringLiteral("Host %1 not found").arg(host);
    case HttpAnswer::Failure::Idle:
    case HttpAnswer::Failure::Deadline:
        return QStringLiteral("Operation timed out waiting for %1").arg(host);
    case HttpAnswer::Failure::ClosedEarly:
        return QStringLiteral("%1 closed the connection without a complete answer").arg(host);
    case HttpAnswer::Failure::HeadTooLarge:
    case HttpAnswer::Failure::BodyTooLarge:
        return QStringLiteral("The answer from %1 was too large to read").arg(host);
    case HttpAnswer::Failure::Malformed:
        return QStringLiteral("%1 did not answer with HTTP").arg(host);
    case HttpAnswer::Failure::Secure:
        return QStringLiteral("Secure connection to %1 failed: %2").arg(host, answer.networkError);
    case HttpAnswer::Failure::Network:
        return QStringLiteral("Network error with %1: %2").arg(host, answer.networkError);
    case HttpAnswer::Failure::None:
        break;
    }
    return QString();
}

// Gateway answers are small JSON objects; anything larger is not a gateway.
constexpr qint64 kReplyLimit = 1024 * 1024;
constexpr int kMinimumSecretLength = 4;

} // namespace

QString maskSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        const QString s = secret.trimmed();
        if (s.size() >= kMinimumSecretLength) text.replace(s, QStringLiteral("••••"));
    }
    return text;
}

IntegrationGateway::IntegrationGateway(VaultDatabase *vault, ApiClient *api, QObject *parent)
    : QObject(parent), m_vault(vault), m_api(api)
{
}

IntegrationGateway::~IntegrationGateway() = default;

bool IntegrationGateway::vaultOpen() const
{
    return m_vault && m_vault->isOpen();
}

bool IntegrationGateway::hasCloudSession() const
{
    // The desk's own offline sign-ins are no cloud session: the cloud copy,
    // cloud mail and the managed gateway need a real one.
    return m_api && vaultOpen() && ApiClient::isCloudSessionToken(m_vault->authToken().trimmed());
}

QString IntegrationGateway::countryCode() const
{
    if (!m_vault) return QStringLiteral("KE");
    return m_vault->loadTenantProfile().country_code;
}

QString IntegrationGateway::partyUrl(ServiceParty party) const
{
    return serviceBaseUrl(m_vault, party);
}

QJsonObject IntegrationGateway::storedObject(const char *key) const
{
    if (!vaultOpen()) return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(m_vault->readSecureValue(QLatin1String(key)).toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void IntegrationGateway::storeObject(const char *key, const QJsonObject &object)
{
    if (!vaultOpen()) return;
    m_vault->writeSecureValue(QLatin1String(key),
                              QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QString IntegrationGateway::defaultMpesaCallbackUrl()
{
    return defaultServiceUrl(ServiceParty::Cloud) + QStringLiteral("/webhooks/mpesa");
}

MspaceSmsConfig IntegrationGateway::loadMspaceSmsConfig() const
{
    return mspaceSmsConfigFromJson(storedObject(kMspaceSms));
}

void IntegrationGateway::saveMspaceSmsConfig(const MspaceSmsConfig &config)
{
    storeObject(kMspaceSms, toStoredJson(config));
}

EmailConfig IntegrationGateway::loadEmailConfig() const
{
    EmailConfig defaults;
    if (!vaultOpen()) return defaults;
    const TenantProfile tenant = m_vault->loadTenantProfile();
    defaults.from_name = tenant.name;
    defaults.from_email = tenant.email;
    defaults.api_endpoint = partyUrl(ServiceParty::Mspace) + QStringLiteral("/v1/email/send");
    return emailConfigFromJson(storedObject(kEmail), defaults);
}

void IntegrationGateway::saveEmailConfig(const EmailConfig &config)
{
    storeObject(kEmail, toStoredJson(config));
}

WhatsAppConfig IntegrationGateway::loadWhatsAppConfig() const
{
    return whatsAppConfigFromJson(storedObject(kWhatsApp));
}

void IntegrationGateway::saveWhatsAppConfig(const WhatsAppConfig &config)
{
    storeObject(kWhatsApp, toStoredJson(config));
}

PaystackConfig IntegrationGateway::loadPaystackConfig() const
{
    return paystackConfigFromJson(storedObject(kPaystack));
}

void IntegrationGateway::savePaystackConfig(const PaystackConfig &config)
{
    storeObject(kPaystack, toStoredJson(config));
}

DarajaConfig IntegrationGateway::loadDarajaConfig() const
{
    DarajaConfig defaults;
    defaults.callback_url = defaultMpesaCallbackUrl();
    return darajaConfigFromJson(storedObject(kDaraja), defaults);
}

void IntegrationGateway::saveDarajaConfig(const DarajaConfig &config)
{
    storeObject(kDaraja, toStoredJson(config, defaultMpesaCallbackUrl()));
}

PosPaymentMethods IntegrationGateway::loadPosPaymentMethods() const
{
    return posPaymentMethodsFromJson(storedObject(kPosPaymentMethods));
}

void IntegrationGateway::savePosPaymentMethods(const PosPaymentMethods &methods)
{
    storeObject(kPosPaymentMethods, toStoredJson(methods));
}

bool IntegrationGateway::isPaystackVerifiedForKeys(const PaystackConfig &config) const
{
    return isPaystackVerifiedFor(config);
}

bool IntegrationGateway::isDarajaVerifiedForKeys(const DarajaConfig &config) const
{
    return isDarajaVerifiedFor(config);
}

QString IntegrationGateway::mpesaStkProvider() const
{
    if (!vaultOpen()) return QStringLiteral("paystack");
    return lowerTrimmedProvider(m_vault->readSecureValue(QLatin1String(kStkProvider), QStringLiteral("paystack")));
}

void IntegrationGateway::setMpesaStkProvider(const QString &provider)
{
    if (!vaultOpen()) return;
    m_vault->writeSecureValue(QLatin1String(kStkProvider), lowerTrimmedProvider(provider));
}

QString IntegrationGateway::mpesaStkProviderLabel() const
{
    const QString provider = mpesaStkProvider();
    if (provider == QLatin1String("daraja")) return QStringLiteral("Safaricom Daraja STK");
    if (provider == QLatin1String("solvanta_managed")) return QStringLiteral("M-Pesa STK Push");
    return QStringLiteral("Paystack M-Pesa STK");
}

bool IntegrationGateway::isManagedMpesaVerified() const
{
    if (!vaultOpen()) return false;
    return m_vault->readSecureValue(QLatin1String(kManagedVerified), QStringLiteral("false")) ==
               QLatin1String("true") &&
           ApiClient::isCloudSessionToken(m_vault->authToken().trimmed());
}

QString IntegrationGateway::managedMpesaSummary() const
{
    if (!vaultOpen()) return QString();
    return m_vault->readSecureValue(QLatin1String(kManagedSummary));
}

void IntegrationGateway::setManagedMpesaVerified(bool verified, const QString &summary)
{
    if (!vaultOpen()) return;
    m_vault->writeSecureValue(QLatin1String(kManagedVerified),
                              verified ? QStringLiteral("true") : QStringLiteral("false"));
    m_vault->writeSecureValue(QLatin1String(kManagedSummary), verified ? summary.trimmed() : QString());
}

bool IntegrationGateway::isMpesaStkActivated() const
{
    const QString provider = mpesaStkProvider();
    if (provider == QLatin1String("daraja")) return isDarajaVerifiedForKeys(loadDarajaConfig());
    if (provider == QLatin1String("solvanta_managed")) return isManagedMpesaVerified();
    return isPaystackVerifiedForKeys(loadPaystackConfig());
}

void IntegrationGateway::send(const QByteArray &verb, QNetworkRequest request, const QByteArray &body, int timeoutMs,
                              const QStringList &secrets, ReplyHandler handler)
{
    const QUrl url = request.url();
    const QString refusal = outsideAddressRefusal(url);
    if (!refusal.isEmpty()) {
        // Nothing leaves for an address that may not carry the shop's keys;
        // the refusal already says "Not sent:".
        GatewayReply reply;
        reply.refusal = refusal;
        handler(reply);
        return;
    }
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("User-Agent", "SolvantaDesk-Desktop/1.7.9");
    request.setRawHeader("Connection", "close");
    HttpLimits limits;
    limits.maxBodyBytes = kReplyLimit;
    limits.idleMs = m_timeoutCap > 0 ? std::min(timeoutMs, m_timeoutCap) : timeoutMs;
    // However slowly an answer trickles in, the call ends.
    limits.deadlineMs = limits.idleMs * 3;
    if (m_observer) m_observer(verb, request, body);
    // A child of the gateway: destroyed with it, the exchange calls no one.
    auto *exchange = new HttpExchange(verb, request, body, limits, {}, this);
    exchange->setDone([exchange, url, secrets, handler = std::move(handler)](const HttpAnswer &answer) {
        exchange->deleteLater();
        GatewayReply reply;
        if (answer.failure != HttpAnswer::Failure::None) {
            reply.networkError = exchangeFailureText(answer, url);
            reply.neverOpened = answer.failure == HttpAnswer::Failure::Refused ||
                                answer.failure == HttpAnswer::Failure::HostNotFound;
            reply.timedOut = !reply.neverOpened;
        } else {
            reply.status = answer.status;
            reply.body = maskSecrets(QString::fromUtf8(answer.body), secrets).toUtf8();
            const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
            if (doc.isObject()) reply.json = doc.object();
        }
        handler(reply);
    });
    exchange->start();
}

bool IntegrationGateway::openLink(const QUrl &url) const
{
    if (m_openLink) return m_openLink(url);
    return QDesktopServices::openUrl(url);
}

} // namespace solvanta
