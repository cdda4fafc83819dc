/*
 * Removes a customer's row after checking, in the same write scope, that nothing of value is still
 * held. The balance on account is checked first, then the wallet, then the active pass, and the
 * first one found ends the call with its reason. The delete and its audit line then commit
 * together.
 */
#include "data/accounts/CustomerRemoval.h"

#include "data/tables/DataTables.h"
#include "data/tables/ExistingRowDelete.h"
#include "records/Parties.h"
#include "records/SalesModules.h"

namespace solvanta {

CustomerRemoval::CustomerRemoval(const DataContext &ctx, CustomerAccounts &accounts, CustomerWallets &wallets,
                                 Memberships &memberships)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_accounts(accounts),
      m_wallets(wallets), m_memberships(memberships)
{
}

namespace {

// Puts the reason in *error when the caller gave one and returns false, so a check can refuse in a
// single return statement.
bool refuse(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

} // namespace

bool CustomerRemoval::deleteCustomer(const QString &tenantId, const QString &id, QString *error)
{
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the customer was not removed."))) return false;
    // What the customer holds is read inside the scope that removes it, so a
    // sale on account made a moment earlier is seen.
    Customer stored;
    // An empty or unstored id skips the checks and the audit line, which needs the stored name,
    // but still goes through the delete and the commit.
    const bool known = !id.isEmpty() && m_tables.customers.readById(tenantId, id, &stored);
    if (known) {
        const QString currency = m_store.collectionCurrency();
        const double owed = m_accounts.customerBalanceDue(tenantId, stored);
        // Amounts are doubles, so a remainder below a cent counts as settled: 0.004 lets the
        // removal go on, 0.01 stops it. The wallet check below uses the same limit.
        if (owed > 0.009)
            return refuse(error, QStringLiteral("%1 still owes %2 %3 on account; record the payment before "
                                                "removing the customer.")
                                     .arg(stored.name, currency, QString::number(owed, 'f', 2)));
        const double wallet = m_wallets.customerWalletBalance(tenantId, id);
        if (wallet > 0.009)
            return refuse(error,
                          QStringLiteral("%1 holds %2 %3 of wallet credit; it must be spent or refunded "
                                         "before the customer is removed.")
                              .arg(stored.name, currency, QString::number(wallet, 'f', 2)));
        CustomerMembership pass;
        if (m_memberships.findActiveMembership(tenantId, id, &pass))
            return refuse(error,
                          QStringLiteral("%1 holds the active pass %2 (valid through %3); the customer "
                                         "cannot be removed while it runs.")
                              .arg(stored.name, pass.pass_number, pass.expiry_date));
    }
    if (!deleteExistingRow(m_tables.customers, scope, tenantId, id))
        return refuse(error, QStringLiteral("The customer could not be removed."));
    // The audit line is written before the commit, and a failure here returns without committing,
    // so no removal is kept without its record.
    if (known && !scope.appendAudit(tenantId, QStringLiteral("customer_removed"), QStringLiteral("info"),
                                    QStringLiteral("Removed customer %1").arg(stored.name)))
        return refuse(error, QStringLiteral("The removal could not be added to the audit log."));
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The customer could not be removed."));
}

} // namespace solvanta
