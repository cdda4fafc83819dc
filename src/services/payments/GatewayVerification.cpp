// The checks that prove a provider works before the till may offer its
// prompt. A malformed key is refused before anything leaves the machine.
#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"

#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

namespace solvanta {

namespace {

// What the network library says when a reply carries no error of its own:
// a 2xx answer that still does not verify needs some text.
QString unknownErrorText()
{
    return QStringLiteral("Unknown error");
}

void deliver(const VerifyCallback &callback, const GatewayVerifyResult &result)
{
    if (callback) callback(result);
}

} // namespace

void IntegrationGateway::verifyPaystackKeys(const PaystackConfig &config, VerifyCallback callback)
{
    GatewayVerifyResult result;
    result.provider = QStringLiteral("paystack");
    const QString secret = config.secret_key.trimmed();
    const QString publicKey = config.public_key.trimmed();
    const QString liveSecret = QLatin1String(kPaystackLiveSecretPrefix);
    const QString testSecret = QLatin1String(kPaystackTestSecretPrefix);
    const QString livePublic = QLatin1String(kPaystackLivePublicPrefix);
    const QString testPublic = QLatin1String(kPaystackTestPublicPrefix);
    if (secret.isEmpty()) {
        result.message = QStringLiteral("Enter your Paystack Secret Key (%1... or %2...) first.").arg(liveSecret, testSecret);
        deliver(callback, result);
        return;
    }
    const bool liveKey = secret.startsWith(liveSecret);
    if ((!liveKey && !secret.startsWith(testSecret)) || secret.size() < 16) {
        result.message = QStringLiteral("Paystack Secret Key must start with '%1' or '%2' (check your Paystack "
                                        "Dashboard -> API Keys).")
                             .arg(liveSecret, testSecret);
        deliver(callback, result);
        return;
    }
    if (!publicKey.isEmpty()) {
        const bool livePk = publicKey.startsWith(livePublic);
        if (!livePk && !publicKey.startsWith(testPublic)) {
            result.message =
                QStringLiteral("Paystack Public Key must start with '%1' or '%2'.").arg(livePublic, testPublic);
            deliver(callback, result);
            return;
        }
        if (livePk != liveKey) {
            result.message = QStringLiteral("Paystack key mismatch: you mixed a Live key with a Test key. Both keys "
                                            "must be Live or both Test.");
            deliver(callback, result);
            return;
        }
    }
    result.verifiedHash = paystackKeyFingerprint(config);
    result.modeLabel = liveKey ? QStringLiteral("Live Mode") : QStringLiteral("Test Mode");
    QNetworkRequest request{QUrl(partyUrl(ServiceParty::Paystack) + QStringLiteral("/transaction?perPage=1"))};
    request.setRawHeader("Authorization", "Bearer " + secret.toUtf8());
    request.setRawHeader("Accept", "application/json");
    send("GET", request, QByteArray(), kPaystackCheckTimeoutMs, {secret, publicKey},
         [callback, result](const GatewayReply &reply) mutable {
             if (reply.transportOk() && reply.json.value(QStringLiteral("status")) == QJsonValue(true)) {
                 result.verified = true;
                 result.summary = QStringLiteral("Verified · Paystack API connected (%1)").arg(result.modeLabel);
             } else {
                 result.message = reply.json.value(QStringLiteral("message")).toVariant().toString().trimmed();
                 if (result.message.isEmpty()) {
                     if (reply.status == 401 || reply.status == 403)
                         result.message =
                             QStringLiteral("Invalid Paystack Secret Key (authentication rejected by Paystack).");
                     else
                         result.message = reply.answered() ? unknownErrorText() : reply.failureText();
                 }
             }
             deliver(callback, result);
         });
}

void IntegrationGateway::verifyDarajaCredentials(const DarajaConfig &config, VerifyCallback callback)
{
    static const QRegularExpression shortcodeShape(QStringLiteral("^[0-9]{5,8}$"));
    GatewayVerifyResult result;
    result.provider = QStringLiteral("daraja");
    const QString key = config.consumer_key.trimmed();
    const QString secret = config.consumer_secret.trimmed();
    const QString shortcode = config.shortcode.trimmed();
    const QString passkey = config.passkey.trimmed();
    const QString callbackUrl = config.callback_url.trimmed();
    if (key.isEmpty() || secret.isEmpty()) {
        result.message = QStringLiteral("Enter both your Safaricom Daraja Consumer Key and Consumer Secret.");
        deliver(callback, result);
        return;
    }
    if (!shortcodeShape.match(shortcode).hasMatch()) {
        result.message =
            QStringLiteral("Business ShortCode (Paybill / Till / Store Number) must be 5 to 8 digits.");
        deliver(callback, result);
        return;
    }
    if (passkey.size() < 10) {
        result.message = QStringLiteral("Enter your valid Lipa na M-Pesa Online Passkey from Safaricom Daraja.");
        deliver(callback, result);
        return;
    }
    if (!callbackUrl.isEmpty() && !callbackUrl.startsWith(QLatin1String("https://")) &&
        !callbackUrl.startsWith(QLatin1String("http://"))) {
        result.message =
            QStringLiteral("Callback URL must start with https:// (e.g. %1).").arg(defaultMpesaCallbackUrl());
        deliver(callback, result);
        return;
    }
    result.verifiedHash = darajaKeyFingerprint(config);
    result.modeLabel = config.is_sandbox ? QStringLiteral("Safaricom Sandbox") : QStringLiteral("Safaricom Production");
    const ServiceParty party = config.is_sandbox ? ServiceParty::DarajaSandbox : ServiceParty::DarajaLive;
    QNetworkRequest request{
        QUrl(partyUrl(party) + QStringLiteral("/oauth/v1/generate?grant_type=client_credentials"))};
    request.setRawHeader("Authorization", "Basic " + (key + QLatin1Char(':') + secret).toUtf8().toBase64());
    request.setRawHeader("Accept", "application/json");
    send("GET", request, QByteArray(), kDarajaCheckTimeoutMs, {key, secret, passkey},
         [callback, result, shortcode](const GatewayReply &reply) mutable {
             const QString token = reply.json.value(QStringLiteral("access_token")).toVariant().toString().trimmed();
             if (reply.transportOk() && !token.isEmpty()) {
                 result.verified = true;
                 result.summary = QStringLiteral("Verified · Safaricom Daraja OAuth active (%1 · ShortCode %2)")
                                      .arg(result.modeLabel, shortcode);
             } else {
                 const QJsonValue errorMessage = reply.json.value(QStringLiteral("errorMessage"));
                 result.message = errorMessage.isString()
                                      ? errorMessage.toString().trimmed()
                                      : reply.json.value(QStringLiteral("error_description")).toVariant().toString().trimmed();
                 if (result.message.isEmpty()) {
                     if (reply.status == 400 || reply.status == 401 || reply.status == 403)
                         result.message = QStringLiteral(
                             "Safaricom Daraja rejected the Consumer Key / Secret (check Live vs Sandbox mode).");
                     else
                         result.message = reply.answered() ? unknownErrorText() : reply.failureText();
                 }
             }
             deliver(callback, result);
         });
}

void IntegrationGateway::verifyManagedMpesaGateway(VerifyCallback callback)
{
    GatewayVerifyResult result;
    result.provider = QStringLiteral("solvanta_managed");
    if (!hasCloudSession()) {
        result.message = QStringLiteral(
            "Sign in to your Solvanta Desk cloud account while online to verify Managed M-Pesa Payments.");
        deliver(callback, result);
        return;
    }
    QPointer<IntegrationGateway> self(this);
    m_api->get(QStringLiteral("/payments/gateways"), {}, [self, callback, result](const ApiResponse &response) mutable {
        if (!self) return;
        result.modeLabel = QStringLiteral("Solvanta Shop Wallet");
        const QJsonObject &body = response.json;
        const auto flag = [&body](const char *key) { return body.value(QLatin1String(key)).toBool(false); };
        if (response.ok && flag("success")) {
            const bool managed = flag("managed_payments_enabled");
            const bool ownMpesa = flag("has_own_mpesa");
            const bool ownPaystack = flag("has_own_paystack");
            if (managed || ownMpesa || ownPaystack) {
                result.verified = true;
                if (ownMpesa || ownPaystack)
                    result.summary = QStringLiteral("Verified · Shop cloud M-Pesa gateway is active");
                else
                    result.summary =
                        QStringLiteral("Verified · Solvanta Managed M-Pesa -> Shop Wallet (%1% fee)")
                            .arg(QString::number(body.value(QStringLiteral("collection_fee_percent")).toDouble(0), 'f', 1));
            } else {
                result.message = QStringLiteral("Solvanta Managed Payments is not enabled on the server. Configure "
                                                "Paystack or Daraja instead.");
            }
        } else {
            const QJsonValue message = body.value(QStringLiteral("message"));
            if (message.isString())
                result.message = message.toString();
            else if (!response.error.isEmpty())
                result.message = response.error;
            else
                result.message = QStringLiteral("Could not verify Solvanta Managed Payments with server.");
        }
        deliver(callback, result);
    });
}

} // namespace solvanta
