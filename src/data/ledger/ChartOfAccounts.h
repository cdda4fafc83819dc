// The general-ledger accounts of each business (`ledger_accounts`): listing,
// saving, the default chart of 25 accounts, and the account a payment method
// pays into.
#pragma once

#include "data/ports/ChartPort.h"
#include "data/store/DataContext.h"
#include "records/LedgerAccounts.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QString>

#include <vector>

namespace solvanta {

class ChartOfAccounts : public ChartPort {
public:
    explicit ChartOfAccounts(const DataContext &ctx);
    std::vector<LedgerAccount> listLedgerAccounts(const QString &tenantId, bool activeOnly);
    bool saveLedgerAccount(const LedgerAccount &account, bool enqueue);
    void ensureDefaultChartOfAccounts(const QString &tenantId) override;
    bool ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                             const QString &accountType, const QString &subType, const QString &currency,
                             QString *error = nullptr) override;
    bool ensureLedgerAccountIn(WriteScope &scope, const QString &tenantId, const QString &code, const QString &name,
                               const QString &accountType, const QString &subType) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
