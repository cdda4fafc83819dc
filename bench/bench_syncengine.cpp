// The sync engine against the local stand-in on loopback, as a signed-in
// desk runs it: an idle cycle, the push draining a long outbox, a first pull
// of a whole catalogue and its books, and a pull of a hundred rows.
//
// CPU time is the benchmark thread's, which is the desk's GUI thread (the
// stand-in is another process): it is what the sync costs the cashier. Real
// time includes the waits on the stand-in.
//
// The catalogue here is the bench's own (20,000 products, 200 staff, 5,000
// journals, pushed to the stand-in by another desk of the business), not the
// reference shop: the pull fills a fresh vault, which is the case that matters.
#include "AnonymousPeak.h"
#include "ApiCalls.h"
#include "FreshVault.h"
#include "GuiTurnProbe.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/Documents.h"
#include "records/CartLine.h"
#include "records/Products.h"
#include "services/cloud/MonitorRelay.h"
#include "services/cloud/SyncEngine.h"
#include "services/lan/LanSyncServer.h"
#include "vault/LogFolder.h"
#include "vault/WriteConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace solvanta;
using namespace solvanta::test;
using solvanta::bench::GuiTurnProbe;

namespace {

using Desk = StandinDesk;

StandinProcess *g_standin = nullptr;
int g_accounts = 0;

using Account = StandinOwner;

Account signUp()
{
    return signUpStandinOwner(*g_standin, QStringLiteral("bench.sync%1@shop.example").arg(++g_accounts));
}

QString login(const Account &account)
{
    return loginStandinOwner(*g_standin, account);
}

std::unique_ptr<Desk> signedInDesk(const Account &account, const QString &token)
{
    return openStandinDesk(*g_standin, account, token);
}

bool settle(SyncEngine &engine, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (engine.isBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return !engine.isBusy();
}

QJsonObject mutation(const QString &type, const QString &id, const QJsonObject &payload)
{
    return QJsonObject{{QStringLiteral("entity_type"), type},
                       {QStringLiteral("entity_id"), id},
                       {QStringLiteral("local_uuid"), id},
                       {QStringLiteral("operation"), QStringLiteral("update")},
                       {QStringLiteral("payload"), payload},
                       {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")}};
}

QJsonObject productPayload(int i, double price)
{
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                       {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'))},
                       {QStringLiteral("barcode"), QStringLiteral("6001%1").arg(i, 8, 10, QLatin1Char('0'))},
                       {QStringLiteral("unit_price"), price},
                       {QStringLiteral("cost_price"), price * 0.7},
                       {QStringLiteral("stock_qty"), 40.0},
                       {QStringLiteral("tax_rate"), 16.0},
                       {QStringLiteral("unit"), QStringLiteral("pcs")}};
}

// Sends mutations to the cloud as another desk of the business, in large batches.
bool pushAsPeer(ApiClient &client, const QJsonArray &all)
{
    for (qsizetype from = 0; from < all.size(); from += 500) {
        QJsonArray batch;
        for (qsizetype i = from; i < std::min(all.size(), from + 500); ++i)
            batch.append(all.at(i));
        const ApiResult r = apiPost(client, QStringLiteral("/sync/push"),
                                    QJsonObject{{QStringLiteral("device_id"), QStringLiteral("desktop-peer")},
                                                {QStringLiteral("mutations"), batch}},
                                    120000);
        if (!r.response.ok) return false;
    }
    return true;
}

struct PeerClient {
    FreshVault<VaultDatabase> vault;
    std::unique_ptr<ApiClient> client;
};

std::unique_ptr<PeerClient> peerClient(const QString &token)
{
    auto p = std::make_unique<PeerClient>();
    if (!p->vault.open().isEmpty()) return nullptr;
    g_standin->seedVault(p->vault.get());
    p->vault->setAuthToken(token);
    p->client = std::make_unique<ApiClient>(p->vault.get());
    p->client->setTransferTimeout(120000);
    p->client->setCallDeadline(300000);
    return p;
}

void BM_IdleCycle(benchmark::State &state)
{
    const Account account = signUp();
    auto d = signedInDesk(account, account.token);
    if (!d || !(d->engine->synchronizeNow(), settle(*d->engine))) {
        state.SkipWithError("no signed-in desk");
        return;
    }
    for (auto _ : state) {
        d->engine->synchronizeNow();
        if (!settle(*d->engine) || d->engine->state() != SyncEngine::Synced) {
            state.SkipWithError("the cycle did not end synced");
            break;
        }
    }
}

void BM_PushDrains10000Rows(benchmark::State &state)
{
    const Account account = signUp();
    for (auto _ : state) {
        state.PauseTiming();
        auto d = signedInDesk(account, login(account));
        bool queued = d != nullptr;
        if (queued) {
            WriteScope scope(*d->vault);
            for (int i = 0; queued && i < 10000; ++i)
                queued =
                    scope.enqueueOutbox(account.tenantId, QStringLiteral("inventory_item"),
                                        QStringLiteral("item-%1").arg(i), QStringLiteral("item-%1").arg(i),
                                        QStringLiteral("upsert"), productPayload(i, 100 + i % 50));
            queued = queued && scope.commit();
        }
        if (!queued) {
            state.SkipWithError("the outbox could not be filled");
            break;
        }
        state.ResumeTiming();
        d->engine->pushPendingChangesNow();
        if (!settle(*d->engine, 300000) || d->vault->pendingOutboxCount(account.tenantId) != 0) {
            state.SkipWithError("the outbox did not drain");
            break;
        }
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["batches"] = 10000 / SyncEngine::kPushBatchSize;
}

void BM_FirstPullOfCatalogueAndBooks(benchmark::State &state)
{
    const Account account = signUp();
    {
        auto peer = peerClient(login(account));
        QJsonArray all;
        for (int i = 0; i < 20000; ++i)
            all.append(mutation(QStringLiteral("inventory_item"), QStringLiteral("item-%1").arg(i),
                                productPayload(i, 50 + i % 400)));
        for (int i = 0; i < 200; ++i)
            all.append(mutation(QStringLiteral("staff_member"), QStringLiteral("staff-%1").arg(i),
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Staff %1").arg(i)},
                                            {QStringLiteral("employee_id"), QStringLiteral("EMP-%1").arg(i)},
                                            {QStringLiteral("basic_salary"), 32000.0}}));
        for (int i = 0; i < 5000; ++i)
            all.append(mutation(
                QStringLiteral("journal_entry"), QStringLiteral("jrn-%1").arg(i),
                QJsonObject{{QStringLiteral("entry_number"),
                             QStringLiteral("JRN-%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                            {QStringLiteral("entry_date"), QStringLiteral("2026-02-14")},
                            {QStringLiteral("memo"), QStringLiteral("Cash sales")},
                            {QStringLiteral("lines"),
                             QJsonArray{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                                    {QStringLiteral("debit"), 500.0}},
                                        QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                                    {QStringLiteral("credit"), 500.0}}}}}));
        if (!peer || !pushAsPeer(*peer->client, all)) {
            state.SkipWithError("the catalogue could not be pushed to the stand-in");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto d = signedInDesk(account, login(account));
        if (!d) {
            state.SkipWithError("no desk");
            break;
        }
        d->api->setTransferTimeout(120000);
        d->api->setCallDeadline(300000);
        state.ResumeTiming();
        d->engine->pushPendingChangesNow();
        const bool done = settle(*d->engine, 300000);
        state.PauseTiming();
        const auto items = d->vault->listInventoryItems(account.tenantId, false).size();
        if (!done || d->engine->state() != SyncEngine::Synced || items != 20000) {
            state.SkipWithError(
                qPrintable(QStringLiteral("the pull did not fill the vault (%1 products)").arg(items)));
            break;
        }
        d.reset();
        state.ResumeTiming();
    }
}

QJsonObject journalPayload(int i)
{
    return QJsonObject{
        {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
        {QStringLiteral("entry_date"), QStringLiteral("2026-02-14")},
        {QStringLiteral("memo"), QStringLiteral("Cash sales")},
        {QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                                         {QStringLiteral("debit"), 500.0}},
                                             QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                                         {QStringLiteral("credit"), 500.0}}}}};
}

// A page of `products` products and `journals` journal entries, pushed to
// the stand-in by another desk of the business; false when it was not.
// A product as little as a desk may send of it: a name and a price, so a
// page of more than a million of them stays under the desk's reply bound.
QJsonObject leanProductPayload(int i, double price)
{
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("P%1").arg(i)},
                       {QStringLiteral("unit_price"), price}};
}

bool pushPageAsPeer(const Account &account, int products, int journals, bool lean = false)
{
    auto peer = peerClient(login(account));
    QJsonArray all;
    for (int i = 0; i < products; ++i)
        all.append(mutation(QStringLiteral("inventory_item"), QStringLiteral("item-%1").arg(i),
                            lean ? leanProductPayload(i, 50 + i % 400) : productPayload(i, 50 + i % 400)));
    for (int i = 0; i < journals; ++i)
        all.append(mutation(QStringLiteral("journal_entry"), QStringLiteral("jrn-%1").arg(i), journalPayload(i)));
    return peer && pushAsPeer(*peer->client, all);
}

// A signed-in desk whose calls wait as long as a first pull of a large page takes.
std::unique_ptr<Desk> deskForALongPull(const Account &account)
{
    auto d = signedInDesk(account, login(account));
    if (!d) return d;
    d->api->setTransferTimeout(120000);
    d->api->setCallDeadline(300000);
    return d;
}

// A first pull of one large page (range 0 products, range 1 journals; range
// 2 not 0, the products lean) by a signed-in desk, with a 1 ms timer on the GUI thread: the longest gap
// between its ticks is the longest a keystroke at the till would wait while
// the page is read and written.
void BM_LongestGuiTurnDuringAPull(benchmark::State &state)
{
    const int products = int(state.range(0));
    const int journals = int(state.range(1));
    const bool lean = state.range(2) != 0;
    const Account account = signUp();
    if (!pushPageAsPeer(account, products, journals, lean)) {
        state.SkipWithError("the page could not be pushed to the stand-in");
        return;
    }
    double longestTurnMs = 0;
    double peakMb = 0;
    double residentMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = deskForALongPull(account);
        if (!d) {
            state.SkipWithError("no desk");
            break;
        }
        GuiTurnProbe turns;
        state.ResumeTiming();
        // The heap the pull itself takes: its answer, the page read from it
        // and the rows written, not the page the peer pushed before.
        solvanta::bench::AnonymousPeak heap;
        turns.start();
        d->engine->pushPendingChangesNow();
        const bool done = settle(*d->engine, 300000);
        const double longestMs = turns.stop();
        peakMb = std::max(peakMb, heap.stop());
        residentMb = std::max(residentMb, heap.residentMb());
        state.PauseTiming();
        longestTurnMs = std::max(longestTurnMs, longestMs);
        const auto items = d->vault->listInventoryItems(account.tenantId, false).size();
        const auto entries = d->vault->listJournalEntries(account.tenantId).size();
        if (!done || d->engine->state() != SyncEngine::Synced || items != std::size_t(products) ||
            entries != std::size_t(journals)) {
            state.SkipWithError(qPrintable(
                QStringLiteral("the pull did not fill the vault (%1 products, %2 journals)").arg(items).arg(entries)));
            break;
        }
        d.reset();
        state.ResumeTiming();
    }
    state.counters["products"] = products;
    state.counters["journals"] = journals;
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
    state.counters["heap_peak_mb"] = peakMb;
    state.counters["resident_peak_mb"] = residentMb;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A phone or second till asking the desk's LAN host "/ping" every 100 ms from
// a thread of its own, as a client on the network would: how long each
// answer took, connection included (an answer that never came counts as
// the time waited, 5 s).
class LanPinger {
public:
    explicit LanPinger(quint16 port) : m_port(port) {}
    ~LanPinger() { stop(); }
    void start()
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto began = std::chrono::steady_clock::now();
                const bool answered = pingOnce();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                {
                    std::lock_guard lock(m_lock);
                    m_ms.push_back(answered ? ms : 5000.0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            m_ended.store(true);
        });
    }
    // The host answers on this thread: it turns its event loop until the
    // last ping is answered.
    std::vector<double> stop()
    {
        m_stop.store(true);
        while (!m_ended.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(m_lock);
        return m_ms;
    }

private:
    bool pingOnce() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return false;
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
        static const char request[] = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ok = ok && ::send(fd, request, sizeof request - 1, 0) == ssize_t(sizeof request - 1);
        std::string reply;
        char buffer[512];
        for (ssize_t n = 0; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, std::size_t(n));
        ::close(fd);
        return ok && reply.rfind("HTTP/1.1 200", 0) == 0;
    }

    quint16 m_port;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_lock;
    std::vector<double> m_ms;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// A first pull of one large page of products (range 0) by a signed-in desk
// while its till rings a sale every 100 ms, cash and M-Pesa in turn, and
// keeps the catalogue copy a till page holds: how late each sale was done
// past its due moment (99th percentile and worst), how many were refused,
// the longest gap between the ticks of a 1 ms timer, and how long the desk's
// LAN host took to answer a "/ping" asked every 100 ms meanwhile.
// As the till does, each sale is marked due when its payment opens, here
// 40 ms before it is stored (the cashier tendering); unannounced, a sale
// comes to the vault with no mark. A page of more than a million products
// is of lean ones, as the desk's reply bound lets through; the heap and the
// resident peaks are the process's while the page is pulled, the till's copy
// of the catalogue included.
void salesDuringAPull(benchmark::State &state, bool tendered)
{
    constexpr qint64 kTenderingNs = 40'000'000;
    const int products = int(state.range(0));
    const Account account = signUp();
    if (!pushPageAsPeer(account, products, 0, products > 1'000'000)) {
        state.SkipWithError("the page could not be pushed to the stand-in");
        return;
    }
    std::vector<double> lateMs;
    double startLateMs = 0;
    double saleCallMs = 0;
    double copyCallMs = 0;
    int refused = 0;
    int metAFold = 0;   // sales that began while a fold of the log was writing
    int metTheWriter = 0; // sales that began while the pull's writer held the turn
    double longestTurnMs = 0;
    double pullMs = 0;
    double heapMb = 0;
    double residentMb = 0;
    double heldAfterMb = 0;
    std::vector<double> pingMs;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = deskForALongPull(account);
        if (!d) {
            state.SkipWithError("no desk");
            break;
        }
        const QString tenant = account.tenantId;
        InventoryItem lamp;
        lamp.id = QStringLiteral("till-lamp");
        lamp.tenant_id = tenant;
        lamp.name = QStringLiteral("Desk Lamp");
        lamp.unit_price = 1200;
        lamp.stock_qty = 100000;
        if (!d->vault->saveInventoryItem(lamp, false)) {
            state.SkipWithError("no product to sell");
            break;
        }
        // The till page's copy of the catalogue, read again after each sale.
        std::shared_ptr<const CatalogueSnapshot> shown = d->vault->catalogueSnapshot(tenant);
        // Begun before the sales' clock: it first hands back the heap the
        // peer's push left free, which takes a while after a large page.
        std::optional<solvanta::bench::AnonymousPeak> heap(std::in_place);
        QElapsedTimer clock;
        clock.start();
        qint64 nextDueNs = 100'000'000;
        int seed = 0;
        std::optional<WriteTurn::SaleDue> tendering;
        QTimer till;
        till.setInterval(1);
        QObject::connect(&till, &QTimer::timeout, [&] {
            if (tendered && !tendering && clock.nsecsElapsed() >= nextDueNs - kTenderingNs)
                tendering.emplace(vaultWriteTurn(*d->vault));
            if (clock.nsecsElapsed() < nextDueNs) return;
            FinancialDocument doc;
            doc.tenant_id = tenant;
            doc.currency = QStringLiteral("KES");
            doc.customer_name = QStringLiteral("Walk-in");
            const bool mpesa = seed % 2 == 1;
            doc.payment_method = mpesa ? QStringLiteral("M-Pesa") : QStringLiteral("Cash");
            if (mpesa)
                doc.metadata = QStringLiteral("{\"payment_reference\":\"QBR%1XYZ\"}").arg(seed, 6, 10, QLatin1Char('0'));
            ++seed;
            CartLine line;
            line.item = lamp;
            line.qty = 1;
            QString error;
            const qint64 startedNs = clock.nsecsElapsed();
            if (vaultLogFolder(*d->vault).folding()) ++metAFold;
            if (vaultWriteTurn(*d->vault).workerHolds()) ++metTheWriter;
            if (!d->vault->completeTillSale(doc, {line}, CheckoutDraws{}, &error)) ++refused;
            tendering.reset();
            const qint64 storedNs = clock.nsecsElapsed();
            shown = d->vault->catalogueSnapshot(tenant);
            const qint64 shownNs = clock.nsecsElapsed();
            // Where a late sale's time went: before the till got to it, in
            // the sale's own call, in the copy read again after it.
            startLateMs = std::max(startLateMs, double(startedNs - nextDueNs) / 1e6);
            saleCallMs = std::max(saleCallMs, double(storedNs - startedNs) / 1e6);
            copyCallMs = std::max(copyCallMs, double(shownNs - storedNs) / 1e6);
            lateMs.push_back(double(shownNs - nextDueNs) / 1e6);
            nextDueNs += 100'000'000;
        });
        LanSyncServer host(d->vault.get());
        host.start(freeLoopbackPort(), QHostAddress(QHostAddress::LocalHost));
        LanPinger pinger(host.port());
        GuiTurnProbe turns;
        state.ResumeTiming();
        turns.start();
        till.start();
        pinger.start();
        QElapsedTimer pulling;
        pulling.start();
        d->engine->pushPendingChangesNow();
        const bool done = settle(*d->engine, 600000);
        pullMs = double(pulling.elapsed());
        till.stop();
        tendering.reset();
        longestTurnMs = std::max(longestTurnMs, turns.stop());
        heapMb = std::max(heapMb, heap->stop());
        residentMb = std::max(residentMb, heap->residentMb());
        heap.reset();
        // What stays once the pull is done, the heap it left free handed
        // back: mostly the till's copy of the catalogue, which the bench holds.
        malloc_trim(0);
        heldAfterMb = std::max(heldAfterMb, solvanta::bench::anonymousResidentMb());
        const std::vector<double> pinged = pinger.stop();
        pingMs.insert(pingMs.end(), pinged.begin(), pinged.end());
        state.PauseTiming();
        const auto items = d->vault->listInventoryItems(tenant, false).size();
        if (!done || d->engine->state() != SyncEngine::Synced || items != std::size_t(products) + 1) {
            state.SkipWithError(qPrintable(QStringLiteral("the pull did not fill the vault (%1 products)").arg(items)));
            break;
        }
        shown.reset();
        d.reset();
        state.ResumeTiming();
    }
    std::sort(lateMs.begin(), lateMs.end());
    state.counters["products"] = products;
    state.counters["sales"] = double(lateMs.size());
    state.counters["refused"] = refused;
    state.counters["sales_meeting_a_fold"] = metAFold;
    state.counters["sales_meeting_the_writer"] = metTheWriter;
    state.counters["sale_late_p50_ms"] = lateMs.empty() ? 0 : lateMs[lateMs.size() / 2];
    state.counters["sale_late_p99_ms"] =
        lateMs.empty() ? 0 : lateMs[std::min(lateMs.size() - 1, std::size_t(0.99 * double(lateMs.size())))];
    state.counters["sale_late_max_ms"] = lateMs.empty() ? 0 : lateMs.back();
    state.counters["sale_start_late_max_ms"] = startLateMs;
    state.counters["sale_call_max_ms"] = saleCallMs;
    state.counters["copy_read_max_ms"] = copyCallMs;
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
    state.counters["pull_ms"] = pullMs;
    state.counters["heap_peak_mb"] = heapMb;
    state.counters["resident_peak_mb"] = residentMb;
    state.counters["heap_held_after_mb"] = heldAfterMb;
    state.counters["pings"] = double(pingMs.size());
    state.counters["ping_p99_ms"] = percentile(pingMs, 0.99);
    state.counters["ping_max_ms"] = pingMs.empty() ? 0 : *std::max_element(pingMs.begin(), pingMs.end());
}

void BM_SalesDuringAPull(benchmark::State &state)
{
    salesDuringAPull(state, true);
}

void BM_UnannouncedSalesDuringAPull(benchmark::State &state)
{
    salesDuringAPull(state, false);
}

void BM_PullOf100Rows(benchmark::State &state)
{
    const Account account = signUp();
    auto peer = peerClient(login(account));
    auto d = signedInDesk(account, account.token);
    if (!peer || !d || !(d->engine->synchronizeNow(), settle(*d->engine))) {
        state.SkipWithError("no signed-in desks");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QJsonArray edits;
        ++round;
        for (int i = 0; i < 100; ++i)
            edits.append(mutation(QStringLiteral("inventory_item"), QStringLiteral("item-%1").arg(i),
                                  productPayload(i, 100 + round)));
        const bool pushed = pushAsPeer(*peer->client, edits);
        state.ResumeTiming();
        if (!pushed) {
            state.SkipWithError("the edits could not be pushed");
            break;
        }
        d->engine->pushPendingChangesNow(); // nothing to send: straight to the pull
        if (!settle(*d->engine) || d->engine->state() != SyncEngine::Synced) {
            state.SkipWithError("the pull did not end synced");
            break;
        }
    }
}

// One heartbeat of a small shop: the snapshot built on the GUI thread, posted,
// and the reply read.
void BM_MonitorHeartbeat(benchmark::State &state)
{
    const Account account = signUp();
    auto d = signedInDesk(account, account.token);
    if (!d || !setRemoteMonitoringEnabled(d->vault.get(), true)) {
        state.SkipWithError("no signed-in desk");
        return;
    }
    for (auto _ : state) {
        d->engine->pushMonitorHeartbeat();
        QDeadlineTimer deadline(20000);
        while (d->engine->isHeartbeatInFlight() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!d->engine->relayReachable()) {
            state.SkipWithError("the relay did not answer");
            break;
        }
    }
}

// A change every 100 ms for 12 s: how long the first change waits for its
// heartbeat (at most 5 s) and how many heartbeats go out (at most one per 2 s).
void BM_HeartbeatUnderAStreamOfChanges(benchmark::State &state)
{
    const Account account = signUp();
    auto d = signedInDesk(account, account.token);
    if (!d || !setRemoteMonitoringEnabled(d->vault.get(), true)) {
        state.SkipWithError("no signed-in desk");
        return;
    }
    double firstMs = 0;
    int beats = 0;
    for (auto _ : state) {
        beats = 0;
        firstMs = -1;
        QElapsedTimer clock;
        clock.start();
        auto counted = QObject::connect(d->engine.get(), &SyncEngine::monitorRelayUpdated, [&] {
            if (firstMs < 0) firstMs = double(clock.elapsed());
            ++beats;
        });
        qint64 nextChange = 0;
        while (clock.elapsed() < 12000) {
            if (clock.elapsed() >= nextChange) {
                emit d->vault->dataChanged();
                nextChange += 100;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        QObject::disconnect(counted);
    }
    state.counters["first_heartbeat_ms"] = firstMs;
    state.counters["heartbeats_in_12s"] = beats;
}

} // namespace

BENCHMARK(BM_MonitorHeartbeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeartbeatUnderAStreamOfChanges)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IdleCycle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushDrains10000Rows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstPullOfCatalogueAndBooks)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PullOf100Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesDuringAPull)->Arg(300000)->Arg(1250000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UnannouncedSalesDuringAPull)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LongestGuiTurnDuringAPull)
    ->Args({80000, 0, 0})
    ->Args({0, 50000, 0})
    ->Args({300000, 0, 0})
    ->Args({1250000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    StandinProcess standin;
    if (!standin.start()) {
        std::fprintf(stderr, "the stand-in did not start: %s\n", qPrintable(standin.lastError));
        return 1;
    }
    g_standin = &standin;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_standin = nullptr;
    return 0;
}
