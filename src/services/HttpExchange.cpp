/*
 * Carries one HTTP/1.1 request over its own socket and turns the bytes that come back into one
 * answer. start() sets the timers and connects, onConnected() writes the request, and
 * onReadyRead() feeds parseHead() and then takeBody(), which uses takeChunked() for chunked
 * answers. The parsing methods return false once the exchange has ended, and their callers must
 * stop there. succeed() and fail() meet in finish(), and m_finished makes the first outcome the
 * only one, so late signals and timeouts change nothing.
 */
#include "services/HttpExchange.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace solvanta {

namespace {

// Qt buffers at most this much of a connection before we read it.
constexpr qint64 kSocketBuffer = 64 * 1024;
// Bounds one size or trailer line, so a line that never ends cannot grow m_chunkLine without
// limit.
constexpr qint64 kMaxChunkLine = 1024;
constexpr qint64 kMaxTrailerBytes = 8 * 1024;

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The port is named only when it is not the scheme's default: https on 8443 gives "name:8443", on
// 443 just "name". An IPv6 literal gets brackets to keep its colons apart from the port's.
QByteArray hostField(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int port = url.port();
    if (port != -1 && port != (isHttps(url) ? 443 : 80)) host += ':' + QByteArray::number(port);
    return host;
}

// The fragment is left out. A URL with no path but the query x=1 gives "/?x=1", as the target must
// begin with a slash.
QByteArray requestTarget(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// These answers end with their head whatever length they declare; waiting for a body could wait
// for bytes that never come.
bool hasBody(const QByteArray &verb, int status)
{
    if (verb == "HEAD") return false;
    return !(status == 204 || status == 304 || (status >= 100 && status < 200));
}

} // namespace

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

HttpExchange::HttpExchange(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                           const HttpLimits &limits, Done done, QObject *parent)
    : QObject(parent), m_verb(verb), m_request(request), m_body(body), m_limits(limits),
      m_done(std::move(done))
{
}

// The socket is a child, deleted only by the QObject base after this class's members are gone, so
// the connection is closed here first.
HttpExchange::~HttpExchange()
{
    if (m_socket) m_socket->abort();
}

void HttpExchange::start()
{
    const QUrl url = m_request.url();
    const bool secure = isHttps(url);
    // Ends before any timer or socket exists, which is why finish() checks each pointer.
    if (secure && !QSslSocket::supportsSsl()) {
        fail(HttpAnswer::Failure::Secure, QStringLiteral("this computer has no TLS library"));
        return;
    }
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(m_limits.idleMs);
    connect(m_idle, &QTimer::timeout, this, [this] { fail(HttpAnswer::Failure::Idle); });
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { fail(HttpAnswer::Failure::Deadline); });
    // Both timers run before the connection is opened, so a slow lookup or handshake counts too.
    m_deadline->start(m_limits.deadlineMs);
    m_idle->start();

    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure) {
        auto *socket = new QSslSocket(this);
        m_socket = socket;
        // Waits for encrypted rather than connected: the request must not be written before the
        // handshake is done.
        connect(socket, &QSslSocket::encrypted, this, &HttpExchange::onConnected);
        socket->setReadBufferSize(kSocketBuffer);
        socket->connectToHostEncrypted(url.host(), port);
    } else {
        auto *socket = new QTcpSocket(this);
        m_socket = socket;
        connect(socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
        socket->setReadBufferSize(kSocketBuffer);
        socket->connectToHost(url.host(), port);
    }
    connect(m_socket, &QAbstractSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_socket, &QAbstractSocket::bytesWritten, this, &HttpExchange::touch);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
}

// Starting a running timer begins its interval again, so the idle limit measures the gap between
// movements. m_deadline is left alone and still ends an exchange that only trickles.
void HttpExchange::touch()
{
    if (m_idle && !m_finished) m_idle->start();
}

void HttpExchange::onConnected()
{
    if (m_finished) return;
    touch();
    const QUrl url = m_request.url();
    QByteArray head = m_verb + ' ' + requestTarget(url) + " HTTP/1.1\r\nHost: " + hostField(url) + "\r\n";
    for (const QByteArray &name : m_request.rawHeaderList()) {
        // These three are decided here, so the caller's own values are dropped rather than sent
        // twice.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        head += name + ": " + m_request.rawHeader(name) + "\r\n";
    }
    // An empty POST still says "Content-Length: 0"; an empty GET or HEAD sends no length.
    if (!m_body.isEmpty() || (m_verb != "GET" && m_verb != "HEAD"))
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_stage = Stage::Head;
    m_socket->write(head);
    if (!m_body.isEmpty()) m_socket->write(m_body);
    m_body = QByteArray();
}

void HttpExchange::onReadyRead()
{
    if (m_finished) return;
    touch();
    char buffer[16 * 1024];
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(buffer, sizeof buffer);
        if (n <= 0) break;
        if (m_stage == Stage::Head) {
            m_head.append(buffer, n);
            for (;;) {
                // The head ends at the first blank line, in CRLF or bare LF form, whichever comes
                // earlier; bodyStart skips 4 or 2 bytes to match.
                qsizetype end = m_head.indexOf("\r\n\r\n");
                qsizetype bodyStart = end + 4;
                const qsizetype lfEnd = m_head.indexOf("\n\n");
                if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
                    end = lfEnd;
                    bodyStart = lfEnd + 2;
                }
                // With no end found and the limit not passed, more bytes are awaited. An end
                // beyond the limit fails as well, since m_head is then larger than the limit too.
                if (end < 0 || end > m_limits.maxHeadBytes) {
                    if (m_head.size() > m_limits.maxHeadBytes) {
                        m_answer.partial = true;
                        fail(HttpAnswer::Failure::HeadTooLarge);
                    }
                    break;
                }
                if (!parseHead(end, bodyStart)) break;
                // A 1xx interim answer: the real head follows.
                if (m_stage == Stage::Head) continue;
                break;
            }
        } else if (m_stage == Stage::Body) {
            if (!takeBody(buffer, n)) break;
        }
    }
}

// Takes the head ending at `end`; false when the exchange ended.
bool HttpExchange::parseHead(qsizetype end, qsizetype bodyStart)
{
    // Copied before m_head is cleared: these bytes belong to the body, or to the next head after
    // an interim answer.
    const QByteArray rest = m_head.mid(bodyStart);
    QList<QByteArray> lines = m_head.left(end).split('\n');
    m_head.clear();
    m_head.squeeze();
    for (QByteArray &line : lines)
        if (line.endsWith('\r')) line.chop(1);

    const QByteArray &statusLine = lines.first();
    // In "HTTP/1.1 200 OK" index 8 is a space, 9 to 11 hold the status, 12 is a space and the
    // reason starts at 13. A line of 12 characters, without a reason, is the shortest accepted.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ') {
        fail(HttpAnswer::Failure::Malformed);
        return false;
    }
    bool ok = false;
    const int status = statusLine.mid(9, 3).toInt(&ok);
    if (!ok || status < 100 || status > 599 || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
        fail(HttpAnswer::Failure::Malformed);
        return false;
    }
    // The stage stays Head, which makes onReadyRead() search the rest for another head. 101 counts
    // as final, and hasBody() then ends it without a body.
    if (status >= 100 && status < 200 && status != 101) {
        m_head = rest; // the next head follows the interim one
        return true;
    }
    m_answer.status = status;
    m_answer.reason = statusLine.mid(13).trimmed();
    // From here on a failure keeps the status and headers, marked partial; succeed() clears the
    // mark.
    m_answer.partial = true;
    QByteArray length, transfer;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = lines.at(i).left(colon).trimmed();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        m_answer.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value;
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transfer = value.toLower();
    }

    m_stage = Stage::Body;
    if (!hasBody(m_verb, status)) {
        succeed();
        return false;
    }
    // Chunked framing wins over a declared length, leaving m_expected at -1. With neither, the
    // body runs until the connection closes.
    if (transfer.contains("chunked")) {
        m_chunked = true;
    } else if (!length.isEmpty()) {
        // Eighteen digits always fit a qint64, so the conversion cannot overflow; signs and lists
        // such as "5,5" are refused.
        bool numeric = length.size() <= 18;
        for (const char c : length)
            numeric = numeric && c >= '0' && c <= '9';
        if (!numeric) {
            fail(HttpAnswer::Failure::Malformed);
            return false;
        }
        m_expected = length.toLongLong();
        // Declared too large: nothing of it is read.
        if (m_expected > m_limits.maxBodyBytes) {
            fail(HttpAnswer::Failure::BodyTooLarge);
            return false;
        }
        if (m_expected == 0) {
            succeed();
            return false;
        }
    }
    // An answer without a body, or with length 0, has ended by now and never asks for a sink.
    if (m_sinkFor) m_sink = m_sinkFor(m_answer, m_expected);
    if (!rest.isEmpty()) return takeBody(rest.constData(), rest.size());
    return true;
}

bool HttpExchange::takeBody(const char *data, qint64 size)
{
    if (m_chunked) return takeChunked(data, size);
    // Bytes past the declared length are dropped: with 100 expected and 90 counted, a block of 16
    // gives 10 and completes the body.
    if (m_expected >= 0) size = std::min(size, m_expected - m_bodyBytes);
    if (!appendBody(data, size)) return false;
    if (m_expected >= 0 && m_bodyBytes == m_expected) {
        succeed();
        return false;
    }
    return true;
}

// The state lives in members because a read may end anywhere in the framing.
// "5\r\nhello\r\n0\r\n\r\n" goes through Size, Data for 5 bytes, DataEnd at the line end, Size
// again, then Trailer after the 0, where the empty line succeeds.
bool HttpExchange::takeChunked(const char *data, qint64 size)
{
    qint64 i = 0;
    while (i < size) {
        if (m_chunkStep == ChunkStep::Data) {
            const qint64 take = std::min(m_chunkLeft, size - i);
            if (!appendBody(data + i, take)) return false;
            i += take;
            m_chunkLeft -= take;
            if (m_chunkLeft == 0) m_chunkStep = ChunkStep::DataEnd;
            continue;
        }
        const char c = data[i++];
        if (m_chunkStep == ChunkStep::Trailer && ++m_trailerBytes > kMaxTrailerBytes) {
            fail(HttpAnswer::Failure::HeadTooLarge);
            return false;
        }
        if (c != '\n') {
            m_chunkLine.append(c);
            if (m_chunkLine.size() > kMaxChunkLine) {
                fail(HttpAnswer::Failure::Malformed);
                return false;
            }
            continue;
        }
        QByteArray line = m_chunkLine;
        m_chunkLine.clear();
        if (line.endsWith('\r')) line.chop(1);
        if (m_chunkStep == ChunkStep::DataEnd) {
            if (!line.isEmpty()) {
                fail(HttpAnswer::Failure::Malformed);
                return false;
            }
            m_chunkStep = ChunkStep::Size;
        } else if (m_chunkStep == ChunkStep::Trailer) {
            if (line.isEmpty()) {
                succeed();
                return false;
            }
        } else {
            // What follows a semicolon is ignored: "1a;x=y" is a chunk of 26 bytes. Fifteen hex
            // digits stay below 2^60, so the value cannot overflow.
            const qsizetype semicolon = line.indexOf(';');
            const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool ok = !hex.isEmpty() && hex.size() <= 15;
            const qint64 chunk = ok ? hex.toLongLong(&ok, 16) : 0;
            if (!ok || chunk < 0) {
                fail(HttpAnswer::Failure::Malformed);
                return false;
            }
            m_chunkLeft = chunk;
            m_chunkStep = chunk == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        }
    }
    return true;
}

// Checked before bytes are stored or handed on, so neither the body nor a sink gets more than
// maxBodyBytes. Chunked and undeclared bodies have no earlier size check.
bool HttpExchange::appendBody(const char *data, qint64 size)
{
    if (m_bodyBytes + size > m_limits.maxBodyBytes) {
        fail(HttpAnswer::Failure::BodyTooLarge);
        return false;
    }
    m_bodyBytes += size;
    if (m_sink) {
        if (!m_sink(data, size)) {
            fail(HttpAnswer::Failure::BodyTooLarge);
            return false;
        }
        return true;
    }
    // A body of declared length is held in one block from its first bytes:
    // grown as it arrives, a large one (a first pull of a catalogue) was
    // copied into ever larger blocks on the thread that answers.
    if (m_answer.body.isEmpty() && m_expected > 0) m_answer.body.reserve(m_expected);
    m_answer.body.append(data, size);
    return true;
}

// A close is a proper end only for a body with neither length nor chunks. An unfinished head, 60
// of 100 declared bytes, or chunks without their final empty line fail as ClosedEarly.
void HttpExchange::onDisconnected()
{
    if (m_finished) return;
    // Data Qt still holds is read before the end counts.
    if (m_socket->bytesAvailable() > 0) onReadyRead();
    if (m_finished) return;
    if (m_stage == Stage::Body && !m_chunked && m_expected < 0) {
        succeed(); // the answer ran until the connection closed
        return;
    }
    fail(HttpAnswer::Failure::ClosedEarly);
}

void HttpExchange::onSocketError()
{
    if (m_finished) return;
    switch (m_socket->error()) {
    // Qt reports the server's closing as an error even where it properly ends the answer, so
    // onDisconnected() decides.
    case QAbstractSocket::RemoteHostClosedError:
        onDisconnected();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(HttpAnswer::Failure::Refused);
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(HttpAnswer::Failure::HostNotFound);
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        fail(HttpAnswer::Failure::Secure, m_socket->errorString());
        return;
    default:
        fail(HttpAnswer::Failure::Network, m_socket->errorString());
        return;
    }
}

// Bytes already given to a sink are not taken back; the failure in the answer is what tells that
// they are incomplete.
void HttpExchange::fail(HttpAnswer::Failure failure, const QString &networkError)
{
    if (m_finished) return;
    m_answer.failure = failure;
    m_answer.networkError = networkError;
    // What was read goes at once: a refused answer keeps no memory.
    m_answer.body = QByteArray();
    m_answer.body.squeeze();
    m_head = QByteArray();
    finish();
}

void HttpExchange::succeed()
{
    if (m_finished) return;
    m_answer.partial = false;
    m_stage = Stage::Done;
    finish();
}

void HttpExchange::finish()
{
    m_finished = true;
    if (m_idle) m_idle->stop();
    if (m_deadline) m_deadline->stop();
    if (m_socket) {
        // Disconnected first, because abort() can emit signals that would call back into this
        // object.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Never from inside start() or a caller's stack: always from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // m_done is looked up when the event runs, so one set before delivery still hears the
            // answer. The call is bound to this object and dropped if it is destroyed first.
            if (m_done) m_done(m_answer);
        },
        Qt::QueuedConnection);
}

} // namespace solvanta
