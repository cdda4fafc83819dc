#include "services/lan/LanSyncServer.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanHttpReader.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanHttpReply.h"
#include "services/lan/routes/LanRoutes.h"

#include <QDateTime>
#include <QMutex>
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

struct LanSyncServer::Connection {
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
    bool delayOff = false; // TCP_NODELAY set (kept connections only)
    quint64 serial = 0;    // order of arrival
    int served = 0;        // replies sent on this connection
    QByteArray ahead;      // bytes of the next request, sent before the last reply
    QByteArray outgoing;   // what the peer has not taken yet, from `outgoingSent`
    qsizetype outgoingSent = 0;

    explicit Connection(qint64 maxBody) : reader(maxBody) {}
};

namespace {
const QString kInvalidKey =
    QStringLiteral("Invalid or expired pairing key. Re-scan the QR code in Solvanta Desk Desktop.");

bool wantsPairingPage(const QString &path)
{
    return path == QLatin1String("/companion") || path.startsWith(QLatin1String("/display/"));
}
} // namespace

// Hands every accepted descriptor to the server, which owns it from then on.
class LanSyncServer::Listener : public QTcpServer {
public:
    explicit Listener(LanSyncServer *server) : QTcpServer(server), m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_server->adopt(descriptor); }

private:
    LanSyncServer *m_server;
};

static qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LanSyncServer::LanSyncServer(VaultDatabase *vault, QObject *parent)
    : QObject(parent), m_vault(vault), m_listener(new Listener(this)), m_sweep(new QTimer(this)),
      m_readBuffer(64 * 1024, Qt::Uninitialized)
{
    qRegisterMetaType<CaptureEventRecord>();
    m_sweep->setSingleShot(true);
    m_sweep->setTimerType(Qt::PreciseTimer);
    connect(m_sweep, &QTimer::timeout, this, &LanSyncServer::sweepDeadlines);
}

LanSyncServer::~LanSyncServer()
{
    stop();
}

bool LanSyncServer::start(quint16 firstPort, const QHostAddress &address)
{
    if (m_listener->isListening()) return true;
    m_listenError.clear();
    for (int i = 0; i < 12; ++i) {
        if (m_listener->listen(address, quint16(firstPort + i))) return true;
    }
    m_listenError = QStringLiteral("Ports %1 to %2 are in use by another program (%3)")
                        .arg(firstPort)
                        .arg(firstPort + 11)
                        .arg(m_listener->errorString());
    return false;
}

void LanSyncServer::stop()
{
    if (m_listener->isListening()) m_listener->close();
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection> &c : open)
        closeConnection(*c);
    m_sweep->stop();
}

bool LanSyncServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 LanSyncServer::port() const
{
    return isListening() ? m_listener->serverPort() : kFirstPort;
}

bool LanSyncServer::hostServerEnabled()
{
    if (!m_vault || !m_vault->isOpen()) return isLanHostServerEnabled(m_vault);
    HostSwitchRead now;
    now.at = monotonicMs();
    now.epoch = m_vault->keyEpoch();
    {
        QMutexLocker lock(&m_vault->mutex());
        sqlite3 *db = m_vault->connection();
        // Inside a transaction the value may still roll back: read, not kept.
        if (!db || !sqlite3_get_autocommit(db)) return isLanHostServerEnabled(m_vault);
        now.connection = db;
        now.changes = sqlite3_total_changes64(db);
    }
    const HostSwitchRead &was = m_hostSwitch;
    if (was.connection == now.connection && was.epoch == now.epoch && was.changes == now.changes &&
        now.at - was.at < 50 && now.at >= was.at)
        return was.on;
    now.on = isLanHostServerEnabled(m_vault);
    m_hostSwitch = now;
    return now.on;
}

QStringList LanSyncServer::lanAddresses() const
{
    return m_fixedAddresses ? m_addresses : lanIpv4Addresses();
}

void LanSyncServer::adopt(qintptr descriptor)
{
    const int fd = int(descriptor);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    const QString peer = QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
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
    m_perPeer[peer] += 1;
    setDeadline(*c, m_limits.headTimeoutMs);
    // The request has often come with the connection: it is read now, and
    // a connection answered from it never waits on the event loop at all.
    onReadable(c);
}

void LanSyncServer::watchReads(Connection &c, bool on)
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

void LanSyncServer::onReadable(const std::shared_ptr<Connection> &c)
{
    if (c->closed) return;
    // One read a turn: a peer with more to send is read again on the next.
    const ssize_t n = ::recv(c->fd, m_readBuffer.data(), size_t(m_readBuffer.size()), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        closeConnection(*c); // the peer went, or the connection broke
        return;
    }
    if (n > 0) feed(c, QByteArray(m_readBuffer.constData(), qsizetype(n)));
    // Reads are watched only while the connection waits for a request.
    watchReads(*c, !c->closed && !c->answered && c->outgoing.isEmpty());
}

void LanSyncServer::onWritable(const std::shared_ptr<Connection> &c)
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
    watchReads(*c, !c->closed && !c->answered && c->outgoing.isEmpty());
}

void LanSyncServer::setDeadline(Connection &c, int ms)
{
    c.deadlineAt = monotonicMs() + ms;
    // The timer stays set for the earliest deadline; a later one is found
    // when it fires.
    if (!m_sweep->isActive() || c.deadlineAt < m_sweepAt) {
        m_sweepAt = c.deadlineAt;
        m_sweep->start(qMax(0, ms));
    }
}

void LanSyncServer::sweepDeadlines()
{
    const qint64 now = monotonicMs();
    qint64 next = 0;
    const auto open = m_connections.values();
    for (const std::shared_ptr<Connection> &c : open) {
        if (c->closed) continue;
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

bool LanSyncServer::shedForNewPeer(const QString &peer)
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
        if (c->peer != heaviest || c->answered) continue;
        if (!oldest || c->serial < oldest->serial) oldest = c.get();
    }
    if (!oldest) return false;
    closeConnection(*oldest);
    return true;
}

void LanSyncServer::closeConnection(Connection &c)
{
    if (c.closed) return;
    c.closed = true;
    // The notifiers go before the descriptor they watch.
    c.readable.reset();
    c.writable.reset();
    ::close(c.fd);
    c.fd = -1;
    if (--m_perPeer[c.peer] <= 0) m_perPeer.remove(c.peer);
    const quint64 serial = c.serial;
    m_connections.remove(serial); // may release `c`
}

void LanSyncServer::feed(const std::shared_ptr<Connection> &c, QByteArray bytes)
{
    // Requests sent ahead are answered in turn, each once the reply before
    // it is out; the connection may be closed by any of them.
    for (;;) {
        if (c->closed || c->answered || !c->outgoing.isEmpty()) {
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

void LanSyncServer::noteActivity(const LanHttpRequest &request)
{
    m_requestCount += 1;
    m_lastClientIp = request.peer;
    m_lastRequestTime = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    emit clientConnected(request.peer, request.path);
}

void LanSyncServer::handleHead(Connection &c)
{
    LanHttpRequest &request = c.reader.request();
    request.peer = c.peer;
    if (request.method == QLatin1String("OPTIONS")) {
        sendReply(c, LanReply::failure(204, "No Content", QJsonObject()));
        return;
    }
    c.scope = lanKeyScope(m_vault, request.pairingKey());
    if (isLanPingPath(request.path)) {
        sendReply(c, lanPingReply(LanRouteCall{*this, m_vault, request, c.scope}));
        return;
    }
    const auto refuse = [&]() {
        if (wantsPairingPage(request.path))
            sendReply(c, LanReply::page(lanPairingRequiredPage(), 401, "Unauthorized"));
        else
            sendReply(c, LanReply::failure(401, "Unauthorized", kInvalidKey));
    };
    if (c.scope == LanKeyScope::None) {
        refuse();
        return;
    }
    c.route = findLanRoute(request.method, request.path);
    if (!c.route) {
        // The owner learns the route is unknown; a derived key learns nothing
        // beyond its own rows.
        if (c.scope != LanKeyScope::Owner) {
            refuse();
            return;
        }
        noteActivity(request);
        sendReply(c, LanReply::failure(404, "Not Found", QStringLiteral("Unknown LAN endpoint")));
        return;
    }
    if (!lanRouteAllows(*c.route, c.scope)) {
        refuse();
        return;
    }
    noteActivity(request);
    if (c.scope == LanKeyScope::Owner && isLanPhoneSyncPath(request.path)) {
        m_phoneSyncCount += 1;
        m_lastPhoneIp = request.peer;
        m_lastPhoneTime = m_lastRequestTime;
    }
    if (c.reader.contentLength() > 0) setDeadline(c, m_limits.bodyTimeoutMs);
    if (c.reader.acceptBody() == LanHttpReader::State::Complete) dispatch(c);
}

void LanSyncServer::dispatch(Connection &c)
{
    if (!c.route || c.answered) return;
    const LanRouteCall call{*this, m_vault, c.reader.request(), c.scope};
    sendReply(c, c.route->handler(call));
}

void LanSyncServer::sendReply(Connection &c, const LanReply &reply)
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
    const bool keep = left > 0 && whole && c.reader.keepsConnection() && !c.reader.restOverflowed() && isListening();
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
    announce(reply);
}

void LanSyncServer::announce(const LanReply &reply)
{
    if (reply.capture) emit captureReceived(*reply.capture);
    if (reply.iotChanged) emit iotUpdated();
    if (reply.queueChanged) emit queueUpdated();
    if (reply.clusterChanged) emit clusterUpdated();
}

} // namespace solvanta
