// The edge registries: the small lists the LAN host keeps about the shop
// floor (terminals, the cluster commit log, captures, sensors, cameras), each
// one JSON array in the vault's encrypted settings,
// read whole and written whole.
//
// A change is always one read and one write inside one WriteScope: the scope
// holds the vault lock and an immediate transaction, so two changes can never
// interleave, in this process or another, and a change that fails half way
// leaves the list as it was. The lists of one business (terminals, commits,
// captures) carry its tenant id in their key, so a terminal approved
// for one business never reaches another's lists.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>

namespace solvanta {

class VaultCore;
class WriteScope;

inline constexpr char kEdgeTerminalsKey[] = "edge_lan_terminals";
inline constexpr char kEdgeCommitLogKey[] = "edge_cluster_commit_log";
inline constexpr char kEdgeClusterSeqKey[] = "edge_cluster_seq";
// The queue's list as earlier versions stored it; the queue now has a table of
// its own, which takes such a list over the first time it is used.
inline constexpr char kEdgeQueueKey[] = "edge_service_queue";
inline constexpr char kEdgeCapturesKey[] = "edge_recent_captures";
inline constexpr char kEdgeIotSensorsKey[] = "edge_iot_sensors";
inline constexpr char kEdgeCamerasKey[] = "edge_cameras_registry";
inline constexpr char kLanClientHostUrlKey[] = "lan_client_host_url";
inline constexpr char kLanServicePointKey[] = "lan_service_point_label";

// The key of one business's list: the base key, "_" and the current tenant id.
QString tenantEdgeKey(VaultCore *vault, const char *baseKey);

// The stored array under the key; empty for no vault, a closed vault, nothing
// stored, or anything that is not a JSON array.
QJsonArray loadEdgeArray(VaultCore *vault, const QString &key);
// Writes the array as compact JSON inside the caller's scope (false has
// already failed the scope).
bool saveEdgeArray(WriteScope &scope, const QString &key, const QJsonArray &array);
// The same in a scope of its own; nothing without an open vault.
bool saveEdgeArray(VaultCore *vault, const QString &key, const QJsonArray &array);

// Local time to the second without zone, the stamp of registry records.
QString edgeTimestamp(const QDateTime &utcNow);
QString edgeTimestamp(VaultCore *vault);

// The stored sensor array as it is.
QJsonArray loadIotSensorsJson(VaultCore *vault);

void setLanHostServerEnabled(VaultCore *vault, bool enabled);
QString lanClientHostUrl(VaultCore *vault);
QString lanServicePointLabel(VaultCore *vault);
void saveLanClientSettings(VaultCore *vault, const QString &hostUrl, const QString &servicePointLabel);

// The current business's cluster sequence: the number of the last accepted
// commit; 0 when nothing is stored or the text is not a number.
qint64 edgeClusterSeq(VaultCore *vault);

} // namespace solvanta
