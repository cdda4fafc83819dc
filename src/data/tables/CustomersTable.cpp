#include "data/tables/CustomersTable.h"

#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

const std::vector<Customer> &CustomersTable::rows(const QString &tenantId, TableStamp *stampOut)
{
    QMutexLocker lock(&mutex());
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

bool CustomersTable::readById(const QString &tenantId, const QString &id, Customer *out)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    CachedStatement q = prepared(selectSql() + QStringLiteral("WHERE id = ? AND tenant_id = ?;"));
    q->bind(1, id).bind(2, tenantId);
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

bool CustomersTable::queueOutbox(WriteScope &scope, const Customer &customer)
{
    const QJsonObject payload{
        {QStringLiteral("name"), customer.name},
        {QStringLiteral("phone"), customer.phone},
        {QStringLiteral("email"), customer.email},
        {QStringLiteral("tax_id"), customer.tax_id},
        {QStringLiteral("bank_account"), customer.bank_account},
        {QStringLiteral("vehicle_no"), customer.vehicle_no},
        {QStringLiteral("lpo_no"), customer.lpo_no},
        {QStringLiteral("credit_limit"), customer.credit_limit},
        {QStringLiteral("loyalty_points"), customer.loyalty_points},
        {QStringLiteral("opening_debt"), customer.opening_debt},
        {QStringLiteral("price_tier"), customer.price_tier},
        {QStringLiteral("tier_discount_percent"), customer.discount_pct},
    };
    return scope.enqueueOutbox(customer.tenant_id, QStringLiteral("customer"), customer.id, customer.id,
                               QStringLiteral("upsert"), payload);
}

bool CustomersTable::addLoyaltyPoints(WriteScope &scope, const QString &tenantId, const QString &id,
                                      int delta, int *balance)
{
    Q_UNUSED(scope);
    CachedStatement q =
        prepared(QStringLiteral("UPDATE customers SET loyalty_points = MAX(0, loyalty_points + ?) "
                                "WHERE id = ? AND tenant_id = ? RETURNING loyalty_points;"));
    q->bind(1, delta).bind(2, id).bind(3, tenantId);
    if (!q->next()) return false;
    if (balance) *balance = q->integer(0);
    return true;
}

} // namespace solvanta
