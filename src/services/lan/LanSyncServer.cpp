#include "services/lan/LanSyncServer.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanHttpReader.h"
#include "services/lan/LanHttpReply.h"
#include "services/lan/routes/LanRoutes.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace solvanta {

struct LanSyncServer::Connection {
    QPointer<QTcpSocket> socket;
    QString peer;
    LanHttpReader reader;
    QTimer *deadline = nullptr;
    LanKeyScope scope = LanKeyScope::None;
    const LanRoute *route = nullptr;
    bool answered = false;
    quint64 serial = 0; // order of arrival
    int served = 0;     // replies sent on this connection
    QByteArray ahead;   // bytes of the next request, sent before the last reply
    QByteArray *atOnce = nullptr; // answered as it was accepted: the reply's bytes go here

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

// Offers every accepted connection to the server first: one whose whole
// request is already there, and which closes after its reply, is answered
// and closed at once; any other becomes a socket the server keeps.
class LanSyncServer::Listener : public QTcpServer {
public:
    explicit Listener(LanSyncServer *server) : QTcpServer(server), m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_server->answerAtOnce(descriptor)) QTcpServer::incomingConnection(descriptor);
    }

private:
    LanSyncServer *m_server;
};

LanSyncServer::LanSyncServer(VaultDatabase *vault, QObject *parent)
    : QObject(parent), m_vault(vault), m_listener(new Listener(this))
{
    qRegisterMetaType<CaptureEventRecord>();
    connect(m_listener, &QTcpServer::newConnection, this, &LanSyncServer::onNewConnection);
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
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        dropConnection(socket);
    }
}

bool LanSyncServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 LanSyncServer::port() const
{
    return isListening() ? m_listener->serverPort() : kFirstPort;
}

QStringList LanSyncServer::lanAddresses() const
{
    return m_fixedAddresses ? m_addresses : lanIpv4Addresses();
}

void LanSyncServer::onNewConnection()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        if (m_perPeer.value(peer) >= m_limits.maxConnectionsPerPeer ||
            (m_connections.size() >= m_limits.maxConnections && !shedForNewPeer(peer))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A reply goes out at once, not held back for more to send with it.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto c = std::make_shared<Connection>(m_limits.maxBodyBytes);
        c->socket = socket;
        c->peer = peer;
        c->serial = ++m_serial;
        c->deadline = new QTimer(socket);
        c->deadline->setSingleShot(true);
        connect(c->deadline, &QTimer::timeout, this, [this, socket]() { onDeadline(socket); });
        c->deadline->start(m_limits.headTimeoutMs);
        m_connections.insert(socket, c);
        m_perPeer[peer] += 1;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() { dropConnection(socket); });
        // The request has often come with the connection: it is read now,
        // not on the event loop's next turn.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
        else
            socket->waitForReadyRead(0);
    }
}

bool LanSyncServer::answerAtOnce(qintptr descriptor)
{
    // Only looked at (MSG_PEEK): a connection not answered here is read by
    // its socket from the first byte.
    static thread_local QByteArray buffer(LanHttpReader::kMaxHeadBytes, Qt::Uninitialized);
    const int fd = int(descriptor);
    const ssize_t seen = ::recv(fd, buffer.data(), size_t(buffer.size()), MSG_PEEK | MSG_DONTWAIT);
    if (seen <= 0) return false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) return false;
    const QString peer = QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
    // A peer at its bound, or a full host, is dealt with as any connection.
    if (m_perPeer.value(peer) >= m_limits.maxConnectionsPerPeer || m_connections.size() >= m_limits.maxConnections)
        return false;
    Connection c(m_limits.maxBodyBytes);
    c.peer = peer;
    // The whole head, no body, nothing after it, and no wish to stay open.
    if (c.reader.feed(QByteArray(buffer.constData(), qsizetype(seen))) != LanHttpReader::State::HeadReady ||
        c.reader.contentLength() != 0 || c.reader.asksKeepAlive() || c.reader.restOverflowed() ||
        !c.reader.takeRest().isEmpty())
        return false;
    QByteArray reply;
    c.atOnce = &reply;
    handleHead(c);
    if (!c.answered) return false; // cannot happen without a body; the socket reads it afresh
    // What was looked at is taken off, so the close is a plain one.
    ssize_t taken = 0;
    while (taken < seen) {
        const ssize_t n = ::recv(fd, buffer.data(), size_t(seen - taken), MSG_DONTWAIT);
        if (n <= 0) break;
        taken += n;
    }
    ssize_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += n;
    }
    if (sent >= reply.size() || errno != EAGAIN) {
        ::close(fd);
        return true;
    }
    // A reply larger than the socket takes at once: the rest goes out
    // through a socket, within the body's bound.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(fd);
        return true;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(reply.constData() + sent, reply.size() - sent);
    socket->disconnectFromHost();
    QPointer<QTcpSocket> guard = socket;
    QTimer::singleShot(m_limits.bodyTimeoutMs, socket, [guard]() {
        if (guard) guard->abort();
    });
    return true;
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
    QTcpSocket *oldest = nullptr;
    quint64 oldestSerial = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const Connection &c = *it.value();
        if (c.peer != heaviest || c.answered) continue;
        if (!oldest || c.serial < oldestSerial) {
            oldest = it.key();
            oldestSerial = c.serial;
        }
    }
    if (!oldest) return false;
    oldest->abort();
    dropConnection(oldest);
    return true;
}

void LanSyncServer::dropConnection(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    const QString peer = it.value()->peer;
    m_connections.erase(it);
    if (--m_perPeer[peer] <= 0) m_perPeer.remove(peer);
    socket->deleteLater();
}

void LanSyncServer::onDeadline(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it.value()->answered) return;
    socket->abort();
    dropConnection(socket);
}

void LanSyncServer::onReadyRead(QTcpSocket *socket)
{
    feed(socket, socket->readAll());
}

void LanSyncServer::feed(QTcpSocket *socket, const QByteArray &bytes)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    std::shared_ptr<Connection> c = it.value();
    if (c->answered) return; // a connection that closes carries nothing more
    const QByteArray data = c->ahead.isEmpty() ? bytes : std::exchange(c->ahead, QByteArray()) + bytes;
    if (data.isEmpty()) return;
    const LanHttpReader::State before = c->reader.state();
    const LanHttpReader::State state = c->reader.feed(data);
    if (state == LanHttpReader::State::Refused) {
        socket->abort();
        dropConnection(socket);
        return;
    }
    if (state == LanHttpReader::State::HeadReady && before == LanHttpReader::State::ReadingHead) {
        handleHead(*c);
        return;
    }
    if (state == LanHttpReader::State::Complete && !c->answered) dispatch(*c);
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
    if (c.reader.contentLength() > 0) c.deadline->start(m_limits.bodyTimeoutMs);
    if (c.reader.acceptBody() == LanHttpReader::State::Complete) dispatch(c);
}

void LanSyncServer::dispatch(Connection &c)
{
    if (!c.route || c.answered) return;
    const LanRouteCall call{*this, m_vault, c.reader.request(), c.scope};
    sendReply(c, c.route->handler(call));
}

// Straight to the connection when nothing waits before it (no copy into the
// socket's buffer, no write notice turned on and off for each reply); what
// the connection does not take at once is queued behind, in order.
static void writeReply(QTcpSocket &socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    if (socket.bytesToWrite() == 0 && socket.socketDescriptor() >= 0) {
        const ssize_t n = ::send(int(socket.socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent = qsizetype(n);
    }
    if (sent < bytes.size()) {
        socket.write(bytes.constData() + sent, bytes.size() - sent);
        socket.flush();
    }
}

void LanSyncServer::sendReply(Connection &c, const LanReply &reply)
{
    if (c.answered || (!c.socket && !c.atOnce)) return;
    c.answered = true;
    c.served += 1;
    if (c.atOnce) {
        *c.atOnce = lanReplyBytes(reply);
        announce(reply);
        return;
    }
    c.deadline->stop();
    QPointer<QTcpSocket> socket = c.socket;
    // Kept only for a peer that asks, once its whole request was read (an
    // unread body would be taken for the next request), within the count.
    const int left = m_limits.maxRequestsPerConnection - c.served;
    const LanHttpReader::State read = c.reader.state();
    const bool whole = read == LanHttpReader::State::Complete ||
                       (read == LanHttpReader::State::HeadReady && c.reader.contentLength() == 0);
    const bool keep = left > 0 && whole && c.reader.asksKeepAlive() && !c.reader.restOverflowed() && isListening();
    writeReply(*socket, keep ? lanReplyBytes(reply, (m_limits.keepAliveIdleMs + 999) / 1000, left) : lanReplyBytes(reply));
    if (keep) {
        // The connection waits for its next request, for the idle time only.
        c.ahead = c.reader.takeRest();
        c.reader = LanHttpReader(m_limits.maxBodyBytes);
        c.route = nullptr;
        c.scope = LanKeyScope::None;
        c.answered = false;
        c.deadline->start(m_limits.keepAliveIdleMs);
    } else {
        socket->disconnectFromHost();
        // A peer that never reads its reply is not kept beyond the body's bound.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(m_limits.bodyTimeoutMs, socket, [socket]() {
                if (socket) socket->abort();
            });
    }
    // A request sent ahead is read once this reply is out, after the caller
    // is done with the one just answered (bytes coming meanwhile queue behind it).
    if (keep && !c.ahead.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, socket]() {
                if (socket) feed(socket, QByteArray());
            },
            Qt::QueuedConnection);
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
