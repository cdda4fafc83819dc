#include "services/lan/LanWire.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/routes/LanRoutes.h"

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <utility>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace solvanta {

struct LanWire::Connection {
    int fd = -1;
    QString peer;
    LanHttpReader reader;
    unsigned watching = 0; // the epoll events asked for it now
    bool inSet = false;    // added to the epoll set
    qint64 deadlineAt = 0; // monotonic ms
    LanKeyScope scope = LanKeyScope::None;
    const LanRoute *route = nullptr;
    bool answered = false; // the reply is written and the connection closes after it
    bool closed = false;
    bool withWindow = false; // the window is answering its request
    bool delayOff = false;   // TCP_NODELAY set (kept connections only)
    quint64 serial = 0;      // order of arrival
    int served = 0;          // replies sent on this connection
    QByteArray ahead;        // bytes of the next request, sent before the last reply
    QByteArray outgoing;     // what the peer has not taken yet, from `outgoingSent`
    qsizetype outgoingSent = 0;

    explicit Connection(qint64 maxBody) : reader(maxBody) {}
};

namespace {
// What the epoll data of the listener and of the eventfd hold; a
// connection's is its serial, which starts at 1 and never comes back.
constexpr quint64 kListenerTag = 0;
constexpr quint64 kWakeTag = std::numeric_limits<quint64>::max();

// The pairing token as the vault keeps it, read without making one (the
// vault makes it when the window first asks): nothing is written from here.
QString storedToken(VaultDatabase *vault)
{
    const QString stored = vault->readSecureValue(QStringLiteral("monitor_pairing_token_") + vault->currentTenantId());
    return stored.size() < 32 ? QString() : stored;
}

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool retryable(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
} // namespace

LanWire::LanWire(VaultDatabase *vault, std::function<void(LanWindowRequest)> toWindow)
    : m_vault(vault), m_toWindow(std::move(toWindow)), m_readBuffer(64 * 1024, Qt::Uninitialized)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    m_thread = std::thread([this]() { run(); });
}

LanWire::~LanWire()
{
    call([this]() {
        shutDown();
        m_ending = true;
    });
    m_thread.join();
    ::close(m_wake);
    ::close(m_epoll);
}

void LanWire::post(Task task)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(m_postedLock);
        first = m_posted.empty();
        m_posted.push_back(std::move(task));
    }
    // One wake-up for however many tasks wait: the loop takes them all.
    if (first) {
        const quint64 one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

void LanWire::call(const Task &task)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&task, &done]() {
        task();
        done.set_value();
    });
    finished.wait();
}

void LanWire::runPosted()
{
    quint64 count = 0;
    while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<Task> tasks;
    {
        const std::lock_guard<std::mutex> lock(m_postedLock);
        tasks.swap(m_posted);
    }
    for (const Task &task : tasks)
        task();
}

void LanWire::run()
{
    ::pthread_setname_np(::pthread_self(), "LAN host");
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    // Right after a turn with work, the wire looks again without sleeping
    // for a few tens of microseconds: a kept connection's next request, or
    // the next connection of a peer that asks and closes, comes that soon,
    // and waking a sleeping thread costs more than the look. An idle host
    // sleeps until its next event or deadline.
    constexpr auto kStayAwake = std::chrono::microseconds(200);
    auto awakeUntil = std::chrono::steady_clock::time_point();
    while (!m_ending) {
        const bool awake = std::chrono::steady_clock::now() < awakeUntil;
        const int n = ::epoll_wait(m_epoll, events, kEvents, awake ? 0 : waitMs(monotonicMs()));
        if (n < 0 && errno != EINTR) break;
        if (n > 0) awakeUntil = std::chrono::steady_clock::now() + kStayAwake;
        for (int i = 0; i < n && !m_ending; ++i) {
            const quint64 tag = events[i].data.u64;
            if (tag == kWakeTag) {
                runPosted();
            } else if (tag == kListenerTag) {
                acceptAll();
            } else if (const std::shared_ptr<Connection> c = m_connections.value(tag)) {
                // Closed by an earlier event of this turn, or still there.
                const unsigned got = events[i].events;
                if ((got & EPOLLOUT) && !c->closed) onWritable(c);
                if (c->closed) continue;
                if ((got & (EPOLLIN | EPOLLHUP | EPOLLERR)) && (c->watching & EPOLLIN))
                    onReadable(c);
                else if ((got & (EPOLLHUP | EPOLLERR)) && !(c->watching & EPOLLOUT))
                    // Reported even when nothing is watched: a connection that
                    // broke while the window answers it is let go (its reply
                    // is dropped), rather than reported again every turn.
                    closeConnection(*c);
            }
        }
        const qint64 now = monotonicMs();
        if (!m_rejudge.empty()) {
            // The heads whose key waited for the vault, judged again in turn.
            std::vector<std::pair<qint64, quint64>> due;
            for (auto it = m_rejudge.begin(); it != m_rejudge.end();) {
                if (it->first <= now) {
                    due.push_back(*it);
                    it = m_rejudge.erase(it);
                } else {
                    ++it;
                }
            }
            for (const auto &[at, serial] : due)
                if (const std::shared_ptr<Connection> c = m_connections.value(serial); c && !c->closed) handleHead(*c);
        }
        if (m_sweepAt != 0 && m_sweepAt <= now) sweepDeadlines(now);
    }
}

int LanWire::waitMs(qint64 now) const
{
    qint64 at = m_sweepAt;
    for (const auto &[when, serial] : m_rejudge)
        if (at == 0 || when < at) at = when;
    if (at == 0) return -1;
    return int(std::clamp<qint64>(at - now, 0, std::numeric_limits<int>::max()));
}

bool LanWire::listen(const LanServerLimits &limits, quint16 firstPort, const QHostAddress &address, QString *error)
{
    bool bound = false;
    call([&]() {
        if (m_listener >= 0) {
            bound = true;
            return;
        }
        m_limits = limits;
        bound = bind(firstPort, address, error);
    });
    return bound;
}

bool LanWire::bind(quint16 firstPort, const QHostAddress &address, QString *error)
{
    sockaddr_storage where{};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol ||
                    address == QHostAddress(QHostAddress::Any);
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&where);
        in6->sin6_family = AF_INET6;
        const Q_IPV6ADDR raw = address == QHostAddress(QHostAddress::Any) ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &raw, sizeof raw);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof *in6;
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&where);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *in4;
    }
    int lastError = 0;
    for (int i = 0; i < 12; ++i) {
        const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            break;
        }
        const int on = 1, off = 0;
        // As Qt's listener did: a port left in TIME_WAIT by the last run is taken again.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const int deferSeconds = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
        if (v6 && address == QHostAddress(QHostAddress::Any))
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        const quint16 port = firstPort == 0 ? 0 : quint16(firstPort + i);
        if (where.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6 *>(&where)->sin6_port = htons(port);
        else
            reinterpret_cast<sockaddr_in *>(&where)->sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&where), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            lastError = errno;
            ::close(fd);
            if (firstPort == 0) break;
            continue;
        }
        sockaddr_storage got{};
        socklen_t gotLength = sizeof got;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&got), &gotLength);
        const quint16 boundPort = got.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&got)->sin6_port)
                                                            : ntohs(reinterpret_cast<sockaddr_in *>(&got)->sin_port);
        epoll_event wanted{};
        wanted.events = EPOLLIN;
        wanted.data.u64 = kListenerTag;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &wanted) != 0) {
            lastError = errno;
            ::close(fd);
            break;
        }
        m_listener = fd;
        m_port = boundPort;
        m_pingBytes.clear(); // they name the port
        m_listening = true;
        return true;
    }
    if (error)
        *error = QStringLiteral("Ports %1 to %2 are in use by another program (%3)")
                     .arg(firstPort)
                     .arg(firstPort + 11)
                     .arg(QString::fromLocal8Bit(std::strerror(lastError)));
    return false;
}

void LanWire::stop()
{
    call([this]() { shutDown(); });
}

void LanWire::closeListener()
{
    m_listening = false;
    if (m_listener < 0) return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
    ::close(m_listener);
    m_listener = -1;
}

void LanWire::shutDown()
{
    closeListener();
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection> &c : open)
        closeConnection(*c);
    m_rejudge.clear();
    m_sweepAt = 0;
}

bool LanVaultStamp::take(VaultDatabase *vault)
{
    sqlite3 *db = vault->connection();
    if (!db || !sqlite3_get_autocommit(db)) return false;
    at = monotonicMs();
    epoch = vault->keyEpoch();
    connection = db;
    changes = sqlite3_total_changes64(db);
    return true;
}

bool LanVaultStamp::sameAs(const LanVaultStamp &earlier) const
{
    return earlier.connection == connection && earlier.epoch == epoch && earlier.changes == changes &&
           at - earlier.at < 50 && at >= earlier.at;
}

bool LanWire::lookAtVault()
{
    // The window may hold the vault for a long write: then what was looked
    // up last stands, and the peer is answered at once all the same.
    if (!m_vault) {
        m_look.hostOn = true;
        m_look.token.clear();
        return true;
    }
    QRecursiveMutex &lock = m_vault->mutex();
    if (!lock.tryLock()) return false;
    const auto unlock = qScopeGuard([&lock] { lock.unlock(); });
    if (!m_vault->isOpen()) {
        m_look = VaultLook{};
        m_look.hostOn = isLanHostServerEnabled(m_vault);
        return true;
    }
    VaultLook now;
    // Inside a transaction the values may still roll back: the last stand.
    if (!now.stamp.take(m_vault)) return false;
    now.looked = true;
    if (m_look.looked && now.stamp.sameAs(m_look.stamp)) return true;
    now.hostOn = isLanHostServerEnabled(m_vault);
    now.token = storedToken(m_vault);
    m_look = std::move(now);
    return true;
}

void LanWire::acceptAll()
{
    // Every connection waiting is taken in this turn.
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            adopt(fd, address);
            if (m_listener < 0) return;
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        // EAGAIN: none left. Out of descriptors or memory: the rest wait in
        // the backlog for the next turn.
        return;
    }
}

void LanWire::adopt(int fd, const sockaddr_storage &address)
{
    // Peers come back from the same few addresses: the text of the last
    // one is kept rather than written out for every connection.
    QByteArray raw;
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        raw = QByteArray(reinterpret_cast<const char *>(&v4->sin_addr), sizeof v4->sin_addr);
    } else if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        raw = QByteArray(reinterpret_cast<const char *>(&v6->sin6_addr), sizeof v6->sin6_addr) +
              QByteArray::number(v6->sin6_scope_id);
    }
    if (raw.isEmpty()) {
        ::close(fd);
        return;
    }
    if (raw != m_lastPeerAddress) {
        m_lastPeerAddress = raw;
        m_lastPeer = QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
    }
    const QString peer = m_lastPeer;
    if (m_perPeer.value(peer) >= m_limits.maxConnectionsPerPeer ||
        (m_connections.size() >= m_limits.maxConnections && !shedForNewPeer(peer))) {
        ::close(fd);
        return;
    }
    auto c = std::make_shared<Connection>(m_limits.maxBodyBytes);
    c->fd = fd;
    c->peer = peer;
    c->serial = ++m_serial;
    m_connections.insert(c->serial, c);
    m_open = int(m_connections.size());
    m_perPeer[peer] += 1;
    setDeadline(*c, m_limits.headTimeoutMs);
    // The request has often come with the connection: it is read now, and
    // a connection answered and closed from it never joins the epoll set.
    onReadable(c);
}

void LanWire::watch(Connection &c, unsigned events)
{
    if (c.closed || (c.inSet && c.watching == events)) return;
    epoll_event wanted{};
    wanted.events = events;
    wanted.data.u64 = c.serial;
    // Added to the set the first time it has to wait, even for nothing: a
    // break is reported whatever is watched.
    if (!c.inSet) {
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &wanted) != 0) {
            closeConnection(c);
            return;
        }
        c.inSet = true;
    } else {
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &wanted);
    }
    c.watching = events;
}

// Reads are watched only while the connection waits for (the rest of) a
// request; writes only while a reply has not all gone.
void LanWire::watchReads(Connection &c)
{
    if (c.closed) return;
    const bool sending = !c.outgoing.isEmpty();
    const bool reads = !c.answered && !c.withWindow && !sending;
    watch(c, (reads ? unsigned(EPOLLIN) : 0u) | (sending ? unsigned(EPOLLOUT) : 0u));
}

void LanWire::onReadable(const std::shared_ptr<Connection> &c)
{
    if (c->closed) return;
    // One read a turn: a peer with more to send is read again on the next.
    const ssize_t n = ::recv(c->fd, m_readBuffer.data(), size_t(m_readBuffer.size()), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && !retryable(errno))) {
        closeConnection(*c); // the peer went, or the connection broke
        return;
    }
    if (n > 0) feed(c, QByteArray(m_readBuffer.constData(), qsizetype(n)));
    watchReads(*c);
}

void LanWire::onWritable(const std::shared_ptr<Connection> &c)
{
    if (c->closed) return;
    while (c->outgoingSent < c->outgoing.size()) {
        const ssize_t n = ::send(c->fd, c->outgoing.constData() + c->outgoingSent,
                                 size_t(c->outgoing.size() - c->outgoingSent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && retryable(errno)) return;
        if (n <= 0) {
            closeConnection(*c);
            return;
        }
        c->outgoingSent += n;
    }
    c->outgoing.clear();
    c->outgoingSent = 0;
    if (c->answered) {
        closeConnection(*c);
        return;
    }
    // A kept connection now waits for its next request, for the idle time
    // only; one sent ahead meanwhile is answered now.
    setDeadline(*c, m_limits.keepAliveIdleMs);
    feed(c, QByteArray());
    watchReads(*c);
}

void LanWire::setDeadline(Connection &c, int ms)
{
    c.deadlineAt = monotonicMs() + ms;
    // The loop wakes for the earliest deadline; a later one is found when
    // it sweeps.
    if (m_sweepAt == 0 || c.deadlineAt < m_sweepAt) m_sweepAt = c.deadlineAt;
}

void LanWire::sweepDeadlines(qint64 now)
{
    qint64 next = 0;
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection> &c : open) {
        // A request the window is answering is the window's to finish: its
        // reply gets the connection's next deadline.
        if (c->closed || c->withWindow) continue;
        if (c->deadlineAt <= now)
            closeConnection(*c);
        else if (next == 0 || c->deadlineAt < next)
            next = c->deadlineAt;
    }
    m_sweepAt = next;
}

bool LanWire::shedForNewPeer(const QString &peer)
{
    // All connections are taken: the address holding the most gives up its
    // oldest one still waiting for its request, as long as it holds more
    // than the newcomer would after joining. A few addresses holding slow
    // connections so cannot shut out a terminal, a phone or a /ping.
    QString heaviest;
    int most = 0;
    for (auto it = m_perPeer.cbegin(); it != m_perPeer.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            heaviest = it.key();
        }
    if (heaviest.isEmpty() || most <= m_perPeer.value(peer) + 1) return false;
    Connection *oldest = nullptr;
    for (const std::shared_ptr<Connection> &c : std::as_const(m_connections)) {
        if (c->peer != heaviest || c->answered || c->withWindow) continue;
        if (!oldest || c->serial < oldest->serial) oldest = c.get();
    }
    if (!oldest) return false;
    closeConnection(*oldest);
    return true;
}

void LanWire::closeConnection(Connection &c)
{
    if (c.closed) return;
    c.closed = true;
    // Counted out before the peer can see the close.
    m_open = int(m_connections.size()) - 1;
    // Closing the descriptor takes it out of the epoll set as well.
    ::close(c.fd);
    c.fd = -1;
    if (--m_perPeer[c.peer] <= 0) m_perPeer.remove(c.peer);
    const quint64 serial = c.serial;
    m_connections.remove(serial); // may release `c`
    m_open = int(m_connections.size());
}

void LanWire::feed(const std::shared_ptr<Connection> &c, QByteArray bytes)
{
    // Requests sent ahead are answered in turn, each once the reply before
    // it is out; the connection may be closed by any of them.
    for (;;) {
        if (c->closed || c->answered || c->withWindow || !c->outgoing.isEmpty()) {
            if (!bytes.isEmpty()) c->ahead += bytes; // answered or closed later
            return;
        }
        const QByteArray data = c->ahead.isEmpty() ? std::move(bytes) : std::exchange(c->ahead, QByteArray()) + bytes;
        bytes.clear();
        if (data.isEmpty()) return;
        const LanHttpReader::State before = c->reader.state();
        const LanHttpReader::State state = c->reader.feed(data);
        if (state == LanHttpReader::State::Refused) {
            closeConnection(*c);
            return;
        }
        if (state == LanHttpReader::State::HeadReady && before == LanHttpReader::State::ReadingHead)
            handleHead(*c);
        else if (state == LanHttpReader::State::Complete && !c->answered)
            dispatch(*c);
        if (c->ahead.isEmpty()) return;
    }
}

void LanWire::handleHead(Connection &c)
{
    LanHttpRequest &request = c.reader.request();
    request.peer = c.peer;
    if (request.method == QLatin1String("OPTIONS")) {
        sendReply(c, LanReply::failure(204, "No Content", QJsonObject()));
        return;
    }
    const QString key = request.pairingKey();
    const bool ping = isLanPingPath(request.path);
    const bool current = (ping || !key.isEmpty()) ? lookAtVault() : true;
    c.scope = lanKeyScopeForToken(m_look.token, key);
    if (!key.isEmpty() && c.scope == LanKeyScope::None && !current) {
        // A key the last look does not know, while the window holds the
        // vault: it may have been paired since. The head is judged again
        // once the vault can be looked at (the head's bound still runs).
        m_rejudge.emplace_back(monotonicMs() + 20, c.serial);
        return;
    }
    if (ping) {
        if (c.scope == LanKeyScope::Owner) {
            // The owner's ping carries the business's identity: the window's.
            c.route = nullptr;
            dispatch(c);
            return;
        }
        sendPing(c, c.scope != LanKeyScope::None);
        return;
    }
    const auto refuse = [&]() { sendReply(c, lanRefusal(request.path)); };
    if (c.scope == LanKeyScope::None) {
        refuse();
        return;
    }
    c.route = findLanRoute(request.method, request.path);
    if (!c.route) {
        // The owner learns the route is unknown (the window counts it); a
        // derived key learns nothing beyond its own rows.
        if (c.scope != LanKeyScope::Owner) {
            refuse();
            return;
        }
        dispatch(c);
        return;
    }
    if (!lanRouteAllows(*c.route, c.scope)) {
        refuse();
        return;
    }
    if (c.reader.contentLength() > 0) setDeadline(c, m_limits.bodyTimeoutMs);
    if (c.reader.acceptBody() == LanHttpReader::State::Complete) dispatch(c);
}

void LanWire::dispatch(Connection &c)
{
    if (c.answered || c.withWindow) return;
    c.withWindow = true;
    watchReads(c);
    m_toWindow(LanWindowRequest{c.serial, c.reader.request(), c.scope});
}

void LanWire::deliver(quint64 serial, LanReply reply)
{
    post([this, serial, reply = std::move(reply)]() { answer(serial, reply); });
}

void LanWire::answer(quint64 serial, const LanReply &reply)
{
    const std::shared_ptr<Connection> c = m_connections.value(serial);
    if (!c || c->closed || !c->withWindow) return;
    c->withWindow = false;
    sendReply(*c, reply);
    if (c->closed) return;
    // What the peer sent ahead meanwhile is answered in turn.
    if (c->outgoing.isEmpty() && !c->answered) feed(c, QByteArray());
    watchReads(*c);
}

void LanWire::sendReply(Connection &c, const LanReply &reply)
{
    sendWith(c, [&](int keptFor) {
        return keptFor > 0 ? lanReplyBytes(reply, (m_limits.keepAliveIdleMs + 999) / 1000, keptFor)
                           : lanReplyBytes(reply);
    });
}

void LanWire::sendPing(Connection &c, bool authenticated)
{
    sendWith(c, [&](int keptFor) {
        // A ping's reply is one of a few fixed ones for each count of
        // requests left: written out once each, not for every ping.
        const quint64 key = (quint64(keptFor) << 2) | (authenticated ? 2u : 0u) | (m_look.hostOn ? 1u : 0u);
        auto kept = m_pingBytes.constFind(key);
        if (kept == m_pingBytes.cend()) {
            const LanReply reply = lanPingReplyOf(authenticated, m_look.hostOn, int(boundPort()));
            kept = m_pingBytes.insert(key, keptFor > 0 ? lanReplyBytes(reply, (m_limits.keepAliveIdleMs + 999) / 1000,
                                                                       keptFor)
                                                       : lanReplyBytes(reply));
        }
        return *kept;
    });
}

template <class Bytes> void LanWire::sendWith(Connection &c, const Bytes &bytesFor)
{
    if (c.answered || c.closed) return;
    c.served += 1;
    // Kept as HTTP/1.1 keeps it (unless the peer says close, or speaks
    // HTTP/1.0 without asking), once its whole request was read (an unread
    // body would be taken for the next request), within the count.
    const int left = m_limits.maxRequestsPerConnection - c.served;
    const LanHttpReader::State read = c.reader.state();
    const bool whole = read == LanHttpReader::State::Complete ||
                       (read == LanHttpReader::State::HeadReady && c.reader.contentLength() == 0);
    const bool keep = left > 0 && whole && c.reader.keepsConnection() && !c.reader.restOverflowed() && listening();
    if (keep && !c.delayOff) {
        // A kept connection's replies go out at once, not held back for more.
        const int on = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        c.delayOff = true;
    }
    const QByteArray bytes = bytesFor(keep ? left : 0);
    // Straight to the connection, in one send; only what it does not take
    // waits for it to drain (nothing is queued before it: a connection
    // with a reply still going out reads no further request).
    const ssize_t n = ::send(c.fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    const bool broken = n < 0 && !retryable(errno);
    const qsizetype sent = n > 0 ? qsizetype(n) : 0;
    if (keep) {
        c.ahead = c.reader.takeRest() + c.ahead;
        c.reader = LanHttpReader(m_limits.maxBodyBytes);
        c.route = nullptr;
        c.scope = LanKeyScope::None;
    } else {
        c.answered = true;
    }
    if (broken) {
        closeConnection(c);
    } else if (sent < bytes.size()) {
        c.outgoing = bytes;
        c.outgoingSent = sent;
        watchReads(c);
        // A peer that never reads its reply is not kept beyond the body's bound.
        setDeadline(c, m_limits.bodyTimeoutMs);
    } else if (keep) {
        // The connection waits for its next request, for the idle time only.
        setDeadline(c, m_limits.keepAliveIdleMs);
    } else {
        closeConnection(c);
    }
}

} // namespace solvanta
