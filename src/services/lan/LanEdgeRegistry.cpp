/*
 * Reads and writes the JSON lists and single settings of the LAN host in the vault. Readers answer
 * with an empty or default value when the vault is absent or closed, and writers then do nothing.
 * A caller that changes a list opens a WriteScope, loads with loadEdgeArray, saves with the scope
 * overload of saveEdgeArray and commits itself; the vault overload does the save and commit alone,
 * so a list read before it is not protected from other changes.
 */
#include "services/lan/LanEdgeRegistry.h"

#include "services/lan/LanHostSettings.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QJsonDocument>

namespace solvanta {

// For tenant "t1" and base "edge_cluster_seq" the key is "edge_cluster_seq_t1". Without a vault it
// ends in the underscore.
QString tenantEdgeKey(VaultCore *vault, const char *baseKey)
{
    const QString tenant = vault ? vault->currentTenantId() : QString();
    return QLatin1String(baseKey) + QLatin1Char('_') + tenant;
}

QJsonArray loadEdgeArray(VaultCore *vault, const QString &key)
{
    if (!vault || !vault->isOpen()) return {};
    const QString text = vault->readSecureValue(key).trimmed();
    if (text.isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

// Does not commit: the caller must, or the write does not last.
bool saveEdgeArray(WriteScope &scope, const QString &key, const QJsonArray &array)
{
    return scope.writeSettingBytes(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool saveEdgeArray(VaultCore *vault, const QString &key, const QJsonArray &array)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    if (!saveEdgeArray(scope, key, array)) return false;
    return scope.commit();
}

// Expects UTC and converts to this computer's zone; the text carries no offset, so it cannot be
// turned back into UTC without knowing that zone.
QString edgeTimestamp(const QDateTime &utcNow)
{
    return utcNow.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Takes the time from the vault's clock, so records follow that clock; the system clock serves
// when there is no vault.
QString edgeTimestamp(VaultCore *vault)
{
    return edgeTimestamp(vault ? vault->clock().currentUtc() : QDateTime::currentDateTimeUtc());
}

QJsonArray loadIotSensorsJson(VaultCore *vault)
{
    return loadEdgeArray(vault, QLatin1String(kEdgeIotSensorsKey));
}

void setLanHostServerEnabled(VaultCore *vault, bool enabled)
{
    if (!vault || !vault->isOpen()) return;
    vault->writeSecureValue(QLatin1String(kLanHostServerEnabledKey),
                            enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

QString lanClientHostUrl(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return {};
    return vault->readSecureValue(QLatin1String(kLanClientHostUrlKey)).trimmed();
}

QString lanServicePointLabel(VaultCore *vault)
{
    QString label;
    if (vault && vault->isOpen())
        label = vault->readSecureValue(QLatin1String(kLanServicePointKey)).trimmed();
    return label.isEmpty() ? QStringLiteral("Counter 1 (Main)") : label;
}

// Both settings are written in one scope, so they change together. An empty URL is stored and
// clears the host, while an empty label leaves the stored one as it is.
void saveLanClientSettings(VaultCore *vault, const QString &hostUrl, const QString &servicePointLabel)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    scope.writeSetting(QLatin1String(kLanClientHostUrlKey), hostUrl.trimmed());
    const QString label = servicePointLabel.trimmed();
    if (!label.isEmpty()) scope.writeSetting(QLatin1String(kLanServicePointKey), label);
    scope.commit();
}

qint64 edgeClusterSeq(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return 0;
    bool ok = false;
    // The whole trimmed text must be a decimal number: "42" gives 42, "42a" gives 0.
    const qint64 seq = vault->readSecureValue(tenantEdgeKey(vault, kEdgeClusterSeqKey), QStringLiteral("0"))
                           .trimmed()
                           .toLongLong(&ok, 10);
    return ok ? seq : 0;
}

} // namespace solvanta
