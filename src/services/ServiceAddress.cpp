/*
 * Works out the base address of an outside party and judges whether a URL may be contacted. Each
 * party has one row in a table here, which supplies its name, its settings key and its compiled-in
 * addresses. An empty string means "not set", so the lookup falls from the stored setting to the
 * build's address and then to the built-in one. The lookup does not apply the https rule:
 * outsideAddressRefusal is a separate check on the finished URL.
 */
#include "services/ServiceAddress.h"

#include "services/ServiceBuildDefaults.h"
#include "vault/VaultCore.h"

#include <QHostAddress>
#include <QUrl>

namespace solvanta {

namespace {

struct PartyRow {
    ServiceParty party;
    const char *name;
    const char *builtIn;
    const char *buildSetting;
};

const PartyRow kParties[] = {
    {ServiceParty::Cloud, "cloud", "https://cloud.orvaneworks.co.ke/solvanta/api", SOLVANTA_BUILD_URL_CLOUD},
    {ServiceParty::CloudWeb, "cloud_web", "https://orvaneworks.co.ke", SOLVANTA_BUILD_URL_CLOUD_WEB},
    {ServiceParty::Mspace, "mspace", "https://api.mspace.co.ke", SOLVANTA_BUILD_URL_MSPACE},
    {ServiceParty::WhatsApp, "whatsapp", "https://graph.facebook.com", SOLVANTA_BUILD_URL_WHATSAPP},
    {ServiceParty::Paystack, "paystack", "https://api.paystack.co", SOLVANTA_BUILD_URL_PAYSTACK},
    {ServiceParty::DarajaSandbox, "daraja_sandbox", "https://sandbox.safaricom.co.ke",
     SOLVANTA_BUILD_URL_DARAJA_SANDBOX},
    {ServiceParty::DarajaLive, "daraja_live", "https://api.safaricom.co.ke", SOLVANTA_BUILD_URL_DARAJA_LIVE},
    // Fiscal middleware runs beside the till; the regimes' own endpoints build on it.
    {ServiceParty::Fiscal, "fiscal", "http://127.0.0.1:8088", SOLVANTA_BUILD_URL_FISCAL},
    {ServiceParty::ReleaseApi, "release_api", "https://api.github.com/repos/orvaneworks/solvanta-desk",
     SOLVANTA_BUILD_URL_RELEASE_API},
    {ServiceParty::ReleaseDownload, "release_download",
     "https://github.com/orvaneworks/solvanta-desk/releases/download", SOLVANTA_BUILD_URL_RELEASE_DOWNLOAD},
};

const PartyRow &rowOf(ServiceParty party)
{
    for (const PartyRow &row : kParties)
        if (row.party == party) return row;
    // A party without a row would get the first row's values, so a new enum value needs its own
    // row in the table.
    return kParties[0];
}

} // namespace

QString servicePartyName(ServiceParty party)
{
    return QLatin1String(rowOf(party).name);
}

QString serviceSettingKey(ServiceParty party)
{
    if (party == ServiceParty::Cloud) return QStringLiteral("api_base_url");
    // DarajaLive gives "service_url:daraja_live". Renaming a party in the table therefore changes
    // its key, and an address stored under the old key is no longer found.
    return QStringLiteral("service_url:") + servicePartyName(party);
}

QString builtInServiceUrl(ServiceParty party)
{
    return QLatin1String(rowOf(party).builtIn);
}

QString buildServiceUrl(ServiceParty party)
{
    // Normalizing first turns a setting of only blanks or slashes into an empty string, which
    // defaultServiceUrl takes as none.
    return normalizedServiceUrl(QString::fromUtf8(rowOf(party).buildSetting));
}

QString defaultServiceUrl(ServiceParty party)
{
    const QString built = buildServiceUrl(party);
    return built.isEmpty() ? builtInServiceUrl(party) : built;
}

QString serviceBaseUrl(VaultCore *vault, ServiceParty party)
{
    QString stored;
    // A null vault is allowed and leads straight to the default. A stored "/" also ends up empty
    // and does the same.
    if (vault) stored = normalizedServiceUrl(vault->readSecureValue(serviceSettingKey(party)));
    return stored.isEmpty() ? defaultServiceUrl(party) : stored;
}

QString normalizedServiceUrl(const QString &text)
{
    QString url = text.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

bool isLoopbackHost(const QString &host)
{
    QString name = host.toLower();
    // Drops one final dot, so the fully qualified form "localhost." matches too.
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    if (name == QLatin1String("localhost")) return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

QString outsideAddressRefusal(const QUrl &url)
{
    // The message leaves out user info and query, since either can carry credentials.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Not sent: \"%1\" is not a full server address. Enter it with https://.")
            .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return QString();
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host())) return QString();
        return QStringLiteral(
                   "Not sent: %1 is reached over plain http://, which is allowed only on this computer. "
                   "Use an https:// address.")
            .arg(url.host());
    }
    return QStringLiteral(
               "Not sent: %1 addresses are not used for outside services. Use an https:// address.")
        .arg(scheme.isEmpty() ? QStringLiteral("scheme-less") : scheme + QStringLiteral("://"));
}

} // namespace solvanta
