// Every party the stand-in answers for, each under its own path prefix so one
// port serves them all, and the shared pieces of the maker's cloud.
#pragma once

#include "Http.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace standin {

class FaultBook;
class Store;

inline constexpr char kCloudPrefix[] = "/solvanta/api";
inline constexpr char kMakerWebPrefix[] = "/api/solvanta-desk";
inline constexpr char kMspacePrefix[] = "/mspace";
inline constexpr char kWhatsAppPrefix[] = "/whatsapp";
inline constexpr char kPaystackPrefix[] = "/paystack";
inline constexpr char kDarajaSandboxPrefix[] = "/daraja-sandbox";
inline constexpr char kDarajaLivePrefix[] = "/daraja";
inline constexpr char kFiscalPrefix[] = "/fiscal-mw";
inline constexpr char kReleaseApiPrefix[] = "/gh-api";
inline constexpr char kReleaseDownloadPrefix[] = "/gh";
inline constexpr char kControlPrefix[] = "/_standin";

void addAccountRoutes(Routes &routes, Store &store);
void addSyncRoutes(Routes &routes, Store &store);
void addCloudServiceRoutes(Routes &routes, Store &store);
void addMakerWebRoutes(Routes &routes, Store &store);
void addGatewayRoutes(Routes &routes, Store &store);
void addFiscalRoutes(Routes &routes, Store &store);
void addReleaseRoutes(Routes &routes, Store &store);
void addControlRoutes(Routes &routes, Store &store, FaultBook &faults);

// --- the maker's cloud: accounts and sessions ---

struct Session {
    QString accountId;
    QString tenantId;
    QString deviceId;
    QString tokenHash;
};

// The session of the bearer token; otherwise *refusal is the 401 to send.
// Tokens of the desk's own offline sessions are never accepted.
std::optional<Session> sessionOf(Store &store, const Call &call, Reply *refusal);
QString tokenHash(const QString &token);
QString hashPassword(const QString &password);
bool passwordMatches(const QString &password, const QString &stored);
QJsonObject tenantProfile(Store &store, const QString &tenantId);

// --- STK payments, shared by the managed gateway, Paystack and Daraja ---

struct Payment {
    bool found = false;
    QString ref, provider, tenantId, phone, state, receipt, callbackUrl, currency;
    double amount = 0;
    int polls = 0;
};

// The customer's phone decides, by its last four digits: 0000 cancels,
// 1111 never settles, 2222 refuses the prompt, any other pays on the second check.
bool phoneRefusesPrompt(const QString &phone);
Payment createPayment(Store &store, const QString &provider, const QString &ref, const QString &tenantId,
                      double amount, const QString &currency, const QString &phone,
                      const QString &callbackUrl);
Payment findPayment(Store &store, const QString &ref);
// One status check: counts it and applies the phone rule; the payment after it.
Payment checkPayment(Store &store, const QString &ref);
// Settles by hand (the control routes): paid or cancelled.
Payment settlePayment(Store &store, const QString &ref, bool paid);

// --- the credentials every gateway of the stand-in accepts ---

namespace credentials {
inline constexpr char kMspaceUser[] = "standin-shop";
inline constexpr char kMspaceApiKey[] = "mspace-standin-key";
inline constexpr char kWhatsAppPhoneId[] = "100200300400500";
inline constexpr char kWhatsAppToken[] = "whatsapp-standin-token";
inline constexpr char kPaystackPublic[] = "pk_test_standin0000000000000000000000000";
inline constexpr char kPaystackSecret[] = "sk_test_standin0000000000000000000000000";
inline constexpr char kDarajaKey[] = "daraja-standin-consumer-key";
inline constexpr char kDarajaSecret[] = "daraja-standin-consumer-secret";
inline constexpr char kDarajaShortcode[] = "174379";
inline constexpr char kDarajaPasskey[] = "standin-passkey-0d9f6c1e";
} // namespace credentials

QJsonObject credentialsJson();

} // namespace standin
