/*
 * Reads customers as a kept list, as a fresh list or singly by id, and writes them along with
 * their outbox payloads. The kept list is reused until the business or the table's stamp changes,
 * and the loyalty updates give their row a new change stamp. Reads take the vault's mutex
 * themselves; writes run in the caller's scope and take no lock here.
 */
#include "data/tables/CustomersTable.h"

#include "data/tables/JsonText.h"
#include "vault/ChangeStamps.h"

#include <QMutexLocker>

namespace solvanta {

// The reference is to the one list this object keeps, and the lock ends on return. A later call
// for another business, or after a change to the table, clears and refills that same list, so
// references and iterators into it must not be held across calls.
const std::vector<Customer> &CustomersTable::rows(const QString &tenantId, TableStamp *stampOut)
{
    QMutexLocker lock(&mutex());
    // Taken before the rows are read: should a change land in between, the list carries the older
    // stamp and the next call reads again rather than keeping stale rows.
    const TableStamp stamp = m_versions.tableStamp("customers");
    if (stampOut) *stampOut = stamp;
    if (m_tenantId == tenantId && stamp == m_stamp) return m_rows;
    m_rows.clear();
    m_tenantId = tenantId;
    m_stamp = stamp;
    if (!connection()) return m_rows;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ?;"));
    q.bind(1, tenantId);
    while (q.next())
        m_rows.push_back(readRow(q));
    return m_rows;
}

// Leaves the kept list of rows() alone and hands the caller a list of its own, which later calls
// cannot alter.
std::vector<Customer> CustomersTable::readAll(const QString &tenantId) const
{
    std::vector<Customer> rows;
    QMutexLocker lock(&mutex());
    if (!connection()) return rows;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ?;"));
    q.bind(1, tenantId);
    while (q.next())
        rows.push_back(readRow(q));
    return rows;
}

bool CustomersTable::anyOpeningDebt(const QString &tenantId) const
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    // The limit is half of 0.01, so a remainder such as 0.004 does not count as debt while 0.005
    // does. EXISTS can stop at the first match.
    SqlStatement q(connection(),
                   "SELECT EXISTS (SELECT 1 FROM customers WHERE tenant_id = ? AND opening_debt >= 0.005);");
    q.bind(1, tenantId);
    return q.next() && q.integer(0) != 0;
}

bool CustomersTable::readById(const QString &tenantId, const QString &id, Customer *out)
{
    // Read inside every sale to a customer named by id: the text is made once.
    static const QString sql = selectSql() + QStringLiteral("WHERE id = ? AND tenant_id = ?;");
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    CachedStatement q = prepared(sql);
    q->bind(1, id).bind(2, tenantId);
    // An id held by another business ends here too, exactly like an unknown one, and *out stays as
    // it was.
    if (!q->next()) return false;
    if (out) *out = readRow(*q);
    return true;
}

bool CustomersTable::upsert(WriteScope &scope, const Customer &customer, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    QString message;
    switch (upsertRow(scope, customer, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The customer could not be encrypted."));
    case UpsertResult::OtherBusiness:
        // An id that another business owns is never overwritten.
        return fail(QStringLiteral("This customer belongs to another business and was not changed."));
    default:
        return fail(QStringLiteral("The customer could not be saved: %1").arg(message));
    }
    if (enqueue && !queueOutbox(scope, customer))
        return fail(QStringLiteral("The customer could not be queued for sync."));
    return true;
}

namespace {

// The customer's sync payload as compact JSON text in UTF-8: the same bytes
// as the object of its twelve keys through QJsonDocument, written in their
// sorted order without building the object. Every sale to a known customer
// queues one.
QByteArray outboxPayloadUtf8(const Customer &c)
{
    QByteArray out;
    out.reserve(256);
    out += '{';
    // The calls below must stay in the sorted order of the keys as sent, not of the field names:
    // discount_pct goes out as tier_discount_percent and so follows tax_id. A new key has to be
    // put in its sorted place.
    JsonText::ObjectWriter o{out};
    o.text("bank_account", c.bank_account);
    o.number("credit_limit", c.credit_limit);
    o.text("email", c.email);
    o.number("loyalty_points", c.loyalty_points);
    o.text("lpo_no", c.lpo_no);
    o.text("name", c.name);
    o.number("opening_debt", c.opening_debt);
    o.text("phone", c.phone);
    o.text("price_tier", c.price_tier);
    o.text("tax_id", c.tax_id);
    o.number("tier_discount_percent", c.discount_pct);
    o.text("vehicle_no", c.vehicle_no);
    out += '}';
    return out;
}

} // namespace

bool CustomersTable::queueOutbox(WriteScope &scope, const Customer &customer)
{
    // This call is not given the scope, so a failure has to be reported to it separately below.
    if (queueOutboxBytes(customer.tenant_id, QStringLiteral("customer"), customer.id, customer.id,
                         QStringLiteral("upsert"), outboxPayloadUtf8(customer)))
        return true;
    scope.fail();
    return false;
}

// The sum is done in SQL on the stored balance and stops at zero: with 30 points, a delta of -50
// leaves 0, not -20. *balance gets the value after the update. False covers both a failed
// statement and a customer this business does not have.
bool CustomersTable::addLoyaltyPoints(WriteScope &scope, const QString &tenantId, const QString &id,
                                      int delta, int *balance)
{
    Q_UNUSED(scope);
    CachedStatement q =
        prepared(QStringLiteral("UPDATE customers SET loyalty_points = MAX(0, loyalty_points + ?), "
                                "change_stamp = " SOLVANTA_NEW_STAMP_SQL
                                " WHERE id = ? AND tenant_id = ? RETURNING loyalty_points;"));
    q->bind(1, delta).bind(2, id).bind(3, tenantId);
    if (!q->next()) return false;
    if (balance) *balance = q->integer(0);
    return true;
}

// Differs from addLoyaltyPoints() in telling a missing customer from a failure: an unknown id
// returns true with *found false. `found` must not be null, while `after` may be.
bool CustomersTable::addLoyaltyPointsReading(WriteScope &scope, const QString &tenantId, const QString &id,
                                             int delta, Customer *after, bool *found)
{
    Q_UNUSED(scope);
    // A sale to a customer the till names by id reads the row as it moves
    // its points: one statement where a read and an update were two.
    static const QString sql = QStringLiteral("UPDATE customers SET loyalty_points = MAX(0, loyalty_points + ?), "
                                              "change_stamp = " SOLVANTA_NEW_STAMP_SQL
                                              " WHERE id = ? AND tenant_id = ? RETURNING ") +
                               columnList() + QLatin1Char(';');
    CachedStatement q = prepared(sql);
    q->bind(1, delta).bind(2, id).bind(3, tenantId);
    // step() rather than next(), since the result code is needed to tell no matching row
    // (SQLITE_DONE) from an error.
    const int rc = q->step();
    *found = rc == SQLITE_ROW;
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    // Read while the statement still stands on its row. The values are those after the update, so
    // loyalty_points is already the new balance.
    if (after) *after = readRow(*q);
    // Finished before anything else runs in the scope.
    return q->step() == SQLITE_DONE;
}

} // namespace solvanta
