// Who may talk to the LAN host, and the addresses it hands out.
//
// The business's pairing token is the owner's key: the owner's live monitor
// and the shop's other desks use it, and only it may change data (LAN
// mutations, terminal registration and commits, calling the queue). Pages and
// devices get keys of their own, each the HMAC-SHA256 of its scope's name
// under the token: a queue TV's key opens only the display pages and routes,
// a phone companion's only the capture, a sensor's only its readings. A
// screen in the shop therefore never holds a key that clocks staff in or
// moves stock, and rotating the token renews every derived key at once.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

class VaultCore;

enum class LanKeyScope {
    None,    // no key, or one that matches nothing
    Owner,   // the pairing token itself
    Display, // queue, kiosk and board pages and their routes
    Capture, // the phone companion and its capture route
    Device,  // IoT readings and number-plate cameras
};

// The name of a derived scope as it is hashed ("display", "capture", "device").
QString lanScopeName(LanKeyScope scope);
// The key of a scope under the token: the token itself for Owner, else 64
// lower-case hex characters; empty for None or an empty token.
QString lanScopedKey(const QString &token, LanKeyScope scope);
// Which scope the presented key opens under the current business's token
// (both trimmed, compared in constant time); None without an open vault.
LanKeyScope lanKeyScope(VaultCore *vault, const QString &presentedKey);
// The same against a token the caller already read.
LanKeyScope lanKeyScopeForToken(const QString &token, const QString &presentedKey);

// The cloud relay's identifiers of the token: the pair id names the channel
// (24 hex characters), the auth hash proves the sender holds the token (64).
QString lanAuthHash(const QString &token);
QString lanPairId(const QString &token);

// One IPv4 address of one interface, as the ranking sees it.
struct LanInterfaceAddress {
    QString systemName; // e.g. "eth0"
    QString humanName;  // the friendly name, when the system has one
    QString address;    // dotted IPv4 text
    bool up = true;     // up and running
    bool loopback = false;
};

bool isVirtualInterfaceName(const QString &name);
// Best first, each address once: physical interfaces before virtual ones,
// private ranges (192.168, then 10, then 172.16-31) before others; loopback,
// link-local and interfaces that are down are left out.
QStringList rankLanAddresses(const std::vector<LanInterfaceAddress> &interfaces);
// The ranking of this machine's interfaces, read afresh.
QStringList lanIpv4Addresses();

// "http://<best address>:<port>", or the loopback address when there is none.
QString primaryLanUrl(quint16 port, const QStringList &addresses);
QString primaryLanUrl(quint16 port);
// The companion page with the capture key; empty without an open vault.
QString companionPageUrl(VaultCore *vault, quint16 port, const QStringList &addresses);
QString companionPageUrl(VaultCore *vault, quint16 port);
// A display page ("queue", "kiosk", "board") with the display key.
QString displayPageUrl(VaultCore *vault, const QString &kind, quint16 port, const QStringList &addresses);
QString displayPageUrl(VaultCore *vault, const QString &kind, quint16 port);
// The cloud monitor page for a phone outside the shop. The token travels
// after "#", which browsers keep to the page and never send to a server.
QString remoteMonitorUrl(VaultCore *vault, quint16 port, const QStringList &addresses);
QString remoteMonitorUrl(VaultCore *vault, quint16 port);

} // namespace solvanta
