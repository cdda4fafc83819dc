// Whether this computer serves the shop's LAN: phones, displays, other
// terminals and sensors. A disabled host opens no port and sends no discovery
// announcement.
#pragma once

namespace solvanta {

class VaultCore;

inline constexpr char kLanHostServerEnabledKey[] = "lan_host_server_enabled";

// "lan_host_server_enabled" (default "true") is exactly "true". Without an open
// vault there is no setting to say no.
bool isLanHostServerEnabled(VaultCore *vault);

// The main window asks this before the LAN server listens and before the
// beacon announces: a disabled host does neither.
bool lanHostMayListen(VaultCore *vault);

} // namespace solvanta
