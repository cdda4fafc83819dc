// The LAN host's costs: the shop snapshot at the reference shop (rebuilt,
// and kept while nothing changed), a cluster commit, ping throughput against
// one-worker nginx serving the same JSON (wrk on loopback, in turns: plain
// HTTP/1.1 requests, requests asking "Connection: keep-alive" and requests
// asking "Connection: close", each from one client and from eight), and
// 1,000 connections holding half a head while another peer pings, and a
// peer pinging while the window's thread is busy for 5 s.
// Everything stays on 127.0.0.0/8. A comparison that cannot be made (no wrk,
// no nginx, an nginx that does not start, a rate of nothing) is an error,
// never a ratio of 0, and says why.
#include "BenchPageKit.h"
#include "ReferenceShop.h"

#include "FreshVault.h"
#include "LoopbackSocket.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanHttpReply.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "shell/mainwindow/LiveMonitorDialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

// A working copy of the reference shop, made by the first case that reads
// it (the host's own cases run on a fresh vault and need none): the cases
// write a setting into it, and the host adds its queue tables, which the
// reference shop the other benches measure must not get.
std::optional<ReferenceShop> g_shop;
ReferenceShop &shop()
{
    if (!g_shop) g_shop.emplace(openWorkingCopy(QStringLiteral("-work-lanhost")));
    return *g_shop;
}
const QStringList kLoopback{QStringLiteral("127.0.0.1")};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class Done> bool spinUntil(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QRegularExpression re(QStringLiteral("VmRSS:\\s+(\\d+)"));
    return re.match(QString::fromLatin1(f.readAll())).captured(1).toLongLong();
}

// The snapshot rebuilt every time: a setting written between iterations
// makes the kept one stale. The setting goes again at the end, so the
// reference shop holds what it held before.
void BM_Snapshot_Rebuilt(benchmark::State &state)
{
    const QString touch = QStringLiteral("bench_lan_touch");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shop().vault->writeSecureValue(touch, QString::number(++i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(LanSyncServer::buildSnapshot(shop().vault.get(), 8945, kLoopback));
    }
    if (!shop().vault->deleteSecureValue(touch)) state.SkipWithError("the setting written could not be removed");
}

void BM_Snapshot_Unchanged(benchmark::State &state)
{
    LanSyncServer::buildSnapshot(shop().vault.get(), 8945, kLoopback);
    for (auto _ : state)
        benchmark::DoNotOptimize(LanSyncServer::buildSnapshot(shop().vault.get(), 8945, kLoopback));
}

// One accepted commit (an attendance row) from an approved terminal, with
// its p95 over the run.
void BM_ClusterCommit(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    registerLanTerminal(fresh.get(), QStringLiteral("till-2"), {}, {}, {}, {}, QStringLiteral("127.0.0.1"));
    setLanTerminalStatus(fresh.get(), QStringLiteral("till-2"), QStringLiteral("approved"));
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString op = QStringLiteral("op-%1").arg(++i);
        benchmark::DoNotOptimize(commitClusterOperation(
            fresh.get(), QStringLiteral("till-2"), op, QStringLiteral("attendance"),
            QJsonObject{{QStringLiteral("id"), op}, {QStringLiteral("staff_name"), QStringLiteral("Bench")}},
            QStringLiteral("127.0.0.1")));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p95_ms"] = ms.empty() ? 0 : ms[size_t(ms.size() * 0.95)];
}

// One request on its own connection (it asks for the connection to close),
// answered while this thread turns the event loop; the reply's bytes.
QByteArray roundTrip(quint16 port, const QByteArray &request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    spinUntil([&]() { return s.state() == QAbstractSocket::ConnectedState; }, 2000);
    s.write(request);
    QByteArray raw;
    spinUntil(
        [&]() {
            raw += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return raw + s.readAll();
}

// A kiosk's ticket and a queue TV's poll with range(0) tickets already
// waiting (spread over four departments): their p95 and the poll's size
// should stay flat as the queue grows.
void BM_QueueTicketAndPoll(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    VaultDatabase *v = fresh.get();
    setQueueWaitingLimit(v, kQueueWaitingLimitMax);
    const QStringList departments{QStringLiteral("General"), QStringLiteral("Pharmacy"), QStringLiteral("Cash"),
                                  QStringLiteral("Reception")};
    for (int i = 0; i < state.range(0); ++i)
        issueQueueTicket(v, departments.at(i % departments.size()), QStringLiteral("Customer %1").arg(i));
    LanSyncServer server(v);
    server.start(freePort(), QHostAddress(QHostAddress::LocalHost));
    const QByteArray key = "X-Monitor-Key: " + lanScopedKey(v->monitorPairingToken(), LanKeyScope::Display).toUtf8();
    const QByteArray body = R"({"department":"General","customer_name":"Walk-in"})";
    const QByteArray ticket = "POST /api/lan/queue/ticket HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              key + "\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray poll = "GET /api/lan/queue HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + key + "\r\n\r\n";
    std::vector<double> ticketMs, pollMs;
    double pollBytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(roundTrip(server.port(), ticket));
        ticketMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        pollBytes = double(roundTrip(server.port(), poll).size());
        pollMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ticketMs.begin(), ticketMs.end());
    std::sort(pollMs.begin(), pollMs.end());
    state.counters["ticket_p95_ms"] = ticketMs.empty() ? 0 : ticketMs[size_t(ticketMs.size() * 0.95)];
    state.counters["poll_p95_ms"] = pollMs.empty() ? 0 : pollMs[size_t(pollMs.size() * 0.95)];
    state.counters["poll_kB"] = pollBytes / 1024.0;
}

// How the ping comparison's clients speak: plain HTTP/1.1 (curl, a browser,
// wrk as it comes: the connection kept by default), asking to keep the
// connection, or asking to close it after every reply.
enum class PingClients { PlainHttp11, KeepAlive, Close };

const char *describe(PingClients clients)
{
    switch (clients) {
    case PingClients::PlainHttp11:
        return "plain HTTP/1.1";
    case PingClients::KeepAlive:
        return "Connection: keep-alive";
    case PingClients::Close:
        return "Connection: close";
    }
    return "";
}

// wrk's requests per second against a URL; *bad counts the answers that
// were not 2xx and the socket errors, so a rate of refusals is never taken
// for a rate of answers. With `serve`, this thread runs its event loop as
// the program does (sleeping until there is work) and so serves the desk's
// host; else it only waits, taking no CPU from the server measured.
double wrkRate(const QString &url, int seconds, int connections, PingClients clients, bool serve, double *bad)
{
    QProcess wrk;
    QStringList arguments{QStringLiteral("-t1"), QStringLiteral("-c%1").arg(connections),
                          QStringLiteral("-d%1s").arg(seconds)};
    if (clients != PingClients::PlainHttp11)
        arguments << QStringLiteral("-H") << QString::fromLatin1(describe(clients));
    wrk.start(QStringLiteral("wrk"), arguments << url);
    if (!wrk.waitForStarted(3000)) return 0;
    if (serve) {
        QEventLoop loop;
        QObject::connect(&wrk, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot((seconds + 10) * 1000, &loop, &QEventLoop::quit);
        if (wrk.state() != QProcess::NotRunning) loop.exec();
    } else {
        wrk.waitForFinished((seconds + 10) * 1000);
    }
    const QString out = QString::fromUtf8(wrk.readAllStandardOutput());
    *bad = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses:\\s+(\\d+)"))
               .match(out)
               .captured(1)
               .toDouble();
    const QRegularExpressionMatch errors =
        QRegularExpression(QStringLiteral("connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
            .match(out);
    for (int i = 1; i <= 4; ++i)
        *bad += errors.captured(i).toDouble();
    return QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out).captured(1).toDouble();
}

// Whether something answers HTTP on the loopback port within `ms`.
bool answersHttp(quint16 port, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200)) {
            s.write("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            spinUntil([&]() { return s.bytesAvailable() > 0 || s.state() == QAbstractSocket::UnconnectedState; }, 1000);
            if (s.readAll().startsWith("HTTP/1.1 200")) return true;
        }
        spin(100);
    }
    return false;
}

// What nginx wrote to its error log, for the message of an nginx that did not start.
QByteArray nginxLog(const QTemporaryDir &dir)
{
    QFile log(dir.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
}

// range(0): how the clients speak (PingClients); range(1): how many at once.
void BM_PingVersusNginx(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/sbin/nginx"))) {
        state.SkipWithError("wrk and nginx are needed (Debian packages wrk, nginx-light)");
        return;
    }
    const auto clientsSpeak = PingClients(state.range(0));
    const int clients = int(state.range(1));
    state.SetLabel(std::string(describe(clientsSpeak)) + ", " + std::to_string(clients) +
                   (clients == 1 ? " client" : " clients"));
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    LanSyncServer server(fresh.get());
    server.start(freePort(), QHostAddress(QHostAddress::LocalHost));

    // nginx, one worker, answering the same bytes the desk answers to /ping.
    QTemporaryDir dir;
    const quint16 nginxPort = freePort();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, server.port());
    probe.waitForConnected(1000);
    probe.write("GET /ping HTTP/1.1\r\nConnection: close\r\n\r\n");
    spinUntil(
        [&]() { return probe.state() == QAbstractSocket::UnconnectedState || probe.bytesAvailable() > 0; },
        2000);
    spin(50);
    const QByteArray raw = probe.readAll();
    const QByteArray body = raw.mid(raw.indexOf("\r\n\r\n") + 4);
    {
        QFile f(dir.filePath(QStringLiteral("ping.json")));
        f.open(QIODevice::WriteOnly);
        f.write(body);
    }
    // Run as root (in a user namespace, root mapped to the user who started
    // it), nginx would hand its worker and temporary folders to "nobody", a
    // user the namespace may not know: the worker stays root instead.
    const QString user = ::geteuid() == 0 ? QStringLiteral("user root root;\n") : QString();
    const QString conf =
        user +
        QStringLiteral(
            "worker_processes 1; daemon off; pid %1/nginx.pid; error_log %1/error.log;\n"
            "events { worker_connections 1024; }\n"
            "http { access_log off; keepalive_timeout 5s; keepalive_requests 100; client_body_temp_path %1;\n"
            " proxy_temp_path %1;\n"
            " fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;\n"
            " server { listen 127.0.0.1:%2; location /ping { default_type application/json;\n"
            "  add_header Access-Control-Allow-Origin *; add_header Cache-Control no-store; alias "
            "%1/ping.json; } } }\n")
            .arg(dir.path())
            .arg(nginxPort);
    {
        QFile f(dir.filePath(QStringLiteral("nginx.conf")));
        f.open(QIODevice::WriteOnly);
        f.write(conf.toUtf8());
    }
    QProcess nginx;
    nginx.start(
        QStringLiteral("/usr/sbin/nginx"),
        {QStringLiteral("-c"), dir.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-p"), dir.path()});
    // An nginx that cannot start (no rights to its files, inside a user
    // namespace, its port taken) leaves nothing to compare against.
    if (!nginx.waitForStarted(3000) || !answersHttp(nginxPort, 5000)) {
        nginx.kill();
        nginx.waitForFinished(3000);
        QByteArray why = (nginx.readAllStandardError() + nginx.readAllStandardOutput()).trimmed();
        if (why.isEmpty()) why = nginxLog(dir);
        if (why.isEmpty() && nginx.error() != QProcess::UnknownError) why = nginx.errorString().toUtf8();
        if (why.isEmpty()) why = "it did not answer /ping on 127.0.0.1:" + QByteArray::number(nginxPort);
        const std::string message = "nginx did not start: " + why.replace('\n', "; ").toStdString();
        fprintf(stderr, "%s\n", message.c_str());
        state.SkipWithError(message.c_str());
        return;
    }
    // The two servers take turns in short rounds, each round led by the one
    // that followed in the round before, and each side's median round is
    // compared: whatever else the machine does for a few seconds falls on
    // both, instead of on whichever ran in that stretch.
    constexpr int kRounds = 5;
    constexpr int kRoundSeconds = 2;
    std::vector<double> deskRates, referenceRates;
    double deskBad = 0, referenceBad = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                double bad = 0;
                if ((round + turn) % 2 == 0) {
                    deskRates.push_back(wrkRate(QStringLiteral("http://127.0.0.1:%1/ping").arg(server.port()),
                                                kRoundSeconds, clients, clientsSpeak, true, &bad));
                    deskBad += bad;
                } else {
                    referenceRates.push_back(wrkRate(QStringLiteral("http://127.0.0.1:%1/ping").arg(nginxPort),
                                                     kRoundSeconds, clients, clientsSpeak, false, &bad));
                    referenceBad += bad;
                }
            }
        }
    }
    // Any round wrk could not measure makes the whole comparison nothing.
    const auto median = [](std::vector<double> rates) {
        std::sort(rates.begin(), rates.end());
        return rates.empty() || rates.front() <= 0 ? 0.0 : rates[rates.size() / 2];
    };
    const double desk = median(deskRates);
    const double reference = median(referenceRates);
    nginx.terminate();
    nginx.waitForFinished(3000);
    if (desk <= 0 || reference <= 0) {
        const std::string message = "wrk measured no rate (desk " + std::to_string(desk) + ", nginx " +
                                    std::to_string(reference) + " requests/s)";
        fprintf(stderr, "%s\n", message.c_str());
        state.SkipWithError(message.c_str());
        return;
    }
    state.counters["desk_bad"] = deskBad;
    state.counters["nginx_bad"] = referenceBad;
    state.counters["desk_rps"] = desk;
    state.counters["nginx_rps"] = reference;
    state.counters["ratio"] = desk / reference;
}

// 1,000 connections from 127.0.0.1 each holding half a head (a child
// process opens them), while 127.0.0.2 pings.
void BM_HalfHeadFlood(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    LanSyncServer server(fresh.get());
    server.start(freePort(), QHostAddress(QHostAddress::LocalHost));
    const QString script = QStringLiteral("import socket,sys,time\n"
                                          "s=[]\n"
                                          "for i in range(1000):\n"
                                          "  try:\n"
                                          "    c=socket.create_connection(('127.0.0.1',%1)); c.send(b'GET "
                                          "/api/lan/queue HTTP/1.1\\r\\nHost: x'); s.append(c)\n"
                                          "  except OSError: pass\n"
                                          "print(len(s)); sys.stdout.flush(); time.sleep(15)\n")
                               .arg(server.port());
    double pingMs = 0, closeS = 0, addedMb = 0, held = 0;
    for (auto _ : state) {
        const qint64 before = rssKb();
        QProcess flood;
        flood.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        spinUntil([&]() { return flood.canReadLine(); }, 20000);
        spin(200);
        held = server.openConnections();
        addedMb = (rssKb() - before) / 1024.0;
        QTcpSocket ping;
        ping.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        QElapsedTimer t;
        t.start();
        ping.connectToHost(QHostAddress::LocalHost, server.port());
        spinUntil([&]() { return ping.state() == QAbstractSocket::ConnectedState; }, 2000);
        ping.write("GET /ping HTTP/1.1\r\nConnection: close\r\n\r\n");
        spinUntil([&]() { return ping.bytesAvailable() > 0; }, 5000);
        pingMs = t.nsecsElapsed() / 1e6;
        QElapsedTimer closing;
        closing.start();
        spinUntil([&]() { return server.openConnections() == 0; }, 20000);
        closeS = closing.elapsed() / 1000.0;
        flood.kill();
        flood.waitForFinished(3000);
    }
    state.counters["held"] = held;
    state.counters["added_MB"] = addedMb;
    state.counters["ping_ms"] = pingMs;
    state.counters["closed_after_s"] = closeS;
}

// The pairing dialog open while a phone polls many times a second: how often
// it redraws.
void BM_PairingDialogUnderPolling(benchmark::State &state)
{
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    LanSyncServer server(fresh.get());
    server.start(freePort(), QHostAddress(QHostAddress::LocalHost));
    const QByteArray head =
        "GET /api/lan/queue HTTP/1.1\r\nConnection: close\r\nX-Monitor-Key: " + fresh->monitorPairingToken().toUtf8() +
        "\r\n\r\n";
    double perSecond = 0, requests = 0;
    for (auto _ : state) {
        LiveMonitorDialog dialog(fresh.get(), nullptr, &server);
        dialog.setLanAddresses(kLoopback);
        dialog.show();
        const int before = dialog.refreshCount();
        const int answeredBefore = server.lanRequestCount();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, server.port());
            spinUntil([&]() { return s.state() == QAbstractSocket::ConnectedState; }, 1000);
            s.write(head);
            spinUntil([&]() { return s.state() == QAbstractSocket::UnconnectedState; }, 1000);
        }
        spin(300);
        perSecond = (dialog.refreshCount() - before) / (t.elapsed() / 1000.0);
        requests = (server.lanRequestCount() - answeredBefore) / (t.elapsed() / 1000.0);
    }
    state.counters["redraws_per_s"] = perSecond;
    state.counters["requests_per_s"] = requests;
}

// A peer pinging every 20 ms over a blocking socket while the window's
// thread is busy for 5 s: doing something else (range 0), or holding the
// vault as a long write does (range 1). How late the worst ping was, and
// how many were answered while the window was busy.
void BM_PingBesideABusyWindow(benchmark::State &state)
{
    const bool holdsVault = state.range(0) == 1;
    state.SetLabel(holdsVault ? "window holding the vault" : "window busy");
    test::FreshVault<VaultDatabase> fresh;
    fresh.open();
    LanSyncServer server(fresh.get());
    server.start(freePort(), QHostAddress(QHostAddress::LocalHost));
    const quint16 port = server.port();
    const auto ping = [port]() {
        const int fd = test::connectLoopback(port);
        if (fd < 0) return false;
        static const char ask[] = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        bool ok = false;
        if (::send(fd, ask, sizeof ask - 1, MSG_NOSIGNAL) == ssize_t(sizeof ask - 1)) {
            char buffer[2048];
            ok = ::recv(fd, buffer, sizeof buffer, 0) > 12 && std::string(buffer, 12) == "HTTP/1.1 200";
        }
        ::close(fd);
        return ok;
    };
    ping(); // the first look at the vault, before the window is busy
    double worstMs = 0, p95Ms = 0, answered = 0, failed = 0;
    for (auto _ : state) {
        std::atomic<bool> busy{true};
        std::vector<double> lateMs;
        std::thread peer([&]() {
            while (busy.load()) {
                QElapsedTimer t;
                t.start();
                const bool ok = ping();
                lateMs.push_back(t.nsecsElapsed() / 1e6);
                if (ok && busy.load()) answered += 1;
                if (!ok) failed += 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        {
            std::optional<QMutexLocker<QRecursiveMutex>> held;
            if (holdsVault) held.emplace(&fresh->mutex());
            QThread::msleep(5000);
            busy = false;
        }
        peer.join();
        std::sort(lateMs.begin(), lateMs.end());
        worstMs = lateMs.empty() ? 0 : lateMs.back();
        p95Ms = lateMs.empty() ? 0 : lateMs[size_t(lateMs.size() * 0.95)];
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["p95_ms"] = p95Ms;
    state.counters["answered_while_busy"] = answered;
    state.counters["failed"] = failed;
    if (answered == 0) state.SkipWithError("no ping was answered while the window was busy");
}

BENCHMARK(BM_Snapshot_Rebuilt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Snapshot_Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterCommit)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_QueueTicketAndPoll)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PingVersusNginx)
    ->ArgsProduct({{int(PingClients::PlainHttp11), int(PingClients::KeepAlive), int(PingClients::Close)}, {1, 8}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_HalfHeadFlood)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PairingDialogUnderPolling)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PingBesideABusyWindow)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The pairing dialog is a real widget; the benchmark needs no display.
    int qtArgc = 0;
    std::vector<char *> args = offscreenArguments(argc, argv, &qtArgc);
    QApplication app(qtArgc, args.data());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_shop) g_shop->vault->close();
    g_shop.reset();
    return 0;
}
