// What a hostile or overloaded peer costs, on loopback only:
//  - the desk's cloud client against a server that answers with a 400 MB body
//    or a 50 MB header: the client process's resident memory at the start of
//    the call and its peak during the call (MB). Run each of these two on its
//    own (--benchmark_filter) so one does not start where the other peaked;
//  - the stand-in under six parallel 200 MB request bodies, to a JSON route and
//    to the backup upload: the stand-in's peak memory (MB);
//  - the stand-in's health route while 33 clients trickle their request heads
//    or 3,000 connections sit idle: round-trip time of ten health calls
//    (median and worst, ms; a call with no answer within 20 s counts as 20000,
//    and after three such calls in a row the rest are counted so too).
// Each case runs once; the figures are the counters, not the wall time.
#include "StandinProcess.h"
#include "services/cloud/ApiClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace solvanta;
using namespace solvanta::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// ---- memory of a process ----

qint64 peakRssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Starts a new peak from the current resident size.
void resetPeak(qint64 pid)
{
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// ---- raw loopback sockets ----

int connectTo(int port, const char *from = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Reads until the peer closes or `ms` pass; the status of the answer, 0 when none.
int readStatus(int fd, int ms)
{
    std::string in;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[16384];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (in.size() < 64) in.append(buffer, size_t(n));
    }
    if (in.rfind("HTTP/1.", 0) != 0 || in.size() < 12) return 0;
    return std::atoi(in.c_str() + 9);
}

// One health call: milliseconds until the full answer, or `limitMs` when none came.
double healthRoundTrip(int port, int limitMs)
{
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return limitMs;
    const char request[] = "GET /_standin/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const int status = sendAll(fd, request, sizeof request - 1) ? readStatus(fd, limitMs) : 0;
    ::close(fd);
    if (status != 200) return limitMs;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void reportHealth(benchmark::State &state, int port)
{
    std::vector<double> times;
    int unanswered = 0;
    for (int i = 0; i < 10; ++i) {
        // Three calls in a row with no answer: the rest would not fare better.
        times.push_back(unanswered >= 3 ? 20000 : healthRoundTrip(port, 20000));
        unanswered = times.back() >= 20000 ? unanswered + 1 : 0;
    }
    std::sort(times.begin(), times.end());
    state.counters["health_median_ms"] = (times[4] + times[5]) / 2;
    state.counters["health_worst_ms"] = times.back();
    state.counters["health_answered"] =
        double(std::count_if(times.begin(), times.end(), [](double t) { return t < 20000; }));
}

// ---- a hostile cloud for the client ----

// Answers every connection with `head`, then `fillerBytes` of `filler`, then
// `tail`, whatever was asked; stops writing when the client gives up. The
// filler is made as it goes out, so the server itself holds 1 MB at most.
class HostileServer {
public:
    HostileServer(std::string head, qint64 fillerBytes, char filler = ' ', std::string tail = std::string())
        : m_head(std::move(head)), m_tail(std::move(tail)), m_body(fillerBytes), m_filler(filler)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HostileServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        const std::string filler(kMiB, m_filler);
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            char buffer[8192];
            ::recv(fd, buffer, sizeof buffer, 0); // the request; its content does not matter
            bool open = sendAll(fd, m_head.data(), m_head.size());
            for (qint64 sent = 0; open && !m_stop && sent < m_body; sent += qint64(filler.size()))
                open = sendAll(fd, filler.data(),
                               size_t(std::min<qint64>(qint64(filler.size()), m_body - sent)));
            if (open) sendAll(fd, m_tail.data(), m_tail.size());
            ::close(fd);
        }
    }

    std::string m_head;
    std::string m_tail;
    qint64 m_body;
    char m_filler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void clientAgainst(benchmark::State &state, HostileServer &server)
{
    ApiClient client(nullptr);
    const qint64 self = qint64(::getpid());
    for (auto _ : state) {
        resetPeak(self);
        const qint64 before = peakRssMb(self);
        bool done = false;
        ApiResponse answer;
        QEventLoop loop;
        client.get(QStringLiteral("http://127.0.0.1:%1/solvanta/api/sync/pull").arg(server.port()), {},
                   [&](const ApiResponse &response) {
                       answer = response;
                       done = true;
                       loop.quit();
                   });
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        if (!done) loop.exec();
        state.counters["peak_MB"] = double(peakRssMb(self));
        state.counters["start_MB"] = double(before);
        state.counters["answered"] = done ? 1 : 0;
        if (done) state.SetLabel(answer.ok ? "ok" : answer.error.left(90).toStdString());
    }
}

void BM_ClientAgainstHugeBody(benchmark::State &state)
{
    const qint64 size = 400 * kMiB;
    HostileServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(size) + "\r\nConnection: close\r\n\r\n",
                         size);
    clientAgainst(state, server);
}

void BM_ClientAgainstHugeHeader(benchmark::State &state)
{
    HostileServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Filler: ", 50 * kMiB, 'a',
                         "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    clientAgainst(state, server);
}

// ---- the stand-in under load ----

struct Standin {
    StandinProcess process;
    bool ready = false;
};

Standin *g_standin = nullptr;

bool standinReady(benchmark::State &state)
{
    if (!g_standin->ready) state.SkipWithError("the stand-in did not start");
    return g_standin->ready;
}

// Sends one POST of `bodyBytes` to `path`: a JSON object whose `field` holds
// the filler (base64 letters), written as fast as the stand-in takes it.
int postBigBody(int port, const std::string &path, const std::string &prefix, qint64 bodyBytes)
{
    const std::string suffix = "\"}";
    // Whole groups of four, so the filler is valid base64 where base64 is asked for.
    const qint64 filler = (bodyBytes - qint64(prefix.size() + suffix.size())) / 4 * 4;
    bodyBytes = qint64(prefix.size() + suffix.size()) + filler;
    const std::string head =
        "POST " + path +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(bodyBytes) + "\r\n\r\n";
    const int fd = connectTo(port);
    if (fd < 0) return 0;
    bool open = sendAll(fd, head.data(), head.size()) && sendAll(fd, prefix.data(), prefix.size());
    const std::string chunk(size_t(kMiB), 'A');
    for (qint64 sent = 0; open && sent < filler; sent += qint64(chunk.size())) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break; // answered early (a refusal)
        open = sendAll(fd, chunk.data(), size_t(std::min<qint64>(qint64(chunk.size()), filler - sent)));
    }
    if (open) sendAll(fd, suffix.data(), suffix.size());
    const int status = readStatus(fd, 120000);
    ::close(fd);
    return status;
}

void sixParallelBodies(benchmark::State &state, const std::string &path, const std::string &prefix)
{
    if (!standinReady(state)) return;
    const qint64 pid = g_standin->process.pid();
    for (auto _ : state) {
        resetPeak(pid);
        std::vector<std::thread> senders;
        std::vector<int> statuses(6, 0);
        for (int i = 0; i < 6; ++i)
            senders.emplace_back([&, i] {
                statuses[size_t(i)] = postBigBody(g_standin->process.port(), path, prefix, 200 * kMiB);
            });
        for (std::thread &t : senders)
            t.join();
        state.counters["standin_peak_MB"] = double(peakRssMb(pid));
        std::string label;
        for (int s : statuses)
            label += std::to_string(s) + " ";
        state.SetLabel("statuses " + label);
    }
    state.counters["still_running"] = g_standin->process.isRunning() ? 1 : 0;
}

void BM_StandinSixBigBodiesToSignIn(benchmark::State &state)
{
    sixParallelBodies(state, "/solvanta/api/auth/login", R"({"email":"big@shop.example","password":")");
}

void BM_StandinSixBigBodiesToBackupUpload(benchmark::State &state)
{
    sixParallelBodies(
        state, "/api/solvanta-desk/cloud-backup/upload",
        R"({"email":"big@shop.example","machine_id":"m-1","filename":"big.bkp","backup_base64":")");
}

void BM_StandinHealthAlone(benchmark::State &state)
{
    if (!standinReady(state)) return;
    for (auto _ : state)
        reportHealth(state, g_standin->process.port());
}

// 33 clients each send their request head one byte a second, for as long as
// the health calls take.
void BM_StandinHealthUnder33TricklingClients(benchmark::State &state)
{
    if (!standinReady(state)) return;
    const int port = g_standin->process.port();
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < 33; ++i)
            clients.emplace_back([&] {
                const int fd = connectTo(port);
                const std::string head =
                    "GET /_standin/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'x') +
                    "\r\n\r\n";
                for (size_t i = 0; fd >= 0 && !stop && i < head.size(); ++i) {
                    if (!sendAll(fd, &head[i], 1)) break;
                    for (int t = 0; t < 10 && !stop; ++t)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                if (fd >= 0) ::close(fd);
            });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        reportHealth(state, port);
        stop = true;
        for (std::thread &t : clients)
            t.join();
    }
}

// 3,000 connections that never send a byte, all from this computer's usual address.
void BM_StandinHealthUnder3000IdleConnections(benchmark::State &state)
{
    if (!standinReady(state)) return;
    const int port = g_standin->process.port();
    for (auto _ : state) {
        std::vector<int> idle;
        for (int i = 0; i < 3000; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(port));
            inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            idle.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        reportHealth(state, port);
        state.counters["idle_opened"] = double(idle.size());
        for (int fd : idle)
            ::close(fd);
    }
}

} // namespace

BENCHMARK(BM_ClientAgainstHugeBody)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientAgainstHugeHeader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinHealthAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinSixBigBodiesToSignIn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinSixBigBodiesToBackupUpload)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinHealthUnder33TricklingClients)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinHealthUnder3000IdleConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Standin standin;
    standin.ready = standin.process.start();
    // 3,000 idle sockets need more descriptors than the usual soft limit; the
    // stand-in, started before, keeps the limit a user's session gives it.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    g_standin = &standin;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_standin = nullptr;
    return 0;
}
