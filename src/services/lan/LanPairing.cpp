#include "services/lan/LanPairing.h"

#include "services/ServiceAddress.h"
#include "vault/VaultCore.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QNetworkInterface>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/crypto.h>

#include <algorithm>

namespace solvanta {

namespace {

// Shared with the cloud relay, which checks the same digests; 17 characters each.
constexpr char kAuthPrefix[] = "solvanta-auth-v1:";
constexpr char kPairPrefix[] = "solvanta-pair-v1:";
static_assert(sizeof(kAuthPrefix) - 1 == 17 && sizeof(kPairPrefix) - 1 == 17);

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty() || a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString readToken(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return {};
    return vault->monitorPairingToken();
}

QString pageUrl(const QString &base, const QString &path, const QString &key)
{
    QUrl url(base + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QString lanScopeName(LanKeyScope scope)
{
    switch (scope) {
    case LanKeyScope::Display:
        return QStringLiteral("display");
    case LanKeyScope::Capture:
        return QStringLiteral("capture");
    case LanKeyScope::Device:
        return QStringLiteral("device");
    case LanKeyScope::Owner:
        return QStringLiteral("owner");
    case LanKeyScope::None:
        break;
    }
    return {};
}

QString lanScopedKey(const QString &token, LanKeyScope scope)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || scope == LanKeyScope::None) return {};
    if (scope == LanKeyScope::Owner) return trimmed;
    return QString::fromLatin1(QMessageAuthenticationCode::hash(lanScopeName(scope).toUtf8(),
                                                                trimmed.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex());
}

LanKeyScope lanKeyScopeForToken(const QString &token, const QString &presentedKey)
{
    const QByteArray given = presentedKey.trimmed().toUtf8();
    if (given.isEmpty() || token.trimmed().isEmpty()) return LanKeyScope::None;
    // Every candidate is compared whatever matched before, so the time taken
    // does not tell which scope a guess came close to.
    LanKeyScope found = LanKeyScope::None;
    for (LanKeyScope scope :
         {LanKeyScope::Owner, LanKeyScope::Display, LanKeyScope::Capture, LanKeyScope::Device}) {
        if (sameBytes(lanScopedKey(token, scope).toUtf8(), given) && found == LanKeyScope::None)
            found = scope;
    }
    return found;
}

LanKeyScope lanKeyScope(VaultCore *vault, const QString &presentedKey)
{
    if (presentedKey.trimmed().isEmpty()) return LanKeyScope::None;
    return lanKeyScopeForToken(readToken(vault), presentedKey);
}

QString lanAuthHash(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((QLatin1String(kAuthPrefix) + token.trimmed()).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

QString lanPairId(const QString &token)
{
    return QString::fromLatin1(
               QCryptographicHash::hash((QLatin1String(kPairPrefix) + token.trimmed()).toUtf8(),
                                        QCryptographicHash::Sha256)
                   .toHex())
        .left(24);
}

bool isVirtualInterfaceName(const QString &name)
{
    static const char *const prefixes[] = {"docker",  "br-",       "veth", "virbr", "vmnet",
                                           "vboxnet", "tailscale", "tun",  "tap",   "wg"};
    const QString lower = name.toLower();
    for (const char *prefix : prefixes)
        if (lower.startsWith(QLatin1String(prefix))) return true;
    return false;
}

QStringList rankLanAddresses(const std::vector<LanInterfaceAddress> &interfaces)
{
    struct Scored {
        QString address;
        int score;
    };
    std::vector<Scored> scored;
    for (const LanInterfaceAddress &entry : interfaces) {
        if (!entry.up || entry.loopback) continue;
        QHostAddress address(entry.address);
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback()) continue;
        const QString text = address.toString();
        if (text.startsWith(QLatin1String("169.254."))) continue;
        const bool isVirtual = isVirtualInterfaceName(entry.systemName) ||
                               (!entry.humanName.isEmpty() && isVirtualInterfaceName(entry.humanName));
        int score = isVirtual ? 0 : 100;
        if (text.startsWith(QLatin1String("192.168.")))
            score += 50;
        else if (text.startsWith(QLatin1String("10.")))
            score += 40;
        else if (text.startsWith(QLatin1String("172."))) {
            const int second = text.section(QLatin1Char('.'), 1, 1).toInt();
            if (second >= 16 && second <= 31) score += 35;
        }
        scored.push_back({text, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        if (a.score != b.score) return a.score > b.score;
        return a.address < b.address;
    });
    QStringList out;
    QSet<QString> seen;
    for (const Scored &s : scored) {
        if (seen.contains(s.address)) continue;
        seen.insert(s.address);
        out << s.address;
    }
    return out;
}

QStringList lanIpv4Addresses()
{
    std::vector<LanInterfaceAddress> entries;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            LanInterfaceAddress a;
            a.systemName = iface.name();
            a.humanName = iface.humanReadableName();
            a.address = entry.ip().toString();
            a.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            a.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            entries.push_back(a);
        }
    }
    return rankLanAddresses(entries);
}

QString primaryLanUrl(quint16 port, const QStringList &addresses)
{
    const QString host = addresses.isEmpty() ? QStringLiteral("127.0.0.1") : addresses.first();
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

QString primaryLanUrl(quint16 port)
{
    return primaryLanUrl(port, lanIpv4Addresses());
}

QString companionPageUrl(VaultCore *vault, quint16 port, const QStringList &addresses)
{
    const QString token = readToken(vault);
    if (token.isEmpty()) return {};
    return pageUrl(primaryLanUrl(port, addresses), QStringLiteral("/companion"),
                   lanScopedKey(token, LanKeyScope::Capture));
}

QString companionPageUrl(VaultCore *vault, quint16 port)
{
    return companionPageUrl(vault, port, lanIpv4Addresses());
}

QString displayPageUrl(VaultCore *vault, const QString &kind, quint16 port, const QStringList &addresses)
{
    const QString token = readToken(vault);
    if (token.isEmpty()) return {};
    QString k = kind.trimmed().toLower();
    if (k.isEmpty()) k = QStringLiteral("queue");
    return pageUrl(primaryLanUrl(port, addresses), QStringLiteral("/display/") + k,
                   lanScopedKey(token, LanKeyScope::Display));
}

QString displayPageUrl(VaultCore *vault, const QString &kind, quint16 port)
{
    return displayPageUrl(vault, kind, port, lanIpv4Addresses());
}

QString remoteMonitorUrl(VaultCore *vault, quint16 port, const QStringList &addresses)
{
    const QString token = readToken(vault);
    if (token.isEmpty()) return {};
    QString base = serviceBaseUrl(vault, ServiceParty::Cloud);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/api"))) base.chop(4);
    QUrl url(base + QStringLiteral("/monitor"));
    QUrlQuery query;
    auto add = [&query](const QString &name, const QString &value) {
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("pair"), lanPairId(token));
    add(QStringLiteral("lan"), primaryLanUrl(port, addresses));
    if (addresses.size() >= 2)
        add(QStringLiteral("lan2"), QStringLiteral("http://%1:%2").arg(addresses.at(1)).arg(port));
    add(QStringLiteral("shop"), vault->loadTenantProfile().name);
    add(QStringLiteral("theme"),
        vault->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")) == QLatin1String("true")
            ? QStringLiteral("dark")
            : QStringLiteral("light"));
    url.setQuery(query);
    url.setFragment(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                    QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString remoteMonitorUrl(VaultCore *vault, quint16 port)
{
    return remoteMonitorUrl(vault, port, lanIpv4Addresses());
}

} // namespace solvanta
