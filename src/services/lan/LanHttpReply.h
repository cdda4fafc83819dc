// One reply of the LAN host, and its bytes on the wire. Every reply closes
// its connection; JSON replies carry the open CORS headers the shop's pages
// need, HTML replies none.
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
QByteArray lanReplyBytes(const LanReply &reply);

} // namespace solvanta
