// The owner of `expenses_bills`: the only code that writes an expense or a
// supplier bill. The notes are sealed under "exp:" + the record's id; the
// figures, dates and references stay plain for the ledger's sums.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/Accounting.h"

#include <QJsonObject>
#include <QStringList>

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(ExpenseBill, "expenses_bills", "exp:",
    plain(&ExpenseBill::id),
    plain(&ExpenseBill::tenant_id).keptOnUpdate(),
    plain(&ExpenseBill::record_type),
    plain(&ExpenseBill::ref_number),
    plain(&ExpenseBill::vendor_id),
    plain(&ExpenseBill::vendor_name),
    plain(&ExpenseBill::expense_account_code),
    plain(&ExpenseBill::expense_account_name),
    plain(&ExpenseBill::paid_from_account_code),
    plain(&ExpenseBill::payment_method),
    plain(&ExpenseBill::status),
    plain(&ExpenseBill::currency),
    plain(&ExpenseBill::subtotal).nonNegative(),
    plain(&ExpenseBill::tax_amount).nonNegative(),
    plain(&ExpenseBill::total_amount).nonNegative(),
    plain(&ExpenseBill::amount_paid).nonNegative(),
    plain(&ExpenseBill::expense_date),
    plain(&ExpenseBill::due_date),
    sealed(&ExpenseBill::notes),
    plain(&ExpenseBill::is_reconciled),
    plain(&ExpenseBill::updated_at))
// clang-format on

class ExpenseBillsTable : public RecordTable<ExpenseBill> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's records of one kind (both kinds when `recordType` is
    // empty), newest expense_date first, then the most recently saved.
    std::vector<ExpenseBill> list(const QString &tenantId, const QString &recordType);
    // Highest sequence among the tenant's references of `stem`
    // ("EXP-202612"); 0 when there is none or it could not be read.
    qint64 highestReference(const QString &tenantId, const QString &stem);

    // --- writes, in the caller's scope ---
    // Insert, or update by id (everything but the business), and with
    // `enqueue` its outbox row. A reference the tenant already used on
    // another record and an id of another business are refused, with the
    // reason in *error.
    bool upsert(WriteScope &scope, const ExpenseBill &bill, bool enqueue, QString *error);
    // Marks the tenant's records with these ids as cleared on a statement,
    // stamping them `updatedAt`.
    bool markReconciled(WriteScope &scope, const QString &tenantId, const QStringList &ids,
                        const QString &updatedAt);

    // The outbox payload of a record.
    static QJsonObject outboxPayload(const ExpenseBill &bill);
};

} // namespace solvanta
