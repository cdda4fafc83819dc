/*
 * Keeps the business's list of terminals and turns a terminal's commit into a stored, numbered
 * change. Registration adds a terminal as pending, a status change approves or revokes it, and a
 * commit is refused until its status reads approved. A commit is checked for size and shape, then
 * for the terminal's right to commit, then for an operation id already seen, and only after that
 * is it applied, logged and counted inside one write scope. The terminal list, the log and the
 * sequence number are settings kept per tenant, read whole, changed in memory and written back
 * whole.
 */
#include "services/lan/LanCluster.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanInputCheck.h"
#include "services/lan/LanOperationIds.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta {

namespace {

QString terminalsKey(VaultCore *vault)
{
    return tenantEdgeKey(vault, kEdgeTerminalsKey);
}

// Measured as compact JSON, the same form for the limit on one commit and for the log's budget, so
// the two figures can be compared. An empty or absent payload counts as 2, the length of "{}".
qsizetype payloadBytes(const QJsonObject &payload)
{
    return QJsonDocument(payload).toJson(QJsonDocument::Compact).size();
}

// The log's oldest payloads give way first once they pass the budget; the
// entries stay (sequence, operation id, kind), so a terminal that pulls late
// still learns what happened and in which order.
void keepPayloadBudget(QJsonArray &log)
{
    // The sizes are measured once and the total is then adjusted by subtraction, so no payload is
    // serialised again while old ones are dropped.
    qsizetype total = 0;
    std::vector<qsizetype> sizes(size_t(log.size()));
    for (qsizetype i = 0; i < log.size(); ++i)
        total += sizes[size_t(i)] = payloadBytes(log.at(i).toObject().value(QStringLiteral("payload")).toObject());
    // The loop stops short of the last entry, so the newest commit keeps its payload. With 33
    // payloads of 8192 bytes the total is 270336 against a budget of 262144; dropping one frees
    // 8190 and leaves 262146, still over, so the second oldest goes too.
    for (qsizetype i = 0; i < log.size() - 1 && total > kClusterLogPayloadBudget; ++i) {
        if (sizes[size_t(i)] <= 2) continue; // already "{}"
        QJsonObject entry = log.at(i).toObject();
        entry.insert(QStringLiteral("payload"), QJsonObject());
        entry.insert(QStringLiteral("payload_dropped"), true);
        log.replace(i, entry);
        // The entry still holds "{}", so only the bytes beyond those 2 are freed.
        total -= sizes[size_t(i)] - 2;
    }
}

QJsonArray toArray(const std::vector<LanTerminalRecord> &terminals)
{
    QJsonArray array;
    for (const LanTerminalRecord &t : terminals)
        array.append(t.toJson());
    return array;
}

// The terminal gets the short reply in the JSON, while the caller's optional error string gets the
// longer detail. Passing null for error is fine.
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
        // A record without an id can't be matched by any lookup here, so it is skipped, and it
        // disappears from storage the next time the loaded list is saved.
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
    // The list is read and written back within one scope. Leaving without a commit, as for an
    // unknown id, writes nothing.
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    for (LanTerminalRecord &t : terminals) {
        // The id must match exactly; unlike the lookup for commits, this one doesn't trim it.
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

// Adds a terminal or refreshes the one with the same id, and returns its record either way. A
// known terminal keeps its status, so one that was revoked stays revoked however often it
// registers again.
LanTerminalRecord registerLanTerminal(VaultCore *vault, const QString &terminalId,
                                      const QString &terminalName, const QString &servicePoint,
                                      const QString &operatorName, const QString &roleSlug,
                                      const QString &ipAddress)
{
    std::unique_ptr<WriteScope> scope;
    if (vault && vault->isOpen()) scope = std::make_unique<WriteScope>(*vault);
    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    QString id = terminalId.trimmed();
    // A terminal that sends no id gets a fresh one, which the caller learns from the returned
    // record.
    if (id.isEmpty()) id = VaultCore::newUuid();
    LanTerminalRecord result;
    bool found = false;
    for (LanTerminalRecord &t : terminals) {
        if (t.terminal_id != id) continue;
        // An empty value means "not sent" and leaves the stored one alone. The address and the
        // time last seen are always overwritten, as they describe this contact.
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
        // An unnamed terminal is labelled by the start of its id: "a1b2c3d4" becomes "Terminal
        // a1b2c3".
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

void checkClusterCommit(const QString &terminalId, const QString &opId, const QString &entityType,
                        const QJsonObject &payload, LanInputCheck &check)
{
    check.text(terminalId, kIdChars, QStringLiteral("The terminal id"))
        .text(opId, kIdChars, QStringLiteral("The operation id"))
        .text(entityType, kLabelChars, QStringLiteral("The entity type"));
    // The payload is serialised for measuring only once the three short texts have passed.
    if (!check.ok()) return;
    if (payloadBytes(payload) > kClusterPayloadBytes)
        check.refuse(413, "Payload Too Large",
                     QStringLiteral("The commit's payload is larger than %1 bytes.").arg(kClusterPayloadBytes));
    // A field that is missing or isn't a string reads as empty here.
    const auto text = [&payload](const char *key) { return payload.value(QLatin1String(key)).toString(); };
    if (entityType == QLatin1String("queue_issue")) {
        checkQueueTicket(text("department"), text("customer_name"), check);
    } else if (entityType == QLatin1String("queue_call")) {
        checkQueueCall(text("service_point"), text("department"), check);
    } else {
        // This wraps the payload in the same object that the commit later hands to applyMutations,
        // so what is checked is what is applied. The operation is read from inside the payload,
        // which is also passed on whole.
        LanSyncServer::checkMutation(QJsonObject{{QStringLiteral("entity_type"), entityType},
                                                 {QStringLiteral("operation"), payload.value(QStringLiteral("operation"))},
                                                 {QStringLiteral("payload"), payload}},
                                     check);
    }
}

// Checks run from cheapest to dearest, and nothing is written until all the reads and the change
// itself are done. Every refusal after the scope has begun returns before its commit.
QJsonObject commitClusterOperation(VaultDatabase *vault, const QString &terminalId, const QString &opId,
                                   const QString &entityType, const QJsonObject &payload, const QString &peer,
                                   QString *error)
{
    {
        LanInputCheck check;
        checkClusterCommit(terminalId, opId, entityType, payload, check);
        if (!check.ok()) return refusal(error, check.error(), check.error());
    }
    if (!vault || !vault->isOpen())
        return refusal(error, QStringLiteral("Host vault closed"),
                       QStringLiteral("Host vault database is closed"));
    const QString terminal = terminalId.trimmed();
    // The list is read again only for a refused terminal, to tell the three reasons apart:
    // unknown, still pending, or any other status, which is reported as revoked.
    if (!isLanTerminalAllowed(vault, terminal)) {
        QString status;
        bool known = false;
        for (const LanTerminalRecord &t : loadLanTerminals(vault))
            if (!known && t.terminal_id == terminal) {
                known = true;
                status = t.status;
            }
        if (!known)
            return refusal(error, QStringLiteral("Terminal not registered"),
                           QStringLiteral("Register this terminal with the host before it commits"));
        // A terminal that registered and was never approved is waiting, not revoked.
        if (status == QLatin1String("pending"))
            return refusal(error, QStringLiteral("Terminal awaiting approval"),
                           QStringLiteral("This terminal is waiting for the Administrator's approval in Devices -> "
                                          "Multi-Terminal Server"));
        return refusal(error, QStringLiteral("Terminal revoked"),
                       QStringLiteral("Terminal access has been revoked by Administrator"));
    }
    // A retry is recognised only if it repeats its operation id. Without one, each call gets a new
    // id and counts as a new commit.
    const QString op = opId.trimmed().isEmpty() ? VaultCore::newUuid() : opId.trimmed();
    const QString failed = QStringLiteral("The host could not store this commit");

    WriteScope scope(*vault);
    if (!scope.began()) return refusal(error, failed, scope.beginError(failed));

    // Operation ids seen in the last 30 days, looked up by their key.
    const QDateTime now = vault->clock().currentUtc();
    const QString tenant = vault->currentTenantId();
    // For a repeated operation this receives the number its first commit got, so the retrying
    // terminal is given the same cluster_seq as before.
    qint64 seenSeq = 0;
    if (lanOperationSeen(scope, LanOperationSource::Terminal, tenant, op, &seenSeq)) {
        // Nothing is applied; the scope keeps only a list an earlier build
        // left moved into the table.
        scope.commit();
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("duplicate_ignored"), true},
                           {QStringLiteral("cluster_seq"), seenSeq},
                           {QStringLiteral("op_id"), op}};
    }
    // "Not seen" may also mean the lookup failed, so the scope is asked before the operation is
    // treated as new.
    if (scope.failed()) return refusal(error, failed, failed);

    int applied = 0;
    if (entityType == QLatin1String("queue_issue")) {
        bool ok = false;
        // The default applies only when the department is missing or not a string; an empty string
        // is passed on as it is. The same holds for the service point below.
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
    // A storage failure while applying ends the commit here. An applied count of 0 alone does not:
    // that commit still gets a number and a log entry.
    if (scope.failed()) return refusal(error, failed, failed);

    const QString seqKey = tenantEdgeKey(vault, kEdgeClusterSeqKey);
    bool parsed = false;
    qint64 seq = vault->readSecureValue(seqKey, QStringLiteral("0")).trimmed().toLongLong(&parsed, 10);
    // The counter is stored as text: "41" gives 42, and a missing or unreadable value starts again
    // at 1.
    seq = (parsed ? seq : 0) + 1;

    QJsonArray log = loadEdgeArray(vault, tenantEdgeKey(vault, kEdgeCommitLogKey));
    log.append(QJsonObject{{QStringLiteral("seq"), seq},
                           {QStringLiteral("op_id"), op},
                           {QStringLiteral("terminal_id"), terminal},
                           {QStringLiteral("entity_type"), entityType},
                           {QStringLiteral("payload"), payload},
                           {QStringLiteral("committed_at"), edgeTimestamp(now)}});
    // Trimmed by count first, so the payload budget is then spent only on entries that stay.
    while (log.size() > kClusterLogLimit)
        log.removeFirst();
    keepPayloadBudget(log);

    // Loaded afresh inside the scope, because the list read for the approval check came before it
    // began.
    std::vector<LanTerminalRecord> terminals = loadLanTerminals(vault);
    for (LanTerminalRecord &t : terminals)
        if (t.terminal_id == terminal) {
            t.commits_count += 1;
            t.last_seen = edgeTimestamp(now);
            break;
        }

    // The four writes stop at the first that fails, and the refusal then skips the commit. The
    // operation id is stored with its sequence number, which is what a later duplicate is answered
    // with.
    if (!scope.writeSetting(seqKey, QString::number(seq)) ||
        !saveEdgeArray(scope, tenantEdgeKey(vault, kEdgeCommitLogKey), log) ||
        !noteLanOperation(scope, LanOperationSource::Terminal, tenant, op, seq) ||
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
