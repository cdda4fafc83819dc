// A general-ledger account as stored in `ledger_accounts`, and the account a
// payment method pays into.
#pragma once

#include <QString>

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

} // namespace solvanta
