/*
 * Issues, calls and closes the tickets of the current business's service queue, and turns the
 * queue into the lists and JSON that screens and terminals read. A ticket enters as waiting
 * through issueQueueTicket, then callNextQueueTicket or setQueueTicketStatus moves it on until
 * clearCompletedQueueTickets removes it. Functions that change tickets follow one order: open a
 * WriteScope, prepare the table with it, write, commit last; an early return leaves without a
 * commit. Functions that read tickets prepare the table without a scope. Between calls the state
 * lives in the vault, apart from the one list that pollServiceQueue keeps in memory.
 */
#include "services/lan/LanQueue.h"

#include "data/desks/ServiceQueueTable.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanInputCheck.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace solvanta {

namespace {

// Both statuses mean the customer has been called to a point, so setQueueTicketStatus stamps a
// call time for either of them.
bool isServing(const QString &status)
{
    return status == QLatin1String("calling") || status == QLatin1String("serving");
}

} // namespace

void checkQueueTicket(const QString &department, const QString &customerName, LanInputCheck &check)
{
    check.text(department, kLabelChars, QStringLiteral("The department"))
        .text(customerName, kNameChars, QStringLiteral("The customer name"));
}

void checkQueueCall(const QString &servicePoint, const QString &department, LanInputCheck &check)
{
    check.text(servicePoint, kLabelChars, QStringLiteral("The service point"))
        .text(department, kLabelChars, QStringLiteral("The department"));
}

std::vector<ServiceQueueTicket> pollServiceQueue(VaultCore *vault)
{
    struct Polled {
        VaultCore *vault = nullptr;
        quint64 epoch = 0;
        QString tenant;
        qint64 dataVersion = -1;
        quint64 revision = 0;
        std::vector<ServiceQueueTicket> tickets;
    };
    // One kept list for the whole process, with no lock around it; this is what ties the function
    // to a single thread.
    static Polled last;
    if (!vault || !vault->isOpen()) return {};
    ServiceQueueTable table(*vault);
    if (!table.prepare()) return {};
    const QString tenant = vault->currentTenantId();
    // The queue's own writes bump the revision; another connection's commit
    // moves the data version. Either one, and the list is read again.
    const qint64 dataVersion = table.dataVersion();
    // Both stamps are taken before the list is read. A commit landing in between leaves an older
    // stamp beside a newer list, so the next poll merely reads once more; stamps taken afterwards
    // could hide that commit.
    const quint64 revision = ServiceQueueTable::revision();
    // A negative data version counts as unknown and forces a read. Vault, key epoch and tenant
    // belong to the comparison too, so switching the business never shows the tickets of the
    // previous one.
    if (dataVersion < 0 || last.vault != vault || last.epoch != vault->keyEpoch() || last.tenant != tenant ||
        last.dataVersion != dataVersion || last.revision != revision) {
        last.tickets = table.list(tenant);
        last.vault = vault;
        last.epoch = vault->keyEpoch();
        last.tenant = tenant;
        last.dataVersion = dataVersion;
        last.revision = revision;
    }
    return last.tickets;
}

std::vector<ServiceQueueTicket> loadServiceQueue(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return {};
    ServiceQueueTable table(*vault);
    if (!table.prepare()) return {};
    return table.list(vault->currentTenantId());
}

QString queueTicketLetter(const QString &department)
{
    static const std::pair<const char *, const char *> rules[] = {
        {"pharm", "P"},   {"clinic", "P"}, {"wash", "S"},  {"bay", "S"},  {"garage", "S"},
        {"service", "S"}, {"cash", "C"},   {"pay", "C"},   {"pos", "C"},  {"vip", "V"},
        {"corp", "V"},    {"recep", "R"},  {"hotel", "R"}, {"front", "R"}};
    const QString lower = department.toLower();
    // The first rule found anywhere in the name wins, so the order of the table matters: "Pharmacy
    // Cashier" gets P because "pharm" stands before "cash", and "Hotel Service" gets S, not R. A
    // name that matches no rule, such as "General", gets A.
    for (const auto &[text, letter] : rules)
        if (lower.contains(QLatin1String(text))) return QLatin1String(letter);
    return QStringLiteral("A");
}

int queueWaitingLimit(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return kQueueWaitingLimitDefault;
    bool parsed = false;
    const qint64 stored = vault->readSecureValue(QLatin1String(kQueueWaitingLimitKey)).trimmed().toLongLong(&parsed);
    // Empty or non-numeric text gives the default of 500, while a number outside the range is
    // pulled to its edge: 3 becomes 10 and 9000 becomes 5000.
    if (!parsed) return kQueueWaitingLimitDefault;
    // Clamped while still 64 bits wide, so a huge stored number cannot wrap when it is narrowed to
    // int.
    return int(std::clamp<qint64>(stored, kQueueWaitingLimitMin, kQueueWaitingLimitMax));
}

bool setQueueWaitingLimit(VaultCore *vault, int limit)
{
    if (!vault || !vault->isOpen()) return false;
    return vault->writeSecureValue(QLatin1String(kQueueWaitingLimitKey),
                                   QString::number(std::clamp(limit, kQueueWaitingLimitMin, kQueueWaitingLimitMax)));
}

QString queueFullText(const QString &department, int limit)
{
    return QStringLiteral("The %1 queue is full: %2 customers are already waiting. Please wait for the next "
                          "call, or ask at the counter.")
        .arg(department)
        .arg(limit);
}

int waitingQueueCount(VaultCore *vault)
{
    // Zero also stands for a closed vault or a table that could not be prepared; a caller cannot
    // tell these from an empty queue.
    if (!vault || !vault->isOpen()) return 0;
    ServiceQueueTable table(*vault);
    if (!table.prepare()) return 0;
    return int(table.count(vault->currentTenantId(), {QStringLiteral("waiting")}));
}

ServiceQueueTicket issueQueueTicket(VaultCore *vault, const QString &department, const QString &customerName,
                                    bool *ok, QString *refusal)
{
    // Set to failure first, so each early return below reports it without further work; only the
    // commit at the end can turn *ok true.
    if (ok) *ok = false;
    if (refusal) refusal->clear();
    ServiceQueueTicket ticket;
    ticket.department = department.trimmed().isEmpty() ? QStringLiteral("General") : department.trimmed();
    ticket.customer_name = customerName.trimmed();
    ticket.id = VaultCore::newUuid();
    ticket.created_at = edgeTimestamp(vault);
    const QString letter = queueTicketLetter(ticket.department);
    int number = 1;
    // With no open vault the ticket still comes back filled in, numbered 001 under its letter, but
    // nothing is stored and *ok stays false.
    if (!vault || !vault->isOpen()) {
        ticket.ticket_number = QStringLiteral("%1-%2").arg(letter).arg(number, 3, 10, QLatin1Char('0'));
        return ticket;
    }
    WriteScope scope(*vault);
    if (!scope.began()) return ticket;
    ServiceQueueTable table(*vault);
    if (!table.prepare(scope)) return ticket;
    const QString tenant = vault->currentTenantId();
    // A full department issues nothing, and its numbering stays where it is.
    const int limit = queueWaitingLimit(vault);
    // The limit counts one department, while the numbering below is shared by all departments with
    // the same letter. "Car Wash" and "Service Bay" both draw S numbers, so one may issue S-001
    // and the other S-002, yet each may fill up on its own.
    if (table.count(tenant, {QStringLiteral("waiting")}, ticket.department) >= limit) {
        if (refusal) *refusal = queueFullText(ticket.department, limit);
        ticket.ticket_number.clear();
        return ticket;
    }
    // The day is part of the key, so numbering restarts without any reset: the first ticket of a
    // new day finds no counter, reads "0" and becomes 001. The tenant keeps the businesses of one
    // vault apart.
    const QString counterKey = QStringLiteral("edge_queue_seq_%1_%2_%3")
                                   .arg(vault->clock().today().toString(QStringLiteral("yyyyMMdd")), letter, tenant);
    bool parsed = false;
    const qint64 last = vault->readSecureValue(counterKey, QStringLiteral("0")).trimmed().toLongLong(&parsed);
    // A stored 41 gives 42. Unreadable or negative text, or a counter already at the largest int,
    // starts again at 1 instead of overflowing.
    number = (parsed && last >= 0 && last < 2147483647LL) ? int(last) + 1 : 1;
    // Three digits are a minimum width: 42 prints as S-042, and 1000 as S-1000.
    ticket.ticket_number = QStringLiteral("%1-%2").arg(letter).arg(number, 3, 10, QLatin1Char('0'));
    // From here on a failed return carries a number that was not stored, so callers must look at
    // *ok before showing the ticket.
    if (!scope.writeSetting(counterKey, QString::number(number))) return ticket;
    if (!table.insert(scope, tenant, ticket)) return ticket;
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
    ServiceQueueTable table(*vault);
    if (!table.prepare(scope)) return false;
    const QString tenant = vault->currentTenantId();
    const QString point =
        servicePoint.trimmed().isEmpty() ? QStringLiteral("Counter 1") : servicePoint.trimmed();
    const bool any = department.trimmed().isEmpty() || department == QLatin1String("All");
    // Stays -1 when no waiting ticket matches; the loop takes the first match in the order the
    // table returns.
    qint64 row = -1;
    for (const auto &[rowNo, ticketDepartment] : table.waiting(tenant)) {
        if (!any && ticketDepartment.compare(department, Qt::CaseInsensitive) != 0) continue;
        row = rowNo;
        break;
    }
    // Nothing to call changes nothing: the point's current ticket stays "calling".
    if (row < 0) return false;
    // Must come before setCalled. The other way round, the ticket just called would already be
    // "calling" at this point and would be promoted to "serving" at once.
    if (!table.promoteCalling(scope, tenant, point)) return false;
    if (!table.setCalled(scope, row, point, edgeTimestamp(vault))) return false;
    // Read back inside the scope so the copy holds the new status and point. It is handed out only
    // after the commit, so *called stays untouched on failure.
    const ServiceQueueTicket copy = table.byRow(row);
    if (!scope.commit()) return false;
    if (called) *called = copy;
    return true;
}

bool setQueueTicketStatus(VaultCore *vault, const QString &ticketId, const QString &status,
                          const QString &servicePoint)
{
    if (!vault || !vault->isOpen()) return false;
    WriteScope scope(*vault);
    if (!scope.began()) return false;
    ServiceQueueTable table(*vault);
    if (!table.prepare(scope)) return false;
    bool found = false;
    // Other statuses pass an empty call time.
    const QString calledAt = isServing(status) ? edgeTimestamp(vault) : QString();
    if (!table.updateFirst(scope, vault->currentTenantId(), ticketId, status, servicePoint.trimmed(), calledAt,
                           &found))
        return false;
    return scope.commit();
}

void clearCompletedQueueTickets(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    ServiceQueueTable table(*vault);
    if (!table.prepare(scope)) return;
    if (table.clearFinished(scope, vault->currentTenantId())) scope.commit();
}

QJsonObject serviceQueueJson(VaultCore *vault)
{
    // With a closed vault the answer keeps its full shape: empty lists and zero counts, so a
    // screen needs no special case.
    QJsonArray serving;
    QJsonArray waiting;
    qint64 waitingCount = 0;
    qint64 servingCount = 0;
    if (vault && vault->isOpen()) {
        ServiceQueueTable table(*vault);
        if (table.prepare()) {
            // What a screen shows, read through the status index, and the
            // kept counts: a long queue costs a poll no more than a short one.
            const QString tenant = vault->currentTenantId();
            for (const ServiceQueueTicket &t : table.lastServing(tenant, kQueueScreenRows))
                serving.append(t.toJson());
            for (const ServiceQueueTicket &t : table.firstWaiting(tenant, kQueueScreenRows)) {
                QJsonObject o = t.toJson();
                // The size is taken before the append, so the first ticket gets position 1. It is
                // the place in this list, unrelated to the ticket number.
                o.insert(QStringLiteral("position"), waiting.size() + 1);
                waiting.append(o);
            }
            waitingCount = table.count(tenant, {QStringLiteral("waiting")});
            servingCount = table.count(tenant, {QStringLiteral("calling"), QStringLiteral("serving")});
        }
    }
    QJsonObject out;
    out.insert(QStringLiteral("ok"), true);
    // The last entry of the list is the one shown as current; an empty object stands for nobody
    // being served.
    out.insert(QStringLiteral("now_serving"), serving.isEmpty() ? QJsonObject() : serving.last().toObject());
    out.insert(QStringLiteral("now_serving_list"), serving);
    out.insert(QStringLiteral("waiting"), waiting);
    out.insert(QStringLiteral("waiting_count"), waitingCount);
    out.insert(QStringLiteral("serving_count"), servingCount);
    return out;
}

ServiceQueueScreen serviceQueueScreen(VaultCore *vault, int rows)
{
    ServiceQueueScreen screen;
    if (!vault || !vault->isOpen()) return screen;
    ServiceQueueTable table(*vault);
    if (!table.prepare()) return screen;
    const QString tenant = vault->currentTenantId();
    std::vector<ServiceQueueTicket> serving = table.firstServing(tenant, 1);
    // Left unset when no ticket is being called or served.
    if (!serving.empty()) screen.serving = serving.front();
    screen.waiting = table.firstWaiting(tenant, rows);
    screen.waitingCount = int(table.count(tenant, {QStringLiteral("waiting")}));
    return screen;
}

QJsonObject clusterEventsSince(VaultCore *vault, qint64 since)
{
    QJsonArray events;
    for (const QJsonValue &v : loadEdgeArray(vault, tenantEdgeKey(vault, kEdgeCommitLogKey))) {
        const QJsonValue seqValue = v.toObject().value(QStringLiteral("seq"));
        // The sequence may be stored as text or as a number. Unreadable text counts as 0, so such
        // an entry is not sent to a terminal asking from 0 or later.
        const qint64 seq = seqValue.isString() ? seqValue.toString().toLongLong() : seqValue.toInteger();
        // Strictly newer: a terminal that passes 7 gets 8 and up, so it should pass the last
        // sequence it has already handled.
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
