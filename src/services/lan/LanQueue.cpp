#include "services/lan/LanQueue.h"

#include "services/lan/LanEdgeRegistry.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace solvanta {

namespace {

QString queueKey(VaultCore *vault)
{
    return tenantEdgeKey(vault, kEdgeQueueKey);
}

QJsonArray toArray(const std::vector<ServiceQueueTicket> &tickets)
{
    QJsonArray array;
    for (const ServiceQueueTicket &t : tickets)
        array.append(t.toJson());
    return array;
}

bool isServing(const QString &status)
{
    return status == QLatin1String("calling") || status == QLatin1String("serving");
}

} // namespace

std::vector<ServiceQueueTicket> pollServiceQueue(VaultCore *vault)
{
    struct Parsed {
        VaultCore *vault = nullptr;
        quint64 epoch = 0;
        QString key;
        QString text;
        std::vector<ServiceQueueTicket> tickets;
    };
    static Parsed last;
    if (!vault || !vault->isOpen()) return {};
    const QString key = queueKey(vault);
    const QString text = vault->readCachedSecureValue(key);
    if (last.vault != vault || last.epoch != vault->keyEpoch() || last.key != key || last.text != text) {
        last.tickets.clear();
        const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
        for (const QJsonValue &v : doc.array()) {
            ServiceQueueTicket t = ServiceQueueTicket::fromJson(v.toObject());
            if (!t.id.isEmpty()) last.tickets.push_back(std::move(t));
        }
        last.vault = vault;
        last.epoch = vault->keyEpoch();
        last.key = key;
        last.text = text;
    }
    return last.tickets;
}

std::vector<ServiceQueueTicket> loadServiceQueue(VaultCore *vault)
{
    std::vector<ServiceQueueTicket> out;
    const QJsonArray array = loadEdgeArray(vault, queueKey(vault));
    for (const QJsonValue &v : array) {
        ServiceQueueTicket t = ServiceQueueTicket::fromJson(v.toObject());
        if (!t.id.isEmpty()) out.push_back(std::move(t));
    }
    return out;
}

QString queueTicketLetter(const QString &department)
{
    static const std::pair<const char *, const char *> rules[] = {
        {"pharm", "P"},   {"clinic", "P"}, {"wash", "S"},  {"bay", "S"},  {"garage", "S"},
        {"service", "S"}, {"cash", "C"},   {"pay", "C"},   {"pos", "C"},  {"vip", "V"},
        {"corp", "V"},    {"recep", "R"},  {"hotel", "R"}, {"front", "R"}};
    const QString lower = department.toLower();
    for (const auto &[text, letter] : rules)
        if (lower.contains(QLatin1String(text))) return QLatin1String(letter);
    return QStringLiteral("A");
}

ServiceQueueTicket issueQueueTicket(VaultCore *vault, const QString &department, const QString &customerName,
                                    bool *ok)
{
    if (ok) *ok = false;
    ServiceQueueTicket ticket;
    ticket.department = department.trimmed().isEmpty() ? QStringLiteral("General") : department.trimmed();
    ticket.customer_name = customerName.trimmed();
    ticket.id = VaultCore::newUuid();
    ticket.created_at = edgeTimestamp(vault);
    const QString letter = queueTicketLetter(ticket.department);
    int number = 1;
    if (!vault || !vault->isOpen()) {
        ticket.ticket_number = QStringLiteral("%1-%2").arg(letter).arg(number, 3, 10, QLatin1Char('0'));
        return ticket;
    }
    WriteScope scope(*vault);
    if (!scope.began()) return ticket;
    std::vector<ServiceQueueTicket> queue = loadServiceQueue(vault);
    const QString counterKey = QStringLiteral("edge_queue_seq_%1_%2_%3")
                                   .arg(vault->clock().today().toString(QStringLiteral("yyyyMMdd")), letter,
                                        vault->currentTenantId());
    bool parsed = false;
    const qint64 last = vault->readSecureValue(counterKey, QStringLiteral("0")).trimmed().toLongLong(&parsed);
    number = (parsed && last >= 0 && last < 2147483647LL) ? int(last) + 1 : 1;
    ticket.ticket_number = QStringLiteral("%1-%2").arg(letter).arg(number, 3, 10, QLatin1Char('0'));
    queue.push_back(ticket);
    if (!scope.writeSetting(counterKey, QString::number(number))) return ticket;
    if (!saveEdgeArray(scope, queueKey(vault), toArray(queue))) return ticket;
    const bool committed = scope.commit();
    if (ok) *ok = committed;
    return ticket;
}

bool callNextQueueTicket(VaultCore *vault, const QString &servicePoint, const QString &department,
                         ServiceQueueTicket *called)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    std::vector<ServiceQueueTicket> queue = loadServiceQueue(vault);
    if (queue.empty()) return false;
    const QString point =
        servicePoint.trimmed().isEmpty() ? QStringLiteral("Counter 1") : servicePoint.trimmed();
    for (ServiceQueueTicket &t : queue)
        if (t.status == QLatin1String("calling") && t.service_point == point)
            t.status = QStringLiteral("serving");
    const bool any = department.trimmed().isEmpty() || department == QLatin1String("All");
    for (ServiceQueueTicket &t : queue) {
        if (t.status != QLatin1String("waiting")) continue;
        if (!any && t.department.compare(department, Qt::CaseInsensitive) != 0) continue;
        t.status = QStringLiteral("calling");
        t.service_point = point;
        t.called_at = edgeTimestamp(vault);
        const ServiceQueueTicket copy = t;
        if (!saveEdgeArray(scope, queueKey(vault), toArray(queue)) || !scope.commit()) return false;
        if (called) *called = copy;
        return true;
    }
    return false;
}

bool setQueueTicketStatus(VaultCore *vault, const QString &ticketId, const QString &status,
                          const QString &servicePoint)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    std::vector<ServiceQueueTicket> queue = loadServiceQueue(vault);
    for (ServiceQueueTicket &t : queue) {
        if (t.id != ticketId) continue;
        t.status = status;
        if (!servicePoint.trimmed().isEmpty()) t.service_point = servicePoint.trimmed();
        if (isServing(status)) t.called_at = edgeTimestamp(vault);
        return saveEdgeArray(scope, queueKey(vault), toArray(queue)) && scope.commit();
    }
    return false;
}

void clearCompletedQueueTickets(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    std::vector<ServiceQueueTicket> kept;
    for (const ServiceQueueTicket &t : loadServiceQueue(vault))
        if (t.status == QLatin1String("waiting") || isServing(t.status)) kept.push_back(t);
    if (saveEdgeArray(scope, queueKey(vault), toArray(kept))) scope.commit();
}

QJsonObject serviceQueueJson(VaultCore *vault)
{
    QJsonArray serving;
    QJsonArray waiting;
    for (const ServiceQueueTicket &t : loadServiceQueue(vault)) {
        if (isServing(t.status)) {
            serving.append(t.toJson());
        } else if (t.status == QLatin1String("waiting")) {
            QJsonObject o = t.toJson();
            o.insert(QStringLiteral("position"), waiting.size() + 1);
            waiting.append(o);
        }
    }
    QJsonObject out;
    out.insert(QStringLiteral("ok"), true);
    out.insert(QStringLiteral("now_serving"), serving.isEmpty() ? QJsonObject() : serving.last().toObject());
    out.insert(QStringLiteral("now_serving_list"), serving);
    out.insert(QStringLiteral("waiting"), waiting);
    out.insert(QStringLiteral("waiting_count"), waiting.size());
    out.insert(QStringLiteral("serving_count"), serving.size());
    return out;
}

QJsonObject clusterEventsSince(VaultCore *vault, qint64 since)
{
    QJsonArray events;
    for (const QJsonValue &v : loadEdgeArray(vault, tenantEdgeKey(vault, kEdgeCommitLogKey))) {
        const QJsonValue seqValue = v.toObject().value(QStringLiteral("seq"));
        const qint64 seq = seqValue.isString() ? seqValue.toString().toLongLong() : seqValue.toInteger();
        if (seq > since) events.append(v);
    }
    QJsonObject out;
    out.insert(QStringLiteral("ok"), true);
    out.insert(QStringLiteral("latest_seq"), edgeClusterSeq(vault));
    out.insert(QStringLiteral("events"), events);
    out.insert(QStringLiteral("queue"), serviceQueueJson(vault));
    out.insert(QStringLiteral("iot_sensors"), loadIotSensorsJson(vault));
    return out;
}

} // namespace solvanta
