// STK payments of every provider: one table, one outcome rule by the payer's
// phone number, and the payer's receipt SMS in the mailbox.
#include "Parties.h"
#include "Store.h"

#include <QRandomGenerator>

namespace standin {

namespace {

QString receiptCode()
{
    // M-Pesa receipts are ten capital letters and digits.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    QString code = QStringLiteral("SD");
    for (int i = 0; i < 8; ++i)
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return code;
}

QString lastFour(const QString &phone)
{
    return digitsOnly(phone).right(4);
}

void markPaid(Store &store, Payment &payment)
{
    payment.state = QStringLiteral("paid");
    payment.receipt = receiptCode();
    store.exec("UPDATE payments SET state = 'paid', receipt = ? WHERE ref = ?",
               {payment.receipt, payment.ref});
    store.mail(
        QStringLiteral("sms"), payment.phone, QString(),
        QStringLiteral("%1 Confirmed. %2 %3 paid to SOLVANTA STAND-IN SHOP. Transaction reference %4.")
            .arg(payment.receipt, payment.currency, QString::number(payment.amount, 'f', 2), payment.ref));
}

void markCancelled(Store &store, Payment &payment)
{
    payment.state = QStringLiteral("cancelled");
    store.exec("UPDATE payments SET state = 'cancelled' WHERE ref = ?", {payment.ref});
}

void reportCallback(const Payment &payment)
{
    if (payment.provider != QLatin1String("daraja") || payment.callbackUrl.isEmpty()) return;
    // The stand-in never calls out; it says what Safaricom would have posted.
    Store::say(QStringLiteral("[stand-in] Daraja would POST the result of %1 (%2) to %3")
                   .arg(payment.ref, payment.state, payment.callbackUrl));
}

} // namespace

bool phoneRefusesPrompt(const QString &phone)
{
    return lastFour(phone) == QLatin1String("2222");
}

Payment findPayment(Store &store, const QString &ref)
{
    Payment payment;
    const auto rows =
        store.rows("SELECT ref, provider, tenant_id, phone, state, receipt, callback_url, currency, "
                   "amount, polls FROM payments WHERE ref = ?",
                   {ref});
    if (rows.empty()) return payment;
    const auto &r = rows.front();
    payment.found = true;
    payment.ref = r[0].toString();
    payment.provider = r[1].toString();
    payment.tenantId = r[2].toString();
    payment.phone = r[3].toString();
    payment.state = r[4].toString();
    payment.receipt = r[5].toString();
    payment.callbackUrl = r[6].toString();
    payment.currency = r[7].toString();
    payment.amount = r[8].toDouble();
    payment.polls = int(r[9].toLongLong());
    return payment;
}

Payment createPayment(Store &store, const QString &provider, const QString &ref, const QString &tenantId,
                      double amount, const QString &currency, const QString &phone,
                      const QString &callbackUrl)
{
    store.exec(
        "INSERT INTO payments (ref, provider, tenant_id, amount, currency, phone, state, callback_url, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)",
        {ref, provider, tenantId, amount, currency, phone, callbackUrl, utcStamp()});
    Store::say(QStringLiteral("[stand-in] payment prompt sent to %1 for %2 %3 (%4)")
                   .arg(phone, currency, QString::number(amount, 'f', 2), ref));
    return findPayment(store, ref);
}

Payment checkPayment(Store &store, const QString &ref)
{
    Payment payment = findPayment(store, ref);
    if (!payment.found || payment.state != QLatin1String("pending")) return payment;
    store.exec("UPDATE payments SET polls = polls + 1 WHERE ref = ?", {ref});
    ++payment.polls;
    const QString suffix = lastFour(payment.phone);
    if (suffix == QLatin1String("0000"))
        markCancelled(store, payment);
    else if (suffix == QLatin1String("1111"))
        return payment; // never settles
    else if (payment.polls >= 2)
        markPaid(store, payment);
    if (payment.state != QLatin1String("pending")) reportCallback(payment);
    return payment;
}

Payment settlePayment(Store &store, const QString &ref, bool paid)
{
    Payment payment = findPayment(store, ref);
    if (!payment.found || payment.state != QLatin1String("pending")) return payment;
    if (paid)
        markPaid(store, payment);
    else
        markCancelled(store, payment);
    Store::say(QStringLiteral("[stand-in] payment %1 %2 by hand").arg(ref, payment.state));
    reportCallback(payment);
    return payment;
}

QJsonObject credentialsJson()
{
    using namespace credentials;
    return QJsonObject{
        {QStringLiteral("mspace"), QJsonObject{{QStringLiteral("username"), QLatin1String(kMspaceUser)},
                                               {QStringLiteral("api_key"), QLatin1String(kMspaceApiKey)},
                                               {QStringLiteral("sender_id"), QStringLiteral("any")}}},
        {QStringLiteral("whatsapp"),
         QJsonObject{{QStringLiteral("phone_number_id"), QLatin1String(kWhatsAppPhoneId)},
                     {QStringLiteral("access_token"), QLatin1String(kWhatsAppToken)}}},
        {QStringLiteral("paystack"),
         QJsonObject{{QStringLiteral("public_key"), QLatin1String(kPaystackPublic)},
                     {QStringLiteral("secret_key"), QLatin1String(kPaystackSecret)}}},
        {QStringLiteral("daraja"),
         QJsonObject{{QStringLiteral("consumer_key"), QLatin1String(kDarajaKey)},
                     {QStringLiteral("consumer_secret"), QLatin1String(kDarajaSecret)},
                     {QStringLiteral("shortcode"), QLatin1String(kDarajaShortcode)},
                     {QStringLiteral("passkey"), QLatin1String(kDarajaPasskey)}}},
        {QStringLiteral("fiscal"),
         QJsonObject{{QStringLiteral("taxpayer_pin"), QStringLiteral("any, e.g. P051234567X")},
                     {QStringLiteral("signing_key"), QStringLiteral("any")}}},
        {QStringLiteral("phone_rules"),
         QJsonObject{{QStringLiteral("…0000"), QStringLiteral("the customer cancels")},
                     {QStringLiteral("…1111"), QStringLiteral("the payment never settles")},
                     {QStringLiteral("…2222"), QStringLiteral("the phone refuses the prompt")},
                     {QStringLiteral("other"), QStringLiteral("paid on the second check")}}}};
}

} // namespace standin
