// Owners of businesses on the local stand-in, for tests and benchmarks that
// sync: a verified account with its first session, and further sessions of
// it (another desk signing in).
//
//     const StandinOwner owner = signUpStandinOwner(standin, "ann@shop.example");
//     vault->setAuthToken(owner.token);
#pragma once

#include "ApiCalls.h"
#include "FreshVault.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "services/cloud/SyncEngine.h"

#include <memory>

#include <QJsonArray>
#include <QRegularExpression>

namespace solvanta::test {

struct StandinOwner {
    QString email;
    QString password = QStringLiteral("correct-horse-7");
    QString token;
    QString tenantId;
};

// Calls the stand-in through a client of a scratch vault pointed at it.
template <typename Call> ApiResult withStandinClient(const StandinProcess &standin, Call call)
{
    FreshVault<VaultDatabase> scratch;
    if (!scratch.open().isEmpty()) return {};
    standin.seedVault(scratch.get());
    ApiClient client(scratch.get());
    return call(client);
}

// Registers the business, reads the mailed code and verifies it.
inline StandinOwner signUpStandinOwner(const StandinProcess &standin, const QString &email,
                                       const QString &company = QStringLiteral("Sync Traders"))
{
    StandinOwner owner;
    owner.email = email;
    const ApiResult verified = withStandinClient(standin, [&](ApiClient &client) {
        apiPost(client, QStringLiteral("/auth/register"),
                QJsonObject{{QStringLiteral("company_name"), company},
                            {QStringLiteral("business_type"), QStringLiteral("retail")},
                            {QStringLiteral("country_code"), QStringLiteral("KE")},
                            {QStringLiteral("base_currency"), QStringLiteral("KES")},
                            {QStringLiteral("timezone"), QStringLiteral("Africa/Nairobi")},
                            {QStringLiteral("language"), QStringLiteral("en")},
                            {QStringLiteral("name"), QStringLiteral("Amina Otieno")},
                            {QStringLiteral("email"), owner.email},
                            {QStringLiteral("password"), owner.password},
                            {QStringLiteral("password_confirmation"), owner.password},
                            {QStringLiteral("verification_code"), QStringLiteral("551100")},
                            {QStringLiteral("phone"), QStringLiteral("254700123456")}});
        const QJsonArray mail = standin.mailbox(owner.email);
        static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
        const QString code =
            mail.isEmpty()
                ? QString()
                : digits.match(mail.last().toObject().value(QStringLiteral("body")).toString()).captured(1);
        return apiPost(client, QStringLiteral("/auth/verify-email"),
                       QJsonObject{{QStringLiteral("email"), owner.email}, {QStringLiteral("code"), code}});
    });
    owner.token = verified.response.json.value(QStringLiteral("token")).toString();
    owner.tenantId = verified.response.json.value(QStringLiteral("user"))
                         .toObject()
                         .value(QStringLiteral("tenant_id"))
                         .toString();
    return owner;
}

// A new session of the owner; empty when the stand-in refused it.
inline QString loginStandinOwner(const StandinProcess &standin, const StandinOwner &owner)
{
    return withStandinClient(standin,
                             [&](ApiClient &client) {
                                 return apiPost(client, QStringLiteral("/auth/login"),
                                                QJsonObject{{QStringLiteral("email"), owner.email},
                                                            {QStringLiteral("password"), owner.password}});
                             })
        .response.json.value(QStringLiteral("token"))
        .toString();
}

// Signs a vault in to the owner's business with `token`, as the sign-in
// window leaves it: the business profile, the owner and the session.
inline void signInToStandinBusiness(VaultDatabase *vault, const StandinOwner &owner, const QString &token,
                                    const QString &businessName = QStringLiteral("Sync Traders"))
{
    TenantProfile profile = vault->loadTenantProfile();
    profile.id = owner.tenantId;
    profile.name = businessName;
    vault->saveTenantProfile(profile);
    UserProfile user;
    user.id = QStringLiteral("owner-1");
    user.tenant_id = owner.tenantId;
    user.name = QStringLiteral("Amina Otieno");
    user.email = owner.email;
    user.role = QStringLiteral("owner");
    user.permissions = {QStringLiteral("*")};
    vault->saveUserProfile(user);
    vault->setAuthToken(token);
    vault->ensureBuiltInRoles(owner.tenantId);
}

// A desk of the owner's business on the stand-in: its vault signed in with
// `token`, its cloud client and its sync engine (null when the vault does not open).
struct StandinDesk {
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SyncEngine> engine;
};

template <typename Desk = StandinDesk>
std::unique_ptr<Desk> openStandinDesk(const StandinProcess &standin, const StandinOwner &owner,
                                      const QString &token)
{
    auto d = std::make_unique<Desk>();
    if (!d->vault.open().isEmpty()) return nullptr;
    standin.seedVault(d->vault.get());
    signInToStandinBusiness(d->vault.get(), owner, token);
    d->api = std::make_unique<ApiClient>(d->vault.get());
    d->engine = std::make_unique<SyncEngine>(d->vault.get(), d->api.get());
    return d;
}

} // namespace solvanta::test
