/*
 * Stores and reads the single payments made on bills. The writes run in a scope the caller has
 * opened and give up at once when it did not begin; committing is left to the caller. The reads
 * lock the vault's mutex themselves and return an empty result without a connection. Each
 * statement is limited to one tenant.
 */
#include "data/tables/BillPaymentsTable.h"

#include "vault/SqlHelpers.h"

#include <QMutexLocker>

namespace solvanta {

bool BillPaymentsTable::insert(WriteScope &scope, const QString &tenantId, const BillPayment &p)
{
    if (!scope.began()) return false;
    CachedStatement q = prepared(QStringLiteral(
        "INSERT INTO bill_payments(id, tenant_id, bill_id, payment_date, amount, account_code, payment_method, "
        "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?);"));
    // An empty id gets a new uuid, which is not handed back: `p` is const, so a caller who needs
    // the id must set it first.
    q->bind(1, p.id.isEmpty() ? VaultCore::newUuid() : p.id)
        .bind(2, tenantId)
        .bind(3, p.bill_id)
        .bind(4, p.payment_date)
        .bind(5, p.amount)
        .bind(6, p.account_code)
        .bind(7, p.payment_method)
        .bind(8, core().nowIso());
    return q->exec();
}

bool BillPaymentsTable::deleteForBill(WriteScope &scope, const QString &tenantId, const QString &billId)
{
    if (!scope.began()) return false;
    CachedStatement q = prepared(QStringLiteral("DELETE FROM bill_payments WHERE tenant_id = ? AND bill_id = ?;"));
    q->bind(1, tenantId).bind(2, billId);
    return q->exec();
}

bool BillPaymentsTable::deletePayment(WriteScope &scope, const QString &tenantId, const QString &paymentId)
{
    if (!scope.began()) return false;
    CachedStatement q = prepared(QStringLiteral("DELETE FROM bill_payments WHERE tenant_id = ? AND id = ?;"));
    q->bind(1, tenantId).bind(2, paymentId);
    return q->exec();
}

namespace {

// Reads the columns by position, so both SELECTs below must keep this order.
BillPayment readPayment(SqlStatement &q)
{
    BillPayment p;
    p.id = q.text(0);
    p.bill_id = q.text(1);
    p.payment_date = q.text(2);
    p.amount = q.real(3);
    p.account_code = q.text(4);
    p.payment_method = q.text(5);
    return p;
}

} // namespace

// The inner join drops payments whose bill is gone. A bill without payments has no entry in the
// result.
QHash<QString, std::vector<BillPayment>> BillPaymentsTable::byBill(const QString &tenantId)
{
    QHash<QString, std::vector<BillPayment>> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(),
                   "SELECT p.id, p.bill_id, p.payment_date, p.amount, p.account_code, p.payment_method "
                   "FROM bill_payments p JOIN expenses_bills b ON b.id = p.bill_id AND b.tenant_id = p.tenant_id "
                   "WHERE p.tenant_id = ? AND b.status <> 'void' ORDER BY p.payment_date, p.created_at;");
    q.bind(1, tenantId);
    while (q.next()) {
        BillPayment p = readPayment(q);
        // The key is read before `p` is emptied: std::move only casts, and push_back does the
        // moving once the list is found.
        out[p.bill_id].push_back(std::move(p));
    }
    return out;
}

// Unlike byBill, this does not look at the bill itself, so payments of a void bill are returned
// too.
std::vector<BillPayment> BillPaymentsTable::forBill(const QString &tenantId, const QString &billId)
{
    std::vector<BillPayment> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(),
                   "SELECT id, bill_id, payment_date, amount, account_code, payment_method FROM bill_payments "
                   "WHERE tenant_id = ? AND bill_id = ? ORDER BY payment_date, created_at;");
    q.bind(1, tenantId).bind(2, billId);
    while (q.next())
        out.push_back(readPayment(q));
    return out;
}

} // namespace solvanta
