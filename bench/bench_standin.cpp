// The cloud round trips a till makes most, against the local stand-in on
// loopback: a sign-in followed by one full sync push of 50 rows, and the push
// on its own. Both go through the desk's own ApiClient. And the payments
// gateway: an M-Pesa prompt and a status check per provider, the gateway's
// own work per call, a GUI-thread timer while a party hangs, and the filing
// of a thousand pulled customer replies.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "records/CustomerMessages.h"
#include "services/ServiceAddress.h"
#include "services/payments/IntegrationGateway.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kEmail = QStringLiteral("bench.owner@shop.example");
const QString kPassword = QStringLiteral("bench-password-1");

struct Peer {
    StandinProcess standin;
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<IntegrationGateway> gateway;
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

    // The stand-in's published test keys for both payment providers.
    peer.gateway = std::make_unique<IntegrationGateway>(peer.vault.get(), peer.client.get());
    useStandinKeys(*peer.gateway, peer.standin.call("GET", QStringLiteral("/_standin/credentials")).json);
    return true;
}

const char *const kProviders[] = {"daraja", "paystack", "solvanta_managed"};

// Runs the event loop until `start` has called back; false after 20 s.
template <class R, class Start> bool await(Start start, R *out)
{
    bool done = false;
    QEventLoop loop;
    start([&](const R &value) {
        *out = value;
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done;
}

// How the stand-in, as Paystack, refuses a charge whose reference it already
// holds (the gateway adds the HTTP status).
constexpr char kRepeatedReference[] = "Duplicate Transaction Reference";

MpesaChargeResult promptOnce(const QString &phone)
{
    MpesaChargeResult result;
    await<MpesaChargeResult>(
        [&](ChargeCallback done) {
            g_peer->gateway->promptCustomerMpesa(250, QStringLiteral("KES"), phone, QString(),
                                                 QStringLiteral("POS Checkout — Bench"), done);
        },
        &result);
    return result;
}

// From the cashier's click to "Prompt Sent!".
void BM_GatewayPrompt(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    g_peer->gateway->setMpesaStkProvider(QLatin1String(kProviders[state.range(0)]));
    state.SetLabel(kProviders[state.range(0)]);
    // A Paystack reference is the second it is made in and six random
    // characters: at the bench's thousands of prompts a second, two of them
    // now and then share both, and the second is refused as a repeat. Such a
    // prompt is sent again (as a cashier would), both attempts timed, and
    // counted; any other refusal fails the bench.
    int repeated = 0;
    for (auto _ : state) {
        // A phone that never settles keeps the stand-in's payment table small of work.
        MpesaChargeResult sent = promptOnce(QStringLiteral("0712341111"));
        for (int again = 0; !sent.success && again < 3 && sent.message.startsWith(QLatin1String(kRepeatedReference)); ++again) {
            ++repeated;
            sent = promptOnce(QStringLiteral("0712341111"));
        }
        if (!sent.success) {
            state.SkipWithError(qPrintable(QStringLiteral("prompt failed: ") + sent.message));
            break;
        }
    }
    state.counters["repeated_references"] = repeated;
}

// One status check of an open prompt.
void BM_GatewayStatusCheck(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    g_peer->gateway->setMpesaStkProvider(QLatin1String(kProviders[state.range(0)]));
    state.SetLabel(kProviders[state.range(0)]);
    const MpesaChargeResult sent = promptOnce(QStringLiteral("0712341111"));
    if (!sent.success) {
        state.SkipWithError(qPrintable(QStringLiteral("prompt failed: ") + sent.message));
        return;
    }
    for (auto _ : state) {
        MpesaVerifyResult checked;
        if (!await<MpesaVerifyResult>(
                [&](StatusCallback done) { g_peer->gateway->verifyPaystackTransaction(sent.reference, done); },
                &checked) ||
            checked.paid || checked.failed) {
            state.SkipWithError("the check did not come back pending");
            break;
        }
    }
}

// The gateway's own work for one call: reading the settings, checking,
// building and starting the request; the answer is not waited for here.
void BM_GatewayOwnWorkPerCall(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    g_peer->gateway->setMpesaStkProvider(QStringLiteral("paystack"));
    int answered = 0;
    for (auto _ : state) {
        g_peer->gateway->verifyPaystackTransaction(QStringLiteral("SD-MP-1-BENCH0"),
                                                   [&answered](const MpesaVerifyResult &) { ++answered; });
        state.PauseTiming();
        // Let the answer come before the next call, outside the measure.
        QElapsedTimer wait;
        wait.start();
        const int before = answered;
        while (answered == before && wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.ResumeTiming();
    }
}

// A 0 ms timer on the GUI thread while a party hangs: how late it fires.
void BM_TimerWhileAPartyHangs(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    g_peer->standin.addFault(QStringLiteral("/paystack/*"), QStringLiteral("hang"));
    g_peer->gateway->setMpesaStkProvider(QStringLiteral("paystack"));
    g_peer->gateway->setTransferTimeoutCap(60000);
    int hanging = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_peer->gateway->promptCustomerMpesa(250, QStringLiteral("KES"), QStringLiteral("0712345678"), QString(),
                                             QString(), [](const MpesaChargeResult &) {});
        ++hanging;
        state.ResumeTiming();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state.counters["requests_hanging"] = hanging;
    // The hung requests end with the gateway's next owner; clear the rule.
    g_peer->standin.clearFaults();
    g_peer->gateway = std::make_unique<IntegrationGateway>(g_peer->vault.get(), g_peer->client.get());
}

// A thousand pulled customer replies filed in one write.
void BM_File1000PulledReplies(benchmark::State &state)
{
    if (!g_peer->ready) {
        state.SkipWithError(qPrintable(g_peer->error));
        return;
    }
    VaultDatabase *vault = g_peer->vault.get();
    const QString tenant = vault->currentTenantId();
    int notices = 0;
    const QMetaObject::Connection counting =
        QObject::connect(vault, &VaultDatabase::dataChanged, [&notices] { ++notices; });
    int round = 0;
    int filed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CustomerFeedback> items;
        items.reserve(1000);
        for (int i = 0; i < 1000; ++i) {
            CustomerFeedback f;
            f.id = QStringLiteral("bench-%1-%2").arg(round).arg(i);
            f.tenant_id = tenant;
            f.customer_name = QStringLiteral("Customer %1").arg(i);
            f.customer_phone = QStringLiteral("2547%1").arg(10000000 + i);
            f.message = QStringLiteral("Thank you for the quick service at the till, order %1.").arg(i);
            f.created_at = QStringLiteral("2026-12-19T08:00:00.000Z");
            items.push_back(f);
        }
        ++round;
        state.ResumeTiming();
        filed = vault->fileInboundFeedback(items);
    }
    QObject::disconnect(counting);
    state.counters["filed_per_pull"] = filed;
    state.counters["notices_per_pull"] = benchmark::Counter(notices, benchmark::Counter::kAvgIterations);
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
BENCHMARK(BM_GatewayPrompt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatewayStatusCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatewayOwnWorkPerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimerWhileAPartyHangs)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File1000PulledReplies)->Unit(benchmark::kMillisecond);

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
