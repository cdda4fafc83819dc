// The stand-in's connections. One thread reads every request head and body
// without blocking, under deadlines and size limits; a few workers run the
// handlers of complete requests only. A slow, idle or greedy client costs a
// socket and a few kilobytes, never a worker: health and every other route
// keep answering while such clients come and go.
//
// Rules, all per connection unless said otherwise:
//  - the whole request head within the head deadline, at most 16 KiB, lines
//    of at most 8 KiB, at most 100 header fields;
//  - the body within the body deadline plus the time its size needs at the
//    slowest rate accepted, never idle past the idle limit;
//  - a body no larger than its route takes (BodyRule); bodies kept in memory
//    share one budget, bodies received to disk another: past either the
//    request is refused with 503 and told when to try again;
//  - at most `perPeer` connections from one address and kMaxConnections in
//    all: a new connection past either replaces the oldest one of the same
//    address (or any) that has not finished its request yet, else it is refused;
//  - one request per connection: answer, then close.
#pragma once

#include "Http.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace standin {

inline constexpr qint64 kMaxHeadBytes = 16 * 1024;
inline constexpr qint64 kMaxHeadLine = 8 * 1024;
inline constexpr int kMaxHeaderFields = 100;
inline constexpr int kMaxConnections = 1024;
// Room for sixteen JSON bodies at their largest at once.
inline constexpr qint64 kBodyMemoryBudget = 16 * kJsonBodyLimit;
inline constexpr qint64 kUploadDiskBudget = 2LL * 1024 * 1024 * 1024;
// The slowest a body may arrive: its size at this rate is added to the body deadline.
inline constexpr qint64 kSlowestBodyRate = 512 * 1024;
inline constexpr int kWorkers = 16;

// Limits a test may change while the stand-in runs; milliseconds.
struct EngineLimits {
    std::atomic<int> headMs{10000};
    std::atomic<int> bodyMs{30000};
    std::atomic<int> idleMs{15000};
    std::atomic<int> perPeer{64};

    QJsonObject toJson() const;
    // Applies the keys present ("head_ms", "body_ms", "idle_ms", "per_peer");
    // an error text when one is out of range, and then nothing changes.
    QString apply(const QJsonObject &changes);
};

class HttpEngine {
public:
    // Runs on a worker: the answer to a complete request. `socket` is the
    // client's connection, for a handler that watches whether it is still there.
    using Dispatch = std::function<Reply(Call &call, int socket)>;
    using RuleFor = std::function<BodyRule(const QString &method, const QString &path)>;

    HttpEngine(RuleFor rules, Dispatch dispatch, QString spoolFolder);
    ~HttpEngine();
    HttpEngine(const HttpEngine &) = delete;
    HttpEngine &operator=(const HttpEngine &) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); the bound port, or -1.
    int bind(int port);
    void run();  // blocks until stop()
    void stop(); // from any thread

    EngineLimits &limits() { return m_limits; }
    // Counters since the start: connections, refusals by cause, time-outs.
    QJsonObject counters() const;

private:
    struct Connection;
    struct Job {
        quint64 id = 0;
        int socket = -1;
        Call call;
    };
    struct Done {
        quint64 id = 0;
        Reply reply;
    };
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    bool makeRoom(const std::string &peer);
    void onReadable(Connection &c);
    void onWritable(Connection &c);
    bool takeHead(Connection &c);
    bool startBody(Connection &c);
    bool feedBody(Connection &c, const char *data, qint64 size);
    bool feedChunked(Connection &c, const char *data, qint64 size);
    bool acceptBodyBytes(Connection &c, const char *data, qint64 size);
    void handOver(Connection &c);
    void answer(Connection &c, Reply reply);
    void refuse(Connection &c, int status, const QString &why,
                std::vector<std::pair<std::string, std::string>> headers = {});
    void finishAnswer(Connection &c);
    void collectDone();
    void checkDeadlines();
    void watch(Connection &c, unsigned events);
    void unwatch(Connection &c);
    void close(quint64 id);
    void releaseBudgets(Connection &c);
    void worker();

    RuleFor m_rules;
    Dispatch m_dispatch;
    QString m_spool;
    EngineLimits m_limits;
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    int m_maxConnections = kMaxConnections;
    std::atomic<bool> m_stopping{false};
    bool m_acceptPaused = false;
    Clock::time_point m_acceptResume;

    // Owned by the loop thread.
    std::unordered_map<quint64, std::unique_ptr<Connection>> m_connections;
    std::unordered_map<std::string, int> m_perPeer;
    quint64 m_nextId = 1;
    qint64 m_memoryInFlight = 0;
    qint64 m_diskInFlight = 0;

    std::mutex m_jobsMutex;
    std::condition_variable m_jobsReady;
    std::deque<Job> m_jobs;
    bool m_workersStop = false;
    std::mutex m_doneMutex;
    std::deque<Done> m_done;
    std::vector<std::thread> m_workers;

    struct Counters {
        std::atomic<qint64> accepted{0}, open{0}, peakOpen{0}, replacedOldest{0}, refusedFull{0},
            headTimeouts{0}, bodyTimeouts{0}, bodyTooLarge{0}, busy{0}, malformed{0}, answered{0};
    };
    Counters m_count;
};

} // namespace standin
