// The cloud round trips a till makes most, against the local stand-in on
// loopback: a sign-in followed by one full sync push of 50 rows, and the push
// on its own. Both go through the desk's own ApiClient.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kEmail = QStringLiteral("bench.owner@shop.example");
const QString kPassword = QStringLiteral("bench-password-1");

struct Peer {
    StandinProcess standin;
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<ApiClient> client;
    bool ready = false;
    QString error;
};

Peer *g_peer = nullptr;

bool setUp(Peer &peer)
{
    if (!peer.standin.start()) {
        peer.error = peer.standin.lastError;
        return false;
    }
    if (!peer.vault.open().isEmpty()) {
        peer.error = peer.vault.lastError;
        return false;
    }
    peer.standin.seedVault(peer.vault.get());
    peer.client = std::make_unique<ApiClient>(peer.vault.get());
    const QJsonObject account{{QStringLiteral("company_name"), QStringLiteral("Bench Traders")},
                              {QStringLiteral("name"), QStringLiteral("Bench Owner")},
                              {QStringLiteral("email"), kEmail},
                              {QStringLiteral("password"), kPassword},
                              {QStringLiteral("password_confirmation"), kPassword}};
    apiPost(*peer.client, QStringLiteral("/auth/register"), account);
    // The stand-in chooses the code and mails it.
    const QJsonArray mail = peer.standin.mailbox(kEmail);
    const QString body =
        mail.isEmpty() ? QString() : mail.last().toObject().value(QStringLiteral("body")).toString();
    const QString code = QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(body).captured(1);
    const ApiResult verified =
        apiPost(*peer.client, QStringLiteral("/auth/verify-email"),
                QJsonObject{{QStringLiteral("email"), kEmail}, {QStringLiteral("code"), code}});
    if (!verified.response.ok) {
        peer.error = verified.response.error;
        return false;
    }
    peer.vault->setAuthToken(verified.response.json.value(QStringLiteral("token")).toString());
    return true;
}

// Fifty outbox rows as the push step sends them: products restocked and one
// receipt, the same entities every round, so the server merges into its rows.
QJsonObject fiftyRowPush(int round)
{
    QJsonArray mutations;
    for (int i = 0; i < 49; ++i)
        mutations.append(
            QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("inventory_item")},
                        {QStringLiteral("entity_id"), QStringLiteral("item-%1").arg(i)},
                        {QStringLiteral("local_uuid"), QStringLiteral("u-%1-%2").arg(round).arg(i)},
                        {QStringLiteral("operation"), QStringLiteral("update")},
                        {QStringLiteral("payload"),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                                     {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                                     {QStringLiteral("unit_price"), 120.0 + i},
                                     {QStringLiteral("stock_qty"), double(1000 - round)},
                                     {QStringLiteral("tax_rate"), 16.0}}},
                        {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")}});
    mutations.append(QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("document")},
                                 {QStringLiteral("entity_id"), QStringLiteral("doc-%1").arg(round)},
                                 {QStringLiteral("local_uuid"), QStringLiteral("d-%1").arg(round)},
                                 {QStringLiteral("operation"), QStringLiteral("update")},
                                 {QStringLiteral("payload"),
                                  QJsonObject{{QStringLiteral("number"), QStringLiteral("RCP-%1").arg(round)},
                                              {QStringLiteral("grand_total"), 1160.0}}},
                                 {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")}});
    return QJsonObject{{QStringLiteral("device_id"), QStringLiteral("desktop-bench")},
                       {QStringLiteral("mutations"), mutations}};
}

bool pushOnce(benchmark::State &state, int round)
{
    const ApiResult pushed = apiPost(*g_peer->client, QStringLiteral("/sync/push"), fiftyRowPush(round));
    if (!pushed.response.ok || pushed.response.json.value(QStringLiteral("synced")).toInt() != 50) {
        state.SkipWithError(qPrintable(QStringLiteral("push failed: ") + pushed.response.error));
        return false;
    }
    return true;
}

void BM_LoginThenPush50Rows(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const ApiResult login =
            apiPost(*g_peer->client, QStringLiteral("/auth/login"),
                    QJsonObject{{QStringLiteral("email"), kEmail}, {QStringLiteral("password"), kPassword}});
        if (!login.response.ok) {
            state.SkipWithError(qPrintable(QStringLiteral("login failed: ") + login.response.error));
            break;
        }
        g_peer->vault->setAuthToken(login.response.json.value(QStringLiteral("token")).toString());
        if (!pushOnce(state, round++)) break;
    }
}

void BM_Push50Rows(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    int round = 100000;
    for (auto _ : state)
        if (!pushOnce(state, round++)) break;
}

} // namespace

BENCHMARK(BM_LoginThenPush50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Push50Rows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Peer peer;
    peer.ready = setUp(peer);
    g_peer = &peer;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_peer = nullptr;
    return 0;
}
