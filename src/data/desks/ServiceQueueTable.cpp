/*
 * Keeps each business's service queue tickets as SQLite rows, next to a table of counts that
 * triggers keep in step. prepare() has to come first: it makes the tables, fills the counts and
 * moves queue lists still held in the settings into rows. Reads that take the vault mutex give an
 * empty result without a connection. Writes work inside the caller's WriteScope and go through
 * written(), which fails the scope on an error and raises the revision after commit. Customer
 * names are sealed by insert() and opened by readRow(), and row_no serves as issue order
 * throughout.
 */
#include "data/desks/ServiceQueueTable.h"

#include "vault/BusinessScope.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

namespace solvanta {

namespace {

// row_no is SQLite's own row number: an insert that leaves it out gets one above the highest
// present, so sorting by it gives the order of issue. The ticket id has a plain index, not a
// unique one, so two rows of a business may share an id; updateFirst() settles which of them is
// meant. The status index ends in row_no, so the rows of one status come out in issue order
// without a sort.
constexpr char kCreateSql[] =
    "CREATE TABLE IF NOT EXISTS service_queue_tickets ("
    "row_no INTEGER PRIMARY KEY, id TEXT NOT NULL, tenant_id TEXT NOT NULL, "
    "ticket_number TEXT NOT NULL DEFAULT '', department TEXT NOT NULL DEFAULT '', "
    "customer_name_enc TEXT NOT NULL DEFAULT '', service_point TEXT NOT NULL DEFAULT '', "
    "status TEXT NOT NULL DEFAULT 'waiting', created_at TEXT NOT NULL DEFAULT '', "
    "called_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS idx_sqt_tenant_status ON service_queue_tickets(tenant_id, status, row_no);"
    "CREATE INDEX IF NOT EXISTS idx_sqt_tenant_id ON service_queue_tickets(tenant_id, id, row_no);";

// How many tickets each department holds in each status, kept by the
// tickets' own triggers in the transaction that changes them, so a count is
// one lookup however long the queue grows.
constexpr char kCountsSql[] =
    "CREATE TABLE IF NOT EXISTS service_queue_counts (tenant_id TEXT NOT NULL, department TEXT NOT NULL, "
    "status TEXT NOT NULL, n INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (tenant_id, department, status)) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS sqt_count_insert AFTER INSERT ON service_queue_tickets BEGIN "
    "INSERT INTO service_queue_counts(tenant_id, department, status, n) VALUES(new.tenant_id, new.department, "
    "new.status, 1) ON CONFLICT(tenant_id, department, status) DO UPDATE SET n = n + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS sqt_count_delete AFTER DELETE ON service_queue_tickets BEGIN "
    "UPDATE service_queue_counts SET n = n - 1 WHERE tenant_id = old.tenant_id AND department = old.department "
    "AND status = old.status; END;"
    "CREATE TRIGGER IF NOT EXISTS sqt_count_update AFTER UPDATE OF tenant_id, department, status ON "
    "service_queue_tickets WHEN old.tenant_id IS NOT new.tenant_id OR old.department IS NOT new.department OR "
    "old.status IS NOT new.status BEGIN "
    "UPDATE service_queue_counts SET n = n - 1 WHERE tenant_id = old.tenant_id AND department = old.department "
    "AND status = old.status; "
    "INSERT INTO service_queue_counts(tenant_id, department, status, n) VALUES(new.tenant_id, new.department, "
    "new.status, 1) ON CONFLICT(tenant_id, department, status) DO UPDATE SET n = n + 1; END;";

// The counts of the tickets a vault held before they were kept.
constexpr char kCountsBackfillSql[] =
    "DELETE FROM service_queue_counts;"
    "INSERT INTO service_queue_counts(tenant_id, department, status, n) SELECT tenant_id, department, status, "
    "COUNT(*) FROM service_queue_tickets GROUP BY tenant_id, department, status;";

// readRow() fetches these by position, so a change of order here has to be made there too.
// Position 0, row_no, is selected but not copied into the ticket.
constexpr char kColumns[] =
    "row_no, id, ticket_number, department, customer_name_enc, service_point, status, created_at, called_at";

// The keys of the stored lists lie in [prefix, prefix with its last "_"
// raised by one): a range the settings' key index answers.
QString legacyUpperBound()
{
    // For a prefix ab_ the bound is ab followed by a backquote, the character after the
    // underscore: ab_7 lies inside the range, abc outside it.
    QString upper = QLatin1String(ServiceQueueTable::kLegacyKeyPrefix);
    upper[upper.size() - 1] = QChar(upper.at(upper.size() - 1).unicode() + 1);
    return upper;
}

// Shared by the whole process and starting at 0. written() asks for one step per statement, so
// callers should compare revisions for a difference, not expect one step per commit.
std::atomic<quint64> g_revision{0};

// insert() seals a name under this text and readRow() opens it under the same one, so the prefix
// and the ticket's id are part of the stored format. Ticket T1 gives sqt:T1.
QString sealContext(const QString &id)
{
    return QStringLiteral("sqt:") + id;
}

} // namespace

quint64 ServiceQueueTable::revision()
{
    return g_revision.load();
}

// Complements revision(): SQLite changes this number when another connection commits to the
// database, not when this one does. It is only meaningful compared with an earlier value from the
// same connection. Inside an open transaction, where autocommit is off, or without a connection,
// the answer is -1 for not known.
qint64 ServiceQueueTable::dataVersion()
{
    QMutexLocker lock(&mutex());
    if (!connection() || !sqlite3_get_autocommit(connection())) return -1;
    CachedStatement q = prepared(QStringLiteral("PRAGMA data_version;"));
    return q->next() ? q->int64(0) : -1;
}

bool ServiceQueueTable::written(WriteScope &scope, SqlStatement &write)
{
    if (!write.exec()) {
        scope.fail();
        return false;
    }
    // Raised only after the commit, so a reader that sees a new revision can also read the new
    // rows. A statement that matched no row still counts as a write.
    scope.afterCommit([] { ++g_revision; });
    return true;
}

bool ServiceQueueTable::prepare()
{
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return false;
        // Asked before every queue operation: two lookups on indexes.
        bool ready = false;
        {
            CachedStatement table = prepared(
                QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name IN "
                               "('service_queue_tickets', 'service_queue_counts')) OR (type = 'trigger' AND name "
                               "IN ('sqt_count_insert', 'sqt_count_delete', 'sqt_count_update'));"));
            // Two tables and three triggers make 5; a lower number sends the call on to the full
            // preparation below.
            ready = table->next() && table->int64(0) == 5;
        }
        if (ready) {
            // Even with the tables ready, one list left in the settings leads to the write path. A
            // list that adoptStoredLists() could not open stays there, so each later call tries it
            // again.
            CachedStatement stored = prepared(QStringLiteral("SELECT 1 FROM secure_kv WHERE k >= ? AND k < ? LIMIT 1;"));
            stored->bind(1, QLatin1String(kLegacyKeyPrefix)).bind(2, legacyUpperBound());
            if (!stored->next()) return true;
        }
    }
    WriteScope scope(core());
    if (!scope.began()) return false;
    return prepare(scope) && scope.commit();
}

bool ServiceQueueTable::prepare(WriteScope &scope)
{
    // Has to be asked before kCountsSql runs, as that creates the triggers and the answer would
    // then be yes every time. With 3 waiting tickets and a trigger missing, the counts are emptied
    // and rebuilt to waiting 3; with all three present they are already right and the rebuild is
    // skipped.
    bool counted = false;
    {
        SqlStatement q(scope.connection(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                           "('sqt_count_insert', 'sqt_count_delete', 'sqt_count_update');");
        counted = q.step() == SQLITE_ROW && q.int64(0) == 3;
    }
    if (!execSql(scope.connection(), kCreateSql) || !execSql(scope.connection(), kCountsSql) ||
        (!counted && !execSql(scope.connection(), kCountsBackfillSql)) ||
        !businessscope::coverTables(scope.core(), scope.connection())) {
        scope.fail();
        return false;
    }
    // Comes last because the adopted rows are counted by the insert trigger: the triggers must
    // exist by now, and the rebuild must be over.
    return adoptStoredLists(scope);
}

// Adds one stored number per status, so 4 waiting and 1 calling give 5. A status listed twice is
// added twice, and an empty list gives 0. Combinations whose number has dropped to 0 keep their
// row and add nothing.
qint64 ServiceQueueTable::count(const QString &tenantId, const QStringList &statuses, const QString &department)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return 0;
    qint64 total = 0;
    for (const QString &status : statuses) {
        // A null department means all departments together, while an empty but not null one asks
        // for the tickets stored without a department.
        if (department.isNull()) {
            CachedStatement q = prepared(QStringLiteral(
                "SELECT COALESCE(SUM(n), 0) FROM service_queue_counts WHERE tenant_id = ? AND status = ?;"));
            // The key leads with (tenant, department): a tenant's few rows are read.
            q->bind(1, tenantId).bind(2, status);
            if (q->next()) total += q->int64(0);
        } else {
            CachedStatement q = prepared(QStringLiteral(
                "SELECT n FROM service_queue_counts WHERE tenant_id = ? AND department = ? AND status = ?;"));
            q->bind(1, tenantId).bind(2, department).bind(3, status);
            if (q->next()) total += q->int64(0);
        }
    }
    return total;
}

// The where text becomes part of the SQL itself; the callers here pass literals. It may end in an
// ORDER BY, since LIMIT follows it, but cannot hold a placeholder of its own: positions 1 and 2
// are the tenant and the limit. SQLite takes a negative limit as no limit.
std::vector<ServiceQueueTicket> ServiceQueueTable::limited(const QString &tenantId, const char *where, int limit)
{
    QMutexLocker lock(&mutex());
    std::vector<ServiceQueueTicket> out;
    if (!connection()) return out;
    CachedStatement q = prepared(QStringLiteral("SELECT %1 FROM service_queue_tickets WHERE tenant_id = ? AND %2 LIMIT ?;")
                                     .arg(QLatin1String(kColumns), QLatin1String(where)));
    q->bind(1, tenantId).bind(2, qint64(limit));
    while (q->next()) out.push_back(readRow(*q));
    return out;
}

std::vector<ServiceQueueTicket> ServiceQueueTable::firstWaiting(const QString &tenantId, int limit)
{
    return limited(tenantId, "status = 'waiting' ORDER BY row_no", limit);
}

// Called and served tickets share one issue order, oldest first; lastServing() picks from the
// other end.
std::vector<ServiceQueueTicket> ServiceQueueTable::firstServing(const QString &tenantId, int limit)
{
    return limited(tenantId, "status IN ('calling', 'serving') ORDER BY row_no", limit);
}

std::vector<ServiceQueueTicket> ServiceQueueTable::lastServing(const QString &tenantId, int limit)
{
    // Two ranges of the status index, newest first, then put in issue order.
    std::vector<ServiceQueueTicket> out =
        limited(tenantId, "status IN ('calling', 'serving') ORDER BY row_no DESC", limit);
    // With tickets 1 to 5 being served and a limit of 2, the query gives 5, 4 and this turns them
    // into 4, 5.
    std::reverse(out.begin(), out.end());
    return out;
}

bool ServiceQueueTable::adoptStoredLists(WriteScope &scope)
{
    // The keys are gathered and the query closed before the loop deletes from the same settings.
    QStringList keys;
    {
        CachedStatement stored = prepared(QStringLiteral("SELECT k FROM secure_kv WHERE k >= ? AND k < ? ORDER BY k;"));
        stored->bind(1, QLatin1String(kLegacyKeyPrefix)).bind(2, legacyUpperBound());
        while (stored->next()) keys << stored->text(0);
    }
    const int prefixLength = int(qstrlen(kLegacyKeyPrefix));
    for (const QString &key : keys) {
        // A value that does not open is left where it is: only what was read
        // is ever deleted.
        static const QString unreadable = QStringLiteral("\x01unreadable");
        // The marker is returned in place of a value that cannot be read. It begins with a control
        // character, which no JSON text does, so it cannot be mistaken for a stored list.
        const QString text = core().readSecureValue(key, unreadable);
        if (text == unreadable) continue;
        const QString tenantId = key.mid(prefixLength);
        // The file's older form is moved whole, each business's list into its
        // own rows, whichever business is signed in.
        const AnotherBusiness moving(core(), tenantId);
        const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
        // What the list held that is not a ticket (no id) was never shown nor
        // kept by any write; it goes with the setting.
        for (const QJsonValue &v : doc.array()) {
            const ServiceQueueTicket t = ServiceQueueTicket::fromJson(v.toObject());
            if (t.id.isEmpty()) continue;
            // Inserting in list order gives rising row numbers, which keeps the queue's order. The
            // setting is deleted only once all its tickets are in, within the same scope.
            if (!insert(scope, tenantId, t)) return false;
        }
        if (!scope.deleteSetting(key)) return false;
    }
    return true;
}

ServiceQueueTicket ServiceQueueTable::readRow(SqlStatement &row) const
{
    ServiceQueueTicket t;
    t.id = row.text(1);
    t.ticket_number = row.text(2);
    t.department = row.text(3);
    const QString sealedName = row.text(4);
    // Needs t.id, so the id has to be read first. An empty name was stored as it is, without
    // sealing, and is not passed to open().
    t.customer_name = sealedName.isEmpty() ? QString() : open(sealedName, sealContext(t.id));
    t.service_point = row.text(5);
    t.status = row.text(6);
    t.created_at = row.text(7);
    t.called_at = row.text(8);
    return t;
}

// The three active statuses are the ones clearFinished() spares; a new active status has to be
// added in both places, or its tickets would be cleared as finished.
std::vector<ServiceQueueTicket> ServiceQueueTable::select(const QString &tenantId, bool activeOnly)
{
    QMutexLocker lock(&mutex());
    std::vector<ServiceQueueTicket> out;
    if (!connection()) return out;
    CachedStatement q = prepared(QStringLiteral("SELECT %1 FROM service_queue_tickets WHERE tenant_id = ? %2"
                                                "ORDER BY row_no;")
                                     .arg(QLatin1String(kColumns),
                                          activeOnly ? QStringLiteral("AND status IN ('waiting', 'calling', "
                                                                      "'serving') ")
                                                     : QString()));
    q->bind(1, tenantId);
    while (q->next()) out.push_back(readRow(*q));
    return out;
}

std::vector<ServiceQueueTicket> ServiceQueueTable::list(const QString &tenantId)
{
    return select(tenantId, false);
}

std::vector<ServiceQueueTicket> ServiceQueueTable::listActive(const QString &tenantId)
{
    return select(tenantId, true);
}

bool ServiceQueueTable::insert(WriteScope &scope, const QString &tenantId, const ServiceQueueTicket &ticket)
{
    QString sealedName;
    if (!ticket.customer_name.isEmpty()) {
        bool ok = false;
        sealedName = seal(ticket.customer_name, sealContext(ticket.id), &ok);
        // A name that cannot be sealed stops the insert, so a ticket is not stored with its
        // customer's name silently missing.
        if (!ok) {
            scope.fail();
            return false;
        }
    }
    CachedStatement q = prepared(QStringLiteral(
        "INSERT INTO service_queue_tickets(id, tenant_id, ticket_number, department, customer_name_enc, "
        "service_point, status, created_at, called_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    q->bind(1, ticket.id).bind(2, tenantId).bind(3, ticket.ticket_number).bind(4, ticket.department);
    q->bind(5, sealedName).bind(6, ticket.service_point).bind(7, ticket.status).bind(8, ticket.created_at);
    q->bind(9, ticket.called_at);
    return written(scope, *q);
}

// Among rows with the same id only the one issued first is changed. A false result has two
// meanings: with found false there was no such ticket and the scope is not failed here; with found
// true the write itself failed.
bool ServiceQueueTable::updateFirst(WriteScope &scope, const QString &tenantId, const QString &ticketId,
                                    const QString &status, const QString &servicePoint, const QString &calledAt,
                                    bool *found)
{
    *found = false;
    qint64 row = -1;
    {
        CachedStatement q = prepared(QStringLiteral(
            "SELECT row_no FROM service_queue_tickets WHERE tenant_id = ? AND id = ? ORDER BY row_no LIMIT 1;"));
        q->bind(1, tenantId).bind(2, ticketId);
        if (q->next()) row = q->int64(0);
    }
    if (row < 0) return false;
    *found = true;
    // An empty service point or call time leaves the stored one.
    CachedStatement u = prepared(QStringLiteral(
        "UPDATE service_queue_tickets SET status = ?, service_point = CASE WHEN ? = '' THEN service_point ELSE ? "
        "END, called_at = CASE WHEN ? = '' THEN called_at ELSE ? END WHERE row_no = ?;"));
    // Service point and call time are each bound twice, once for the test against the empty text
    // and once as the new value. The status has no such test and is written as given.
    u->bind(1, status).bind(2, servicePoint).bind(3, servicePoint).bind(4, calledAt).bind(5, calledAt);
    u->bind(6, row);
    return written(scope, *u);
}

// Moves tickets being called at this service point on to serving and leaves other points alone;
// having none to move is still a success. Run after setCalled() for the same point, it would
// promote the ticket just called.
bool ServiceQueueTable::promoteCalling(WriteScope &scope, const QString &tenantId, const QString &servicePoint)
{
    CachedStatement u = prepared(QStringLiteral("UPDATE service_queue_tickets SET status = 'serving' WHERE "
                                                "tenant_id = ? AND status = 'calling' AND service_point = ?;"));
    u->bind(1, tenantId).bind(2, servicePoint);
    return written(scope, *u);
}

// Gives only row number and department, so a long queue can be searched without opening any
// customer's name. The chosen row number is what setCalled() and byRow() take.
std::vector<std::pair<qint64, QString>> ServiceQueueTable::waiting(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    std::vector<std::pair<qint64, QString>> out;
    if (!connection()) return out;
    CachedStatement q = prepared(QStringLiteral("SELECT row_no, department FROM service_queue_tickets WHERE "
                                                "tenant_id = ? AND status = 'waiting' ORDER BY row_no;"));
    q->bind(1, tenantId);
    while (q->next()) out.emplace_back(q->int64(0), q->text(1));
    return out;
}

// The row number alone picks the ticket, so it has to come from waiting() for the business
// concerned. Unlike updateFirst(), an empty service point or call time replaces the stored one.
bool ServiceQueueTable::setCalled(WriteScope &scope, qint64 row, const QString &servicePoint,
                                  const QString &calledAt)
{
    CachedStatement u = prepared(QStringLiteral(
        "UPDATE service_queue_tickets SET status = 'calling', service_point = ?, called_at = ? WHERE row_no = ?;"));
    u->bind(1, servicePoint).bind(2, calledAt).bind(3, row);
    return written(scope, *u);
}

ServiceQueueTicket ServiceQueueTable::byRow(qint64 row)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    CachedStatement q = prepared(
        QStringLiteral("SELECT %1 FROM service_queue_tickets WHERE row_no = ?;").arg(QLatin1String(kColumns)));
    q->bind(1, row);
    // No such row gives a ticket with default fields, the same answer as having no connection.
    return q->next() ? readRow(*q) : ServiceQueueTicket{};
}

// Deletes by exclusion: a status outside the three active ones counts as finished, even one
// unknown here. The delete trigger lowers the stored counts row by row.
bool ServiceQueueTable::clearFinished(WriteScope &scope, const QString &tenantId)
{
    CachedStatement d = prepared(QStringLiteral("DELETE FROM service_queue_tickets WHERE tenant_id = ? AND "
                                                "status NOT IN ('waiting', 'calling', 'serving');"));
    d->bind(1, tenantId);
    return written(scope, *d);
}

} // namespace solvanta
