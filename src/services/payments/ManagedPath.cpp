// The maker's managed gateway: the cloud sends the prompt and reports on it
// for a workspace signed in to the cloud; the shop needs no keys of its own.
#include "services/cloud/ApiClient.h"
#include "services/payments/ChargeConfirmation.h"
#include "services/payments/IntegrationGateway.h"

#include <QPointer>

namespace solvanta {

void IntegrationGateway::managedPrompt(double amount, const QString &currency, const QString &phone,
                                       const QString &description, ChargeCallback callback)
{
    const QJsonObject body{
        {QStringLiteral("provider"), QStringLiteral("mpesa")},
        {QStringLiteral("payment_method"), QStringLiteral("mpesa_stk")},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("currency"), currency.isEmpty() ? QStringLiteral("KES") : currency},
        {QStringLiteral("phone_number"), phone},
        {QStringLiteral("description"), description.isEmpty() ? QStringLiteral("POS M-Pesa Payment") : description}};
    QPointer<IntegrationGateway> self(this);
    m_api->post(QStringLiteral("/payments/initiate"), body, [self, callback](const ApiResponse &response) {
        // Once the gateway is gone (sign-out) no one is waiting.
        if (!self) return;
        MpesaChargeResult result;
        const QJsonObject &json = response.json;
        if (response.ok && json.value(QStringLiteral("success")).toBool(false)) {
            result.success = true;
            result.reference = json.value(QStringLiteral("provider_ref")).toVariant().toString().trimmed();
            if (result.reference.isEmpty())
                result.reference = json.value(QStringLiteral("reference")).toVariant().toString().trimmed();
            result.status = QStringLiteral("pending");
            const QJsonValue text = json.value(QStringLiteral("display_text"));
            result.displayText = text.isString() ? text.toString()
                                                 : QStringLiteral("M-Pesa PIN prompt sent to customer phone. Waiting for "
                                                                  "confirmation...");
            if (json.value(QStringLiteral("settlement_mode")).toString() == QLatin1String("platform_wallet"))
                result.displayText += QStringLiteral(" (Solvanta Shop Wallet)");
        } else if (response.unanswered) {
            // The cloud may have sent the prompt: it is never sent again here.
            result.status = QStringLiteral("pending");
            result.message = QString::fromUtf8(kMpesaPromptSilenceText);
        } else {
            const QJsonValue message = json.value(QStringLiteral("message"));
            if (message.isString())
                result.message = message.toString();
            else if (!response.error.isEmpty())
                result.message = response.error;
            else
                result.message = QStringLiteral("Could not initiate M-Pesa STK Push. Check customer phone number or "
                                                "use M-Pesa Manual.");
        }
        if (callback) callback(result);
    });
}

void IntegrationGateway::managedVerify(const QString &reference, double expectedAmount, const QString &expectedCurrency,
                                       StatusCallback callback)
{
    const QJsonObject body{{QStringLiteral("provider"), QStringLiteral("mpesa")},
                           {QStringLiteral("provider_ref"), reference}};
    QPointer<IntegrationGateway> self(this);
    m_api->post(QStringLiteral("/payments/verify"), body, [self, reference, expectedAmount, expectedCurrency,
                                                               callback](const ApiResponse &response) {
        if (!self) return;
        MpesaVerifyResult result;
        const QJsonObject &json = response.json;
        result.ok = response.ok;
        const QJsonValue state = json.value(QStringLiteral("status"));
        result.status = state.isString() ? state.toString().trimmed().toLower() : QStringLiteral("pending");
        // Settled only by a 2xx answer; an error answer leaves it pending.
        if (response.ok) {
            static const QStringList paid{QStringLiteral("cleared"), QStringLiteral("success"), QStringLiteral("paid")};
            static const QStringList failed{QStringLiteral("failed"), QStringLiteral("cancelled"),
                                            QStringLiteral("abandoned"), QStringLiteral("reversed")};
            // "paid" beside a refusal ("success" false, or an error) is no
            // confirmation: asked again later.
            const QJsonValue success = json.value(QStringLiteral("success"));
            const QJsonValue error = json.value(QStringLiteral("error"));
            const bool refused =
                (success.isBool() && !success.toBool()) ||
                (error.isString() ? !error.toString().trimmed().isEmpty()
                                  : !(error.isUndefined() || error.isNull() || error == QJsonValue(false)));
            // Paid only for this charge: its reference, amount (in major
            // units, as it was sent) and currency named in the answer.
            const QJsonValue named = json.contains(QStringLiteral("provider_ref")) ? json.value(QStringLiteral("provider_ref"))
                                                                                 : json.value(QStringLiteral("reference"));
            QString why;
            const bool says = paid.contains(result.status) && !refused;
            result.paid = says && answerNamesCharge({named, json.value(QStringLiteral("amount")),
                                                     json.value(QStringLiteral("currency")), 100},
                                                    {reference, expectedAmount, expectedCurrency},
                                                    QStringLiteral("Solvanta Managed Payments"), &why);
            result.unconfirmed = says && !result.paid;
            result.failed = failed.contains(result.status);
            if (result.unconfirmed) result.message = why;
        }
        result.receiptNumber = json.value(QStringLiteral("receipt_number")).toVariant().toString().trimmed();
        if (result.receiptNumber.isEmpty()) result.receiptNumber = reference;
        result.channel = QStringLiteral("mobile_money");
        const QJsonValue message = json.value(QStringLiteral("message"));
        if (!result.unconfirmed) result.message = message.isString() ? message.toString() : response.error;
        if (callback) callback(result);
    });
}

} // namespace solvanta
