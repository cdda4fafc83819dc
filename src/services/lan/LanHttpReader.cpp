/*
 * Turns the bytes of a connection into one HTTP request, in whatever pieces they arrive. feed
 * collects the head, parseHead checks it and stops at HeadReady, and the body is taken after the
 * caller has called acceptBody, so a request can be judged by its head first. Bytes beyond the
 * body go to keepRest as the start of the next request. Refused and Complete are final states: no
 * later feed changes the request.
 */
#include "services/lan/LanHttpReader.h"

#include <QUrl>

namespace solvanta {

QString LanHttpRequest::queryValue(const QString &name) const
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// The first non-empty source wins: the x-monitor-key header, a Bearer token, then the query values
// "key" and "token". A blank header or an empty Bearer token does not end the search.
QString LanHttpRequest::pairingKey() const
{
    const QString header = headers.value(QStringLiteral("x-monitor-key")).trimmed();
    if (!header.isEmpty()) return header;
    const QString auth = headers.value(QStringLiteral("authorization"));
    if (auth.left(7).compare(QLatin1String("Bearer "), Qt::CaseInsensitive) == 0) {
        const QString bearer = auth.mid(7).trimmed();
        if (!bearer.isEmpty()) return bearer;
    }
    const QString key = queryValue(QStringLiteral("key")).trimmed();
    if (!key.isEmpty()) return key;
    return queryValue(QStringLiteral("token")).trimmed();
}

// A target of letters, digits, '/', '-', '_' and '~' only reads the same
// through the URL rules as it is written.
static bool isPlainPath(const QByteArray &target)
{
    // '.', '%' and '?' are left out on purpose: they can mean a dot segment, an encoded byte or a
    // query, so "/app.js" goes through QUrl although it would read the same.
    for (char c : target) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '~';
        if (!plain) return false;
    }
    return true;
}

// Frees the buffered bytes and returns the state, so a check can refuse and leave in one
// statement.
LanHttpReader::State LanHttpReader::refuse(const char *why)
{
    m_refusal = QString::fromLatin1(why);
    m_buffer.clear();
    m_state = State::Refused;
    return m_state;
}

LanHttpReader::State LanHttpReader::feed(const QByteArray &bytes)
{
    switch (m_state) {
    case State::ReadingHead: {
        // Only as much as can still belong to the head is kept before its end is found.
        m_buffer.append(bytes);
        // Searches the whole buffer, so an end mark split over two feeds is found once its last
        // byte is in.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeadBytes) return refuse("head too large");
            return m_state;
        }
        // Measures the head itself, with its blank line, and not the buffer, which may already
        // hold body bytes that came in the same piece.
        if (end + 4 > kMaxHeadBytes) return refuse("head too large");
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        return parseHead(head);
    }
    case State::HeadReady:
        // Bytes of a body not yet accepted wait, within the body's bound.
        if (m_buffer.size() + bytes.size() > m_contentLength) {
            // With a length of 10 and 4 bytes waiting, a piece of 9 puts 6 in the buffer and 3 in
            // the rest.
            const qsizetype room = qMax<qsizetype>(0, m_contentLength - m_buffer.size());
            m_buffer.append(bytes.left(room));
            keepRest(bytes.mid(room));
        } else {
            m_buffer.append(bytes);
        }
        return m_state;
    case State::ReadingBody:
        m_buffer.append(bytes);
        takeBody();
        return m_state;
    case State::Complete:
        keepRest(bytes); // one request per reader
        return m_state;
    case State::Refused:
        return m_state;
    }
    return m_state;
}

// Past the bound everything kept is dropped, and so is all that follows: bytes added after a gap
// would read as a broken request. The flag tells this from a rest that is merely empty.
void LanHttpReader::keepRest(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_restOverflowed) return;
    if (m_rest.size() + bytes.size() > kMaxHeadBytes) {
        m_restOverflowed = true;
        m_rest.clear();
        return;
    }
    m_rest.append(bytes);
}

// "HTTP/1.1" and any later version keep connections by default; "HTTP/1.0",
// an earlier one, none or one that is not a version do not.
static bool persistsByDefault(const QString &version)
{
    if (!version.startsWith(QLatin1String("HTTP/"))) return false;
    // "HTTP/1.1" leaves "1.1", major 1 and minor 1. "HTTP/2" has no dot and counts as 2.0, so it
    // persists; "HTTP/1" counts as 1.0 and does not. The prefix test relies on parseHead having
    // put the version in upper case.
    const QStringView number = QStringView(version).mid(5);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    bool majorOk = false, minorOk = false;
    const int major = (dot < 0 ? number : number.left(dot)).toInt(&majorOk);
    const int minor = dot < 0 ? 0 : number.mid(dot + 1).toInt(&minorOk);
    if (!majorOk || (dot >= 0 && !minorOk)) return false;
    return major > 1 || (major == 1 && minor >= 1);
}

// "close" anywhere in the header's list decides at once, even after "keep-alive". "keep-alive"
// lets an older version persist, and without either token the version decides.
bool LanHttpReader::keepsConnection() const
{
    bool asked = false;
    for (const QString &token :
         m_request.headers.value(QStringLiteral("connection")).split(QLatin1Char(','))) {
        const QString t = token.trimmed();
        if (t.compare(QLatin1String("close"), Qt::CaseInsensitive) == 0) return false;
        asked = asked || t.compare(QLatin1String("keep-alive"), Qt::CaseInsensitive) == 0;
    }
    return asked || persistsByDefault(m_request.version);
}

// Does nothing outside HeadReady, so a second call is harmless. When the whole body is already
// waiting, or its length is 0, the state goes straight to Complete without another feed.
LanHttpReader::State LanHttpReader::acceptBody()
{
    if (m_state != State::HeadReady) return m_state;
    m_state = State::ReadingBody;
    takeBody();
    return m_state;
}

// Leaves the state alone until the full length is in; the body is then set in one step, so a
// partial one is never seen in the request.
void LanHttpReader::takeBody()
{
    if (m_buffer.size() < m_contentLength) return;
    m_request.body = m_buffer.left(m_contentLength);
    keepRest(m_buffer.mid(m_contentLength));
    m_buffer.clear();
    m_state = State::Complete;
}

LanHttpReader::State LanHttpReader::parseHead(const QByteArray &head)
{
    for (char c : head) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative, fall
        // below 0x20 and have UTF-8 header text refused.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\r' && c != '\n' && c != '\t') || u == 0x7F)
            return refuse("control byte in head");
    }
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Splitting at single spaces makes two spaces in a row give an empty part, which is refused. A
    // missing version is accepted and stays empty, so the connection does not persist by default.
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) return refuse("bad request line");
    m_request.method = QString::fromLatin1(parts.at(0)).toUpper();
    m_request.target = QString::fromUtf8(parts.at(1));
    m_request.version = QString::fromLatin1(parts.value(2)).toUpper();

    bool sawLength = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        // Names are stored in lower case, which is why every lookup here uses lower-case names.
        const QString name = QString::fromUtf8(line.left(colon)).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        if (name == QLatin1String("content-length")) {
            // Two lengths, or one that is not plain digits, would let a proxy
            // and this server frame the bytes differently.
            if (sawLength) return refuse("content-length given twice");
            sawLength = true;
            // At most 12 digits stay far below the qint64 limit, so the conversion cannot overflow
            // before the bound is checked.
            if (value.isEmpty() || value.size() > 12) return refuse("bad content-length");
            // isDigit also accepts digits of other scripts; the second test leaves just '0' to
            // '9'.
            for (QChar ch : value)
                if (!ch.isDigit() || ch.unicode() > '9') return refuse("bad content-length");
            m_contentLength = value.toLongLong();
            if (m_contentLength > m_maxBody) return refuse("body too large");
        } else if (name == QLatin1String("transfer-encoding")) {
            // The end of a body is found by its length alone, so chunked framing could not be
            // followed.
            return refuse("transfer-encoding not supported");
        }
        m_request.headers.insert(name, value);
    }

    // By the URL rules a target starting with "//" names a host, so resolving "//x/a" would lose
    // "x" from the path.
    if (!m_request.target.startsWith(QLatin1Char('/')) || m_request.target.startsWith(QLatin1String("//")))
        return refuse("bad target");
    if (isPlainPath(parts.at(1))) {
        // Nothing to decode, no dot segment, no query: the path is the target.
        m_request.path = m_request.target;
    } else {
        // The host just makes the base absolute, and no more than path and query are taken from
        // the result. "/a/../b?x=1" gives the path "/b" and the query x=1.
        QUrl url(QStringLiteral("http://127.0.0.1"), QUrl::StrictMode);
        const QUrl relative(m_request.target, QUrl::TolerantMode);
        if (!relative.isValid()) return refuse("bad target");
        url = url.resolved(relative);
        m_request.path = url.path(QUrl::FullyDecoded);
        m_request.query = QUrlQuery(url);
    }
    m_state = State::HeadReady;
    // Body bytes that came with the head wait until the caller accepts them;
    // what follows the body is the next request's.
    if (m_buffer.size() > m_contentLength) {
        // With a length of 10 and 25 bytes buffered, 15 go to the rest. They must be copied before
        // the truncation, which keeps the buffer within the bound that feed relies on in
        // HeadReady.
        keepRest(m_buffer.mid(m_contentLength));
        m_buffer.truncate(m_contentLength);
    }
    return m_state;
}

} // namespace solvanta
