// Lipa na M-Pesa Online through Safaricom Daraja with the shop's own keys:
// an OAuth token, the STK push and the STK query. Daraja posts its own
// result to the callback URL, never to this program, so the till learns the
// outcome by asking.
#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "services/ServiceAddress.h"
#include "services/payments/ChargeConfirmation.h"
#include "services/payments/IntegrationGateway.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace solvanta {

namespace {

// A kept token is dropped this long before Daraja's own expiry, so a request
// never leaves with a token that runs out on the way.
constexpr qint64 kTokenMarginMs = 60 * 1000;

// Milliseconds since the first call, meaningful only against each other within one run. Token
// expiry is measured on this clock, not the time of day, so setting the machine's clock does not
// stretch or cut a kept token's life.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Identifies the keys a kept token was issued for, as a hash, so the cache can compare them
// without holding the secrets themselves. The sandbox or live word is part of it, so switching the
// environment misses the cache even with the same keys. The separator keeps "ab" with "c" apart
// from "a" with "bc".
QString tokenKeys(const DarajaConfig &c)
{
    const QString text = (c.is_sandbox ? QStringLiteral("sandbox") : QStringLiteral("live")) + QLatin1Char('\x1f') +
                         c.consumer_key.trimmed() + QLatin1Char('\x1f') + c.consumer_secret.trimmed();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString darajaBase(VaultDatabase *vault, const DarajaConfig &c)
{
    return serviceBaseUrl(vault, c.is_sandbox ? ServiceParty::DarajaSandbox : ServiceParty::DarajaLive);
}

QStringList darajaSecrets(const DarajaConfig &c)
{
    return {c.consumer_key, c.consumer_secret, c.passkey};
}

// Lets a code be compared as text whether it comes as "0" or as the number 0. Fifteen significant
// digits keep whole numbers up to that length out of exponent form, so 1032 gives "1032". A null
// or missing value gives an empty text, which the callers take as absent.
QString textOf(const QJsonValue &v)
{
    if (v.isString()) return v.toString().trimmed();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
    return v.toVariant().toString().trimmed();
}

// Daraja's published scheme: base64 of shortcode + passkey + timestamp.
QJsonObject signedBody(const DarajaConfig &c)
{
    // The clock is read once because the password is built from the same timestamp that is sent
    // beside it; two readings could fall in different seconds and disagree.
    const QString timestamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString shortcode = c.shortcode.trimmed();
    const QString password =
        QString::fromLatin1((shortcode + c.passkey.trimmed() + timestamp).toUtf8().toBase64());
    return QJsonObject{{QStringLiteral("BusinessShortCode"), shortcode},
                       {QStringLiteral("Password"), password},
                       {QStringLiteral("Timestamp"), timestamp}};
}

QNetworkRequest bearerRequest(const QString &url, const QString &token)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

// "SD" and at most eight characters of a new UUID make ten at most, so the cut at twelve takes
// nothing off. Each push gets a new one, including a push repeated after a refused token.
QString accountReference()
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9-]"));
    QString ref = QStringLiteral("SD") + VaultCore::newUuid().left(8).toUpper();
    ref = ref.trimmed().remove(outside);
    if (ref.isEmpty()) ref = QStringLiteral("SolvantaPOS");
    return ref.left(12);
}

// Whole shillings, never below one: the amount is taken to the cent first so
// that a sum like 300.0000000001 is not charged as 301.
int darajaAmount(double amount)
{
    // 300.004 rounds to 300.00 and is charged as 300, 300.01 stays above the whole shilling and is
    // charged as 301, and 0 is raised to 1.
    const double cents = std::round(amount * 100.0) / 100.0;
    return std::max(1, int(std::ceil(cents)));
}

} // namespace

// Hands `next` a token from the cache or from a new exchange, and its last argument tells which,
// so that the caller knows whether a 401 may just mean a stale token. An empty token means the
// exchange failed, and the reply then carries what is known of the reason.
void IntegrationGateway::darajaToken(const DarajaConfig &config, int timeoutMs, bool dropConnections,
                                     TokenHandler next)
{
    Q_UNUSED(dropConnections) // every exchange has a connection of its own
    const QString keys = tokenKeys(config);
    // The kept token serves only for the same keys and environment and before its shortened
    // expiry. On a hit `next` runs before this function returns, so a caller must not count on it
    // running later.
    if (m_darajaToken.keys == keys && !m_darajaToken.token.isEmpty() &&
        monotonicMs() < m_darajaToken.expiresAtMs) {
        next(GatewayReply(), m_darajaToken.token, true);
        return;
    }
    const QString basic = config.consumer_key.trimmed() + QLatin1Char(':') + config.consumer_secret.trimmed();
    QNetworkRequest request{
        QUrl(darajaBase(m_vault, config) + QStringLiteral("/oauth/v1/generate?grant_type=client_credentials"))};
    request.setRawHeader("Authorization", "Basic " + basic.toUtf8().toBase64());
    request.setRawHeader("Accept", "application/json");
    send("GET", request, QByteArray(), timeoutMs, darajaSecrets(config),
         [this, keys, next](const GatewayReply &reply) {
             const QString token = textOf(reply.json.value(QStringLiteral("access_token")));
             if (!reply.transportOk() || token.isEmpty()) {
                 next(reply, QString(), false);
                 return;
             }
             // Read through a variant so that both "3599" and 3599 are understood. With the margin
             // taken off, 3599 seconds are kept as 3539. A missing lifetime reads as 0 and, like
             // one of 60 seconds or less, leaves the cache as it was; the token still serves this
             // one request.
             const qint64 lifetimeS = reply.json.value(QStringLiteral("expires_in")).toVariant().toLongLong();
             if (lifetimeS * 1000 > kTokenMarginMs) {
                 // `keys` was taken when the exchange began, so the token is filed under the keys
                 // that earned it even if the settings have changed since.
                 m_darajaToken.keys = keys;
                 m_darajaToken.token = token;
                 m_darajaToken.expiresAtMs = monotonicMs() + lifetimeS * 1000 - kTokenMarginMs;
             }
             next(reply, token, false);
         });
}

// Gets a token, signs the push and reports whether Daraja accepted it. Success here means that the
// prompt was accepted, not that it was paid: the status is "pending", and the reference is the
// CheckoutRequestID that darajaQuery needs to ask for the outcome.
void IntegrationGateway::darajaPrompt(double amount, const QString &phone, const QString &description,
                                      const DarajaConfig &config, ChargeCallback callback)
{
    darajaToken(config, kDarajaCheckTimeoutMs, true,
                [this, amount, phone, description, config, callback](const GatewayReply &failure, const QString &token,
                                                                     bool cached) {
        if (token.isEmpty()) {
            MpesaChargeResult result;
            const QJsonValue message = failure.json.value(QStringLiteral("errorMessage"));
            result.message = message.isString() ? message.toString()
                                                : QStringLiteral("Safaricom Daraja authentication failed. Re-verify "
                                                                 "your Daraja keys in Settings.");
            // A refusal set on the reply replaces both Daraja's own message and the fixed text.
            if (!failure.refusal.isEmpty()) result.message = failure.refusal;
            if (callback) callback(result);
            return;
        }
        // Signed only once the token is there, so the timestamp does not age while the token is
        // fetched, and a repeated push is signed anew.
        QJsonObject body = signedBody(config);
        // Only this exact spelling selects buy goods; a blank or any other value goes out as a pay
        // bill.
        body.insert(QStringLiteral("TransactionType"),
                    config.transaction_type.trimmed() == QLatin1String("CustomerBuyGoodsOnline")
                        ? QStringLiteral("CustomerBuyGoodsOnline")
                        : QStringLiteral("CustomerPayBillOnline"));
        body.insert(QStringLiteral("Amount"), darajaAmount(amount));
        // The same normalised number is both the payer and the phone that gets the prompt.
        const QString party = normalizePhoneNumber(phone, QStringLiteral("KE"));
        body.insert(QStringLiteral("PartyA"), party);
        body.insert(QStringLiteral("PartyB"), config.shortcode.trimmed());
        body.insert(QStringLiteral("PhoneNumber"), party);
        const QString callbackUrl = config.callback_url.trimmed();
        body.insert(QStringLiteral("CallBackURL"), callbackUrl.isEmpty() ? defaultMpesaCallbackUrl() : callbackUrl);
        body.insert(QStringLiteral("AccountReference"), accountReference());
        QString desc = description.trimmed();
        if (desc.isEmpty()) desc = QStringLiteral("POS Payment");
        body.insert(QStringLiteral("TransactionDesc"), desc.left(13));
        send("POST",
             bearerRequest(darajaBase(m_vault, config) + QStringLiteral("/mpesa/stkpush/v1/processrequest"), token),
             QJsonDocument(body).toJson(QJsonDocument::Compact), kChargeTimeoutMs, darajaSecrets(config),
             [this, amount, phone, description, config, callback, cached](const GatewayReply &reply) {
                 // Only a kept token leads to a second push. A 401 on a newly exchanged one falls
                 // through to the failure text below, so keys that Daraja keeps refusing do not
                 // cause an endless round.
                 if (cached && reply.status == 401) {
                     // A kept token Daraja no longer takes: nothing was
                     // charged, so ask again with a fresh one.
                     forgetDarajaToken();
                     darajaPrompt(amount, phone, description, config, callback);
                     return;
                 }
                 MpesaChargeResult result;
                 // Tested before the body is read, since a silent push must not end up in the
                 // failure branch. Success is not set, and there is no reference to give because
                 // no CheckoutRequestID came back.
                 if (reply.timedOut) {
                     // The push went out and nothing came back: it may be on
                     // the customer's phone, so it is never pushed again here.
                     result.status = QStringLiteral("pending");
                     result.message = QString::fromUtf8(kMpesaPromptSilenceText);
                     if (callback) callback(result);
                     return;
                 }
                 const QString code = textOf(reply.json.value(QStringLiteral("ResponseCode")));
                 const QString checkout = textOf(reply.json.value(QStringLiteral("CheckoutRequestID")));
                 // All three are needed: without the CheckoutRequestID an accepted prompt could
                 // not be asked about later.
                 if (reply.transportOk() && code == QLatin1String("0") && !checkout.isEmpty()) {
                     result.success = true;
                     result.reference = checkout;
                     result.status = QStringLiteral("pending");
                     const QJsonValue message = reply.json.value(QStringLiteral("CustomerMessage"));
                     result.displayText =
                         message.isString() && !message.toString().trimmed().isEmpty()
                             ? message.toString()
                             : QStringLiteral("Safaricom M-Pesa PIN prompt sent! Waiting for customer confirmation...");
                 } else {
                     const QJsonValue errorMessage = reply.json.value(QStringLiteral("errorMessage"));
                     const QJsonValue answerText = reply.json.value(QStringLiteral("ResponseDescription"));
                     // Daraja's error text comes first, then the description of a request it
                     // answered but did not accept, and the fixed advice only when neither is a
                     // text.
                     if (errorMessage.isString())
                         result.message = errorMessage.toString();
                     else if (answerText.isString())
                         result.message = answerText.toString();
                     else
                         result.message = QStringLiteral("Safaricom Daraja STK Push failed. Verify ShortCode, Passkey "
                                                         "& Callback URL in Settings.");
                     if (!reply.refusal.isEmpty()) result.message = reply.refusal;
                 }
                 if (callback) callback(result);
             });
    });
}

// Asks once about one prompt; asking again is up to the caller. The status starts as "pending",
// and only a 2xx answer that names this prompt moves it to "cleared" or "failed". A lost, unclear
// or foreign answer leaves it pending, so a payment that may still come through is not written
// off.
void IntegrationGateway::darajaQuery(const QString &reference, const DarajaConfig &config, StatusCallback callback)
{
    darajaToken(config, kDarajaQueryTokenTimeoutMs, false,
                [this, reference, config, callback](const GatewayReply &, const QString &token, bool cached) {
        // Failing to get a token says nothing about the payment, so this is reported as pending
        // and not as failed.
        if (token.isEmpty()) {
            MpesaVerifyResult result;
            result.status = QStringLiteral("pending");
            result.message = QStringLiteral("Waiting for Safaricom OAuth response...");
            if (callback) callback(result);
            return;
        }
        QJsonObject body = signedBody(config);
        body.insert(QStringLiteral("CheckoutRequestID"), reference);
        send("POST", bearerRequest(darajaBase(m_vault, config) + QStringLiteral("/mpesa/stkpushquery/v1/query"), token),
             QJsonDocument(body).toJson(QJsonDocument::Compact), kDarajaQueryTimeoutMs, darajaSecrets(config),
             [this, reference, cached, callback](const GatewayReply &reply) {
                 // Unlike the push, the query is not repeated at once. The 401 goes on through the
                 // code below and, not being a 2xx answer, ends as pending.
                 if (cached && reply.status == 401) forgetDarajaToken(); // the next check fetches a new one
                 MpesaVerifyResult result;
                 // Says that the query was answered properly, not that the customer paid; `paid`
                 // is set separately below.
                 result.ok = reply.transportOk();
                 result.channel = QStringLiteral("daraja_mpesa");
                 // This is the CheckoutRequestID that was asked about; no receipt number is read
                 // from the answer.
                 result.receiptNumber = reference;
                 result.status = QStringLiteral("pending");
                 const QJsonValue resultCode = reply.json.value(QStringLiteral("ResultCode"));
                 const QJsonValue resultDesc = reply.json.value(QStringLiteral("ResultDesc"));
                 // Only a 2xx answer settles a prompt; Daraja says "still being
                 // processed" with an error status.
                 if (result.ok && !resultCode.isUndefined() && !resultCode.isNull()) {
                     const bool described = resultDesc.isString() && !resultDesc.toString().trimmed().isEmpty();
                     // A zero result beside an error code or a refused
                     // request is no confirmation: asked again later.
                     const QString requestCode = textOf(reply.json.value(QStringLiteral("ResponseCode")));
                     // A ResultCode of 0 beside a ResponseCode of 1, or beside any errorCode, is
                     // contradicted. A missing ResponseCode is not held against it.
                     const bool contradicted = !textOf(reply.json.value(QStringLiteral("errorCode"))).isEmpty() ||
                                               (!requestCode.isEmpty() && requestCode != QLatin1String("0"));
                     // An answer settles this prompt only when it names it:
                     // another prompt's result, or one naming none, is not
                     // this one's.
                     const bool named =
                         answerNamesRequest(reply.json.value(QStringLiteral("CheckoutRequestID")), reference);
                     // The order of these branches matters. The name is checked before a nonzero
                     // code is believed, so a 1032 for another prompt leaves this one waiting,
                     // while a 1032 that names this prompt fails it. A contradicted zero is caught
                     // first, so it only waits and is not reported as a payment for another
                     // prompt.
                     if (textOf(resultCode) == QLatin1String("0") && contradicted) {
                         result.message = QStringLiteral("Awaiting Safaricom confirmation...");
                     } else if (!named && textOf(resultCode) == QLatin1String("0")) {
                         // Neither paid nor failed is set and the status stays "pending"; this
                         // flag alone tells the caller that a payment was reported which cannot be
                         // tied to this prompt.
                         result.unconfirmed = true;
                         result.message = QStringLiteral("Safaricom reports a payment for another M-Pesa prompt: not "
                                                         "confirmed — check with the customer.");
                     } else if (!named) {
                         result.message = QStringLiteral("Awaiting Safaricom confirmation...");
                     } else if (textOf(resultCode) == QLatin1String("0")) {
                         result.paid = true;
                         result.status = QStringLiteral("cleared");
                         result.message = described ? resultDesc.toString() : QStringLiteral("M-Pesa payment confirmed.");
                     } else {
                         // Any nonzero code that names this prompt is taken as final, whatever its
                         // number.
                         result.failed = true;
                         result.status = QStringLiteral("failed");
                         result.message =
                             described ? resultDesc.toString() : QStringLiteral("M-Pesa payment was cancelled or failed.");
                     }
                 } else {
                     // From here on only the message differs and the status stays "pending". The
                     // wording is tested as well as the code, so a prompt still in progress is
                     // recognised by either. Daraja's own text comes next, and the transport's
                     // failure text is used only when no answer arrived.
                     const QString errorCode = textOf(reply.json.value(QStringLiteral("errorCode")));
                     const QJsonValue errorMessage = reply.json.value(QStringLiteral("errorMessage"));
                     if (errorCode == QLatin1String("500.001.1001") ||
                         errorMessage.toString().contains(QLatin1String("being processed"), Qt::CaseInsensitive))
                         result.message = QStringLiteral("Transaction is still being processed on customer's phone...");
                     else if (errorMessage.isString() && !errorMessage.toString().trimmed().isEmpty())
                         result.message = errorMessage.toString();
                     else if (!reply.answered())
                         result.message = reply.failureText();
                     else
                         result.message = QStringLiteral("Awaiting Safaricom confirmation...");
                 }
                 if (callback) callback(result);
             });
    });
}

} // namespace solvanta
