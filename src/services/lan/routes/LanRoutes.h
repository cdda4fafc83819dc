// The LAN route table: method, path, the key scopes that open it, and the
// handler. A route is tried only after its key was checked; a derived key
// (display, capture, device) opens nothing but its own rows.
#pragma once

#include "services/lan/LanHttpReply.h"
#include "services/lan/LanPairing.h"

#include <QJsonObject>

namespace solvanta {

class LanSyncServer;
class VaultDatabase;
struct LanHttpRequest;

struct LanRouteCall {
    LanSyncServer &server;
    VaultDatabase *vault;
    const LanHttpRequest &request;
    LanKeyScope scope;
    // The body as a JSON object; anything else reads as an empty object.
    QJsonObject body() const;
};

using LanRouteHandler = LanReply (*)(const LanRouteCall &);

enum LanScopeBit : unsigned {
    kOwnerKey = 1u << 0,
    kDisplayKey = 1u << 1,
    kCaptureKey = 1u << 2,
    kDeviceKey = 1u << 3,
};

struct LanRoute {
    const char *method;
    const char *path;
    unsigned scopes;
    LanRouteHandler handler;
};

// The route of exactly this method and path, or null.
const LanRoute *findLanRoute(const QString &method, const QString &path);
bool lanRouteAllows(const LanRoute &route, LanKeyScope scope);
bool isLanPingPath(const QString &path);
// The paired phone's own reads and writes (its live figures and its changes),
// as apart from displays, terminals, sensors and captures.
bool isLanPhoneSyncPath(const QString &path);
// The reply to /ping and /api/lan/ping.
LanReply lanPingReply(const LanRouteCall &call);
// The same for every peer but the owner, which learns nothing of the
// business: safe on any thread.
LanReply lanPingReplyOf(bool authenticated, bool hostEnabled, int port);
// The refusal of a key that opens nothing: the 401 page for a browser's
// pages, else the JSON one.
LanReply lanRefusal(const QString &path);
// The HTML of the 401 page for browsers.
QString lanPairingRequiredPage();

} // namespace solvanta
