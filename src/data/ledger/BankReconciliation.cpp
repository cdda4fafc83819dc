#include "data/ledger/BankReconciliation.h"

#include "data/tables/DataTables.h"

namespace solvanta {

BankReconciliation::BankReconciliation(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool BankReconciliation::reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                                const QString &statementDate,
                                                const QStringList &expenseBillIds,
                                                const QStringList &journalEntryIds,
                                                double statementEndingBalance)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    const QString now = m_core.nowIso();
    // An unknown code updates nothing and the marks are still recorded; every
    // write is limited to the tenant, used as given.
    if (!m_tables.ledgerAccounts.recordReconciliation(scope, tenantId, accountCode, statementEndingBalance,
                                                      statementDate, now) ||
        !m_tables.expenseBills.markReconciled(scope, tenantId, expenseBillIds, now) ||
        !m_tables.journals.markReconciled(scope, tenantId, journalEntryIds))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Account ") + accountCode + QStringLiteral(" reconciled"));
    return scope.commit();
}

} // namespace solvanta
