// One reply of the LAN host, and its bytes on the wire. A reply closes its
// connection unless the server keeps it for the peer's next request; JSON
// replies carry the open CORS headers the shop's pages need, HTML replies none.
#pragma once

#include "services/lan/LanRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace solvanta {

struct LanReply {
    int status = 200;
    QByteArray reason = "OK";
    bool html = false;
    QJsonObject json;
    QByteArray jsonText; // when not empty: `json` as sent, already written out
    QString htmlText;

    // What the server announces once the reply is on its way.
    std::optional<CaptureEventRecord> capture;
    bool iotChanged = false;
    bool queueChanged = false;
    bool clusterChanged = false;

    static LanReply ok(const QJsonObject &json);
    static LanReply page(const QString &html, int status = 200, const QByteArray &reason = "OK");
    // {"ok": false, "error": message}
    static LanReply failure(int status, const QByteArray &reason, const QString &message);
    static LanReply failure(int status, const QByteArray &reason, const QJsonObject &json);
};

QByteArray lanJsonReplyBytes(int status, const QByteArray &reason, const QJsonObject &json);
QByteArray lanHtmlReplyBytes(int status, const QByteArray &reason, const QString &html);
// With keepAliveRequests above 0: "Connection: keep-alive" and a Keep-Alive
// header naming the idle seconds and the requests the connection may still
// carry; else "Connection: close".
QByteArray lanReplyBytes(const LanReply &reply, int keepAliveSeconds = 0, int keepAliveRequests = 0);

} // namespace solvanta
