// The cloud's copy of the shop's SMS account and verified payment keys, and
// the customers' replies the cloud has received. Both need a cloud sign-in:
// the keys never go to the desk's own offline sessions' server, and payment
// keys that were never verified never leave the machine.
#include "data/VaultDatabase.h"
#include "records/CustomerMessages.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"

#include <QJsonArray>
#include <QPointer>

namespace solvanta {

// Posts each stored account in a request of its own, so one that is incomplete does not hold back
// the others. No answer is looked at here, and the caller is not told how the posts went.
void IntegrationGateway::syncIntegrationsToCloud()
{
    if (!hasCloudSession()) return;
    const auto post = [this](const QString &channel, const QString &provider, bool active, const QJsonObject &credentials) {
        m_api->post(QStringLiteral("/integrations"),
                    QJsonObject{{QStringLiteral("channel"), channel},
                                {QStringLiteral("provider"), provider},
                                {QStringLiteral("is_active"), active},
                                {QStringLiteral("credentials"), credentials}},
                    {});
    };
    const MspaceSmsConfig sms = loadMspaceSmsConfig();
    // The SMS account needs a username and a key, but no verification as the payment keys below
    // do. An account that is switched off is still posted, with is_active false.
    if (!sms.username.isEmpty() && !sms.api_key.isEmpty())
        post(QStringLiteral("sms"), QStringLiteral("mspace"), sms.enabled,
             QJsonObject{{QStringLiteral("username"), sms.username},
                         {QStringLiteral("sender_id"), sms.sender_id},
                         {QStringLiteral("api_key"), sms.api_key}});
    const PaystackConfig paystack = loadPaystackConfig();
    if (!paystack.secret_key.isEmpty() && isPaystackVerifiedForKeys(paystack))
        post(QStringLiteral("payment"), QStringLiteral("paystack"), paystack.enabled,
             QJsonObject{{QStringLiteral("public_key"), paystack.public_key},
                         {QStringLiteral("secret_key"), paystack.secret_key}});
    const DarajaConfig daraja = loadDarajaConfig();
    // Only the consumer key and secret must be filled in before the verification check; the other
    // fields go as stored, blank ones included.
    if (!daraja.consumer_key.isEmpty() && !daraja.consumer_secret.isEmpty() && isDarajaVerifiedForKeys(daraja))
        post(QStringLiteral("payment"), QStringLiteral("mpesa"), daraja.enabled,
             QJsonObject{{QStringLiteral("consumer_key"), daraja.consumer_key},
                         {QStringLiteral("consumer_secret"), daraja.consumer_secret},
                         {QStringLiteral("shortcode"), daraja.shortcode},
                         {QStringLiteral("passkey"), daraja.passkey},
                         {QStringLiteral("transaction_type"), daraja.transaction_type},
                         {QStringLiteral("callback_url"), daraja.callback_url},
                         {QStringLiteral("is_sandbox"), daraja.is_sandbox}});
}

// Zero is reported for no session, a failed request and a closed vault alike, so the callback
// cannot tell these from an answer that brought nothing to file.
void IntegrationGateway::pullInboundFeedbackFromCloud(CountCallback callback)
{
    if (!hasCloudSession()) {
        if (callback) callback(0);
        return;
    }
    // The gateway may be destroyed while the request is under way. The guarded pointer is then
    // null, and the handler returns before it touches the vault, without running the callback.
    QPointer<IntegrationGateway> self(this);
    m_api->get(QStringLiteral("/integrations/feedback"), {}, [self, callback](const ApiResponse &response) {
        if (!self) return;
        // The vault is checked when the answer arrives, not when the request leaves, because it
        // may be closed in between.
        if (!response.ok || !self->vaultOpen()) {
            if (callback) callback(0);
            return;
        }
        // Replies are filed under the tenant that is current now; no tenant is read from the
        // answer.
        const QString tenant = self->m_vault->currentTenantId();
        const QJsonArray data = response.json.value(QStringLiteral("data")).toArray();
        std::vector<CustomerFeedback> items;
        items.reserve(std::size_t(data.size()));
        // A missing value or one of another type gives the fallback, while an empty text is kept
        // as it is.
        const auto text = [](const QJsonObject &o, const char *key, const QString &fallback) {
            const QJsonValue v = o.value(QLatin1String(key));
            return v.isString() ? v.toString() : fallback;
        };
        for (const QJsonValue &value : data) {
            const QJsonObject o = value.toObject();
            CustomerFeedback f;
            f.id = text(o, "id", QString());
            // An entry without a text id is skipped, and a numeric id counts as none.
            if (f.id.isEmpty()) continue;
            f.tenant_id = tenant;
            f.customer_name = text(o, "customer_name", QStringLiteral("Customer Reply"));
            f.customer_phone = text(o, "customer_phone", QString());
            f.customer_email = text(o, "customer_email", QString());
            f.channel = text(o, "channel", QStringLiteral("sms"));
            f.sentiment = text(o, "sentiment", QStringLiteral("neutral"));
            const QJsonValue rating = o.value(QStringLiteral("rating"));
            const double r = rating.toDouble(5);
            // Only a whole JSON number is taken: 4 gives 4, while 4.5, the text "4" or no rating
            // gives 5.
            f.rating = rating.isDouble() && r == double(int(r)) ? int(r) : 5;
            f.message = text(o, "message", QString());
            f.created_at = text(o, "created_at", QString());
            f.direction = QStringLiteral("inbound");
            items.push_back(std::move(f));
        }
        const int filed = self->m_vault->fileInboundFeedback(items);
        if (callback) callback(filed);
    });
}

} // namespace solvanta
