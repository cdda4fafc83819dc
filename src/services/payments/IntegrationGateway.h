// The one service through which the desk talks to outside payment and
// messaging parties: M-Pesa prompts through Safaricom Daraja, Paystack or the
// maker's managed gateway; SMS, balance and e-mail through MSpace (or the
// cloud's mail relay); WhatsApp through its Cloud API; and the cloud copy of
// the settings and the customers' replies.
//
// Every operation reports once, through the callback it was given, on the GUI
// thread: at once when a check fails before anything is sent, else when the
// answer has been read. An empty callback is never called, and once the
// gateway is destroyed (sign-out) no answer reaches anyone.
//
// Keys go only to their own party: every address must pass
// outsideAddressRefusal (https, or plain http on this computer) or nothing is
// sent, and the cloud exchanges run only with a cloud sign-in. No key, token
// or passkey is put in a result text: a party's answer that repeats one is
// shown with it masked.
#pragma once

#include "services/payments/IntegrationSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace solvanta {

class ApiClient;
class VaultDatabase;
enum class ServiceParty;

using MessageCallback = std::function<void(bool ok, const QString &reference, const QString &error)>;
using ChargeCallback = std::function<void(const MpesaChargeResult &)>;
using StatusCallback = std::function<void(const MpesaVerifyResult &)>;
using VerifyCallback = std::function<void(const GatewayVerifyResult &)>;
using CountCallback = std::function<void(int)>;

// What the gateway's own requests got back.
struct GatewayReply {
    int status = 0;          // 0 when no HTTP answer arrived
    QByteArray body;         // empty when none arrived
    QJsonObject json;        // the body when it is a JSON object
    QString networkError;    // why the exchange failed; empty when an answer arrived
    bool neverOpened = false; // the connection was refused or the host not found: nothing went out
    bool timedOut = false;    // the party went silent after the request went out
    QString refusal;          // the address was refused: nothing was sent

    // No transport failure and a 2xx status.
    bool transportOk() const { return networkError.isEmpty() && refusal.isEmpty() && status >= 200 && status <= 299; }
    bool answered() const { return networkError.isEmpty() && refusal.isEmpty(); }
    // Why there was no usable answer, fit to show (empty when there was one).
    QString failureText() const { return !refusal.isEmpty() ? refusal : networkError; }
};

// What a prompt that got no answer says: it may have reached the customer's
// phone, so it is not sent again on its own.
inline constexpr char kMpesaPromptSilenceText[] = "No answer — check the customer's phone before sending again.";

class IntegrationGateway : public QObject {
    Q_OBJECT
public:
    static constexpr int kSmsSendTimeoutMs = 18000;
    static constexpr int kSmsBalanceTimeoutMs = 15000;
    static constexpr int kWhatsAppTimeoutMs = 18000;
    static constexpr int kEmailTimeoutMs = 20000;
    static constexpr int kPaystackCheckTimeoutMs = 15000;
    static constexpr int kDarajaCheckTimeoutMs = 18000;
    static constexpr int kChargeTimeoutMs = 25000;
    static constexpr int kDarajaQueryTimeoutMs = 18000;
    static constexpr int kDarajaQueryTokenTimeoutMs = 15000;
    static constexpr int kPaystackVerifyTimeoutMs = 15000;

    IntegrationGateway(VaultDatabase *vault, ApiClient *api, QObject *parent = nullptr);
    ~IntegrationGateway() override;

    // --- settings ---
    MspaceSmsConfig loadMspaceSmsConfig() const;
    void saveMspaceSmsConfig(const MspaceSmsConfig &config);
    EmailConfig loadEmailConfig() const;
    void saveEmailConfig(const EmailConfig &config);
    WhatsAppConfig loadWhatsAppConfig() const;
    void saveWhatsAppConfig(const WhatsAppConfig &config);
    PaystackConfig loadPaystackConfig() const;
    void savePaystackConfig(const PaystackConfig &config);
    DarajaConfig loadDarajaConfig() const;
    void saveDarajaConfig(const DarajaConfig &config);
    PosPaymentMethods loadPosPaymentMethods() const;
    void savePosPaymentMethods(const PosPaymentMethods &methods);

    bool isPaystackVerifiedForKeys(const PaystackConfig &config) const;
    bool isDarajaVerifiedForKeys(const DarajaConfig &config) const;

    // "paystack", "daraja" or "solvanta_managed".
    QString mpesaStkProvider() const;
    void setMpesaStkProvider(const QString &provider);
    QString mpesaStkProviderLabel() const;
    bool isManagedMpesaVerified() const;
    QString managedMpesaSummary() const;
    void setManagedMpesaVerified(bool verified, const QString &summary);
    // The chosen provider has passed its check for the keys stored now.
    bool isMpesaStkActivated() const;

    // The cloud's M-Pesa webhook, where Daraja posts results by default.
    static QString defaultMpesaCallbackUrl();

    // --- messaging ---
    void sendSms(const QString &phone, const QString &message, MessageCallback callback);
    void checkMspaceSmsBalance(MessageCallback callback);
    // Without Cloud API keys and with `allowFallback`, WhatsApp's click-to-chat
    // link is opened: reported as "Opened in WhatsApp", never as sent.
    void sendWhatsApp(const QString &phone, const QString &message, bool allowFallback,
                      MessageCallback callback);
    void sendEmail(const QString &to, const QString &subject, const QString &body, MessageCallback callback);

    // --- key checks ---
    void verifyPaystackKeys(const PaystackConfig &config, VerifyCallback callback);
    void verifyDarajaCredentials(const DarajaConfig &config, VerifyCallback callback);
    void verifyManagedMpesaGateway(VerifyCallback callback);

    // --- the cloud copy and the customers' replies ---
    void syncIntegrationsToCloud();
    void pullInboundFeedbackFromCloud(CountCallback callback);

    // --- M-Pesa ---
    void promptCustomerMpesa(double amount, const QString &currency, const QString &phone, const QString &email,
                             const QString &description, ChargeCallback callback);
    // Checks a prompt of `expectedAmount` (major units) in `expectedCurrency`
    // (blank: KES, as the charge is sent) at whichever provider its reference
    // belongs to. Paid only when the answer names this charge: Paystack's and
    // the managed gateway's its reference, its amount as a number and its
    // currency; Daraja's its CheckoutRequestID. Any other success is
    // unconfirmed, never paid.
    void verifyPaystackTransaction(const QString &reference, double expectedAmount, const QString &expectedCurrency,
                                   StatusCallback callback);
    // The same with the currency blank.
    void verifyPaystackTransaction(const QString &reference, double expectedAmount, StatusCallback callback);
    // The same for a charge whose amount the caller does not know: Daraja
    // answers as for any charge; a Paystack or managed success stays
    // unconfirmed.
    void verifyPaystackTransaction(const QString &reference, StatusCallback callback);

    // The longest a request may wait with no data moving; a shorter one than
    // the operation's own is used instead. Tests shorten it; 0: no cap.
    void setTransferTimeoutCap(int milliseconds) { m_timeoutCap = milliseconds; }
    // How desktop links (click-to-chat, mailto) are opened; true when the
    // desktop took the link. Tests install their own.
    using LinkOpener = std::function<bool(const QUrl &)>;
    void setLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }
    // Told of every outside request just before it leaves (not of the cloud
    // calls, which go through the cloud client).
    using RequestObserver = std::function<void(const QByteArray &verb, const QNetworkRequest &, const QByteArray &body)>;
    void setRequestObserver(RequestObserver observer) { m_observer = std::move(observer); }

private:
    using ReplyHandler = std::function<void(const GatewayReply &)>;

    bool vaultOpen() const;
    bool hasCloudSession() const;
    QString countryCode() const;
    QString partyUrl(ServiceParty party) const;
    QJsonObject storedObject(const char *key) const;
    void storeObject(const char *key, const QJsonObject &object);
    // The conventions every outside request shares; sends `body` with `verb`
    // and hands the answer to `handler` (at once when the address is refused).
    // `secrets` are masked in every text taken from the answer.
    void send(const QByteArray &verb, QNetworkRequest request, const QByteArray &body, int timeoutMs,
              const QStringList &secrets, ReplyHandler handler);
    bool openLink(const QUrl &url) const;

    // Provider paths (their own files).
    void darajaPrompt(double amount, const QString &phone, const QString &description, const DarajaConfig &config,
                      ChargeCallback callback);
    void darajaQuery(const QString &reference, const DarajaConfig &config, StatusCallback callback);
    // Hands `next` an access token (empty with the failed answer when none
    // came). A token is kept until shortly before Daraja says it expires.
    using TokenHandler = std::function<void(const GatewayReply &failure, const QString &token, bool cached)>;
    void darajaToken(const DarajaConfig &config, int timeoutMs, bool dropConnections, TokenHandler next);
    void forgetDarajaToken() { m_darajaToken = {}; }
    void paystackPrompt(const QString &secret, double amount, const QString &currency, const QString &phone,
                        const QString &email, const QString &description, int attempt, ChargeCallback callback);
    void paystackVerify(const QString &reference, const QString &secret, double expectedAmount,
                        const QString &expectedCurrency, StatusCallback callback);
    void managedPrompt(double amount, const QString &currency, const QString &phone, const QString &description,
                       ChargeCallback callback);
    void managedVerify(const QString &reference, double expectedAmount, const QString &expectedCurrency,
                       StatusCallback callback);

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    int m_timeoutCap = 0;
    LinkOpener m_openLink;
    RequestObserver m_observer;
    struct CachedToken {
        QString keys; // fingerprint of the environment and consumer key and secret
        QString token;
        qint64 expiresAtMs = 0; // on the monotonic clock
    } m_darajaToken;
};

// Masks every non-empty secret of `secrets` found in `text`.
QString maskSecrets(QString text, const QStringList &secrets);

} // namespace solvanta
