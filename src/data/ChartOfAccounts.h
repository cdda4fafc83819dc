// The general-ledger accounts of each business (`ledger_accounts`): listing,
// saving, the default chart of 25 accounts, and the account a payment method
// pays into.
#pragma once

#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

struct LedgerAccount {
    QString id;
    QString tenant_id;
    QString code;
    QString name;
    QString account_type;
    QString sub_type;
    QString currency = QStringLiteral("KES");
    double opening_balance = 0.0;
    double balance = 0.0; // not stored: the opening balance when listed, the computed balance elsewhere
    double reconciled_balance = 0.0;
    QString last_reconciled_date;
    bool is_system = false;
    bool is_active = true;
    QString updated_at;
};

// "1020" for mobile money, "1000" for cash, "1010" (bank) for anything else.
QString ledgerCodeForPaymentMethod(const QString &paymentMethod);

class ChartOfAccounts : public virtual VaultCore {
public:
    std::vector<LedgerAccount> listLedgerAccounts(const QString &tenantId, bool activeOnly);
    bool saveLedgerAccount(const LedgerAccount &account, bool enqueue);
    void ensureDefaultChartOfAccounts(const QString &tenantId);
    void ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                             const QString &accountType, const QString &subType, const QString &currency);

private:
    // Upsert of one completed account inside the caller's transaction.
    bool upsertLedgerAccountRow(WriteScope &scope, const LedgerAccount &account, bool enqueue);
};

} // namespace solvanta
