// Removing a customer without losing money: a customer who still owes on
// account, holds wallet credit or has a pass in use stays, and the refusal
// names what is held. Otherwise the row goes, with an audit line in the same
// transaction. The customer's documents and ledger entries stay as they are.
#pragma once

#include "data/accounts/CustomerAccounts.h"
#include "data/accounts/CustomerWallets.h"
#include "data/modules/Memberships.h"
#include "data/store/DataContext.h"

namespace solvanta {

class CustomerRemoval {
public:
    CustomerRemoval(const DataContext &ctx, CustomerAccounts &accounts, CustomerWallets &wallets,
                    Memberships &memberships);

    // True when the delete ran (also for an id no longer stored, which has
    // nothing to keep); false with the reason when the customer holds money or
    // a pass, or the vault refused.
    bool deleteCustomer(const QString &tenantId, const QString &id, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    CustomerAccounts &m_accounts;
    CustomerWallets &m_wallets;
    Memberships &m_memberships;
};

} // namespace solvanta
