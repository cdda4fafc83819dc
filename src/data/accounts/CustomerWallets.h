// Customers' prepaid store credit: the balance map ("customer_wallets_" +
// tenant: customer id to balance) and its ledger ("customer_wallet_ledger_" +
// tenant, newest first, "WAL-" references across all customers).
//
// A top-up writes its paid receipt, the new balance and its ledger entry in
// one transaction, or nothing. A drawdown reads the balance inside its own
// transaction, never takes a wallet below zero and fails with a clear message
// when the balance is short. Balances are changed relative to what is stored
// at the moment of the write, so two tills never overwrite each other's moves.
#pragma once

#include "data/ports/CustomerPort.h"
#include "data/ports/DocumentPort.h"
#include "data/ports/WalletPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"

#include <QHash>

namespace solvanta {

class CustomerWallets : public WalletPort {
public:
    CustomerWallets(const DataContext &ctx, CustomerPort &customerPort, DocumentPort &documentPort);
    // 0 for an unknown customer and for a stored value that is negative or
    // not a number.
    double customerWalletBalance(const QString &tenantId, const QString &customerId);
    // Every customer's balance from one read of the map, by customer id, for
    // lists that show many customers (each equal to customerWalletBalance; a
    // customer without an entry is absent and reads as 0).
    QHash<QString, double> customerWalletBalances(const QString &tenantId);

    // Adds `amount` to the customer's wallet and issues the paid receipt
    // (copied to *receipt). The receipt is marked "wallet_deposit": money
    // held for the customer, booked as unearned until the wallet pays for
    // goods, so the figures count it as revenue once, when spent. Refuses an empty or unknown customer and an amount
    // of 0.005 or less.
    bool topUpCustomerWallet(const QString &tenantId, const QString &customerId, const QString &paymentMethod,
                             const QString &notes, FinancialDocument *receipt, double amount,
                             QString *error = nullptr);
    // Takes `amount` out of the wallet for the sale `saleNumber`. A shortfall
    // of up to 0.01 is forgiven (the balance becomes 0); more is refused.
    bool drawDownCustomerWallet(const QString &tenantId, const QString &customerId, const QString &saleNumber,
                                QString *error, double amount) override;

private:
    // The next "WAL-" reference of a ledger as read.
    static QString nextWalletReference(const std::vector<CustomerWalletLedgerEntry> &ledger);
    static double balanceIn(const QJsonObject &map, const QString &customerId);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    CustomerPort &m_customerPort;
    DocumentPort &m_documentPort;
};

} // namespace solvanta
