/*
 * Gates what goes to the cloud relay and filters the changes that come back. The consent flag and
 * the ids of accepted changes live as secure values in the vault, the ids under one key per
 * business. For incoming changes, acceptedRelayMutations derives a key from the pairing token,
 * recomputes each signature over a canonical text, drops ids it already knows, and stores the new
 * ids before handing the rest to the caller to apply.
 */
#include "services/cloud/MonitorRelay.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanSyncServer.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSet>

namespace solvanta {

namespace {

constexpr char kConsentKey[] = "remote_monitoring_enabled";
constexpr char kSeenKeyPrefix[] = "monitor_relay_seen_";
constexpr char kKeyLabel[] = "solvanta-relay-mutation-v1";
// Ids remembered per business. A phone queues a handful of changes a day;
// the relay drains its queue with each heartbeat, so an id older than this
// many changes cannot come back from an honest relay.
constexpr int kRememberedIds = 2000;

// Oldest first, the order the trimming in acceptedRelayMutations relies on. A missing or
// unparsable value gives an empty list.
QStringList seenIds(VaultDatabase *vault, const QString &key)
{
    QStringList ids;
    const QJsonArray stored = QJsonDocument::fromJson(vault->readSecureValue(key).toUtf8()).array();
    for (const QJsonValue &v : stored)
        if (v.isString()) ids.append(v.toString());
    return ids;
}

bool sameSignature(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool isRemoteMonitoringEnabled(VaultDatabase *vault)
{
    // Only the exact text "true" counts as consent; a null or closed vault reads as off.
    return vault && vault->isOpen() &&
           vault->readSecureValue(QLatin1String(kConsentKey), QStringLiteral("false")) == QLatin1String("true");
}

bool setRemoteMonitoringEnabled(VaultDatabase *vault, bool enabled)
{
    if (!vault || !vault->isOpen()) return false;
    return vault->writeSecureValue(QLatin1String(kConsentKey),
                                   enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

QJsonObject relaySnapshot(VaultDatabase *vault, quint16 lanPort)
{
    QJsonObject snapshot = LanSyncServer::buildSnapshot(vault, lanPort);
    snapshot.remove(QStringLiteral("companion_url"));
    return snapshot;
}

QByteArray relayMutationKey(const QString &pairingToken)
{
    const QString token = pairingToken.trimmed();
    // An empty key means "no key": without this, the HMAC under an empty token would be a value
    // anyone could compute.
    if (token.isEmpty()) return {};
    return QMessageAuthenticationCode::hash(QByteArray(kKeyLabel), token.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray relayMutationSignedText(const QJsonObject &mutation)
{
    // Parsing and writing again removes differences of spacing and key order: {"b":1, "a":2} is
    // signed as {"a":2,"b":1}. A payload that is missing or not an object is signed as {}.
    const QByteArray payload =
        QJsonDocument(mutation.value(QStringLiteral("payload")).toObject()).toJson(QJsonDocument::Compact);
    return mutation.value(QStringLiteral("id")).toString().toUtf8() + '\n' +
           mutation.value(QStringLiteral("entity_type")).toString().toUtf8() + '\n' +
           mutation.value(QStringLiteral("operation")).toString().toUtf8() + '\n' + payload;
}

QString relayMutationSignature(const QByteArray &key, const QJsonObject &mutation)
{
    // sameSignature finds two empty arrays equal, so a caller must rule out an empty key or
    // signature before comparing.
    if (key.isEmpty()) return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(relayMutationSignedText(mutation), key, QCryptographicHash::Sha256)
            .toHex());
}

QJsonArray acceptedRelayMutations(VaultDatabase *vault, const QJsonArray &mutations)
{
    QJsonArray accepted;
    if (!vault || !vault->isOpen() || mutations.isEmpty()) return accepted;
    const QByteArray key = relayMutationKey(vault->monitorPairingToken());
    if (key.isEmpty()) return accepted;
    const QString seenKey = QLatin1String(kSeenKeyPrefix) + vault->currentTenantId();
    QStringList seen = seenIds(vault, seenKey);
    QSet<QString> known(seen.cbegin(), seen.cend());
    for (const QJsonValue &value : mutations) {
        const QJsonObject mutation = value.toObject();
        const QJsonValue idValue = mutation.value(QStringLiteral("id"));
        const QString id = idValue.isString() ? idValue.toString() : QString();
        const QByteArray given = mutation.value(QStringLiteral("signature")).toString().trimmed().toLower().toLatin1();
        if (id.trimmed().isEmpty() || given.isEmpty()) {
            qWarning().noquote() << "Monitor relay: an unsigned change was dropped" << id.left(64);
            continue;
        }
        // Checked before the id is looked up or remembered, so a forged change cannot use up the
        // id of a genuine one.
        if (!sameSignature(relayMutationSignature(key, mutation).toLatin1(), given)) {
            qWarning().noquote() << "Monitor relay: a change with a wrong signature was dropped" << id.left(64);
            continue;
        }
        if (known.contains(id)) {
            qWarning().noquote() << "Monitor relay: a change already applied was dropped" << id.left(64);
            continue;
        }
        // Added inside the loop, so a second copy within the same batch is dropped too.
        known.insert(id);
        seen.append(id);
        accepted.append(mutation);
    }
    if (!accepted.isEmpty()) {
        // Drops the oldest ids: 1999 stored plus 3 accepted makes 2002, and mid(2) keeps the last
        // 2000.
        if (seen.size() > kRememberedIds) seen = seen.mid(seen.size() - kRememberedIds);
        // Recorded before the changes are applied: a change that fails to
        // apply is not retried from the relay, but none is ever applied twice.
        if (!vault->writeSecureValue(seenKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(seen))
                                                                    .toJson(QJsonDocument::Compact)))) {
            qWarning().noquote() << "Monitor relay: the applied ids could not be stored; changes held back";
            return {};
        }
    }
    return accepted;
}

} // namespace solvanta
