#include "shell/auth/ServerAddress.h"

#include "data/VaultDatabase.h"
#include "shell/auth/OwnerAccount.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>

namespace solvanta {

bool isAcceptableServerAddress(const QString &address, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why) *why = text;
        return false;
    };
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("Enter the cloud server address in full, starting with https://."));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        QHostAddress ip;
        if (host == QLatin1String("localhost") || (ip.setAddress(host) && ip.isLoopback())) return true;
        return refuse(QStringLiteral("Plain http:// is accepted only for a server on this computer. "
                                     "Use an https:// address."));
    }
    return refuse(QStringLiteral("Enter the cloud server address in full, starting with https://."));
}

bool vaultHoldsBusiness(VaultDatabase *vault)
{
    if (!vault) return false;
    if (!vault->readSecureValue(QLatin1String(kBusinessBoundKey)).isEmpty()) return true;
    if (!vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)).trimmed().isEmpty()) return true;
    const QString id = vault->loadTenantProfile().id;
    return !id.isEmpty() && id != QLatin1String(kDemoTenantId);
}

void markBusinessBound(VaultDatabase *vault)
{
    if (!vault || !vault->readSecureValue(QLatin1String(kBusinessBoundKey)).isEmpty()) return;
    vault->writeSecureValue(QLatin1String(kBusinessBoundKey),
                            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

} // namespace solvanta
