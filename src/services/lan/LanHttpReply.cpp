/*
 * Builds LAN replies and writes them out as HTTP/1.1 bytes. The static makers fill a LanReply and
 * leave its other fields at their defaults; lanReplyBytes() then picks the HTML or JSON form by
 * the `html` flag. Both forms end in replyBytes(), which alone lays out the status line, headers,
 * length and body. The two functions that take a status and content directly go the same way, but
 * always with "Connection: close".
 */
#include "services/lan/LanHttpReply.h"

#include <QJsonDocument>

namespace solvanta {

LanReply LanReply::ok(const QJsonObject &json)
{
    LanReply r;
    r.json = json;
    return r;
}

LanReply LanReply::page(const QString &html, int status, const QByteArray &reason)
{
    LanReply r;
    r.status = status;
    r.reason = reason;
    r.html = true;
    r.htmlText = html;
    return r;
}

LanReply LanReply::failure(int status, const QByteArray &reason, const QString &message)
{
    return failure(status, reason,
                   QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}});
}

LanReply LanReply::failure(int status, const QByteArray &reason, const QJsonObject &json)
{
    LanReply r;
    r.status = status;
    r.reason = reason;
    r.json = json;
    return r;
}

// The status line, the given header lines, the length and the body, written
// into one buffer.
static QByteArray replyBytes(int status, const QByteArray &reason, const char *headers,
                             const QByteArray &body, const QByteArray &connection = "Connection: close\r\n")
{
    const qsizetype headerBytes = qsizetype(qstrlen(headers));
    QByteArray out;
    // The 64 covers the fixed text: 15 bytes of status line with a three-digit status and 20
    // around the length, leaving 29 for its digits.
    out.reserve(64 + reason.size() + headerBytes + connection.size() + body.size());
    out.append("HTTP/1.1 ").append(QByteArray::number(status)).append(' ').append(reason).append("\r\n");
    // Nothing is put between these blocks, so `headers` and `connection` must each end in CRLF.
    out.append(headers, headerBytes).append(connection);
    // The length counts bytes, not characters (an é in UTF-8 is two); on a kept connection the
    // peer finds the end of the body by it.
    out.append("Content-Length: ").append(QByteArray::number(body.size())).append("\r\n\r\n").append(body);
    return out;
}

static QByteArray jsonReplyBytes(int status, const QByteArray &reason, const QJsonObject &json,
                                 const QByteArray &connection, const QByteArray &written = QByteArray())
{
    // A 204 goes out without a body whatever it was given. Otherwise `written` wins and `json` is
    // not looked at, so whoever fills both must keep them equal.
    const QByteArray body = status == 204       ? QByteArray()
                            : !written.isEmpty() ? written
                                                 : QJsonDocument(json).toJson(QJsonDocument::Compact);
    return replyBytes(status, reason,
                      "Content-Type: application/json; charset=utf-8\r\n"
                      "Access-Control-Allow-Origin: *\r\n"
                      "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                      "Access-Control-Allow-Headers: Authorization, Content-Type, X-Monitor-Key\r\n"
                      "Access-Control-Allow-Private-Network: true\r\n"
                      "Cache-Control: no-store\r\n",
                      body, connection);
}

QByteArray lanJsonReplyBytes(int status, const QByteArray &reason, const QJsonObject &json)
{
    return jsonReplyBytes(status, reason, json, "Connection: close\r\n");
}

QByteArray lanHtmlReplyBytes(int status, const QByteArray &reason, const QString &html)
{
    return replyBytes(status, reason, "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n",
                      html.toUtf8());
}

QByteArray lanReplyBytes(const LanReply &reply, int keepAliveSeconds, int keepAliveRequests)
{
    // With 15 seconds and 20 requests this gives "Keep-Alive: timeout=15, max=20"; with no
    // requests left the seconds are ignored.
    const QByteArray connection =
        keepAliveRequests > 0 ? "Connection: keep-alive\r\nKeep-Alive: timeout=" + QByteArray::number(keepAliveSeconds) +
                                    ", max=" + QByteArray::number(keepAliveRequests) + "\r\n"
                              : QByteArray("Connection: close\r\n");
    return reply.html ? replyBytes(reply.status, reply.reason,
                                   "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n",
                                   reply.htmlText.toUtf8(), connection)
                      : jsonReplyBytes(reply.status, reply.reason, reply.json, connection, reply.jsonText);
}

} // namespace solvanta
