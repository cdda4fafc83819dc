// Where every outside party lives. One function gives a party's base address:
// the vault setting when one is stored, else the address this build was made
// with, else the party's own public host. Nothing else builds an outside
// address, so tests and the local stand-in redirect every call by settings.
#pragma once

#include <QString>

class QUrl;

namespace solvanta {

class VaultCore;

enum class ServiceParty {
    Cloud,    // the maker's cloud REST API
    CloudWeb, // the maker's web host: registration code relay, cloud backups
    Mspace,   // SMS and e-mail gateway
    WhatsApp, // WhatsApp Cloud API
    Paystack,
    DarajaSandbox,   // Safaricom Daraja test environment
    DarajaLive,      // Safaricom Daraja production
    Fiscal,          // fiscal middleware
    ReleaseApi,      // release feed
    ReleaseDownload, // release downloads and their checksum manifest
};

inline constexpr ServiceParty kServiceParties[] = {
    ServiceParty::Cloud,      ServiceParty::CloudWeb,        ServiceParty::Mspace,     ServiceParty::WhatsApp,
    ServiceParty::Paystack,   ServiceParty::DarajaSandbox,   ServiceParty::DarajaLive, ServiceParty::Fiscal,
    ServiceParty::ReleaseApi, ServiceParty::ReleaseDownload,
};

// "cloud", "cloud_web", "mspace", … as the settings name them.
QString servicePartyName(ServiceParty party);
// The vault key of the party's address: "api_base_url" for the cloud (the key
// the sign-in window and the settings page already write), else
// "service_url:" + the party's name.
QString serviceSettingKey(ServiceParty party);
// The party's own public address, compiled in.
QString builtInServiceUrl(ServiceParty party);
// The address this build was configured with for the party (empty: none).
QString buildServiceUrl(ServiceParty party);
// The build's address, else the built-in one.
QString defaultServiceUrl(ServiceParty party);
// The address to use now: the stored setting, else the default; trimmed and
// without trailing "/". A stored address is a full one, scheme included.
QString serviceBaseUrl(VaultCore *vault, ServiceParty party);

// Trims white space and removes every trailing "/".
QString normalizedServiceUrl(const QString &text);

// 127.0.0.0/8, ::1 and "localhost": this computer.
bool isLoopbackHost(const QString &host);
// Empty when a request may go to `url`; otherwise the reason it may not:
// outside parties are reached over https only, plain http only on this computer.
QString outsideAddressRefusal(const QUrl &url);

} // namespace solvanta
