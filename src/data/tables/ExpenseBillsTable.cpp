/*
 * Reads and writes one tenant's expenses and supplier bills, with the row SQL built from the
 * column list in the header. The reads take the vault's mutex themselves; the writes take no lock
 * here and run inside the caller's open WriteScope. A save writes the row first and its outbox
 * entry second, and the first step to fail ends it with a reason. Marking bills as reconciled uses
 * its own update, which also renews each row's change stamp.
 */
#include "data/tables/ExpenseBillsTable.h"

#include "data/store/SequenceNumbers.h"
#include "vault/ChangeStamps.h"

#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

std::vector<ExpenseBill> ExpenseBillsTable::list(const QString &tenantId, const QString &recordType)
{
    std::vector<ExpenseBill> out;
    const QString type = recordType.trimmed();
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    QString sql = selectSql() + QStringLiteral("WHERE tenant_id = ? ");
    if (!type.isEmpty()) sql += QStringLiteral("AND record_type = ? ");
    // Newest first; records written in the same moment by their id, so
    // that every read (and the kept list brought up to date) has one order.
    sql += QStringLiteral("ORDER BY expense_date DESC, updated_at DESC, id;");
    SqlStatement q(connection(), sql);
    q.bind(1, tenantId);
    // The second placeholder exists only when the clause above was added, so both tests of the
    // type must stay the same.
    if (!type.isEmpty()) q.bind(2, type);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

// Takes the larger of two marks: with references 7 and 9 issued and 9 deleted since, the table
// gives 7, the issued numbers give 9, and 9 is returned.
qint64 ExpenseBillsTable::highestReference(const QString &tenantId, const QString &stem)
{
    QMutexLocker lock(&mutex());
    // A failed lookup counts as no reference used yet; the unique index still
    // refuses one that would repeat.
    // The record of issued numbers keeps a deleted newest bill's reference.
    return std::max(highestSequence(connection(), "expenses_bills", "ref_number", tenantId, stem),
                    issuedNumberMark(tenantId, VaultCore::numberSeriesKey("expenses_bills", stem)));
}

// Leaves out the tenant, which upsert hands to the outbox as an argument of its own, and the
// notes, which the table keeps sealed.
QJsonObject ExpenseBillsTable::outboxPayload(const ExpenseBill &b)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), b.id);
    payload.insert(QStringLiteral("record_type"), b.record_type);
    payload.insert(QStringLiteral("ref_number"), b.ref_number);
    payload.insert(QStringLiteral("vendor_name"), b.vendor_name);
    payload.insert(QStringLiteral("expense_account_code"), b.expense_account_code);
    payload.insert(QStringLiteral("status"), b.status);
    payload.insert(QStringLiteral("subtotal"), b.subtotal);
    payload.insert(QStringLiteral("tax_amount"), b.tax_amount);
    payload.insert(QStringLiteral("total_amount"), b.total_amount);
    payload.insert(QStringLiteral("amount_paid"), b.amount_paid);
    payload.insert(QStringLiteral("expense_date"), b.expense_date);
    payload.insert(QStringLiteral("due_date"), b.due_date);
    return payload;
}

bool ExpenseBillsTable::upsert(WriteScope &scope, const ExpenseBill &b, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    QString message;
    switch (upsertRow(scope, b, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The record could not be encrypted."));
    case UpsertResult::Constraint:
        return fail(QStringLiteral("Reference %1 is already used.").arg(b.ref_number));
    case UpsertResult::OtherBusiness:
        return fail(QStringLiteral("This record belongs to another business and was not changed."));
    default:
        return fail(QStringLiteral("The record could not be saved: %1").arg(message));
    }
    // The row is already written in the scope here, so a false from this step does not mean that
    // nothing was changed.
    if (enqueue && !scope.enqueueOutbox(b.tenant_id, QStringLiteral("expense_bill"), b.id, b.id,
                                        QStringLiteral("upsert"), outboxPayload(b)))
        return fail(QStringLiteral("The record could not be queued for sync."));
    return true;
}

bool ExpenseBillsTable::markReconciled(WriteScope &scope, const QString &tenantId, const QStringList &ids,
                                       const QString &updatedAt)
{
    Q_UNUSED(scope);
    if (ids.isEmpty()) return true;
    CachedStatement q = prepared(QStringLiteral(
        "UPDATE expenses_bills SET is_reconciled = 1, updated_at = ?, change_stamp = " SOLVANTA_NEW_STAMP_SQL
        " WHERE tenant_id = ? AND id = ?;"));
    for (const QString &id : ids) {
        // One statement serves every id, and SQLite refuses new values on a statement that was
        // stepped and not reset.
        q->reset();
        q->bind(1, updatedAt).bind(2, tenantId).bind(3, id);
        // An id that matches no row of the tenant changes nothing and still passes; a failed
        // update stops the loop with the earlier ids already updated in the scope.
        if (!q->exec()) return false;
    }
    return true;
}

} // namespace solvanta
