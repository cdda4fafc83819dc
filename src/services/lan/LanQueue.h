// The customer service queue of the current business: tickets issued at a
// kiosk or a counter, called to a service point, shown on the queue TV.
// The tickets are rows of their own table (ServiceQueueTable); every change
// writes only the rows it changes (and the day's counter) in one WriteScope.
#pragma once

#include "services/lan/LanRecords.h"

#include <QJsonObject>

#include <optional>
#include <vector>

namespace solvanta {

class VaultCore;
class LanInputCheck;

// The first refusal of what a kiosk, a counter or a terminal sends for a
// ticket or a call: a department or service point longer than a label, a
// customer name longer than a name.
void checkQueueTicket(const QString &department, const QString &customerName, LanInputCheck &check);
void checkQueueCall(const QString &servicePoint, const QString &department, LanInputCheck &check);

std::vector<ServiceQueueTicket> loadServiceQueue(VaultCore *vault);
// The same list for the screens that poll it (queue TV, the queue desk): read
// again only after a write to the queue or another connection's commit, so a
// poll of an unchanged queue of thousands costs next to nothing. GUI thread
// only.
std::vector<ServiceQueueTicket> pollServiceQueue(VaultCore *vault);
// The ticket letter of a department ("S" for anything with "service", "bay", …).
QString queueTicketLetter(const QString &department);

// How many tickets one department may have waiting at once: the setting
// "queue_waiting_limit", read into its range (500 when unset or unreadable).
inline constexpr char kQueueWaitingLimitKey[] = "queue_waiting_limit";
inline constexpr int kQueueWaitingLimitDefault = 500;
inline constexpr int kQueueWaitingLimitMin = 10;
inline constexpr int kQueueWaitingLimitMax = 5000;
int queueWaitingLimit(VaultCore *vault);
// Stores the limit, brought into its range; false when it could not be stored.
bool setQueueWaitingLimit(VaultCore *vault, int limit);
// What a customer is told when the department's queue is full.
QString queueFullText(const QString &department, int limit);

// Issues a waiting ticket numbered per letter and local day (A-001, S-042);
// *ok false when it could not be stored. A department that already has its
// limit of waiting tickets gets none: *ok false and *refusal says why (it is
// empty when the vault failed instead).
ServiceQueueTicket issueQueueTicket(VaultCore *vault, const QString &department, const QString &customerName,
                                    bool *ok = nullptr, QString *refusal = nullptr);
// How many tickets wait, from the kept counts (no ticket is read).
int waitingQueueCount(VaultCore *vault);
// Calls the oldest waiting ticket of the department ("" or "All": any) to the
// service point; that point's earlier "calling" ticket becomes "serving".
bool callNextQueueTicket(VaultCore *vault, const QString &servicePoint, const QString &department,
                         ServiceQueueTicket *called = nullptr);
bool setQueueTicketStatus(VaultCore *vault, const QString &ticketId, const QString &status,
                          const QString &servicePoint);
void clearCompletedQueueTickets(VaultCore *vault);
// {"ok", "now_serving", "now_serving_list", "waiting" (with "position"),
//  "waiting_count", "serving_count"}. The lists hold what a screen can show:
// the oldest 100 waiting and the newest 100 called tickets, read through the
// status index; the counts are of the whole queue.
inline constexpr int kQueueScreenRows = 100;
QJsonObject serviceQueueJson(VaultCore *vault);
// What a queue TV on this desk shows: the oldest ticket being called or
// served, the oldest `rows` waiting and how many wait in all; read through
// the status index and the kept counts, whatever the length of the queue.
struct ServiceQueueScreen {
    std::optional<ServiceQueueTicket> serving;
    std::vector<ServiceQueueTicket> waiting;
    int waitingCount = 0;
};
ServiceQueueScreen serviceQueueScreen(VaultCore *vault, int rows);
// What a terminal pulling since `since` gets: the newer commit-log entries,
// the latest sequence, the queue and the sensors.
QJsonObject clusterEventsSince(VaultCore *vault, qint64 since);

} // namespace solvanta
