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

static QByteArray statusLine(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// The status line, the given header lines, the length and the body.
static QByteArray replyBytes(int status, const QByteArray &reason, const char *headers,
                             const QByteArray &body)
{
    return statusLine(status, reason) + headers +
           "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray lanJsonReplyBytes(int status, const QByteArray &reason, const QJsonObject &json)
{
    const QByteArray body = status == 204 ? QByteArray() : QJsonDocument(json).toJson(QJsonDocument::Compact);
    return replyBytes(status, reason,
                      "Content-Type: application/json; charset=utf-8\r\n"
                      "Access-Control-Allow-Origin: *\r\n"
                      "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                      "Access-Control-Allow-Headers: Authorization, Content-Type, X-Monitor-Key\r\n"
                      "Access-Control-Allow-Private-Network: true\r\n"
                      "Cache-Control: no-store\r\n",
                      body);
}

QByteArray lanHtmlReplyBytes(int status, const QByteArray &reason, const QString &html)
{
    return replyBytes(status, reason, "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n",
                      html.toUtf8());
}

QByteArray lanReplyBytes(const LanReply &reply)
{
    return reply.html ? lanHtmlReplyBytes(reply.status, reply.reason, reply.htmlText)
                      : lanJsonReplyBytes(reply.status, reply.reason, reply.json);
}

} // namespace solvanta
