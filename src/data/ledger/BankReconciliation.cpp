#include "data/ledger/BankReconciliation.h"

namespace solvanta {

BankReconciliation::BankReconciliation(const DataContext &ctx) : m_core(ctx.core) {}

bool BankReconciliation::reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                                const QString &statementDate,
                                                const QStringList &expenseBillIds,
                                                const QStringList &journalEntryIds,
                                                double statementEndingBalance)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    const QString now = m_core.nowIso();
    {
        // An unknown code updates nothing and the marks are still recorded;
        // every statement is limited to the tenant, used as given.
        SqlStatement account(scope.connection(),
                             "UPDATE ledger_accounts SET reconciled_balance = ?, last_reconciled_date = ?, "
                             "updated_at = ? WHERE tenant_id = ? AND code = ?;");
        account.bind(1, statementEndingBalance).bind(2, statementDate).bind(3, now);
        account.bind(4, tenantId).bind(5, accountCode);
        if (!account.exec()) return false;

        SqlStatement bill(
            scope.connection(),
            "UPDATE expenses_bills SET is_reconciled = 1, updated_at = ? WHERE tenant_id = ? AND id = ?;");
        for (const QString &id : expenseBillIds) {
            bill.reset();
            bill.bind(1, now).bind(2, tenantId).bind(3, id);
            if (!bill.exec()) return false;
        }
        SqlStatement journal(scope.connection(),
                             "UPDATE journal_entries SET is_reconciled = 1 WHERE tenant_id = ? AND id = ?;");
        for (const QString &id : journalEntryIds) {
            journal.reset();
            journal.bind(1, tenantId).bind(2, id);
            if (!journal.exec()) return false;
        }
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Account ") + accountCode + QStringLiteral(" reconciled"));
    return scope.commit();
}

} // namespace solvanta
