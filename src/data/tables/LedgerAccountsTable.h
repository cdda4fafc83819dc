// The owner of `ledger_accounts`: the only code that writes a general-ledger
// account. Nothing in it is sealed.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/LedgerAccounts.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(LedgerAccount, "ledger_accounts", "acct:",
    plain(&LedgerAccount::id),
    plain(&LedgerAccount::tenant_id).keptOnUpdate(),
    plain(&LedgerAccount::code),
    plain(&LedgerAccount::name),
    plain(&LedgerAccount::account_type),
    plain(&LedgerAccount::sub_type),
    plain(&LedgerAccount::currency),
    plain(&LedgerAccount::opening_balance),
    plain(&LedgerAccount::reconciled_balance),
    plain(&LedgerAccount::last_reconciled_date),
    plain(&LedgerAccount::is_system).keptOnUpdate(),
    plain(&LedgerAccount::is_active),
    plain(&LedgerAccount::updated_at))
// clang-format on

class LedgerAccountsTable : public RecordTable<LedgerAccount> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's accounts (only the active ones when asked) by code; the
    // balance is left at 0 for the caller.
    std::vector<LedgerAccount> list(const QString &tenantId, bool activeOnly);
    // How many accounts the tenant has, read now (inside a scope: as the
    // scope sees it); -1 when that could not be read (a closed vault).
    int countForTenant(const QString &tenantId);

    // --- writes, in the caller's scope ---
    // Insert, or update by id (everything but the business and the system
    // mark, which the row keeps), and with `enqueue` its outbox row.
    bool upsert(WriteScope &scope, const LedgerAccount &account, bool enqueue);
    // The statement balance and date on the tenant's account with this code
    // (an unknown code changes nothing and is no failure).
    bool recordReconciliation(WriteScope &scope, const QString &tenantId, const QString &code,
                              double statementBalance, const QString &statementDate,
                              const QString &updatedAt);

    // The outbox payload of an account.
    static QJsonObject outboxPayload(const LedgerAccount &account);
};

} // namespace solvanta
