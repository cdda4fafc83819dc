// Reconciling a cash, bank or mobile-money account against its statement:
// the statement balance and date on the account, and the cleared mark on the
// expenses, bills and journal entries that appear on it, in one transaction.
#pragma once

#include "data/store/DataContext.h"
#include "vault/VaultCore.h"

#include <QString>
#include <QStringList>

namespace solvanta {

class BankReconciliation {
public:
    explicit BankReconciliation(const DataContext &ctx);
    bool reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                const QString &statementDate, const QStringList &expenseBillIds,
                                const QStringList &journalEntryIds, double statementEndingBalance,
                                QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
