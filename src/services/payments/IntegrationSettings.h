// The shop's payment and messaging settings as the gateway keeps them in the
// vault, one compact JSON object per record, and the results the gateway's
// payment operations hand to their callers.
//
// A provider's verification is tied to the exact keys that were tested: the
// record keeps the fingerprint of those keys, and a record whose keys no
// longer produce that fingerprint reads, and is saved, as unverified.
#pragma once

#include <QJsonObject>
#include <QString>

namespace solvanta {

struct MspaceSmsConfig {
    bool enabled = true;
    QString username;
    QString sender_id;
    QString api_key;
};

struct EmailConfig {
    bool enabled = true;
    QString provider = QStringLiteral("cloud_or_mspace");
    QString from_name;
    QString from_email;
    QString api_key;
    QString api_endpoint; // the MSpace e-mail endpoint when loaded without a stored one
};

struct WhatsAppConfig {
    bool enabled = true;
    QString phone_number_id;
    QString access_token;
    QString business_phone; // shown only
};

struct PaystackConfig {
    bool enabled = true;
    QString public_key;
    QString secret_key;
    bool verified = false;
    QString verified_hash;
    QString verified_summary;
};

struct DarajaConfig {
    bool enabled = true;
    bool is_sandbox = false;
    QString consumer_key;
    QString consumer_secret;
    QString shortcode;
    QString passkey;
    QString transaction_type = QStringLiteral("CustomerPayBillOnline");
    QString callback_url; // the cloud's M-Pesa webhook when loaded without a stored one
    bool verified = false;
    QString verified_hash;
    QString verified_summary;
};

// The tenders the till offers. At least one of the eight switches is on: a
// record with all of them off is read and saved with cash on.
struct PosPaymentMethods {
    bool cash = true;
    bool mpesa_stk = false;
    bool mpesa_manual = true;
    bool card = true;
    bool bank_transfer = true;
    bool credit = true;
    bool wallet = true;
    bool split_tender = true;
    QString mpesa_manual_hint;
};

// The outcome of one key check.
struct GatewayVerifyResult {
    bool verified = false;
    QString provider;     // "paystack", "daraja" or "solvanta_managed"
    QString modeLabel;    // "Live Mode", "Safaricom Sandbox", …; empty when nothing was sent
    QString summary;      // "Verified · …" on success
    QString message;      // why not, on failure
    QString verifiedHash; // fingerprint of the keys that were sent (Paystack, Daraja)
};

// The outcome of one M-Pesa prompt request.
struct MpesaChargeResult {
    bool success = false;   // the prompt is on its way (or already paid: completed)
    bool completed = false; // the provider said paid in its answer to the prompt, naming this charge
    // The provider's answer to the prompt says paid, but not plainly for this
    // charge (another reference, amount or currency, or none stated): not
    // paid; `message` says why and the cashier checks with the customer.
    bool unconfirmed = false;
    QString reference;      // what a status check asks about
    QString status;
    QString displayText;
    QString message;
};

// The outcome of one status check. paid and failed are never both set;
// neither means the payment is still pending.
struct MpesaVerifyResult {
    bool ok = false;
    bool paid = false;
    bool failed = false;
    // The provider says a payment succeeded, but not one that is plainly this
    // charge (another amount, currency or reference, or none stated): neither
    // paid nor failed, and asking again gives the same answer. The cashier
    // checks with the customer.
    bool unconfirmed = false;
    QString status;
    QString receiptNumber;
    QString channel;
    QString message;
};

namespace integration_keys {
inline constexpr char kMspaceSms[] = "integration_mspace_sms";
inline constexpr char kEmail[] = "integration_email";
inline constexpr char kWhatsApp[] = "integration_whatsapp";
inline constexpr char kPaystack[] = "integration_paystack";
inline constexpr char kDaraja[] = "integration_daraja_mpesa";
inline constexpr char kPosPaymentMethods[] = "pos_payment_methods";
inline constexpr char kStkProvider[] = "mpesa_stk_provider";
inline constexpr char kManagedVerified[] = "mpesa_managed_verified";
inline constexpr char kManagedSummary[] = "mpesa_managed_summary";
} // namespace integration_keys

// Paystack key prefixes, as Paystack issues them.
inline constexpr char kPaystackLiveSecretPrefix[] = "sk_live_";
inline constexpr char kPaystackTestSecretPrefix[] = "sk_test_";
inline constexpr char kPaystackLivePublicPrefix[] = "pk_live_";
inline constexpr char kPaystackTestPublicPrefix[] = "pk_test_";

// 64 lower-case hex digits of SHA-256 over a provider label and the trimmed
// values that a verification covers.
QString paystackKeyFingerprint(const PaystackConfig &config);
QString darajaKeyFingerprint(const DarajaConfig &config);

// The record read from its stored JSON text over `defaults`: a flag only from
// a JSON boolean, a text only from a JSON string.
MspaceSmsConfig mspaceSmsConfigFromJson(const QJsonObject &object);
EmailConfig emailConfigFromJson(const QJsonObject &object, const EmailConfig &defaults);
WhatsAppConfig whatsAppConfigFromJson(const QJsonObject &object);
PaystackConfig paystackConfigFromJson(const QJsonObject &object);
DarajaConfig darajaConfigFromJson(const QJsonObject &object, const DarajaConfig &defaults);
PosPaymentMethods posPaymentMethodsFromJson(const QJsonObject &object);

// The stored form: texts trimmed (e-mail's provider as given); a
// verification kept only when it matches the record's own keys.
QJsonObject toStoredJson(const MspaceSmsConfig &config);
QJsonObject toStoredJson(const EmailConfig &config);
QJsonObject toStoredJson(const WhatsAppConfig &config);
QJsonObject toStoredJson(const PaystackConfig &config);
QJsonObject toStoredJson(const DarajaConfig &config, const QString &defaultCallbackUrl);
QJsonObject toStoredJson(const PosPaymentMethods &methods);

bool isPaystackVerifiedFor(const PaystackConfig &config);
bool isDarajaVerifiedFor(const DarajaConfig &config);

} // namespace solvanta
