// The outside gateways: MSpace SMS and e-mail, WhatsApp Cloud, Paystack and
// Safaricom Daraja (sandbox and production), each with the stand-in's own
// published test credentials.
#include "Parties.h"
#include "Store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtMath>

#include <cmath>

namespace standin {

namespace {

using namespace credentials;

// --- MSpace ---

Reply mspaceError(int status, const QString &text)
{
    // Puts the same text under both "error" and "message", so a client that reads either field
    // finds the reason for the refusal.
    return Reply::json(status,
                       QJsonObject{{QStringLiteral("error"), text}, {QStringLiteral("message"), text}});
}

// Compares the "apikey" header with the one accepted key. Header names match in any letter case,
// but the key itself must match exactly; an absent header reads as an empty string. The SMS routes
// also check the username, while the mail route uses this as one of two ways in.
bool mspaceKeyOk(const Call &call)
{
    return call.header("apikey") == QLatin1String(kMspaceApiKey);
}

// The balance is kept as text in the store's meta values and counts as 1000 until something has
// been written. Text that is not a number becomes 0, which mspaceSend treats as no credit left.
int smsBalance(Store &store)
{
    return store.meta(QStringLiteral("mspace_balance"), QStringLiteral("1000")).toInt();
}

// Refuses in the order credentials, input, balance, and changes the store only after all three
// have passed, so a refused message costs no credit and leaves nothing in the mail.
Reply mspaceSend(Store &store, const Call &call)
{
    if (!mspaceKeyOk(call) || call.text("username") != QLatin1String(kMspaceUser))
        return mspaceError(401, QStringLiteral("Invalid username or API key."));
    const QString recipient = call.trimmed("recipient");
    const QString message = call.text("message");
    // Only the digits are counted, so spaces and a plus sign do no harm: "0712 345 678" has 10
    // digits and passes, "12345" is refused with 422.
    if (digitsOnly(recipient).size() < 9 || message.isEmpty())
        return mspaceError(422, QStringLiteral("recipient and message are required."));
    const int balance = smsBalance(store);
    if (balance <= 0) return mspaceError(402, QStringLiteral("Insufficient SMS balance."));
    // One credit goes per accepted message, whatever its length: 1000 becomes 999, and at 0 the
    // check above answers 402. Reading and then writing back is not atomic, so this handler must
    // stay on a route that takes its turn with the other store handlers, not one added with
    // addFree.
    store.setMeta(QStringLiteral("mspace_balance"), QString::number(balance - 1));
    // Eight random bytes become 16 hex characters, so the id is "MS" plus 16 upper-case
    // characters. It goes only into the answer and is not stored with the message.
    const QString id = QStringLiteral("MS") + randomToken(8).toUpper();
    // Both values go through one arg() call, so a "%2" typed inside the sender id stays as it is
    // and is not replaced by the message text. The empty third argument stands where mspaceMail
    // passes a subject.
    store.mail(QStringLiteral("sms"), recipient, QString(),
               QStringLiteral("(from %1) %2").arg(call.trimmed("senderId"), message));
    return Reply::json(200, QJsonObject{{QStringLiteral("message"),
                                         QJsonArray{QJsonObject{{QStringLiteral("messageId"), id},
                                                                {QStringLiteral("recipient"), recipient},
                                                                {QStringLiteral("statusDescription"),
                                                                 QStringLiteral("Success")}}}}});
}

// Needs the same key and username as sending, and reports the balance as a JSON number without
// changing it.
Reply mspaceBalance(Store &store, const Call &call)
{
    if (!mspaceKeyOk(call) || call.text("username") != QLatin1String(kMspaceUser))
        return mspaceError(401, QStringLiteral("Invalid username or API key."));
    return Reply::json(200, QJsonObject{{QStringLiteral("balance"), smsBalance(store)}});
}

Reply mspaceMail(Store &store, const Call &call)
{
    // Either the "apikey" header or a bearer token holding the same key is enough; the request is
    // refused only when both fail. No username is asked for here.
    if (!mspaceKeyOk(call) && call.bearerToken() != QLatin1String(kMspaceApiKey))
        return mspaceError(401, QStringLiteral("Invalid API key."));
    const QString to = call.trimmed("to");
    // An "@" anywhere in the trimmed address is all that is required. Subject and html are stored
    // as they come, even when empty, and mail does not draw on the SMS balance.
    if (!to.contains(QLatin1Char('@')))
        return mspaceError(422, QStringLiteral("\"to\" must be an e-mail address."));
    store.mail(QStringLiteral("email"), to, call.text("subject"), call.text("html"));
    return Reply::json(200, QJsonObject{{QStringLiteral("success"), true},
                                        {QStringLiteral("message"), QStringLiteral("Accepted.")}});
}

// --- WhatsApp Cloud API ---

Reply whatsappError(int status, const QString &text)
{
    // The numeric code follows the HTTP status: 401 gives 190 and every other status gives 100. A
    // caller therefore chooses only the status and the text.
    return Reply::json(status,
                       QJsonObject{{QStringLiteral("error"),
                                    QJsonObject{{QStringLiteral("message"), text},
                                                {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                                {QStringLiteral("code"), status == 401 ? 190 : 100}}}});
}

// Checks the token first, then the phone number id, which comes from the request path and not from
// the body, and only then the message fields. The message is stored once all of them hold.
Reply whatsappSend(Store &store, const Call &call)
{
    if (call.bearerToken() != QLatin1String(kWhatsAppToken))
        return whatsappError(401, QStringLiteral("Invalid OAuth access token."));
    if (call.captures.value(0) != QLatin1String(kWhatsAppPhoneId))
        return whatsappError(400, QStringLiteral("Unknown phone number id."));
    const QString to = call.trimmed("to");
    // Each step of this chain tolerates a missing or wrongly typed value: if "text" is absent or
    // not an object, the result is an empty string, which the check below refuses with 400.
    const QString body =
        call.json.value(QStringLiteral("text")).toObject().value(QStringLiteral("body")).toString();
    if (call.text("messaging_product") != QLatin1String("whatsapp") || digitsOnly(to).size() < 9 ||
        body.isEmpty())
        return whatsappError(400, QStringLiteral("messaging_product, to and text.body are required."));
    store.mail(QStringLiteral("whatsapp"), to, QString(), body);
    // The contact entry returns the number twice, as sent and reduced to its digits, so "+254 700
    // 000 001" comes back with wa_id "254700000001". The message id ends in 24 hex characters made
    // from 12 random bytes.
    return Reply::json(
        200,
        QJsonObject{
            {QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
            {QStringLiteral("contacts"), QJsonArray{QJsonObject{{QStringLiteral("input"), to},
                                                                {QStringLiteral("wa_id"), digitsOnly(to)}}}},
            {QStringLiteral("messages"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("wamid.") + randomToken(12)}}}}});
}

// --- Paystack ---

Reply paystackError(int status, const QString &text)
{
    // Here "status" is a boolean inside the body, separate from the HTTP status; the successful
    // answers below set it to true.
    return Reply::json(status,
                       QJsonObject{{QStringLiteral("status"), false}, {QStringLiteral("message"), text}});
}

bool paystackKeyOk(const Call &call)
{
    return call.bearerToken() == QLatin1String(kPaystackSecret);
}

// Answers an empty list whatever payments exist, and so ignores the store. Only the key decides
// between 200 and 401.
Reply paystackList(Store &, const Call &call)
{
    if (!paystackKeyOk(call)) return paystackError(401, QStringLiteral("Invalid key"));
    return Reply::json(200, QJsonObject{{QStringLiteral("status"), true},
                                        {QStringLiteral("message"), QStringLiteral("Transactions retrieved")},
                                        {QStringLiteral("data"), QJsonArray()}});
}

// Starts a payment and returns at once with "pay_offline"; the outcome is learned later through
// paystackVerify with the same reference. All refusals come before createPayment, so a refused
// charge leaves its reference free to be used again.
Reply paystackCharge(Store &store, const Call &call)
{
    if (!paystackKeyOk(call)) return paystackError(401, QStringLiteral("Invalid key"));
    const QString reference = call.trimmed("reference");
    const QString phone =
        call.json.value(QStringLiteral("mobile_money")).toObject().value(QStringLiteral("phone")).toString();
    const double amount = call.json.value(QStringLiteral("amount")).toDouble();
    if (reference.isEmpty() || digitsOnly(phone).size() < 9 || !(amount > 0))
        return paystackError(400, QStringLiteral("reference, amount and mobile_money.phone are required."));
    // The lookup does not ask for a provider, so a reference already held by a payment of another
    // gateway also counts as a duplicate.
    if (findPayment(store, reference).found)
        return paystackError(400, QStringLiteral("Duplicate Transaction Reference"));
    if (phoneRefusesPrompt(phone))
        return paystackError(400, QStringLiteral("The customer's phone did not accept the payment prompt."));
    const QString currency =
        call.trimmed("currency").isEmpty() ? QStringLiteral("KES") : call.trimmed("currency");
    // Paystack counts in the currency's hundredths.
    createPayment(store, QStringLiteral("paystack"), reference, QString(), amount / 100.0, currency, phone,
                  QString());
    return Reply::json(
        200, QJsonObject{{QStringLiteral("status"), true},
                         {QStringLiteral("message"), QStringLiteral("Charge attempted")},
                         {QStringLiteral("data"),
                          QJsonObject{{QStringLiteral("reference"), reference},
                                      {QStringLiteral("status"), QStringLiteral("pay_offline")},
                                      {QStringLiteral("display_text"),
                                       QStringLiteral("Please complete authorization on your mobile "
                                                      "phone")}}}});
}

// Reports the state of one charge. An unfinished or cancelled payment still answers 200 with the
// outer "status" true, because that field says the lookup worked; the payment's own state is in
// data.status.
Reply paystackVerify(Store &store, const Call &call)
{
    if (!paystackKeyOk(call)) return paystackError(401, QStringLiteral("Invalid key"));
    const QString reference = call.captures.value(0);
    const Payment known = findPayment(store, reference);
    // Payments of both gateways are found by the same lookup, so the provider is compared as well:
    // a Daraja checkout id gets 404 here, just like an unknown reference.
    if (!known.found || known.provider != QLatin1String("paystack"))
        return paystackError(404, QStringLiteral("Transaction reference not found"));
    // The first lookup only settles whether the reference belongs here; the state, amount and
    // receipt in the answer come from this result.
    const Payment payment = checkPayment(store, reference);
    // "ongoing" is the starting value, so any state other than "paid" or "cancelled" is reported
    // as still waiting for the customer.
    QString status = QStringLiteral("ongoing");
    QString response = QStringLiteral("Awaiting the customer's PIN");
    if (payment.state == QLatin1String("paid")) {
        status = QStringLiteral("success");
        response = QStringLiteral("Approved");
    } else if (payment.state == QLatin1String("cancelled")) {
        status = QStringLiteral("abandoned");
        response = QStringLiteral("The customer cancelled the payment");
    }
    // Turns the amount back into hundredths, the reverse of the division in paystackCharge: 15000
    // is kept as 150.0 and returned as 15000. Rounding matters because 1.15 * 100.0 comes out just
    // below 115 in floating point, and plain truncation would report 114.
    return Reply::json(200,
                       QJsonObject{{QStringLiteral("status"), true},
                                   {QStringLiteral("message"), QStringLiteral("Verification successful")},
                                   {QStringLiteral("data"),
                                    QJsonObject{{QStringLiteral("status"), status},
                                                {QStringLiteral("reference"), reference},
                                                {QStringLiteral("amount"), qint64(std::llround(payment.amount * 100.0))},
                                                {QStringLiteral("currency"), payment.currency},
                                                {QStringLiteral("receipt_number"), payment.receipt},
                                                {QStringLiteral("channel"), QStringLiteral("mobile_money")},
                                                {QStringLiteral("gateway_response"), response}}}});
}

// --- Daraja ---

Reply darajaError(int status, const QString &code, const QString &text)
{
    // The error code is text of its own and need not agree with the HTTP status: a bad token, for
    // example, is sent as HTTP 401 with code "404.001.03". Each error gets a fresh request id of
    // 16 hex characters.
    return Reply::json(status, QJsonObject{{QStringLiteral("requestId"), randomToken(8)},
                                           {QStringLiteral("errorCode"), code},
                                           {QStringLiteral("errorMessage"), text}});
}

Reply darajaToken(Store &store, const Call &call, const QString &environment)
{
    // HTTP Basic credentials are the Base64 form of "key:secret". Building the expected value and
    // comparing whole strings avoids decoding the header, but also means that "Basic " must be
    // written in exactly this letter case.
    const QString expected =
        QString::fromLatin1((QByteArray(kDarajaKey) + ':' + QByteArray(kDarajaSecret)).toBase64());
    if (call.header("Authorization") != QStringLiteral("Basic ") + expected)
        return darajaError(400, QStringLiteral("400.008.01"),
                           QStringLiteral("Invalid Authentication passed"));
    const QString token = randomToken(16);
    // The token is part of the meta key and the environment is the value. darajaRefusal can then
    // look a token up directly, and a new token does not displace earlier ones.
    store.setMeta(QStringLiteral("daraja_token:") + token, environment);
    return Reply::json(200, QJsonObject{{QStringLiteral("access_token"), token},
                                        {QStringLiteral("expires_in"), QStringLiteral("3599")}});
}

// Token of this environment and the request's Password for its shortcode.
std::optional<Reply> darajaRefusal(Store &store, const Call &call, const QString &environment)
{
    // Shared gate of darajaPush and darajaQuery: returns the answer to send when the request is
    // refused, or nullopt to go on. The stored environment must equal that of the route, so a
    // sandbox token is refused on the live routes and the other way round.
    const QString token = call.bearerToken();
    if (token.isEmpty() || store.meta(QStringLiteral("daraja_token:") + token) != environment)
        return darajaError(401, QStringLiteral("404.001.03"), QStringLiteral("Invalid Access Token"));
    // Going through QVariant accepts the shortcode as a JSON number or as a string; call.text()
    // would give an empty string for a number.
    const QString shortcode = call.json.value(QStringLiteral("BusinessShortCode")).toVariant().toString();
    const QString timestamp = call.text("Timestamp");
    if (shortcode != QLatin1String(kDarajaShortcode))
        return darajaError(400, QStringLiteral("400.002.02"),
                           QStringLiteral("Bad Request - Invalid BusinessShortCode"));
    // The password is the Base64 form of shortcode, passkey and timestamp joined without
    // separators. The timestamp is taken from the same request and must match what the client
    // encoded, character for character; its age or format is not looked at.
    const QString expected =
        QString::fromLatin1((shortcode + QLatin1String(kDarajaPasskey) + timestamp).toUtf8().toBase64());
    if (timestamp.isEmpty() || call.text("Password") != expected)
        return darajaError(400, QStringLiteral("400.002.02"),
                           QStringLiteral("Bad Request - Invalid Password"));
    return std::nullopt;
}

Reply darajaPush(Store &store, const Call &call, const QString &environment)
{
    if (const auto refusal = darajaRefusal(store, call, environment)) return *refusal;
    const QString phone = call.json.value(QStringLiteral("PhoneNumber")).toVariant().toString();
    const double amount = call.json.value(QStringLiteral("Amount")).toVariant().toDouble();
    // Amounts below 1, NaN and text that is not a number (read as 0) all fail this test. Both
    // fields may arrive as numbers or strings.
    if (digitsOnly(phone).size() < 9 || !(amount >= 1))
        return darajaError(400, QStringLiteral("400.002.02"),
                           QStringLiteral("Bad Request - Invalid PhoneNumber or Amount"));
    if (phoneRefusesPrompt(phone))
        return darajaError(400, QStringLiteral("500.001.1001"),
                           QStringLiteral("The customer's phone did not accept the payment prompt."));
    // The id is "ws_CO_" followed by 14 digits of UTC time and 8 random digits, which keep two
    // pushes within the same second apart. The client needs it for darajaQuery.
    const QString checkout =
        QStringLiteral("ws_CO_%1%2")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddMMyyyyHHmmss")), randomDigits(8));
    // A Daraja payment belongs to its environment, not to a cloud tenant: the
    // environment stands in the tenant column so sandbox and production never mix.
    createPayment(store, QStringLiteral("daraja"), checkout, environment, std::ceil(amount),
                  QStringLiteral("KES"), phone, call.trimmed("CallBackURL"));
    const QString accepted = QStringLiteral("Success. Request accepted for processing");
    return Reply::json(
        200, QJsonObject{{QStringLiteral("MerchantRequestID"),
                          randomDigits(5) + QStringLiteral("-") + randomDigits(8) + QStringLiteral("-1")},
                         {QStringLiteral("CheckoutRequestID"), checkout},
                         {QStringLiteral("ResponseCode"), QStringLiteral("0")},
                         {QStringLiteral("ResponseDescription"), accepted},
                         {QStringLiteral("CustomerMessage"), accepted}});
}

// Reports the outcome of a push. While the payment is pending the answer is an HTTP 500 error, so
// a polling client has to read that code as "ask again" and not as a failure.
Reply darajaQuery(Store &store, const Call &call, const QString &environment)
{
    if (const auto refusal = darajaRefusal(store, call, environment)) return *refusal;
    const QString checkout = call.trimmed("CheckoutRequestID");
    const Payment known = findPayment(store, checkout);
    // The tenant column holds the environment for these payments, so a checkout id made in the
    // sandbox is unknown on the live routes. Paystack references are refused by the provider test.
    if (!known.found || known.provider != QLatin1String("daraja") || known.tenantId != environment)
        return darajaError(400, QStringLiteral("400.002.02"),
                           QStringLiteral("Bad Request - Invalid CheckoutRequestID"));
    const Payment payment = checkPayment(store, checkout);
    if (payment.state == QLatin1String("pending"))
        return darajaError(500, QStringLiteral("500.001.1001"),
                           QStringLiteral("The transaction is being processed"));
    // "pending" has already returned, so whatever is not "paid" is reported as 1032, cancelled by
    // the user. ResponseCode stays "0" in both cases because it covers only the query itself.
    const bool paid = payment.state == QLatin1String("paid");
    return Reply::json(
        200, QJsonObject{{QStringLiteral("ResponseCode"), QStringLiteral("0")},
                         {QStringLiteral("ResponseDescription"),
                          QStringLiteral("The service request has been accepted successfully")},
                         {QStringLiteral("CheckoutRequestID"), checkout},
                         {QStringLiteral("ResultCode"), paid ? QStringLiteral("0") : QStringLiteral("1032")},
                         {QStringLiteral("ResultDesc"),
                          paid ? QStringLiteral("The service request is processed successfully.")
                               : QStringLiteral("Request cancelled by user")}});
}

void addDaraja(Routes &routes, Store &store, const QString &base, const QString &environment)
{
    // The handlers outlive this call, so they hold the store by pointer and their own copy of the
    // environment; capturing the references would leave them dangling. The store must outlive the
    // routes.
    Store *s = &store;
    routes.add("GET", base + QStringLiteral("/oauth/v1/generate"),
               [s, environment](const Call &c) { return darajaToken(*s, c, environment); });
    routes.add("POST", base + QStringLiteral("/mpesa/stkpush/v1/processrequest"),
               jsonBody([s, environment](const Call &c) { return darajaPush(*s, c, environment); }));
    routes.add("POST", base + QStringLiteral("/mpesa/stkpushquery/v1/query"),
               jsonBody([s, environment](const Call &c) { return darajaQuery(*s, c, environment); }));
}

} // namespace

// Registers every gateway under its own prefix. The paths are regular expressions matched against
// the whole path. POST handlers are wrapped in jsonBody and can count on a JSON object, while GET
// handlers work from headers and captures alone.
void addGatewayRoutes(Routes &routes, Store &store)
{
    Store *s = &store;
    const QString mspace = QLatin1String(kMspacePrefix);
    routes.add("POST", mspace + QStringLiteral("/smsapi/v2/sendtext"),
               jsonBody([s](const Call &c) { return mspaceSend(*s, c); }));
    routes.add("POST", mspace + QStringLiteral("/smsapi/v2/balance"),
               jsonBody([s](const Call &c) { return mspaceBalance(*s, c); }));
    routes.add("POST", mspace + QStringLiteral("/v1/email/send"),
               jsonBody([s](const Call &c) { return mspaceMail(*s, c); }));

    // The dot is escaped because it would otherwise match any character. The group becomes
    // captures[0], the phone number id that whatsappSend checks, and cannot run past a slash.
    routes.add("POST", QLatin1String(kWhatsAppPrefix) + QStringLiteral("/v19\\.0/([^/]{1,64})/messages"),
               jsonBody([s](const Call &c) { return whatsappSend(*s, c); }));

    const QString paystack = QLatin1String(kPaystackPrefix);
    routes.add("GET", paystack + QStringLiteral("/transaction"),
               [s](const Call &c) { return paystackList(*s, c); });
    routes.add("POST", paystack + QStringLiteral("/charge"),
               jsonBody([s](const Call &c) { return paystackCharge(*s, c); }));
    routes.add("GET", paystack + QStringLiteral("/transaction/verify/([^/]{1,128})"),
               [s](const Call &c) { return paystackVerify(*s, c); });

    // Both environments share the same handlers; only the prefix and this word differ. The word is
    // stored with tokens and payments, so changing it would cut off those already stored.
    addDaraja(routes, store, QLatin1String(kDarajaSandboxPrefix), QStringLiteral("sandbox"));
    addDaraja(routes, store, QLatin1String(kDarajaLivePrefix), QStringLiteral("live"));
}

} // namespace standin
