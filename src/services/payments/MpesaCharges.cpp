// M-Pesa prompts and their status checks: the checks that run before any
// request leaves, and the choice of provider (Daraja, Paystack or the
// managed gateway), made again on every call from the stored settings.
//
// Paid and failed come only from a 2xx answer that says so; an answer that
// is an error, or none at all, leaves the payment pending, so the cashier
// checks again rather than losing a payment the customer has made.
#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "services/payments/IntegrationGateway.h"

namespace solvanta {

namespace {

template <class Result, class Callback> void deliver(const Callback &callback, const Result &result)
{
    if (callback) callback(result);
}

MpesaChargeResult chargeFailure(const QString &message)
{
    MpesaChargeResult result;
    result.message = message;
    return result;
}

MpesaVerifyResult statusFailure(const QString &message)
{
    MpesaVerifyResult result;
    result.status = QStringLiteral("pending");
    result.message = message;
    return result;
}

bool darajaKeysPresent(const DarajaConfig &c)
{
    return !c.consumer_key.trimmed().isEmpty() && !c.consumer_secret.trimmed().isEmpty() &&
           !c.shortcode.trimmed().isEmpty() && !c.passkey.trimmed().isEmpty();
}

} // namespace

void IntegrationGateway::promptCustomerMpesa(double amount, const QString &currency, const QString &phone,
                                             const QString &email, const QString &description, ChargeCallback callback)
{
    const QString normalized = normalizePhoneNumber(phone, QStringLiteral("KE"));
    if (normalized.size() < 10) {
        deliver(callback,
                chargeFailure(QStringLiteral("Enter a valid customer M-Pesa phone number (e.g. 0712 345 678).")));
        return;
    }
    const QString provider = mpesaStkProvider();
    if (provider == QLatin1String("daraja")) {
        const DarajaConfig config = loadDarajaConfig();
        if (!darajaKeysPresent(config)) {
            deliver(callback, chargeFailure(QStringLiteral("Configure and verify your Safaricom Daraja credentials "
                                                           "in Settings -> Payments & SMS first.")));
            return;
        }
        darajaPrompt(amount, normalized, description, config, std::move(callback));
        return;
    }
    if (provider == QLatin1String("solvanta_managed")) {
        if (!hasCloudSession()) {
            deliver(callback, chargeFailure(QStringLiteral("Connect to the internet (signed in) for Solvanta Managed "
                                                           "M-Pesa STK Push, or use M-Pesa Manual.")));
            return;
        }
        managedPrompt(amount, currency, normalized, description, std::move(callback));
        return;
    }
    const QString secret = loadPaystackConfig().secret_key.trimmed();
    if (secret.isEmpty()) {
        deliver(callback, chargeFailure(QStringLiteral("Configure and verify your Paystack Secret Key in Settings -> "
                                                       "Payments & SMS first (or switch to Daraja / Solvanta "
                                                       "Managed).")));
        return;
    }
    paystackPrompt(secret, amount, currency, normalized, email, description, 0, std::move(callback));
}

void IntegrationGateway::verifyPaystackTransaction(const QString &reference, StatusCallback callback)
{
    verifyPaystackTransaction(reference, -1, QString(), std::move(callback));
}

void IntegrationGateway::verifyPaystackTransaction(const QString &reference, double expectedAmount,
                                                   StatusCallback callback)
{
    verifyPaystackTransaction(reference, expectedAmount, QString(), std::move(callback));
}

void IntegrationGateway::verifyPaystackTransaction(const QString &reference, double expectedAmount,
                                                   const QString &expectedCurrency, StatusCallback callback)
{
    const QString ref = reference.trimmed();
    if (ref.isEmpty()) {
        MpesaVerifyResult result;
        result.message = QStringLiteral("Missing transaction reference.");
        deliver(callback, result);
        return;
    }
    const QString provider = mpesaStkProvider();
    // A Daraja checkout id is always checked at Daraja, whatever the
    // provider is now.
    if (ref.startsWith(QLatin1String("ws_CO_")) || provider == QLatin1String("daraja")) {
        const DarajaConfig config = loadDarajaConfig();
        if (!darajaKeysPresent(config)) {
            deliver(callback, statusFailure(QStringLiteral("Daraja credentials not configured.")));
            return;
        }
        darajaQuery(ref, config, std::move(callback));
        return;
    }
    const QString secret = loadPaystackConfig().secret_key.trimmed();
    if (provider != QLatin1String("solvanta_managed") && !secret.isEmpty() && !ref.startsWith(QLatin1String("WLT-")) &&
        !ref.startsWith(QLatin1String("TXN-"))) {
        paystackVerify(ref, secret, expectedAmount, expectedCurrency, std::move(callback));
        return;
    }
    if (!hasCloudSession()) {
        deliver(callback, statusFailure(QStringLiteral("Offline — unable to poll M-Pesa status right now.")));
        return;
    }
    managedVerify(ref, expectedAmount, expectedCurrency, std::move(callback));
}

} // namespace solvanta
