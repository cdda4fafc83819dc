// The terminals of the shop's cluster and their commits.
//
// A terminal registers with the host and waits "pending" until an
// administrator approves it; only an approved terminal of the current
// business may commit. A commit is one write scope: the change itself, its
// sequence number, its log entry, the operation id it is known by and the
// terminal's counter are stored together or not at all. Operation ids are
// kept for 30 days, so a terminal that retries late never applies a change
// twice. The log keeps its last 250 entries; their payloads together stay
// within a budget, the oldest giving theirs up first.
#pragma once

#include "services/lan/LanRecords.h"

#include <QJsonObject>
#include <vector>

namespace solvanta {

class VaultDatabase;
class VaultCore;
class LanInputCheck;

inline constexpr int kClusterLogLimit = 250;
// The largest payload one commit may carry (compact JSON), and what the log's
// payloads may hold together before the oldest give way.
inline constexpr int kClusterPayloadBytes = 8 * 1024;
inline constexpr int kClusterLogPayloadBudget = 256 * 1024;

std::vector<LanTerminalRecord> loadLanTerminals(VaultCore *vault);
bool saveLanTerminals(VaultCore *vault, const std::vector<LanTerminalRecord> &terminals);
bool setLanTerminalStatus(VaultCore *vault, const QString &terminalId, const QString &status);
// A registered terminal of the current business whose status is "approved".
bool isLanTerminalAllowed(VaultCore *vault, const QString &terminalId);
LanTerminalRecord registerLanTerminal(VaultCore *vault, const QString &terminalId,
                                      const QString &terminalName, const QString &servicePoint,
                                      const QString &operatorName, const QString &roleSlug,
                                      const QString &ipAddress);
// The first refusal of a commit's input (texts within their fields, the
// payload within its bound, its numbers usable), before anything is read.
void checkClusterCommit(const QString &terminalId, const QString &opId, const QString &entityType,
                        const QJsonObject &payload, LanInputCheck &check);
// The reply object: "ok" false with "error" when refused or when nothing
// could be stored, else "duplicate_ignored", "cluster_seq", "op_id" and,
// for a new commit, "applied" and "tenant_id".
QJsonObject commitClusterOperation(VaultDatabase *vault, const QString &terminalId, const QString &opId,
                                   const QString &entityType, const QJsonObject &payload, const QString &peer,
                                   QString *error = nullptr);

} // namespace solvanta
