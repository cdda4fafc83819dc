// Fiscal signing: the payload of a 100-line invoice in each disclosure mode;
// what signDocument costs its caller (the till's after-sale step) before the
// answer; a submission to the stand-in on loopback until the stamp is stored;
// and the discovery: the GUI thread's share, the result, and destroying the
// manager mid-run. The discovery probes free loopback ports, never the shop's.
#include "FreshVault.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/fiscal/FiscalDeviceManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <optional>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kKey[] = "CMC-bench-5531";
const char *const kModes[] = {"consolidated_tax_band", "sku_codes_only", "full_itemized"};

struct Peer {
    StandinProcess standin;
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<FiscalDeviceManager> fiscal;
    bool ready = false;
    QString error;
};
Peer *g_peer = nullptr;

FinancialDocument hundredLines()
{
    FinancialDocument d;
    d.id = QStringLiteral("bench-doc");
    d.doc_number = QStringLiteral("INV-202605-0100");
    d.payment_method = QStringLiteral("M-Pesa");
    for (int i = 0; i < 100; ++i) {
        DocumentLineItem l;
        l.item_id = QStringLiteral("sku-%1").arg(i, 4, 10, QLatin1Char('0'));
        l.name = QStringLiteral("Product line %1").arg(i);
        l.qty = 1 + i % 5;
        l.unit_price = 50 + i;
        l.tax_rate = i % 4 == 0 ? 0 : (i % 4 == 1 ? 16 : (i % 4 == 2 ? 16.4 : 7.6));
        d.line_items.append(l);
        d.subtotal += l.qty * l.unit_price;
    }
    d.tax_total = d.subtotal * 0.16;
    d.grand_total = d.subtotal + d.tax_total;
    return d;
}

FiscalDeviceConfig benchProfile(VaultDatabase *vault)
{
    FiscalDeviceConfig c;
    c.enabled = true;
    c.environment = QStringLiteral("production");
    c.taxpayer_pin = QStringLiteral("P051234567X");
    c.signing_key = QLatin1String(kKey);
    c.trigger_mode = QStringLiteral("auto_eligible");
    c.share_customer_name = true;
    c.endpoint_url = fiscalRegimeEndpoint(vault, findFiscalRegime(c.profile_key));
    return c;
}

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
    peer.standin.call("POST", QStringLiteral("/_standin/fiscal"),
                      {{"mode", "ok"}, {"variant", "kra"}, {"signing_key", kKey}});
    peer.fiscal = std::make_unique<FiscalDeviceManager>(peer.vault.get(), nullptr, nullptr);
    peer.fiscal->saveConfig(benchProfile(peer.vault.get()));
    return true;
}

// A stored invoice not signed yet.
FinancialDocument freshInvoice(int n)
{
    FinancialDocument d = hundredLines();
    d.id = VaultDatabase::newUuid();
    d.local_uuid = d.id;
    d.tenant_id = g_peer->vault->currentTenantId();
    d.doc_number = QStringLiteral("INV-202605-%1").arg(n, 6, 10, QLatin1Char('0'));
    g_peer->vault->saveDocument(d, false);
    return d;
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void BM_BuildSigningPayload100Lines(benchmark::State &state)
{
    const FinancialDocument doc = hundredLines();
    FiscalDeviceConfig c;
    c.item_disclosure_mode = QLatin1String(kModes[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(FiscalDeviceManager::buildSigningPayload(doc, c, QStringLiteral("A123456789Z")));
    state.SetLabel(kModes[state.range(0)]);
}

// What the caller waits for: the decision, the payload, the signature and
// the start of the request; the answer is awaited outside the timing.
void BM_SignDocumentReturnsToCaller(benchmark::State &state)
{
    if (!g_peer->ready) return state.SkipWithError(qPrintable(g_peer->error));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const FinancialDocument doc = freshInvoice(++n);
        bool done = false;
        state.ResumeTiming();
        if (FiscalDeviceManager::shouldAutoSign(doc, g_peer->fiscal->loadConfig()))
            g_peer->fiscal->signDocument(doc, QString(), false, [&done](const FiscalSignResult &) { done = true; });
        state.PauseTiming();
        if (!pumpUntil([&done] { return done; })) {
            state.SkipWithError("no answer");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_SubmissionUntilStampStored(benchmark::State &state)
{
    if (!g_peer->ready) return state.SkipWithError(qPrintable(g_peer->error));
    int n = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const FinancialDocument doc = freshInvoice(++n);
        std::optional<FiscalSignResult> got;
        state.ResumeTiming();
        g_peer->fiscal->signDocument(doc, QString(), false, [&got](const FiscalSignResult &r) { got = r; });
        if (!pumpUntil([&got] { return got.has_value(); }) || !got->success) {
            state.SkipWithError(got ? qPrintable(got->message) : "no answer");
            break;
        }
    }
}

QList<FiscalDiscoveryProbe> loopbackProbes(QTcpServer &listening)
{
    QList<FiscalDiscoveryProbe> probes = FiscalDeviceManager::defaultDiscoveryProbes();
    for (int i = 0; i < probes.size(); ++i) {
        QTcpServer free;
        free.listen(QHostAddress(QHostAddress::LocalHost), 0);
        probes[i].port = i == 0 ? listening.serverPort() : free.serverPort();
    }
    return probes;
}

// A manager whose probes find one middleware on a free loopback port.
struct DiscoveryRig {
    QTcpServer middleware;
    std::unique_ptr<FiscalDeviceManager> fiscal;
    bool finished = false;

    DiscoveryRig()
    {
        middleware.listen(QHostAddress(QHostAddress::LocalHost), 0);
        fiscal = std::make_unique<FiscalDeviceManager>(g_peer->vault.get(), nullptr, nullptr);
        fiscal->setDiscoveryProbes(loopbackProbes(middleware));
        QObject::connect(fiscal.get(), &FiscalDeviceManager::discoveryFinished, [this] { finished = true; });
    }
};

// The GUI thread's share of a run: starting it (device copy, thread start)
// and the delivery of the result.
void BM_DiscoveryGuiShare(benchmark::State &state)
{
    DiscoveryRig rig;
    for (auto _ : state) {
        rig.finished = false;
        rig.fiscal->startDiscovery(false);
        state.PauseTiming();
        // Only the event processing that delivers the result is timed.
        QElapsedTimer t;
        t.start();
        while (!rig.finished && t.elapsed() < 5000) {
            QThread::msleep(1);
            state.ResumeTiming();
            QCoreApplication::processEvents();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_DiscoveryResult(benchmark::State &state)
{
    DiscoveryRig rig;
    for (auto _ : state) {
        rig.finished = false;
        rig.fiscal->startDiscovery(false);
        pumpUntil([&rig] { return rig.finished; });
    }
}

void BM_DestroyManagerMidDiscovery(benchmark::State &state)
{
    QTcpServer middleware;
    middleware.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const QList<FiscalDiscoveryProbe> probes = loopbackProbes(middleware);
    for (auto _ : state) {
        state.PauseTiming();
        auto fiscal = std::make_unique<FiscalDeviceManager>(g_peer->vault.get(), nullptr, nullptr);
        fiscal->setDiscoveryProbes(probes);
        fiscal->startDiscovery(true);
        QThread::msleep(20); // the probes are out
        state.ResumeTiming();
        fiscal.reset();
    }
}

} // namespace

BENCHMARK(BM_BuildSigningPayload100Lines)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignDocumentReturnsToCaller)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_SubmissionUntilStampStored)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DiscoveryGuiShare)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_DiscoveryResult)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DestroyManagerMidDiscovery)->Unit(benchmark::kMillisecond)->Iterations(20);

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
