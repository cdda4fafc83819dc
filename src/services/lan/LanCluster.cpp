#include "services/lan/LanCluster.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "vault/WriteScope.h"

#include <QJsonArray>

namespace solvanta {

namespace {

QString terminalsKey(VaultCore *vault)
{
    return tenantEdgeKey(vault, kEdgeTerminalsKey);
}

QString opIdsKey(VaultCore *vault)
{
    return tenantEdgeKey(vault, "edge_cluster_op_ids");
}

QJsonArray toArray(const std::vector<LanTerminalRecord> &terminals)
{
    QJsonArray array;
    for (const LanTerminalRecord &t : terminals)
        array.append(t.toJson());
    return array;
}

QJsonObject refusal(QString *error, const QString &reply, const QString &detail)
{
    if (error) *error = detail;
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), reply}};
}

} // namespace

std::vector<LanTerminalRecord> loadLanTerminals(VaultCore *vault)
{
    std::vector<LanTerminalRecord> out;
    for (const QJsonValue &v : loadEdgeArray(vault, terminalsKey(vault))) {
        LanTerminalRecord t = LanTerminalRecord::fromJson(v.toObject());
        if (!t.terminal_id.isEmpty()) out.push_back(std::move(t));
    }
    return out;
}

bool saveLanTerminals(VaultCore *vault, const std::vector<LanTerminalRecord> &terminals)
{
    return saveEdgeArray(vault, terminalsKey(vault), toArray(terminals));
}

bool setLanTerminalStatus(VaultCore *vault, const QString &terminalId, const QString &status)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    for (LanTerminalRecord &t : terminals) {
        if (t.terminal_id != terminalId) continue;
        t.status = status;
        return saveEdgeArray(scope, terminalsKey(vault), toArray(terminals)) && scope.commit();
    }
    return false;
}

bool isLanTerminalAllowed(VaultCore *vault, const QString &terminalId)
{
    const QString id = terminalId.trimmed();
    if (id.isEmpty()) return false;
    for (const LanTerminalRecord &t : loadLanTerminals(vault))
        if (t.terminal_id == id) return t.status == QLatin1String("approved");
    return false;
}

LanTerminalRecord registerLanTerminal(VaultCore *vault, const QString &terminalId,
                                      const QString &terminalName, const QString &servicePoint,
                                      const QString &operatorName, const QString &roleSlug,
                                      const QString &ipAddress)
{
    std::unique_ptr<WriteScope> scope;
    if (vault && vault->isOpen()) scope = std::make_unique<WriteScope>(*vault);
    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    QString id = terminalId.trimmed();
    if (id.isEmpty()) id = VaultCore::newUuid();
    LanTerminalRecord result;
    bool found = false;
    for (LanTerminalRecord &t : terminals) {
        if (t.terminal_id != id) continue;
        if (!terminalName.isEmpty()) t.terminal_name = terminalName;
        if (!servicePoint.isEmpty()) t.service_point = servicePoint;
        if (!operatorName.isEmpty()) t.operator_name = operatorName;
        if (!roleSlug.isEmpty()) t.role_slug = roleSlug;
        t.ip_address = ipAddress;
        t.last_seen = edgeTimestamp(vault);
        result = t;
        found = true;
        break;
    }
    if (!found) {
        result.terminal_id = id;
        result.terminal_name =
            terminalName.isEmpty() ? QStringLiteral("Terminal ") + id.left(6) : terminalName;
        result.service_point = servicePoint.isEmpty() ? QStringLiteral("Service Point") : servicePoint;
        result.operator_name = operatorName;
        result.role_slug = roleSlug;
        result.ip_address = ipAddress;
        // A terminal joins the cluster only once the owner approves it.
        result.status = QStringLiteral("pending");
        result.last_seen = edgeTimestamp(vault);
        terminals.push_back(result);
    }
    if (scope && scope->began() && saveEdgeArray(*scope, terminalsKey(vault), toArray(terminals)))
        scope->commit();
    return result;
}

QJsonObject commitClusterOperation(VaultDatabase *vault, const QString &terminalId, const QString &opId,
                                   const QString &entityType, const QJsonObject &payload, const QString &peer,
                                   QString *error)
{
    if (!vault || !vault->isOpen())
        return refusal(error, QStringLiteral("Host vault closed"),
                       QStringLiteral("Host vault database is closed"));
    const QString terminal = terminalId.trimmed();
    if (!isLanTerminalAllowed(vault, terminal)) {
        bool known = false;
        for (const LanTerminalRecord &t : loadLanTerminals(vault))
            known = known || t.terminal_id == terminal;
        if (!known)
            return refusal(error, QStringLiteral("Terminal not registered"),
                           QStringLiteral("Register this terminal with the host before it commits"));
        return refusal(error, QStringLiteral("Terminal revoked"),
                       QStringLiteral("Terminal access has been revoked by Administrator"));
    }
    const QString op = opId.trimmed().isEmpty() ? VaultCore::newUuid() : opId.trimmed();
    const QString failed = QStringLiteral("The host could not store this commit");

    WriteScope scope(*vault);
    if (!scope.began()) return refusal(error, failed, scope.beginError(failed));

    // Operation ids seen in the last 30 days; older ones are forgotten.
    const QDateTime now = vault->clock().currentUtc();
    const QString cutoff = now.addDays(-kClusterOpIdDays).toString(Qt::ISODateWithMs);
    QJsonArray opIds;
    for (const QJsonValue &v : loadEdgeArray(vault, opIdsKey(vault))) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("at")).toString() < cutoff) continue;
        if (o.value(QStringLiteral("op_id")).toString() == op) {
            return QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("duplicate_ignored"), true},
                               {QStringLiteral("cluster_seq"), o.value(QStringLiteral("seq"))},
                               {QStringLiteral("op_id"), op}};
        }
        opIds.append(o);
    }

    int applied = 0;
    if (entityType == QLatin1String("queue_issue")) {
        bool ok = false;
        const ServiceQueueTicket t = issueQueueTicket(
            vault, payload.value(QStringLiteral("department")).toString(QStringLiteral("General")),
            payload.value(QStringLiteral("customer_name")).toString(), &ok);
        applied = ok && !t.id.isEmpty() ? 1 : 0;
    } else if (entityType == QLatin1String("queue_call")) {
        applied =
            callNextQueueTicket(
                vault, payload.value(QStringLiteral("service_point")).toString(QStringLiteral("Counter 1")),
                payload.value(QStringLiteral("department")).toString())
                ? 1
                : 0;
    } else {
        applied = LanSyncServer::applyMutations(
            vault,
            QJsonArray{QJsonObject{{QStringLiteral("entity_type"), entityType},
                                   {QStringLiteral("operation"), payload.value(QStringLiteral("operation"))},
                                   {QStringLiteral("payload"), payload}}},
            peer);
    }
    if (scope.failed()) return refusal(error, failed, failed);

    const QString seqKey = tenantEdgeKey(vault, kEdgeClusterSeqKey);
    bool parsed = false;
    qint64 seq = vault->readSecureValue(seqKey, QStringLiteral("0")).trimmed().toLongLong(&parsed, 10);
    seq = (parsed ? seq : 0) + 1;

    QJsonArray log = loadEdgeArray(vault, tenantEdgeKey(vault, kEdgeCommitLogKey));
    log.append(QJsonObject{{QStringLiteral("seq"), seq},
                           {QStringLiteral("op_id"), op},
                           {QStringLiteral("terminal_id"), terminal},
                           {QStringLiteral("entity_type"), entityType},
                           {QStringLiteral("payload"), payload},
                           {QStringLiteral("committed_at"), edgeTimestamp(now)}});
    while (log.size() > kClusterLogLimit)
        log.removeFirst();
    opIds.append(QJsonObject{{QStringLiteral("op_id"), op},
                             {QStringLiteral("seq"), seq},
                             {QStringLiteral("at"), now.toString(Qt::ISODateWithMs)}});

    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    for (LanTerminalRecord &t : terminals)
        if (t.terminal_id == terminal) {
            t.commits_count += 1;
            t.last_seen = edgeTimestamp(now);
            break;
        }

    if (!scope.writeSetting(seqKey, QString::number(seq)) ||
        !saveEdgeArray(scope, tenantEdgeKey(vault, kEdgeCommitLogKey), log) ||
        !saveEdgeArray(scope, opIdsKey(vault), opIds) ||
        !saveEdgeArray(scope, terminalsKey(vault), toArray(terminals)))
        return refusal(error, failed, failed);
    QString commitError;
    // The commit is durable in the write-ahead log once it returns; folding
    // the log into the file after every commit would add two flushes and no
    // safety, so the vault's own checkpoints do it.
    if (!scope.commit(&commitError, failed)) return refusal(error, failed, commitError);
    return QJsonObject{
        {QStringLiteral("ok"), true},         {QStringLiteral("duplicate_ignored"), false},
        {QStringLiteral("applied"), applied}, {QStringLiteral("cluster_seq"), seq},
        {QStringLiteral("op_id"), op},        {QStringLiteral("tenant_id"), vault->currentTenantId()}};
}

} // namespace solvanta
