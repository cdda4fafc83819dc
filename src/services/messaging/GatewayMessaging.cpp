// SMS and balance through MSpace, WhatsApp through its Cloud API (or the
// click-to-chat link), e-mail through MSpace, the cloud's mail relay or the
// desktop's mail program.
//
// Sent means sent: a 2xx answer that carries an "error", or a WhatsApp
// answer without a message id, is a failure with its text; a link handed to
// the desktop is reported as opened, never as sent.
#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "services/messaging/MessageTemplates.h"
#include "services/payments/IntegrationGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace solvanta {

namespace {

constexpr char kNoReplySender[] = "no-reply@solvanta.app";

QNetworkRequest jsonRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void report(const MessageCallback &callback, bool ok, const QString &reference, const QString &error)
{
    if (callback) callback(ok, ok ? reference : QString(), ok ? QString() : error);
}

// A link for the desktop with its query items, each encoded in full.
QUrl desktopLink(const QString &base, std::initializer_list<std::pair<const char *, QString>> items)
{
    QUrl link(base);
    QUrlQuery query;
    for (const auto &[name, value] : items)
        query.addQueryItem(QLatin1String(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    link.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return link;
}

// A link handed to the desktop is opened, never sent; a desktop that cannot
// open it is a failure.
void reportOpened(bool opened, const QString &reference, const QString &unavailable, const MessageCallback &callback)
{
    if (opened)
        report(callback, true, reference, QString());
    else
        report(callback, false, QString(), unavailable);
}

// A 2xx answer that still says something went wrong.
QString errorInAnswer(const QJsonObject &json)
{
    const QJsonValue error = json.value(QStringLiteral("error"));
    if (error.isString() && !error.toString().trimmed().isEmpty()) return error.toString().trimmed();
    if (error.isObject()) {
        const QString message = error.toObject().value(QStringLiteral("message")).toString().trimmed();
        return message.isEmpty() ? QStringLiteral("The service reported an error.") : message;
    }
    if (error.isBool() && error.toBool()) {
        const QString message = json.value(QStringLiteral("message")).toString().trimmed();
        return message.isEmpty() ? QStringLiteral("The service reported an error.") : message;
    }
    return QString();
}

} // namespace

void IntegrationGateway::sendSms(const QString &phone, const QString &message, MessageCallback callback)
{
    const MspaceSmsConfig config = loadMspaceSmsConfig();
    const QString recipient = normalizePhoneNumber(phone, countryCode());
    if (recipient.isEmpty()) {
        report(callback, false, QString(), QStringLiteral("Invalid customer phone number."));
        return;
    }
    if (const QString missing = missingSmsSettings(config, QStringLiteral("SMS not sent"));
        !missing.isEmpty()) {
        report(callback, false, QString(), missing);
        return;
    }
    QNetworkRequest request = jsonRequest(partyUrl(ServiceParty::Mspace) + QStringLiteral("/smsapi/v2/sendtext"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("apikey", config.api_key.trimmed().toUtf8());
    send("POST", request, compact(buildMspaceSmsPayload(config, recipient, message)), kSmsSendTimeoutMs,
         {config.api_key}, [callback](const GatewayReply &reply) {
             if (!reply.refusal.isEmpty()) {
                 report(callback, false, QString(), reply.refusal);
                 return;
             }
             if (!reply.transportOk()) {
                 QString error = QString::fromUtf8(reply.body).trimmed();
                 const QJsonValue e = reply.json.value(QStringLiteral("error"));
                 const QJsonValue m = reply.json.value(QStringLiteral("message"));
                 if (e.isString())
                     error = e.toString();
                 else if (m.isString())
                     error = m.toString();
                 if (error.isEmpty() && !reply.networkError.isEmpty()) error = reply.networkError + QLatin1Char('.');
                 if (error.isEmpty())
                     error = QStringLiteral("MSpace SMS request failed (HTTP %1)").arg(reply.status);
                 report(callback, false, QString(), error);
                 return;
             }
             if (const QString error = errorInAnswer(reply.json); !error.isEmpty()) {
                 report(callback, false, QString(), error);
                 return;
             }
             QString reference = QStringLiteral("Sent");
             if (!reply.json.isEmpty()) {
                 const QJsonValue list = reply.json.value(QStringLiteral("message"));
                 if (list.isArray() && !list.toArray().isEmpty()) {
                     const QJsonObject first = list.toArray().first().toObject();
                     if (first.value(QStringLiteral("messageId")).isString())
                         reference = first.value(QStringLiteral("messageId")).toString();
                     else if (first.value(QStringLiteral("statusDescription")).isString())
                         reference = first.value(QStringLiteral("statusDescription")).toString();
                     else
                         reference = QStringLiteral("Sent via MSpace");
                 } else {
                     const QJsonValue id = reply.json.value(QStringLiteral("messageId"));
                     reference = id.isString() ? id.toString() : QStringLiteral("Sent via MSpace");
                 }
             }
             report(callback, true, reference, QString());
         });
}

void IntegrationGateway::checkMspaceSmsBalance(MessageCallback callback)
{
    const MspaceSmsConfig config = loadMspaceSmsConfig();
    if (const QString missing = missingSmsSettings(config, QStringLiteral("SMS balance not checked"), false);
        !missing.isEmpty()) {
        report(callback, false, QString(), missing);
        return;
    }
    QNetworkRequest request = jsonRequest(partyUrl(ServiceParty::Mspace) + QStringLiteral("/smsapi/v2/balance"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("apikey", config.api_key.trimmed().toUtf8());
    send("POST", request, compact(QJsonObject{{QStringLiteral("username"), config.username.trimmed()}}),
         kSmsBalanceTimeoutMs, {config.api_key}, [callback](const GatewayReply &reply) {
             if (!reply.refusal.isEmpty()) {
                 report(callback, false, QString(), reply.refusal);
                 return;
             }
             if (!reply.transportOk()) {
                 QString error = QString::fromUtf8(reply.body).trimmed();
                 const QJsonValue e = reply.json.value(QStringLiteral("error"));
                 if (e.isString() && !e.toString().trimmed().isEmpty()) error = e.toString().trimmed();
                 if (error.isEmpty())
                     error = QStringLiteral("Unable to verify MSpace balance (check Username & API Key).");
                 report(callback, false, QString(), error);
                 return;
             }
             if (const QString error = errorInAnswer(reply.json); !error.isEmpty()) {
                 report(callback, false, QString(), error);
                 return;
             }
             QString balance = QString::fromUtf8(reply.body).trimmed();
             if (reply.json.contains(QStringLiteral("balance"))) {
                 const double units = reply.json.value(QStringLiteral("balance")).toVariant().toDouble();
                 balance = QString::number(units, 'f', 0) + QStringLiteral(" SMS units");
             } else if (reply.json.contains(QStringLiteral("smsBalance"))) {
                 balance = reply.json.value(QStringLiteral("smsBalance")).toVariant().toString() +
                           QStringLiteral(" SMS units");
             }
             report(callback, true, balance, QString());
         });
}

void IntegrationGateway::sendWhatsApp(const QString &phone, const QString &message, bool allowFallback,
                                      MessageCallback callback)
{
    const WhatsAppConfig config = loadWhatsAppConfig();
    const QString recipient = normalizePhoneNumber(phone, countryCode());
    if (recipient.isEmpty()) {
        report(callback, false, QString(), QStringLiteral("Invalid WhatsApp phone number."));
        return;
    }
    const QString phoneId = config.phone_number_id.trimmed();
    const QString token = config.access_token.trimmed();
    if (!phoneId.isEmpty() && !token.isEmpty()) {
        QNetworkRequest request =
            jsonRequest(partyUrl(ServiceParty::WhatsApp) + QStringLiteral("/v19.0/") +
                        QString::fromLatin1(QUrl::toPercentEncoding(phoneId)) + QStringLiteral("/messages"));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        const QJsonObject body{{QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
                               {QStringLiteral("recipient_type"), QStringLiteral("individual")},
                               {QStringLiteral("to"), recipient},
                               {QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), QJsonObject{{QStringLiteral("preview_url"), false},
                                                                    {QStringLiteral("body"), message}}}};
        send("POST", request, compact(body), kWhatsAppTimeoutMs, {token}, [callback](const GatewayReply &reply) {
            if (!reply.refusal.isEmpty()) {
                report(callback, false, QString(), reply.refusal);
                return;
            }
            const QJsonValue error = reply.json.value(QStringLiteral("error"));
            if (!reply.transportOk()) {
                const QJsonValue message = error.toObject().value(QStringLiteral("message"));
                QString text = message.isString() ? message.toString() : QStringLiteral("WhatsApp API request failed.");
                if (!message.isString() && !reply.networkError.isEmpty())
                    text += QStringLiteral(" ") + reply.networkError + QLatin1Char('.');
                report(callback, false, QString(), text);
                return;
            }
            if (const QString text = errorInAnswer(reply.json); !text.isEmpty()) {
                report(callback, false, QString(), text);
                return;
            }
            const QJsonValue id =
                reply.json.value(QStringLiteral("messages")).toArray().first().toObject().value(QStringLiteral("id"));
            if (!id.isString() || id.toString().trimmed().isEmpty()) {
                // Without a message id WhatsApp has not taken the message.
                report(callback, false, QString(),
                       QStringLiteral("WhatsApp did not confirm the message (no message id in its answer)."));
                return;
            }
            report(callback, true, id.toString(), QString());
        });
        return;
    }
    if (allowFallback) {
        reportOpened(
            openLink(desktopLink(QStringLiteral("https://wa.me/") + recipient, {{"text", message}})),
            QStringLiteral("Opened in WhatsApp"),
            QStringLiteral("Could not open WhatsApp on this computer. Enter the WhatsApp Phone Number ID "
                           "and Access Token in %1 to send directly.")
                .arg(QLatin1String(kWhatsAppSettingsPlace)),
            callback);
        return;
    }
    report(callback, false, QString(),
           QStringLiteral(
               "WhatsApp message not sent: enter the WhatsApp Phone Number ID and Access Token in %1.")
               .arg(QLatin1String(kWhatsAppSettingsPlace)));
}

void IntegrationGateway::sendEmail(const QString &to, const QString &subject, const QString &body,
                                   MessageCallback callback)
{
    if (to.isEmpty() || !to.contains(QLatin1Char('@'))) {
        report(callback, false, QString(), QStringLiteral("Invalid recipient email address."));
        return;
    }
    const EmailConfig config = loadEmailConfig();
    const QString recipient = to.trimmed();
    const QString key = config.api_key.trimmed();
    if (!key.isEmpty()) {
        QString endpoint = config.api_endpoint.trimmed();
        if (endpoint.isEmpty()) endpoint = partyUrl(ServiceParty::Mspace) + QStringLiteral("/v1/email/send");
        QNetworkRequest request = jsonRequest(endpoint);
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
        request.setRawHeader("apikey", key.toUtf8());
        const QString from = config.from_email.trimmed();
        const QString fromName = config.from_name.trimmed();
        const QJsonObject payload{
            {QStringLiteral("to"), recipient},
            {QStringLiteral("from"), from.isEmpty() ? QLatin1String(kNoReplySender) : from},
            {QStringLiteral("from_name"), fromName.isEmpty() ? QStringLiteral("Solvanta Desk") : fromName},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("html"), body}};
        send("POST", request, compact(payload), kEmailTimeoutMs, {key}, [callback](const GatewayReply &reply) {
            if (!reply.refusal.isEmpty()) {
                report(callback, false, QString(), reply.refusal);
                return;
            }
            if (!reply.transportOk()) {
                QString text = QString::fromUtf8(reply.body).left(180);
                if (text.trimmed().isEmpty() && !reply.networkError.isEmpty()) text = reply.networkError + QLatin1Char('.');
                report(callback, false, QString(), text);
                return;
            }
            if (const QString text = errorInAnswer(reply.json); !text.isEmpty()) {
                report(callback, false, QString(), text.left(180));
                return;
            }
            report(callback, true, QStringLiteral("Email Dispatched"), QString());
        });
        return;
    }
    if (hasCloudSession()) {
        QPointer<IntegrationGateway> self(this);
        const QJsonObject payload{{QStringLiteral("channel"), QStringLiteral("email")},
                                  {QStringLiteral("to"), recipient},
                                  {QStringLiteral("subject"), subject},
                                  {QStringLiteral("message"), body}};
        m_api->post(QStringLiteral("/integrations/dispatch-message"), payload,
                    [self, callback](const ApiResponse &response) {
                        if (!self) return;
                        QString error = response.ok ? errorInAnswer(response.json) : response.error;
                        if (response.ok && error.isEmpty()) {
                            report(callback, true, QStringLiteral("Sent via Solvanta Cloud Mail"), QString());
                            return;
                        }
                        if (error.isEmpty()) error = QStringLiteral("Cloud email relay failed.");
                        report(callback, false, QString(), error);
                    });
        return;
    }
    reportOpened(
        openLink(desktopLink(QStringLiteral("mailto:") + recipient, {{"subject", subject}, {"body", body}})),
        QStringLiteral("Opened in Mail App"),
        QStringLiteral("Could not open a mail program on this computer. Enter an e-mail API key in %1 "
                       "or sign in to Solvanta Cloud to send e-mail.")
            .arg(QLatin1String(kEmailSettingsPlace)),
        callback);
}

} // namespace solvanta
