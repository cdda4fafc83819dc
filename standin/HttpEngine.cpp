/*
 * Serves HTTP/1.x on a loopback port with one epoll loop and a pool of worker threads. The loop
 * accepts connections, parses heads, takes in bodies to memory or a spool file, and sends answers;
 * each request goes to a worker through m_jobs, and its reply comes back through m_done and a
 * wake-up descriptor. A connection moves through the phases Head, Body, Handling, Answering and
 * Lingering, and a refusal jumps straight to Answering. The connection table, peer counts and byte
 * budgets belong to the loop thread and have no lock; the two queues have a mutex each. bind()
 * must succeed before run(), which blocks until stop() is called and has to return before the
 * engine is destroyed.
 */
#include "HttpEngine.h"

#include "Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace standin {

namespace {

constexpr int kLingerMs = 2000;          // reading what a refused client still sends, before closing
constexpr qint64 kOutChunk = 256 * 1024; // a streamed reply is read this much at a time
// Counts everything on the line before its LF, chunk extensions and the CR included.
constexpr qint64 kMaxChunkLine = 1024;
// Counted over all trailer lines together, line ends included, since no single line limit would
// stop an endless series of short ones.
constexpr qint64 kMaxTrailerBytes = 8 * 1024;

const char *reasonPhrase(int status)
{
    // Codes missing here fall through to the general phrases below: 507, which acceptBodyBytes
    // uses, goes out as "Server Error", and 418 would be "Client Error".
    static const std::pair<int, const char *> kReasons[] = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    for (const auto &[code, text] : kReasons)
        if (code == status) return text;
    return status < 300 ? "OK" : status < 400 ? "Redirect" : status < 500 ? "Client Error" : "Server Error";
}

QString mib(qint64 bytes)
{
    // Four significant digits without trailing zeros: 1572864 bytes gives "1.5", 10485760 gives
    // "10".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

QString seconds(int ms)
{
    // Three significant digits without trailing zeros: 1500 ms reads "1.5", 10000 ms reads "10".
    return QString::number(double(ms) / 1000.0, 'g', 3);
}

bool isTokenChar(char c)
{
    // Spelled out rather than left to isalnum, whose result depends on the locale and which must
    // not be given a negative char.
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also finds the terminating zero of its string, so without the last test a NUL byte
    // would count as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool knownMethod(const QByteArray &method)
{
    // Compared with case, so "get" is not a method here; takeHead answers 400 to anything not in
    // this list.
    static const char *const kMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    for (const char *m : kMethods)
        if (method == m) return true;
    return false;
}

// Decodes %XX (and "+" as a blank in a query), leaving broken escapes as they are.
QString decoded(QByteArray text, bool plusIsBlank)
{
    // The blanks have to come before the percent decoding, or an escaped plus would be lost as
    // well: "a+b%2Bc" must become "a b+c".
    if (plusIsBlank) text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Drops CR and LF from a header value a handler made.
std::string headerSafe(const std::string &text)
{
    // A line break inside a value would end the field early and turn the rest into a header of its
    // own; "a\r\nb" therefore goes out as "ab".
    std::string clean;
    for (char c : text)
        if (c != '\r' && c != '\n') clean += c;
    return clean;
}

void bump(std::atomic<qint64> &counter)
{
    // Relaxed order is enough because the counters are only reported and no other data is
    // published through them.
    counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// ---------------------------------------------------------------- limits

QJsonObject EngineLimits::toJson() const
{
    return QJsonObject{{QStringLiteral("head_ms"), headMs.load()},
                       {QStringLiteral("body_ms"), bodyMs.load()},
                       {QStringLiteral("idle_ms"), idleMs.load()},
                       {QStringLiteral("per_peer"), perPeer.load()}};
}

// Changes all the given limits or none: the first pass checks each value, the second stores.
// Returns a null string on success, otherwise the message for the first bad value. Keys that are
// absent keep their limit, and unknown keys are ignored.
QString EngineLimits::apply(const QJsonObject &changes)
{
    struct Field {
        const char *key;
        std::atomic<int> *value;
        int low, high;
    };
    // The smallest and largest accepted values are inclusive. per_peer ends at kMaxConnections
    // because a higher share could never be reached.
    const Field fields[] = {{"head_ms", &headMs, 100, 120000},
                            {"body_ms", &bodyMs, 100, 600000},
                            {"idle_ms", &idleMs, 100, 600000},
                            {"per_peer", &perPeer, 1, kMaxConnections}};
    for (const Field &f : fields) {
        const QJsonValue v = changes.value(QLatin1String(f.key));
        if (v.isUndefined()) continue;
        if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < f.low || v.toInt() > f.high)
            return QStringLiteral("\"%1\" must be a whole number from %2 to %3.")
                .arg(QLatin1String(f.key))
                .arg(f.low)
                .arg(f.high);
    }
    for (const Field &f : fields) {
        const QJsonValue v = changes.value(QLatin1String(f.key));
        // Each limit is atomic on its own. A new value applies where the loop next reads it;
        // deadlines already set on a connection stay as they were.
        if (!v.isUndefined()) f.value->store(v.toInt());
    }
    return QString();
}

// ---------------------------------------------------------------- connection

struct HttpEngine::Connection {
    // Handling is the phase in which a worker has the request: the loop neither reads, times out
    // nor closes the connection then. Lingering starts when the whole answer has been handed to
    // the kernel.
    enum class Phase { Head, Body, Handling, Answering, Lingering };

    // Also the key in m_connections and in epoll events. It must never be 0 or all ones, which
    // stand for the listening socket and the wake-up there.
    quint64 id = 0;
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Head;
    // When the connection was accepted; makeRoom uses it to find the oldest.
    Clock::time_point started;
    Clock::time_point deadline;     // of the head, the body or the linger
    Clock::time_point lastActivity; // a byte moved either way
    // Mirrors what epoll holds for this socket, 0 meaning not registered. watch() chooses between
    // adding and modifying by it, so only watch() and unwatch() may change it.
    unsigned watched = 0;           // epoll events asked for

    QByteArray head; // the head as it arrives
    Call call;

    // The body.
    BodyRule rule;
    qint64 expected = -1; // Content-Length; -1 while chunked
    bool chunked = false;
    // Where the chunk parser stands between two reads, as a chunk may be split at any byte. Size
    // and Trailer await a line, DataEnd awaits the empty line after the data.
    enum class ChunkStep { Size, Data, DataEnd, Trailer } chunkStep = ChunkStep::Size;
    // The part of the current size, data-end or trailer line that has arrived so far.
    QByteArray chunkLine;
    qint64 chunkLeft = 0;
    qint64 trailerBytes = 0;
    qint64 received = 0;
    // Open only while the body is being written; handOver closes it before a worker sees the path.
    int file = -1;
    // Set as long as the connection answers for the spool file, also during Handling. Whoever
    // clears it must have removed the file or know that a worker did.
    QString filePath;
    // This connection's share of m_memoryInFlight, and below of m_diskInFlight. releaseBudgets
    // subtracts exactly these, so each change of a total must be matched here.
    qint64 reservedMemory = 0;
    qint64 reservedDisk = 0;
    bool headOnly = false; // a HEAD request: the answer has no body

    // The answer.
    QByteArray out;
    // How much of `out` is sent. When it equals the size of `out`, onWritable fetches the next
    // piece or finishes.
    qint64 outSent = 0;
    std::shared_ptr<BodySource> source;
    // Bytes still owed under the announced Content-Length; without meaning while sendChunked is
    // set.
    qint64 sourceLeft = 0;
    bool sendChunked = false; // the source's size is not known before its end: sent in chunks
    int status = 0;
};

// ---------------------------------------------------------------- engine

HttpEngine::HttpEngine(RuleFor rules, Dispatch dispatch, QString spoolFolder)
    : m_rules(std::move(rules)), m_dispatch(std::move(dispatch)), m_spool(std::move(spoolFolder))
{
    QDir().mkpath(m_spool);
    // Bodies left from a stand-in that was killed mid-upload.
    QDir spool(m_spool);
    // Every .part file in the folder goes, so two running engines must not share a spool folder:
    // the later one would delete bodies the earlier one is still taking in.
    for (const QString &name : spool.entryList({QStringLiteral("*.part")}, QDir::Files))
        spool.remove(name);
}

HttpEngine::~HttpEngine()
{
    // Connections still open when run() ended are cleaned up here. That includes requests which
    // were queued but never handled: their spool path is still set, so the file is removed with
    // them.
    for (auto &[id, c] : m_connections) {
        if (c->fd >= 0) ::close(c->fd);
        if (c->file >= 0) ::close(c->file);
        if (!c->filePath.isEmpty()) QFile::remove(c->filePath);
    }
    if (m_listen >= 0) ::close(m_listen);
    if (m_epoll >= 0) ::close(m_epoll);
    if (m_wake >= 0) ::close(m_wake);
}

// Opens the listening socket and the epoll set, and returns the port in use or -1 on failure. Port
// 0 lets the kernel choose a free one, which is why the result is read back with getsockname.
int HttpEngine::bind(int port)
{
    // Room for every connection the rules allow, and some for the store.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t wanted = rlim_t(kMaxConnections + 256);
        if (files.rlim_cur < wanted) {
            // The soft limit can be raised only as far as the hard one. The second getrlimit reads
            // what is really in force, whether or not the change was accepted.
            files.rlim_cur = std::min(files.rlim_max, wanted);
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        // Keeps 128 descriptors back for spool files and everything else the process opens. With
        // 1024 in force, at most 896 connections are allowed, or kMaxConnections if that is lower;
        // with 128 or fewer the cap is 16.
        m_maxConnections =
            int(std::min<rlim_t>(kMaxConnections, files.rlim_cur > 128 ? files.rlim_cur - 128 : 16));
    }

    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return -1;
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    // Only loopback is bound, so clients on other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listen, SOMAXCONN) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);

    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0) return -1;
    epoll_event event{};
    event.events = EPOLLIN;
    // The key tells run() what an event is for: 0 here, all ones for the wake-up, a connection id
    // otherwise.
    event.data.u64 = 0; // the listening socket
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &event);
    event.data.u64 = ~quint64(0); // the wake-up
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    return ntohs(address.sin_port);
}

void HttpEngine::run()
{
    // Without a successful bind() there is nothing to wait on.
    if (m_epoll < 0) return;
    for (int i = 0; i < kWorkers; ++i)
        m_workers.emplace_back([this] { worker(); });

    Clock::time_point lastCheck = Clock::now();
    epoll_event events[256];
    while (!m_stopping.load()) {
        // The 50 ms limit makes the wait end even when no socket stirs, so that deadlines are
        // still checked. On an error n is negative and the loop below is skipped.
        const int n = ::epoll_wait(m_epoll, events, 256, 50);
        for (int i = 0; i < n; ++i) {
            const quint64 key = events[i].data.u64;
            if (key == 0) {
                acceptAll();
            } else if (key == ~quint64(0)) {
                quint64 ignored = 0;
                // Reading resets the eventfd to zero; otherwise it would stay ready and the loop
                // would spin. Several wake-ups may merge into one, which is why collectDone takes
                // everything that is waiting.
                [[maybe_unused]] const ssize_t r = ::read(m_wake, &ignored, sizeof ignored);
                collectDone();
            } else {
                // Looked up by id and not kept as a pointer, because an earlier event of the same
                // batch may have closed this connection, for instance to make room for a new one.
                const auto found = m_connections.find(key);
                if (found == m_connections.end()) continue;
                Connection &c = *found->second;
                if (events[i].events & (EPOLLOUT)) {
                    onWritable(c);
                    // onWritable may have closed and destroyed the connection, so `c` must not be
                    // touched before this check.
                    if (!m_connections.count(key)) continue;
                }
                if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) onReadable(c);
            }
        }
        const Clock::time_point now = Clock::now();
        if (now - lastCheck >= std::chrono::milliseconds(50)) {
            lastCheck = now;
            checkDeadlines();
        }
    }

    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        // Set under the mutex so that a worker between testing the condition and going to sleep
        // cannot miss the notification.
        m_workersStop = true;
    }
    m_jobsReady.notify_all();
    // Each worker finishes the request it is in, so run() returns only after the slowest of them;
    // requests still queued are not started.
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
}

void HttpEngine::stop()
{
    // The flag comes before the wake-up, so the loop sees it when it wakes. Without the write it
    // would notice only when the epoll wait times out.
    m_stopping.store(true);
    if (m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t r = ::write(m_wake, &one, sizeof one);
    }
}

QJsonObject HttpEngine::counters() const
{
    // Each counter is read separately, so while the engine runs the numbers may be from slightly
    // different moments.
    return QJsonObject{{QStringLiteral("accepted"), m_count.accepted.load()},
                       {QStringLiteral("open"), m_count.open.load()},
                       {QStringLiteral("peak_open"), m_count.peakOpen.load()},
                       {QStringLiteral("replaced_oldest"), m_count.replacedOldest.load()},
                       {QStringLiteral("refused_full"), m_count.refusedFull.load()},
                       {QStringLiteral("head_timeouts"), m_count.headTimeouts.load()},
                       {QStringLiteral("body_timeouts"), m_count.bodyTimeouts.load()},
                       {QStringLiteral("body_too_large"), m_count.bodyTooLarge.load()},
                       {QStringLiteral("busy"), m_count.busy.load()},
                       {QStringLiteral("malformed"), m_count.malformed.load()},
                       {QStringLiteral("answered"), m_count.answered.load()}};
}

// ---------------------------------------------------------------- accepting

void HttpEngine::acceptAll()
{
    // Takes all waiting connections until accept4 has no more; the usual way out is EAGAIN through
    // the return below.
    for (;;) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The client gave up while it was queued, or a signal came in between; neither says
            // anything about the next connection.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: make room by the usual rule, else stop
                // accepting for a moment rather than spin on the ready socket.
                if (makeRoom(std::string())) continue;
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
                // checkDeadlines puts the listening socket back into epoll once m_acceptResume has
                // passed.
                m_acceptPaused = true;
                m_acceptResume = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        bump(m_count.accepted);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        const std::string peer(text);

        const auto known = m_perPeer.find(peer);
        // The limit is read anew for each connection. If it was lowered, a peer above it keeps its
        // connections, but each new one must replace an old one.
        const bool peerFull = known != m_perPeer.end() && known->second >= m_limits.perPeer.load();
        const bool allFull = int(m_connections.size()) >= m_maxConnections;
        // A peer at its limit has to give up one of its own connections, which also makes room in
        // total. Only when the peer has room but the engine is full may a connection of any peer
        // go.
        if ((peerFull && !makeRoom(peer)) || (!peerFull && allFull && !makeRoom(std::string()))) {
            bump(m_count.refusedFull);
            // Sent straight from the accept loop without a Connection, so this answer does not
            // count as answered. The Content-Length is written out by hand: 74 is the byte count
            // of the JSON text, and both must change together.
            static const char kFull[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 74\r\n"
                "Retry-After: 2\r\nConnection: close\r\n\r\n"
                "{\"message\":\"Too many connections to the stand-in; try again in a moment.\"}";
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, kFull, sizeof kFull - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->fd = fd;
        c->peer = peer;
        c->started = c->lastActivity = Clock::now();
        // Covers the whole head from the moment of accepting. Bytes that trickle in do not extend
        // it.
        c->deadline = c->started + std::chrono::milliseconds(m_limits.headMs.load());
        c->call.peer = QString::fromStdString(peer);
        Connection &ref = *c;
        m_connections.emplace(c->id, std::move(c));
        // Balanced by the decrement in close(); a connection erased in any other way would use up
        // its peer's share for good.
        ++m_perPeer[peer];
        const qint64 open = m_count.open.fetch_add(1) + 1;
        // A plain compare and store will do, as only the loop thread writes the peak.
        if (open > m_count.peakOpen.load()) m_count.peakOpen.store(open);
        watch(ref, EPOLLIN);
    }
}

// Closes the oldest connection of `peer` (any peer when empty) that has not
// finished its request, or that only lingers after its answer. False when
// there is none.
bool HttpEngine::makeRoom(const std::string &peer)
{
    Connection *oldest = nullptr;
    for (auto &[id, c] : m_connections) {
        if (!peer.empty() && c->peer != peer) continue;
        const bool lingering = c->phase == Connection::Phase::Lingering;
        const bool waiting = c->phase == Connection::Phase::Head || c->phase == Connection::Phase::Body;
        // Requests being handled or answered are never given up for a newcomer.
        if (!lingering && !waiting) continue;
        // Lingering ones go first: their answer is out already.
        if (!oldest || (lingering && oldest->phase != Connection::Phase::Lingering) ||
            ((lingering == (oldest->phase == Connection::Phase::Lingering)) && c->started < oldest->started))
            oldest = c.get();
    }
    if (!oldest) return false;
    // A lingering connection has had its answer, so closing it early does not count as a replaced
    // request.
    if (oldest->phase != Connection::Phase::Lingering) bump(m_count.replacedOldest);
    close(oldest->id);
    return true;
}

// ---------------------------------------------------------------- reading

void HttpEngine::onReadable(Connection &c)
{
    // Copied because any step below may close the connection and destroy `c`; the loop condition
    // looks the id up again before `c` is used.
    const quint64 id = c.id;
    char buffer[64 * 1024];
    while (m_connections.count(id)) {
        qint64 want = qint64(sizeof buffer);
        // With a known length, nothing past the end of the body is read. With 100 bytes expected
        // and 90 received, at most 10 are asked for.
        if (c.phase == Connection::Phase::Body && !c.chunked) want = std::min(want, c.expected - c.received);
        // Once the request is whole or refused, the rest of the input is left in the socket until
        // the connection lingers.
        if (c.phase == Connection::Phase::Handling || c.phase == Connection::Phase::Answering) return;
        if (want <= 0) return;
        const ssize_t n = ::recv(c.fd, buffer, size_t(want), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            close(id);
            return;
        }
        if (n == 0) {
            // The client has gone (or stopped sending before its request was whole).
            close(id);
            return;
        }
        c.lastActivity = Clock::now();
        switch (c.phase) {
        case Connection::Phase::Lingering:
            break; // what a refused client still sends goes nowhere
        case Connection::Phase::Head:
            c.head.append(buffer, n);
            // The order matters: takeHead returns true when it has refused the request, after
            // which `c` may be gone, and then its head must not be looked at.
            if (!takeHead(c) && c.head.size() > kMaxHeadBytes) {
                bump(m_count.malformed);
                // Without a single line end the request line itself is what overflows, hence 414;
                // otherwise the header fields do.
                if (c.head.indexOf('\n') < 0)
                    refuse(c, 414, QStringLiteral("The request address is too long."));
                else
                    refuse(c, 431, QStringLiteral("The request headers are too large."));
            }
            break;
        case Connection::Phase::Body:
            if (c.chunked)
                feedChunked(c, buffer, n);
            else
                feedBody(c, buffer, n);
            break;
        default:
            return;
        }
    }
}

// Parses the head once it is whole. True when the head was taken (the
// connection moved on, maybe to a refusal); false while it is incomplete.
bool HttpEngine::takeHead(Connection &c)
{
    qsizetype end = c.head.indexOf("\r\n\r\n");
    qsizetype bodyStart = end + 4;
    // Heads with bare LF line ends are accepted too. Whichever blank line comes first ends the
    // head, so that a later one inside the body is not mistaken for it.
    const qsizetype lfEnd = c.head.indexOf("\n\n");
    if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
        end = lfEnd;
        bodyStart = lfEnd + 2;
    }
    if (end < 0) return false;
    // One read can bring in both the excess and the blank line, so the caller's size check alone
    // would let such a head through.
    if (end > kMaxHeadBytes) {
        bump(m_count.malformed);
        refuse(c, c.head.indexOf('\n') >= kMaxHeadLine ? 414 : 431,
               c.head.indexOf('\n') >= kMaxHeadLine ? QStringLiteral("The request address is too long.")
                                                    : QStringLiteral("The request headers are too large."));
        return true;
    }
    // Body bytes that came in the same read as the head; they are fed in at the end, once it is
    // known how the body is framed.
    const QByteArray rest = c.head.mid(bodyStart);
    QList<QByteArray> lines = c.head.left(end).split('\n');
    // Gives the memory back now, as the connection may stay open long after its head was parsed.
    c.head.clear();
    c.head.squeeze();
    for (QByteArray &line : lines)
        if (line.endsWith('\r')) line.chop(1);

    const auto malformed = [&](int status, const QString &why) {
        bump(m_count.malformed);
        refuse(c, status, why);
        return true;
    };

    // Request line: METHOD SP target SP version
    const QByteArray &requestLine = lines.first();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly two single blanks are allowed: "GET /a b HTTP/1.1" splits into four parts and gets
    // 400.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return malformed(400, QStringLiteral("The request is not valid HTTP."));
    if (parts[1].size() > kMaxHeadLine)
        return malformed(414, QStringLiteral("The request address is too long."));
    if (!knownMethod(parts[0])) return malformed(400, QStringLiteral("The request is not valid HTTP."));
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return malformed(400, QStringLiteral("The request is not valid HTTP."));
    // Only targets that begin with a path are taken. "OPTIONS * HTTP/1.1" and a full URL as a
    // proxy would get it are answered with 400.
    if (!parts[1].startsWith('/')) return malformed(400, QStringLiteral("The request is not valid HTTP."));
    for (const char ch : parts[1])
        if (uchar(ch) <= 0x20 || uchar(ch) == 0x7f)
            return malformed(400, QStringLiteral("The request is not valid HTTP."));

    Call &call = c.call;
    c.headOnly = parts[0] == "HEAD";
    call.method = QString::fromLatin1(parts[0]);
    call.target = parts[1];
    call.version = parts[2];
    const qsizetype question = call.target.indexOf('?');
    // The path is decoded after the split at "?", so an escaped %3F stays in the path. "/a%2Fb"
    // becomes "/a/b" here, while call.target keeps the form that was sent.
    call.path = decoded(question < 0 ? call.target : call.target.left(question), false);
    if (question >= 0) {
        for (const QByteArray &item : call.target.mid(question + 1).split('&')) {
            if (item.isEmpty()) continue;
            const qsizetype eq = item.indexOf('=');
            const QString key = decoded(eq < 0 ? item : item.left(eq), true);
            // The first value of a repeated key wins: "a=1&a=2&b" gives a = "1", and b a null
            // string because it has no "=".
            if (!call.query.contains(key))
                call.query.insert(key, eq < 0 ? QString() : decoded(item.mid(eq + 1), true));
        }
    }

    // Header fields.
    QByteArray contentLength;
    bool sawLength = false, expectContinue = false;
    QByteArray transferEncoding;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.size() > kMaxHeadLine)
            return malformed(431, QStringLiteral("The request headers are too large."));
        // A line that begins with a blank would continue the previous field; such folding is
        // refused rather than joined.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return malformed(400, QStringLiteral("The request is not valid HTTP."));
        const qsizetype colon = line.indexOf(':');
        // A colon in first place means an empty name. A blank before the colon fails the token
        // check below.
        if (colon <= 0) return malformed(400, QStringLiteral("The request is not valid HTTP."));
        const QByteArray name = line.left(colon);
        for (const char ch : name)
            if (!isTokenChar(ch)) return malformed(400, QStringLiteral("The request is not valid HTTP."));
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (const char ch : value)
            if ((uchar(ch) < 0x20 && ch != '\t') || uchar(ch) == 0x7f)
                return malformed(400, QStringLiteral("The request is not valid HTTP."));
        // Tested before adding, so call.headers never holds more than kMaxHeaderFields entries.
        if (int(call.headers.size()) >= kMaxHeaderFields)
            return malformed(431, QStringLiteral("The request headers are too large."));
        call.headers.emplace_back(name, value);
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeated lengths must match as text, so "5" twice is accepted but "5" and "05" are
            // refused; otherwise the end of the body would be in doubt.
            if (sawLength && value != contentLength)
                return malformed(400, QStringLiteral("The request is not valid HTTP."));
            sawLength = true;
            contentLength = value;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            transferEncoding = value.toLower();
        } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
            expectContinue = value.toLower() == "100-continue";
        }
    }

    if (!transferEncoding.isEmpty()) {
        // A length beside a transfer encoding would give two answers to where the body ends, and
        // chunked is the only encoding feedChunked can undo.
        if (sawLength || transferEncoding != "chunked")
            return malformed(400, QStringLiteral("The request is not valid HTTP."));
        c.chunked = true;
        c.expected = -1;
    } else if (sawLength) {
        // Eighteen digits fit a 64-bit integer (the largest has 19), so toLongLong cannot
        // overflow. Signs and blanks inside are refused by the digit check.
        bool ok = contentLength.size() <= 18 && !contentLength.isEmpty();
        for (const char ch : contentLength)
            ok = ok && ch >= '0' && ch <= '9';
        if (!ok) return malformed(400, QStringLiteral("The request is not valid HTTP."));
        c.expected = contentLength.toLongLong();
    } else {
        c.expected = 0;
    }

    // After a refusal `c` may already be destroyed, so nothing below may touch it.
    if (!startBody(c)) return true;
    // Sent only after startBody accepted the declared size, so a client that waits for it learns
    // of a 413 or 503 before sending the body. A request without a body has already left the Body
    // phase.
    if (expectContinue && c.phase == Connection::Phase::Body) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t sent =
            ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (c.phase == Connection::Phase::Body && !rest.isEmpty()) {
        if (c.chunked)
            feedChunked(c, rest.constData(), rest.size());
        else
            feedBody(c, rest.constData(), std::min<qint64>(rest.size(), c.expected - c.received));
    }
    return true;
}

// Decides how the body is taken; false when the request was refused instead.
bool HttpEngine::startBody(Connection &c)
{
    // The rule is chosen by the decoded path. Without a rule function the defaults of BodyRule
    // apply.
    c.rule = m_rules ? m_rules(c.call.method, c.call.path) : BodyRule{};
    // A chunked body has expected = -1 and passes this and the next check; acceptBodyBytes applies
    // the limit and the budget to it as it arrives.
    if (c.expected > c.rule.limit) {
        bump(m_count.bodyTooLarge);
        refuse(c, 413,
               QStringLiteral("The request body is larger than this address accepts (%1 MiB).")
                   .arg(mib(c.rule.limit)));
        return false;
    }
    if (c.expected > 0) {
        // A declared size is reserved whole, so it is refused now rather than half-way.
        qint64 &inFlight = c.rule.toFile ? m_diskInFlight : m_memoryInFlight;
        const qint64 budget = c.rule.toFile ? kUploadDiskBudget : kBodyMemoryBudget;
        if (inFlight + c.expected > budget) {
            bump(m_count.busy);
            refuse(c, 503,
                   QStringLiteral(
                       "The stand-in is taking in as many request bodies as it can; try again in a moment."),
                   {{"Retry-After", "2"}});
            return false;
        }
        // The total and the connection's share grow together. With a file rule and 5 MiB declared,
        // m_diskInFlight and reservedDisk both rise by 5 MiB until releaseBudgets takes them back.
        inFlight += c.expected;
        (c.rule.toFile ? c.reservedDisk : c.reservedMemory) = c.expected;
    }
    if (c.rule.toFile && (c.expected > 0 || c.chunked)) {
        c.filePath = QDir(m_spool).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                            QStringLiteral(".part"));
        // O_EXCL fails rather than writing into an existing file, and mode 0600 keeps the body
        // readable to this user only.
        c.file =
            ::open(QFile::encodeName(c.filePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (c.file < 0) {
            // No file was created, so the path is cleared before refuse() would try to remove it.
            c.filePath.clear();
            refuse(c, 500, QStringLiteral("The stand-in could not keep the request body."));
            return false;
        }
    }
    // With no body to wait for, the request goes to a worker at once and never enters the Body
    // phase.
    if (!c.chunked && c.expected == 0) {
        handOver(c);
        return true;
    }
    c.phase = Connection::Phase::Body;
    // A chunked body does not tell its size, so it gets the time the largest permitted one would
    // need.
    const qint64 size = c.chunked ? c.rule.limit : c.expected;
    // The basic allowance plus the time at the slowest accepted rate: a body of ten times
    // kSlowestBodyRate gets 10 seconds on top of body_ms. Unlike the idle limit, this also ends a
    // body that keeps trickling.
    c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.bodyMs.load()) +
                 std::chrono::milliseconds(size * 1000 / kSlowestBodyRate);
    return true;
}

// False means the request was refused and `c` may be destroyed. The callers never pass more than
// is still missing, so received reaches expected exactly and the request is handed over once.
bool HttpEngine::feedBody(Connection &c, const char *data, qint64 size)
{
    if (!acceptBodyBytes(c, data, size)) return false;
    if (c.received == c.expected) handOver(c);
    return true;
}

// Undoes the chunk framing, keeping its place in `c` between calls. For "5\r\nhello\r\n0\r\n\r\n"
// it reads size 5, takes 5 data bytes, expects an empty line, reads size 0 and hands over at the
// empty line that ends the trailer. False means refused, and then `c` may be gone.
bool HttpEngine::feedChunked(Connection &c, const char *data, qint64 size)
{
    using Step = Connection::ChunkStep;
    const auto broken = [&] {
        bump(m_count.malformed);
        refuse(c, 400, QStringLiteral("The chunked request body is broken."));
        return false;
    };
    qint64 i = 0;
    while (i < size) {
        switch (c.chunkStep) {
        case Step::Size:
        case Step::DataEnd:
        case Step::Trailer: {
            const char ch = data[i++];
            if (c.chunkStep == Step::Trailer && ++c.trailerBytes > kMaxTrailerBytes) return broken();
            if (ch != '\n') {
                c.chunkLine.append(ch);
                // Keeps a line that never ends from growing in memory.
                if (c.chunkLine.size() > kMaxChunkLine) return broken();
                break;
            }
            QByteArray line = c.chunkLine;
            c.chunkLine.clear();
            if (line.endsWith('\r')) line.chop(1);
            if (c.chunkStep == Step::DataEnd) {
                // The data must be followed directly by a line end; anything else means the
                // announced size was wrong.
                if (!line.isEmpty()) return broken();
                c.chunkStep = Step::Size;
            } else if (c.chunkStep == Step::Trailer) {
                // Trailer fields are read and dropped; the empty line ends the body, and whatever
                // follows it in this buffer is ignored.
                if (line.isEmpty()) {
                    handOver(c);
                    return true;
                }
            } else {
                // A chunk extension after ";" is skipped: "1A;x=y" is a chunk of 26 bytes.
                const qsizetype semicolon = line.indexOf(';');
                const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                // Fifteen hex digits are at most 2^60 - 1, which a signed 64-bit number holds.
                bool ok = !hex.isEmpty() && hex.size() <= 15;
                for (const char h : hex)
                    ok = ok && std::isxdigit(uchar(h));
                if (!ok) return broken();
                c.chunkLeft = hex.toLongLong(nullptr, 16);
                c.chunkStep = c.chunkLeft == 0 ? Step::Trailer : Step::Data;
            }
            break;
        }
        case Step::Data: {
            // The chunk may end inside this buffer or reach beyond it; chunkLeft carries the
            // remainder over to the next read.
            const qint64 take = std::min(c.chunkLeft, size - i);
            if (!acceptBodyBytes(c, data + i, take)) return false;
            i += take;
            c.chunkLeft -= take;
            if (c.chunkLeft == 0) c.chunkStep = Step::DataEnd;
            break;
        }
        }
    }
    return true;
}

// Takes decoded body bytes for both framings: checks the limit, reserves budget, then stores.
// False means that the request was refused, its partial body removed, and `c` possibly destroyed.
bool HttpEngine::acceptBodyBytes(Connection &c, const char *data, qint64 size)
{
    if (size <= 0) return true;
    // Checked before anything is stored: with a limit of 10 bytes and 8 received, a piece of 4 is
    // refused whole.
    if (c.received + size > c.rule.limit) {
        bump(m_count.bodyTooLarge);
        refuse(c, 413,
               QStringLiteral("The request body is larger than this address accepts (%1 MiB).")
                   .arg(mib(c.rule.limit)));
        return false;
    }
    // A chunked body reserves as it grows.
    qint64 &reserved = c.rule.toFile ? c.reservedDisk : c.reservedMemory;
    // A declared length was reserved in startBody, so this is true only for chunked bodies, and
    // only the part not yet covered is added.
    if (c.received + size > reserved) {
        qint64 &inFlight = c.rule.toFile ? m_diskInFlight : m_memoryInFlight;
        const qint64 budget = c.rule.toFile ? kUploadDiskBudget : kBodyMemoryBudget;
        const qint64 more = c.received + size - reserved;
        if (inFlight + more > budget) {
            bump(m_count.busy);
            refuse(c, 503,
                   QStringLiteral(
                       "The stand-in is taking in as many request bodies as it can; try again in a moment."),
                   {{"Retry-After", "2"}});
            return false;
        }
        inFlight += more;
        reserved += more;
    }
    if (c.file >= 0) {
        qint64 written = 0;
        // write() may take fewer bytes than offered, so it goes on from where it stopped.
        while (written < size) {
            const ssize_t n = ::write(c.file, data + written, size_t(size - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                refuse(c, 507,
                       QStringLiteral("The stand-in could not keep the request body (is the disk full?)."));
                return false;
            }
            written += n;
        }
    } else {
        // With a known length the buffer is allocated once, instead of being moved as it grows.
        if (c.call.body.isEmpty() && c.expected > 0) c.call.body.reserve(c.expected);
        c.call.body.append(data, size);
    }
    c.received += size;
    return true;
}

// ---------------------------------------------------------------- handling

void HttpEngine::handOver(Connection &c)
{
    c.phase = Connection::Phase::Handling;
    // The socket leaves epoll entirely: hang-ups and errors are reported even when no events are
    // asked for, and would keep waking the loop while the worker is busy.
    unwatch(c);
    if (c.file >= 0) {
        ::close(c.file);
        c.file = -1;
        // c.filePath stays set as well, so that the destructor can remove the file if no worker
        // ever takes the job.
        c.call.bodyFile = c.filePath;
    }
    Job job;
    job.id = c.id;
    // The descriptor stays valid for the worker because close() leaves a connection alone while it
    // is in Handling.
    job.socket = c.fd;
    job.call = std::move(c.call);
    c.call = Call();
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobsReady.notify_one();
}

// Runs on each pool thread. It reaches connections only through the job and its id, never through
// m_connections, which the loop changes without a lock.
void HttpEngine::worker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            m_jobsReady.wait(lock, [this] { return m_workersStop || !m_jobs.empty(); });
            // Stopping comes before the queue, so jobs still waiting are left behind.
            if (m_workersStop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Done done;
        done.id = job.id;
        // Called without a lock and from several threads at once, so the dispatch function has to
        // allow that.
        done.reply = m_dispatch(job.call, job.socket);
        // The body is freed before the loop hears of the answer, so its budget
        // is released only once the memory really is.
        if (!job.call.bodyFile.isEmpty()) QFile::remove(job.call.bodyFile);
        job.call = Call();
        {
            std::lock_guard<std::mutex> lock(m_doneMutex);
            m_done.push_back(std::move(done));
        }
        // Written after the reply is queued; the other way round the loop could wake, find nothing
        // and leave the reply until the next wake-up.
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t r = ::write(m_wake, &one, sizeof one);
    }
}

void HttpEngine::collectDone()
{
    std::deque<Done> done;
    {
        std::lock_guard<std::mutex> lock(m_doneMutex);
        // Swapping keeps the lock short, so workers are not held up while the answers are sent.
        done.swap(m_done);
    }
    for (Done &d : done) {
        const auto found = m_connections.find(d.id);
        if (found == m_connections.end()) continue;
        Connection &c = *found->second;
        c.filePath.clear(); // the worker removed it
        // Must come before close() below, which does nothing for a connection still in Handling.
        c.phase = Connection::Phase::Answering;
        releaseBudgets(c);
        // The handler wants no answer at all: the client only sees the connection end.
        if (d.reply.drop) {
            close(c.id);
            continue;
        }
        answer(c, std::move(d.reply));
    }
}

// ---------------------------------------------------------------- answering

void HttpEngine::answer(Connection &c, Reply reply)
{
    const bool headOnly = c.headOnly;
    const qint64 length = reply.stream ? reply.stream->size() : reply.body.size();
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + QByteArray::fromStdString(headerSafe(reply.contentType.toStdString())) + "\r\n";
    // A body made as it goes out has no length before its end: it goes in chunks.
    const bool chunked = reply.stream && length < 0;
    if (chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto &[name, value] : reply.headers)
        out += QByteArray::fromStdString(headerSafe(name)) + ": " +
               QByteArray::fromStdString(headerSafe(value)) + "\r\n";
    out += "\r\n";
    // A HEAD request gets the same headers, length included, but neither body nor stream.
    if (!headOnly) {
        if (reply.stream) {
            c.source = std::move(reply.stream);
            c.sourceLeft = length;
            c.sendChunked = chunked;
        } else {
            out += reply.body;
        }
    }
    c.status = reply.status;
    c.out = std::move(out);
    c.outSent = 0;
    c.phase = Connection::Phase::Answering;
    c.lastActivity = Clock::now();
    bump(m_count.answered);
    // Registered before the first attempt, so that whatever the socket does not take now goes out
    // when it becomes writable.
    watch(c, EPOLLOUT);
    onWritable(c);
}

// Ends a request early from any point of the head or body: drops the partial body, returns the
// budget and sends a JSON or text message made by Reply::message. As with answer(), the caller
// must not use `c` afterwards without looking it up again.
void HttpEngine::refuse(Connection &c, int status, const QString &why,
                        std::vector<std::pair<std::string, std::string>> headers)
{
    if (c.file >= 0) {
        ::close(c.file);
        c.file = -1;
    }
    if (!c.filePath.isEmpty()) {
        QFile::remove(c.filePath);
        c.filePath.clear();
    }
    c.call.body = QByteArray();
    releaseBudgets(c);
    // Only refusals for size, load or storage are reported; malformed requests and timeouts show
    // in the counters alone.
    if (status == 413 || status == 503 || status == 507)
        Store::say(QStringLiteral("[stand-in] %1 %2 from %3 -> %4 (%5)")
                       .arg(c.call.method.isEmpty() ? QStringLiteral("?") : c.call.method,
                            c.call.path.isEmpty() ? QStringLiteral("?") : c.call.path, c.call.peer)
                       .arg(status)
                       .arg(why));
    Reply reply = Reply::message(status, why);
    reply.headers = std::move(headers);
    answer(c, std::move(reply));
}

// Sends until the socket is full or the answer is done, and resumes at outSent on the next call. A
// source is read here on the loop thread, so a slow read() delays every other connection. It may
// close and destroy `c`.
void HttpEngine::onWritable(Connection &c)
{
    const quint64 id = c.id;
    if (c.phase != Connection::Phase::Answering) return;
    for (;;) {
        if (c.outSent == c.out.size()) {
            if (c.source && c.sendChunked) {
                QByteArray piece(kOutChunk, Qt::Uninitialized);
                const qint64 n = c.source->read(piece.data(), piece.size());
                if (n < 0) {
                    close(id); // the body cannot be finished: the client sees a short answer
                    return;
                }
                if (n == 0) {
                    c.out = "0\r\n\r\n";
                    // Without a source, the next pass finds nothing to refill once the closing
                    // chunk is sent, and finishes the answer.
                    c.source.reset();
                } else {
                    piece.resize(n);
                    // Each piece is framed by its size in hex: a full one of 262144 bytes starts
                    // with "40000".
                    c.out = QByteArray::number(n, 16) + "\r\n" + piece + "\r\n";
                }
                c.outSent = 0;
            } else if (c.source && c.sourceLeft > 0) {
                c.out.resize(std::min(kOutChunk, c.sourceLeft));
                const qint64 n = c.source->read(c.out.data(), c.out.size());
                // The end of the source before sourceLeft reaches 0 counts as a failure too, as
                // the announced length can no longer be met.
                if (n <= 0) {
                    close(id); // the body cannot be finished: the client sees a short answer
                    return;
                }
                // A source may give less than asked for; only what was read is sent and counted.
                c.out.resize(n);
                c.outSent = 0;
                c.sourceLeft -= n;
            } else {
                finishAnswer(c);
                return;
            }
        }
        const ssize_t n = ::send(c.fd, c.out.constData() + c.outSent, size_t(c.out.size() - c.outSent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The socket's buffer is full; EPOLLOUT is still watched and brings the loop back
            // here.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            close(id);
            return;
        }
        c.outSent += n;
        c.lastActivity = Clock::now();
    }
}

// The answer is out. The connection is half-closed and lingers a moment,
// reading what the client still sends, so the answer is not lost to a reset.
void HttpEngine::finishAnswer(Connection &c)
{
    c.out = QByteArray();
    c.source.reset();
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Lingering;
    // A fixed time that incoming bytes do not extend. Usually the client closes first, and
    // onReadable then closes on its end of input.
    c.deadline = Clock::now() + std::chrono::milliseconds(kLingerMs);
    watch(c, EPOLLIN);
}

// ---------------------------------------------------------------- time and bookkeeping

void HttpEngine::checkDeadlines()
{
    const Clock::time_point now = Clock::now();
    if (m_acceptPaused && now >= m_acceptResume) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = 0;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &event);
        m_acceptPaused = false;
    }
    const auto idle = std::chrono::milliseconds(m_limits.idleMs.load());
    // Collected first and acted on afterwards, as refuse() and close() can erase entries from the
    // map being walked.
    std::vector<quint64> expired;
    for (auto &[id, c] : m_connections) {
        switch (c->phase) {
        case Connection::Phase::Head:
        case Connection::Phase::Body:
        case Connection::Phase::Lingering:
            // A body must meet both its total time and the idle limit: with idle_ms at 10000, one
            // silent for 10 seconds expires even if its deadline is a minute away.
            if (now >= c->deadline || (c->phase == Connection::Phase::Body && now - c->lastActivity >= idle))
                expired.push_back(id);
            break;
        case Connection::Phase::Answering:
            // An answer has no total time limit, so a long download may go on as long as bytes
            // keep moving.
            if (now - c->lastActivity >= idle) expired.push_back(id);
            break;
        // Handlers may take as long as they need; no timeout applies while a worker has the
        // request.
        case Connection::Phase::Handling:
            break;
        }
    }
    for (const quint64 id : expired) {
        const auto found = m_connections.find(id);
        if (found == m_connections.end()) continue;
        Connection &c = *found->second;
        if (c.phase == Connection::Phase::Head) {
            bump(m_count.headTimeouts);
            refuse(c, 408,
                   QStringLiteral("The request head did not arrive within %1 seconds.")
                       .arg(seconds(m_limits.headMs.load())));
        } else if (c.phase == Connection::Phase::Body) {
            bump(m_count.bodyTimeouts);
            refuse(c, 408, QStringLiteral("The request body did not arrive in time."));
        } else {
            // The answer is stalled or already out, so there is nothing left to tell the client.
            close(id);
        }
    }
}

void HttpEngine::watch(Connection &c, unsigned events)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = c.id;
    // Adding a socket twice or modifying one that is not registered would fail, hence the choice
    // by what was asked for before.
    if (c.watched == 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &event);
    else if (c.watched != events)
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &event);
    c.watched = events;
}

void HttpEngine::unwatch(Connection &c)
{
    if (c.watched != 0) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    c.watched = 0;
}

void HttpEngine::releaseBudgets(Connection &c)
{
    m_memoryInFlight -= c.reservedMemory;
    m_diskInFlight -= c.reservedDisk;
    // Zeroing makes a second call harmless; a refused connection comes through here once in
    // refuse() and again in close().
    c.reservedMemory = c.reservedDisk = 0;
}

// Frees everything a connection holds and erases it, so references to it are invalid afterwards.
// An unknown id is ignored.
void HttpEngine::close(quint64 id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) return;
    // Closing the descriptor now would let the kernel give its number to a new connection while
    // the worker still uses it.
    Connection &c = *found->second;
    // A request a worker still holds is closed when its answer comes back.
    if (c.phase == Connection::Phase::Handling) return;
    unwatch(c);
    ::close(c.fd);
    if (c.file >= 0) ::close(c.file);
    if (!c.filePath.isEmpty()) QFile::remove(c.filePath);
    releaseBudgets(c);
    const auto peer = m_perPeer.find(c.peer);
    // The entry goes when the peer's last connection does, so the map holds only peers that are
    // connected.
    if (peer != m_perPeer.end() && --peer->second <= 0) m_perPeer.erase(peer);
    m_count.open.fetch_sub(1);
    m_connections.erase(found);
}

} // namespace standin
