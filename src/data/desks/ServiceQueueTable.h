// The owner of `service_queue_tickets`, the customer service queue of every
// business: the only code that writes it. Tickets keep the order they were
// issued in (the row number); the customer's name is sealed under "sqt:" +
// the ticket id.
//
// Earlier the queue of a business was one JSON list in the encrypted settings
// ("edge_service_queue_<tenant>"), read whole and written whole on every
// ticket. Each operation here first moves any such list into the table, once,
// every ticket in its order, and deletes the setting in the same transaction,
// so a vault from before keeps its queue and a failure keeps the setting.
#pragma once

#include "records/ServiceQueue.h"
#include "vault/TableAccess.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace solvanta {

class WriteScope;

class ServiceQueueTable : public TableAccess {
public:
    using TableAccess::TableAccess;

    static constexpr char kTable[] = "service_queue_tickets";
    static constexpr char kSealedColumn[] = "customer_name_enc";
    // The settings key (before the tenant id) of the list the table replaced.
    static constexpr char kLegacyKeyPrefix[] = "edge_service_queue_";

    // Creates the table and moves any stored list into it, in a scope of its
    // own; nothing to do (and nothing written) once both are done. False
    // when the vault is closed or the move failed (the setting then stays).
    bool prepare();
    // The same inside the caller's scope (false has failed it).
    bool prepare(WriteScope &scope);

    // Every ticket of the business, in the order issued.
    std::vector<ServiceQueueTicket> list(const QString &tenantId);
    // How many tickets of the business are in one of `statuses` (of one
    // department when one is given): kept counts, no ticket read.
    qint64 count(const QString &tenantId, const QStringList &statuses, const QString &department = QString());
    // The oldest `limit` waiting tickets, in the order issued.
    std::vector<ServiceQueueTicket> firstWaiting(const QString &tenantId, int limit);
    // The oldest `limit` calling or serving tickets, in the order issued.
    std::vector<ServiceQueueTicket> firstServing(const QString &tenantId, int limit);
    // The newest `limit` calling or serving tickets, in the order issued.
    std::vector<ServiceQueueTicket> lastServing(const QString &tenantId, int limit);
    // Only the waiting, calling and serving tickets, in the order issued.
    std::vector<ServiceQueueTicket> listActive(const QString &tenantId);

    // The rest take the caller's scope; false has failed it.
    bool insert(WriteScope &scope, const QString &tenantId, const ServiceQueueTicket &ticket);
    // The first ticket with this id; false (scope untouched) when there is none.
    bool updateFirst(WriteScope &scope, const QString &tenantId, const QString &ticketId, const QString &status,
                     const QString &servicePoint, const QString &calledAt, bool *found);
    // Every "calling" ticket of the service point becomes "serving".
    bool promoteCalling(WriteScope &scope, const QString &tenantId, const QString &servicePoint);
    // The row number and department of each waiting ticket, oldest first.
    std::vector<std::pair<qint64, QString>> waiting(const QString &tenantId);
    bool setCalled(WriteScope &scope, qint64 row, const QString &servicePoint, const QString &calledAt);
    ServiceQueueTicket byRow(qint64 row);
    // Deletes every ticket that is not waiting, calling or serving.
    bool clearFinished(WriteScope &scope, const QString &tenantId);

    // Bumped by every committed write here: with the connection's data
    // version it tells a poller whether the queue can have changed.
    static quint64 revision();
    // SQLite's data version of the connection (moves when another connection
    // commits); -1 inside an open transaction or on a closed vault, when
    // nothing read may be kept.
    qint64 dataVersion();

private:
    bool adoptStoredLists(WriteScope &scope);
    std::vector<ServiceQueueTicket> select(const QString &tenantId, bool activeOnly);
    // At most `limit` tickets of the business matching `where` (with its order).
    std::vector<ServiceQueueTicket> limited(const QString &tenantId, const char *where, int limit);
    ServiceQueueTicket readRow(SqlStatement &row) const;
    // Runs the write in the scope (failing it when refused) and, once the
    // scope commits, moves the revision.
    bool written(WriteScope &scope, SqlStatement &write);
};

} // namespace solvanta
