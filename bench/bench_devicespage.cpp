// The devices page and the customer screens with a busy shop floor: the
// reference shop's 200,000 documents behind the counter display, 5,000
// tickets in the queue, 30 captures, 500 sensors and 100 cameras. Each
// display poll, the page's refresh, an IoT reading, a 6 MiB capture and
// issuing or calling a ticket, all offscreen on the GUI thread.
#include "BenchPageKit.h"
#include "ReferenceShop.h"

#include "pages/devices/DevicesPage.h"
#include "pages/devices/DisplayWindows.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanQueue.h"
#include "vault/SqlHelpers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// Times the customer-facing displays, the devices page and the shop-floor writes on one working
// copy of the shop. The entry point opens the copy and fills it with tickets, captures, sensors
// and cameras before any benchmark runs. Each benchmark builds the window or page it needs and
// reaches the data through the shared shop pointer. What the writing benchmarks add stays in the
// copy, so later ones work on a somewhat larger shop.
ReferenceShop *g_shop = nullptr;
// Valid only between the entry point's setting and clearing of the shop pointer.
VaultDatabase *vault() { return g_shop->vault.get(); }

void fillShopFloor()
{
    loadServiceQueue(vault()); // the queue's table in place, as in a shop that has opened it
    QJsonArray tickets;
    for (int i = 0; i < 5000; ++i) {
        ServiceQueueTicket t;
        t.id = VaultCore::newUuid();
        // Padded to three digits and allowed to grow: A-001, A-999, A-1000, up to A-5000.
        t.ticket_number = QStringLiteral("A-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        t.department = QStringLiteral("General Service");
        // The first 4,000 tickets are completed, the next two are being served and the remaining
        // 998 wait.
        t.status = i < 4000 ? QStringLiteral("completed") : (i < 4002 ? QStringLiteral("serving") : QStringLiteral("waiting"));
        t.created_at = QStringLiteral("2026-03-14T09:00:00");
        tickets.append(t.toJson());
    }
    // Stored the way earlier versions kept the queue: the first use below
    // moves it into the queue's table.
    saveEdgeArray(vault(), tenantEdgeKey(vault(), kEdgeQueueKey), tickets);
    // Loading the queue here pays for that move now, so no timed poll has to carry it.
    loadServiceQueue(vault());
    for (int i = 0; i < 30; ++i)
        appendCapture(vault(), buildCaptureEvent(vault(), QStringLiteral("plate"), QStringLiteral("KDA %1P").arg(100 + i), {},
                                                 {}, QStringLiteral("Gate")));
    QJsonArray sensors;
    for (int i = 0; i < 500; ++i) {
        IotSensorRecord s;
        s.id = VaultCore::newUuid();
        // The reading benchmarks send to these same ids, SENSOR-0 to SENSOR-499, so they meet
        // sensors that already exist. The value 4 lies within the limits of 2 and 8.
        s.device_id = QStringLiteral("SENSOR-%1").arg(i);
        s.name = s.device_id;
        s.min_threshold = 2;
        s.max_threshold = 8;
        s.value = 4;
        sensors.append(s.toJson());
    }
    // Sensors and cameras are stored under their plain keys, unlike the queue, whose key is made
    // for the tenant.
    saveEdgeArray(vault(), QLatin1String(kEdgeIotSensorsKey), sensors);
    QJsonArray cameras;
    for (int i = 0; i < 100; ++i) {
        EdgeCameraRecord c;
        c.id = VaultCore::newUuid();
        c.name = QStringLiteral("Camera %1").arg(i);
        // Loopback addresses, so no camera entry points at another machine.
        c.url = QStringLiteral("rtsp://127.0.0.1/cam%1").arg(i);
        cameras.append(c.toJson());
    }
    saveEdgeArray(vault(), QLatin1String(kEdgeCamerasKey), cameras);
}

void BM_CounterDisplayPoll(benchmark::State &state)
{
    // Built once before the loop and not shown, so an iteration is one refresh without the
    // window's construction.
    CustomerPosDisplayWindow window(vault(), QString(), QString());
    for (auto _ : state) window.refresh();
}
BENCHMARK(BM_CounterDisplayPoll)->Unit(benchmark::kMillisecond);

void BM_QueueTvPoll(benchmark::State &state)
{
    QueueDisplayWindow window(vault(), QString(), QString());
    for (auto _ : state) window.refresh();
}
BENCHMARK(BM_QueueTvPoll)->Unit(benchmark::kMillisecond);

void BM_StatusBoardPoll(benchmark::State &state)
{
    StatusBoardWindow window(vault(), QString());
    for (auto _ : state) window.refresh();
}
BENCHMARK(BM_StatusBoardPoll)->Unit(benchmark::kMillisecond);

void BM_DevicesPageRefresh(benchmark::State &state)
{
    DevicesEcosystemPage page(vault(), nullptr, nullptr, nullptr);
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        page.refresh();
        // Runs the layout and paint events that the refresh queued, which would otherwise be
        // missing from the time.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DevicesPageRefresh)->Unit(benchmark::kMillisecond);

// The same after a sensor reading and a new ticket: the IoT table and the
// ticket list are laid out again, the rest is left as it is.
void BM_DevicesPageRefreshAfterChange(benchmark::State &state)
{
    DevicesEcosystemPage page(vault(), nullptr, nullptr, nullptr);
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Walks through the 500 sensors and starts over, so neighbouring iterations change
        // different rows. Both writes happen with the clock paused; only the page's answer to them
        // is timed.
        ingestIotReading(vault(), QStringLiteral("SENSOR-%1").arg(i++ % 500), {}, {}, {}, 5, 2, 8,
                         QStringLiteral("127.0.0.1"), false);
        issueQueueTicket(vault(), QStringLiteral("Cashier"), QString());
        state.ResumeTiming();
        page.refresh();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DevicesPageRefreshAfterChange)->Unit(benchmark::kMillisecond);

void BM_IotReading(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ingestIotReading(vault(), QStringLiteral("SENSOR-%1").arg(i++ % 500), {}, {}, {}, 5, 2, 8,
                                                  QStringLiteral("127.0.0.1"), false));
}
// The statistic receives one time per repetition, not one per reading. With five repetitions the
// index is 4 x 0.95 = 3.8, cut to 3, which is the second slowest of the five.
BENCHMARK(BM_IotReading)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", [](const std::vector<double> &v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[size_t(double(s.size() - 1) * 0.95)];
})->Repetitions(5);

void BM_Capture6MiB(benchmark::State &state)
{
    QString text = QStringLiteral("Vehicle detected: KDK 482P ");
    while (text.size() < 6 * 1024 * 1024) text += QStringLiteral("lorem ipsum dolor sit amet 0123456789 ");
    for (auto _ : state) {
        // Building the event and storing it are timed together; the long text was made beforehand.
        const CaptureEventRecord r = buildCaptureEvent(vault(), QStringLiteral("receipt"), text, {}, {}, QStringLiteral("Phone"));
        benchmark::DoNotOptimize(appendCapture(vault(), r));
    }
}
BENCHMARK(BM_Capture6MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IssueTicket(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(issueQueueTicket(vault(), QStringLiteral("Cashier"), QString()));
}
BENCHMARK(BM_IssueTicket)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_CallTicket(benchmark::State &state)
{
    // Fifty calls stay far below the 998 tickets seeded as waiting.
    for (auto _ : state) benchmark::DoNotOptimize(callNextQueueTicket(vault(), QStringLiteral("Counter 3"), QString()));
}
BENCHMARK(BM_CallTicket)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-devicespage"));
    g_shop = &shop;
    // Must follow the line that sets the shop pointer, because filling goes through it, and come
    // before the benchmarks, which count on the seeded sensors and tickets.
    fillShopFloor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shop = nullptr;
    return 0;
}
