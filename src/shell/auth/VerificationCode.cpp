#include "shell/auth/VerificationCode.h"

#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"

#include <QRandomGenerator>

namespace solvanta {

QString makeVerificationCode()
{
    return QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
}

void storePendingCode(VaultDatabase *vault, const QString &email, const QString &code, const QDateTime &now)
{
    const QString key = email.trimmed().toLower();
    vault->writeSecureValue(QLatin1String(kPendingCodePrefix) + key, code);
    vault->writeSecureValue(QLatin1String(kPendingCodeMadePrefix) + key,
                            now.toUTC().toString(Qt::ISODateWithMs));
}

bool pendingCodeAccepted(VaultDatabase *vault, const QString &email, const QString &entered,
                         const QDateTime &now)
{
    const QString key = email.trimmed().toLower();
    const QString pending = vault->readSecureValue(QLatin1String(kPendingCodePrefix) + key);
    if (pending.isEmpty() || entered != pending) return false;
    const QDateTime made = QDateTime::fromString(
        vault->readSecureValue(QLatin1String(kPendingCodeMadePrefix) + key), Qt::ISODateWithMs);
    if (!made.isValid()) return false;
    const qint64 age = made.secsTo(now);
    return age >= 0 && age <= qint64(kVerificationCodeMinutes) * 60;
}

void clearPendingCode(VaultDatabase *vault, const QString &email)
{
    const QString key = email.trimmed().toLower();
    vault->writeSecureValue(QLatin1String(kPendingCodePrefix) + key, QString());
    vault->deleteSecureValue(QLatin1String(kPendingCodeMadePrefix) + key);
}

void sendToCodeRelay(ApiClient *api, VaultDatabase *vault, const QString &endpoint, const QJsonObject &body)
{
    if (!api) return;
    api->post(serviceBaseUrl(vault, ServiceParty::CloudWeb) + QStringLiteral("/api/solvanta-desk") + endpoint,
              body, ApiCallback());
}

} // namespace solvanta
