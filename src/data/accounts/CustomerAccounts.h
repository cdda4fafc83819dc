// Customer accounts ("Deni"): the statement and balance due derived from the
// documents and the opening debt, debt payments spread over what is owed, and
// credit notes for returned goods or tax credits.
//
// A document that names a customer id in its metadata belongs to that customer
// only; a document without one belongs to the customer whose phone (seven
// digits or more, compared on the last nine) or name (trimmed, ignoring case)
// it carries. Each event lowers the balance once: a credit note that was
// offset against invoices shows as their payment, and only what it left
// unapplied counts again.
//
// The reads open nothing sealed: the documents' owner keeps the figures and
// keyed digests of the phone and name beside each row, and the balance due is
// summed by kind through its indexes.
#pragma once

#include "data/ports/ChartPort.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/JournalPort.h"
#include "data/ports/PaymentPort.h"
#include "data/ports/StockPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/ReadAhead.h"
#include "data/tables/TableVersions.h"
#include "records/StatementLine.h"

#include <functional>
#include <vector>

namespace solvanta {

class CustomerAccounts {
public:
    CustomerAccounts(const DataContext &ctx, ChartPort &chartPort, CustomerPort &customerPort,
                     JournalPort &journalPort, PaymentPort &paymentPort, StockPort &stockPort,
                     TillRegisters &tillRegisters);
    // The customer's lines in date order with the running balance; each out
    // value is written when given. An empty tenant id finds no documents.
    std::vector<StatementLine> buildCustomerStatement(const QString &tenantId, const Customer &customer,
                                                      double *totalDebits = nullptr,
                                                      double *totalCredits = nullptr,
                                                      double *closingBalance = nullptr);
    // The closing balance of the statement, never below 0.
    double customerBalanceDue(const QString &tenantId, const Customer &customer);
    // The same for the customer with this id (what the till's checkout has);
    // a customer no longer stored still owes the documents naming the id.
    double customerBalanceDue(const QString &tenantId, const QString &customerId);
    // A credit sale of `saleAmount` to the customer with this id against its
    // credit limit, both read now. A customer no longer stored has no limit.
    CreditLimitCheck checkCreditLimit(const QString &tenantId, const QString &customerId, double saleAmount);
    // customerBalanceDue of each of `customers` (as listed: their opening
    // debt, phone and name are read from these records), in their order, from
    // one grouped read of the tenant's documents rather than one per customer.
    std::vector<double> customerBalancesDue(const QString &tenantId, const std::vector<Customer> &customers);
    // Starts the grouped read behind customerBalancesDue() on a worker thread
    // with a read connection of its own, so that the first list of balances
    // finds it read: that list takes it (waiting for it if it is still under
    // way) when no document changed since it began, and reads afresh
    // otherwise. False, and nothing started, when the kept figures are
    // current, a reading is under way or a write is open. `whenRead` is called
    // on the worker once the reading has ended.
    bool readBalancesAhead(const QString &tenantId, std::function<void()> whenRead = {});
    // What the customers of a list of balances owe together, counting only
    // balances above 0.009 (a smaller one is settled); their number in
    // *owingCount.
    static double totalOwed(const std::vector<double> &balances, int *owingCount = nullptr);

    // Spreads a payment over the opening debt (a paid repayment receipt), then
    // the customer's open documents oldest first, and adds its loyalty points;
    // all in one transaction. A payment above what the customer owes is
    // refused with the balance in the message.
    bool recordDebtPayment(const QString &tenantId, const Customer &customer, const QString &paymentMethod,
                           const QString &paymentReference, double amount, QString *error = nullptr);

    // Issues a credit note (completed in place): its paid "credit_note"
    // document, the restock, the settlement into the wallet or against open
    // invoices, the journal, the audit line and the register entry commit
    // together or not at all.
    bool issueCustomerCreditNote(const QString &tenantId, CustomerCreditNote &note, QString *error = nullptr);

    // What the statement reads of one document, with what it still owes.
    struct AccountDoc : DocumentsTable::AccountRow {
        double balanceDue = 0;
    };

protected:
    // The customer's documents that the statement counts, oldest first.
    std::vector<AccountDoc> customerAccountDocs(const QString &tenantId, const Customer &customer);

private:
    // The grouped account figures of one business as read under one stamp of
    // the documents table, so a list of every customer's balance reads the
    // documents again only when one moved; the holder digests of phones and
    // names are kept while the vault stays open.
    struct AccountSums {
        QHash<QString, DecimalAmount> byId;
        QHash<QPair<QString, QString>, DecimalAmount> byKeys;
        QHash<QString, QList<QPair<QString, QString>>> keysByPhone, keysByName;
    };
    struct AccountTotals : AccountSums {
        QString tenantId;
        TableStamp stamp;
        quint64 digestGeneration = 0;
        QHash<QString, QString> phoneDigests, nameDigests;
    };
    // The sums of the tenant's documents as its connection sees them (the
    // vault's, or a worker's own).
    AccountSums readSums(const QString &tenantId);
    // What a worker reads ahead: the sums, and the holder digests of the
    // phones and names the business's customers have.
    struct SumsAhead {
        AccountSums sums;
        QHash<QString, QString> phoneDigests, nameDigests;
    };
    std::shared_ptr<SumsAhead> readSumsAhead(const QString &tenantId, const std::atomic_bool &stop);
    AccountTotals &accountTotals(const QString &tenantId);
    AccountTotals m_totals;

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartPort &m_chartPort;
    CustomerPort &m_customerPort;
    JournalPort &m_journalPort;
    PaymentPort &m_paymentPort;
    StockPort &m_stockPort;
    TillRegisters &m_tillRegisters;
    ReadAhead<SumsAhead> m_ahead; // under the vault lock
};

} // namespace solvanta
