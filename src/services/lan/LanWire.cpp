#include "services/lan/LanWire.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/routes/LanRoutes.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <limits>
#include <utility>

#include <sqlite3.h>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace solvanta {

struct LanWire::Connection {
    int fd = -1;
    QString peer;
    LanHttpReader reader;
    std::unique_ptr<QSocketNotifier> readable; // made once the connection has to wait for bytes
    std::unique_ptr<QSocketNotifier> writable; // made once a reply did not all go at once
    qint64 deadlineAt = 0;                     // monotonic ms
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
} // namespace

// Hands every accepted descriptor to the wire, which owns it from then on.
class LanWire::Listener : public QTcpServer {
public:
    explicit Listener(LanWire *wire) : QTcpServer(wire), m_wire(wire) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_wire->adopt(descriptor); }

private:
    LanWire *m_wire;
};

LanWire::LanWire(VaultDatabase *vault, std::function<void(LanWindowRequest)> toWindow)
    : m_vault(vault), m_toWindow(std::move(toWindow)), m_listener(new Listener(this)), m_sweep(new QTimer(this)),
      m_readBuffer(64 * 1024, Qt::Uninitialized)
{
    m_sweep->setSingleShot(true);
    m_sweep->setTimerType(Qt::PreciseTimer);
    connect(m_sweep, &QTimer::timeout, this, &LanWire::sweepDeadlines);
}

LanWire::~LanWire()
{
    stop();
}

bool LanWire::listen(quint16 firstPort, const QHostAddress &address, QString *error)
{
    if (m_listener->isListening()) return true;
    for (int i = 0; i < 12; ++i) {
        if (m_listener->listen(address, quint16(firstPort + i))) {
            m_port = m_listener->serverPort();
            m_listening = true;
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("Ports %1 to %2 are in use by another program (%3)")
                     .arg(firstPort)
                     .arg(firstPort + 11)
                     .arg(m_listener->errorString());
    return false;
}

void LanWire::stop()
{
    m_listening = false;
    if (m_listener->isListening()) m_listener->close();
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection> &c : open)
        closeConnection(*c);
    m_sweep->stop();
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

void LanWire::adopt(qintptr descriptor)
{
    const int fd = int(descriptor);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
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
    if (raw.isEmpty() || raw != m_lastPeerAddress) {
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
    // a connection answered from it never waits on the event loop at all.
    onReadable(c);
}

void LanWire::watchReads(Connection &c, bool on)
{
    if (c.closed) return;
    if (!c.readable) {
        if (!on) return;
        c.readable = std::make_unique<QSocketNotifier>(c.fd, QSocketNotifier::Read);
        const std::weak_ptr<Connection> weak = m_connections.value(c.serial);
        connect(c.readable.get(), &QSocketNotifier::activated, this, [this, weak]() {
            if (const auto c = weak.lock()) onReadable(c);
        });
    }
    if (c.readable->isEnabled() != on) c.readable->setEnabled(on);
}

// Reads are watched only while the connection waits for (the rest of) a request.
static bool waitsForRequest(bool closed, bool answered, bool withWindow, bool sending)
{
    return !closed && !answered && !withWindow && !sending;
}

void LanWire::onReadable(const std::shared_ptr<Connection> &c)
{
    if (c->closed) return;
    // One read a turn: a peer with more to send is read again on the next.
    const ssize_t n = ::recv(c->fd, m_readBuffer.data(), size_t(m_readBuffer.size()), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        closeConnection(*c); // the peer went, or the connection broke
        return;
    }
    if (n > 0) feed(c, QByteArray(m_readBuffer.constData(), qsizetype(n)));
    watchReads(*c, waitsForRequest(c->closed, c->answered, c->withWindow, !c->outgoing.isEmpty()));
}

void LanWire::onWritable(const std::shared_ptr<Connection> &c)
{
    if (c->closed) return;
    while (c->outgoingSent < c->outgoing.size()) {
        const ssize_t n = ::send(c->fd, c->outgoing.constData() + c->outgoingSent,
                                 size_t(c->outgoing.size() - c->outgoingSent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) {
            closeConnection(*c);
            return;
        }
        c->outgoingSent += n;
    }
    c->outgoing.clear();
    c->outgoingSent = 0;
    c->writable->setEnabled(false);
    if (c->answered) {
        closeConnection(*c);
        return;
    }
    // A kept connection now waits for its next request, for the idle time
    // only; one sent ahead meanwhile is answered now.
    setDeadline(*c, m_limits.keepAliveIdleMs);
    feed(c, QByteArray());
    watchReads(*c, waitsForRequest(c->closed, c->answered, c->withWindow, !c->outgoing.isEmpty()));
}

void LanWire::setDeadline(Connection &c, int ms)
{
    c.deadlineAt = monotonicMs() + ms;
    // The timer stays set for the earliest deadline; a later one is found
    // when it fires.
    if (!m_sweep->isActive() || c.deadlineAt < m_sweepAt) {
        m_sweepAt = c.deadlineAt;
        m_sweep->start(qMax(0, ms));
    }
}

void LanWire::sweepDeadlines()
{
    const qint64 now = monotonicMs();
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
    if (next != 0) {
        m_sweepAt = next;
        m_sweep->start(int(qMin<qint64>(next - now, std::numeric_limits<int>::max())));
    }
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
    // The notifiers go before the descriptor they watch.
    c.readable.reset();
    c.writable.reset();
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
        const std::weak_ptr<Connection> weak = m_connections.value(c.serial);
        QTimer::singleShot(20, this, [this, weak]() {
            if (const auto c = weak.lock(); c && !c->closed) handleHead(*c);
        });
        return;
    }
    if (ping) {
        if (c.scope == LanKeyScope::Owner) {
            // The owner's ping carries the business's identity: the window's.
            c.route = nullptr;
            dispatch(c);
            return;
        }
        sendReply(c, lanPingReplyOf(c.scope != LanKeyScope::None, m_look.hostOn, int(boundPort())));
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
    watchReads(c, false);
    m_toWindow(LanWindowRequest{c.serial, c.reader.request(), c.scope});
}

void LanWire::deliver(quint64 serial, const LanReply &reply)
{
    const std::shared_ptr<Connection> c = m_connections.value(serial);
    if (!c || c->closed || !c->withWindow) return;
    c->withWindow = false;
    sendReply(*c, reply);
    if (c->closed) return;
    // What the peer sent ahead meanwhile is answered in turn.
    if (c->outgoing.isEmpty() && !c->answered) feed(c, QByteArray());
    watchReads(*c, waitsForRequest(c->closed, c->answered, c->withWindow, !c->outgoing.isEmpty()));
}

void LanWire::sendReply(Connection &c, const LanReply &reply)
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
    const QByteArray bytes =
        keep ? lanReplyBytes(reply, (m_limits.keepAliveIdleMs + 999) / 1000, left) : lanReplyBytes(reply);
    // Straight to the connection, in one send; only what it does not take
    // waits for it to drain (nothing is queued before it: a connection
    // with a reply still going out reads no further request).
    const ssize_t n = ::send(c.fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    const bool broken = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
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
        if (!c.writable) {
            c.writable = std::make_unique<QSocketNotifier>(c.fd, QSocketNotifier::Write);
            const std::weak_ptr<Connection> weak = m_connections.value(c.serial);
            connect(c.writable.get(), &QSocketNotifier::activated, this, [this, weak]() {
                if (const auto c = weak.lock()) onWritable(c);
            });
        } else {
            c.writable->setEnabled(true);
        }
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
