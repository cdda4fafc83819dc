// Paystack's mobile-money charge with the shop's own secret key, and the
// verification of a charge by its reference.
//
// A charge is sent again only when the first connection never opened
// (refused, host not found): then nothing reached Paystack. A charge whose
// answer never came may have reached the customer's phone, so it is not
// repeated: the cashier is told to look at the phone, and the attempt's
// reference stays checkable.
#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "services/payments/ChargeConfirmation.h"
#include "services/payments/IntegrationGateway.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace solvanta {

namespace {

// Paystack wants an e-mail for every charge; a customer without one gets an
// address built on their number at a domain that receives no mail.
constexpr char kPlaceholderMailDomain[] = "customers.solvanta.invalid";

const QStringList &acceptedChargeStates()
{
    static const QStringList states{QStringLiteral("pay_offline"), QStringLiteral("pending"), QStringLiteral("ongoing"),
                                    QStringLiteral("success"), QStringLiteral("send_otp")};
    return states;
}

QString chargeReference()
{
    return QStringLiteral("SD-MP-%1-%2")
        .arg(QDateTime::currentSecsSinceEpoch())
        .arg(VaultCore::newUuid().left(6).toUpper());
}

QString firstText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &v : values) {
        const QString text = v.toVariant().toString().trimmed();
        if (!text.isEmpty()) return text;
    }
    return QString();
}

// A "success" is this charge's payment only when Paystack states it for this
// reference, as a number of subunits equal to the charge, in the charge's
// currency: the charge's own answer and its verification alike.
bool chargeConfirmed(const QJsonObject &data, const QString &reference, double expectedAmount,
                     const QString &expectedCurrency, QString *why)
{
    return answerNamesCharge({data.value(QStringLiteral("reference")), data.value(QStringLiteral("amount")),
                              data.value(QStringLiteral("currency")), 1},
                             {reference, expectedAmount, expectedCurrency}, QStringLiteral("Paystack"), why);
}

} // namespace

void IntegrationGateway::paystackPrompt(const QString &secret, double amount, const QString &currency,
                                        const QString &phone, const QString &email, const QString &description,
                                        int attempt, ChargeCallback callback)
{
    const QString reference = chargeReference();
    QString payer = email.trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        payer = phone + QLatin1Char('@') + QLatin1String(kPlaceholderMailDomain);
    const QString money = chargeCurrency(currency);
    const QJsonObject body{
        {QStringLiteral("amount"), qint64(std::llround(amount * 100.0))},
        {QStringLiteral("email"), payer},
        {QStringLiteral("currency"), money},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("mobile_money"),
         QJsonObject{{QStringLiteral("phone"), QStringLiteral("+") + phone}, {QStringLiteral("provider"), QStringLiteral("mpesa")}}},
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("custom_fields"),
                      QJsonArray{QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Payment Description")},
                                             {QStringLiteral("variable_name"), QStringLiteral("description")},
                                             {QStringLiteral("value"), description}}}}}}};
    QNetworkRequest request{QUrl(partyUrl(ServiceParty::Paystack) + QStringLiteral("/charge"))};
    request.setRawHeader("Authorization", "Bearer " + secret.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact), kChargeTimeoutMs, {secret},
         [this, secret, amount, currency, phone, email, description, attempt, reference,
          callback](const GatewayReply &reply) {
             if (reply.neverOpened && attempt == 0) {
                 paystackPrompt(secret, amount, currency, phone, email, description, 1, callback);
                 return;
             }
             MpesaChargeResult result;
             if (!reply.refusal.isEmpty()) {
                 result.message = reply.refusal;
                 if (callback) callback(result);
                 return;
             }
             if (reply.timedOut) {
                 result.reference = reference;
                 result.status = QStringLiteral("pending");
                 result.message =
                     QStringLiteral("No answer from Paystack — check the customer's phone before sending again.");
                 if (callback) callback(result);
                 return;
             }
             const bool rootOk = reply.json.value(QStringLiteral("status")).toBool(false);
             const QJsonObject data = reply.json.value(QStringLiteral("data")).toObject();
             // Checked later by the reference it was sent with, whatever
             // the answer names.
             result.reference = reference;
             result.status = data.value(QStringLiteral("status")).toVariant().toString().trimmed().toLower();
             result.displayText = firstText({data.value(QStringLiteral("display_text")), reply.json.value(QStringLiteral("message"))});
             // Paid or sent only on a 2xx answer that says so; paid at once
             // only when the answer names this very charge.
             if (reply.transportOk() && rootOk && acceptedChargeStates().contains(result.status)) {
                 result.success = true;
                 if (result.status == QLatin1String("success")) {
                     result.completed = chargeConfirmed(data, reference, amount, currency, &result.message);
                     result.unconfirmed = !result.completed;
                 }
                 if (result.displayText.isEmpty())
                     result.displayText =
                         QStringLiteral("M-Pesa prompt sent! Ask the customer to enter their M-Pesa PIN on their phone.");
             } else {
                 result.message = firstText({data.value(QStringLiteral("message")), data.value(QStringLiteral("gateway_response")),
                                             reply.json.value(QStringLiteral("message"))});
                 if (!result.message.isEmpty()) {
                     if (reply.status >= 400) result.message += QStringLiteral(" (HTTP %1)").arg(reply.status);
                 } else if (!reply.networkError.trimmed().isEmpty()) {
                     result.message = QStringLiteral("Network error connecting to Paystack: %1. Click Retry.")
                                          .arg(reply.networkError.trimmed());
                 } else if (reply.status < 1) {
                     result.message = QStringLiteral("Paystack M-Pesa STK prompt failed. Click Retry or verify your "
                                                     "M-Pesa channel activation in Settings.");
                 } else {
                     result.message =
                         QStringLiteral("Paystack returned HTTP %1 with an empty response. Click Retry.").arg(reply.status);
                 }
                 result.displayText.clear();
             }
             if (callback) callback(result);
         });
}

void IntegrationGateway::paystackVerify(const QString &reference, const QString &secret, double expectedAmount,
                                        const QString &expectedCurrency, StatusCallback callback)
{
    const QString url = partyUrl(ServiceParty::Paystack) + QStringLiteral("/transaction/verify/") +
                        QString::fromLatin1(QUrl::toPercentEncoding(reference));
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setRawHeader("Authorization", "Bearer " + secret.toUtf8());
    request.setRawHeader("Accept", "application/json");
    send("GET", request, QByteArray(), kPaystackVerifyTimeoutMs, {secret},
         [reference, expectedAmount, expectedCurrency, callback](const GatewayReply &reply) {
        MpesaVerifyResult result;
        const QJsonObject data = reply.json.value(QStringLiteral("data")).toObject();
        result.ok = reply.transportOk() && reply.json.value(QStringLiteral("status")) == QJsonValue(true);
        const QJsonValue state = data.value(QStringLiteral("status"));
        result.status = state.isString() ? state.toString().trimmed().toLower() : QStringLiteral("pending");
        if (result.ok) {
            result.paid = result.status == QLatin1String("success") &&
                          chargeConfirmed(data, reference, expectedAmount, expectedCurrency, &result.message);
            result.unconfirmed = result.status == QLatin1String("success") && !result.paid;
            result.failed = result.status == QLatin1String("failed") || result.status == QLatin1String("abandoned") ||
                            result.status == QLatin1String("reversed");
        }
        result.receiptNumber = data.value(QStringLiteral("receipt_number")).toVariant().toString().trimmed();
        if (result.receiptNumber.isEmpty()) {
            const QJsonValue ref = data.value(QStringLiteral("reference"));
            result.receiptNumber = ref.isString() && !ref.toString().trimmed().isEmpty() ? ref.toString().trimmed() : reference;
        }
        const QJsonValue channel = data.value(QStringLiteral("channel"));
        result.channel = channel.isString() ? channel.toString() : QStringLiteral("mobile_money");
        const QJsonValue gatewayResponse = data.value(QStringLiteral("gateway_response"));
        if (result.message.isEmpty())
            result.message = gatewayResponse.isString() ? gatewayResponse.toString()
                                                        : reply.json.value(QStringLiteral("message")).toVariant().toString();
        if (result.message.isEmpty() && !reply.answered()) result.message = reply.failureText();
        if (callback) callback(result);
    });
}

} // namespace solvanta
