// A general-ledger account as stored in `ledger_accounts`, and the account a
// payment method pays into.
#pragma once

#include "RecordFields.h"

#include <QString>

namespace solvanta {

struct LedgerAccount {
    SOLVANTA_RECORD(LedgerAccount)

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

// The stored fields (the computed balance is not one of them).
// clang-format off
SOLVANTA_RECORD_TABLE(LedgerAccount,
    field("id", &LedgerAccount::id),
    field("tenant_id", &LedgerAccount::tenant_id),
    field("code", &LedgerAccount::code),
    field("name", &LedgerAccount::name),
    field("account_type", &LedgerAccount::account_type),
    field("sub_type", &LedgerAccount::sub_type),
    field("currency", &LedgerAccount::currency),
    field("opening_balance", &LedgerAccount::opening_balance),
    field("reconciled_balance", &LedgerAccount::reconciled_balance),
    field("last_reconciled_date", &LedgerAccount::last_reconciled_date),
    field("is_system", &LedgerAccount::is_system),
    field("is_active", &LedgerAccount::is_active),
    field("updated_at", &LedgerAccount::updated_at))
// clang-format on

// The account a payment method brings money into or pays it from, the one
// rule the books, the exports and every posting operation share (the text
// trimmed, letter case ignored, the first match wins): mobile money ("mpesa",
// "m-pesa", "mobile") "1020"; cash "1000"; a bank, card, cheque or EFT
// "1010"; any other method, the empty text included, the cash account "1000".
QString ledgerCodeForPaymentMethod(const QString &paymentMethod);

} // namespace solvanta
