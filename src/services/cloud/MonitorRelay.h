// What the desk shares with the maker's cloud relay for the owner's phone,
// and what it accepts back from it.
//
// The relay is someone else's computer: it sees the shop only after the owner
// has switched remote monitoring on, it never receives a key of the shop's
// LAN, and it cannot invent changes. A change the phone queues there (a
// clock-in, a stock adjustment) carries an id and an HMAC-SHA256 made with a
// key only holders of the pairing token can derive; the desk applies it once
// and only when the signature holds.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace solvanta {

class VaultDatabase;

// Whether the owner has allowed the live snapshot to go to the cloud relay.
// Off until the pairing dialog switches it on.
bool isRemoteMonitoringEnabled(VaultDatabase *vault);
bool setRemoteMonitoringEnabled(VaultDatabase *vault, bool enabled);

// The shop snapshot as the relay may hold it: the LAN host's snapshot
// without the companion link, whose capture key opens the shop's LAN.
QJsonObject relaySnapshot(VaultDatabase *vault, quint16 lanPort);

// The signing key of relay changes: HMAC-SHA256 of the label
// "solvanta-relay-mutation-v1" under the pairing token (raw 32 bytes).
QByteArray relayMutationKey(const QString &pairingToken);
// The text a relay change is signed over: its id, entity type, operation
// and payload (compact JSON, keys sorted), one per line.
QByteArray relayMutationSignedText(const QJsonObject &mutation);
// Lower-case hex HMAC-SHA256 of the signed text under the key.
QString relayMutationSignature(const QByteArray &key, const QJsonObject &mutation);

// The relay changes that may be applied: signed under the current token and
// with an id this business has not applied before. The ids of those returned
// are recorded as seen at once, so a replay is dropped even after a restart.
// Every change dropped is logged (its id and why, never its signature).
QJsonArray acceptedRelayMutations(VaultDatabase *vault, const QJsonArray &mutations);

} // namespace solvanta
