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
// The balance due answers from a summary of the tenant's documents (plain
// figures and the match keys, no lines or notes) kept until the documents
// table changes; a change reads only the rows written since.
#pragma once

#include "data/TableOwners.h"
#include "data/TableVersions.h"
#include "data/TillRegisters.h"
#include "data/ports/ChartPort.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/JournalPort.h"
#include "data/ports/PaymentPort.h"
#include "data/ports/StockPort.h"
#include "records/StatementLine.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace solvanta {

class CustomerAccounts : public virtual TableOwners,
                         public virtual TillRegisters,
                         public virtual CustomerPort,
                         public virtual PaymentPort,
                         public virtual StockPort,
                         public virtual JournalPort,
                         public virtual ChartPort {
public:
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

    // What the statement reads of one document.
    struct AccountDoc {
        QString id;
        QString docType;
        QString docNumber;
        QString status;
        QString paymentMethod;
        QString createdAt;
        QString updatedAt;
        QString customerId; // from the metadata, trimmed
        QString phoneKey;
        QString nameKey;
        double grandTotal = 0;
        double amountPaid = 0;
        double balanceDue = 0;
        double accountCredit = 0; // what a credit note leaves on the account
        int lineCount = 0;
        bool debtRepayment = false;
    };

protected:
    // The customer's documents that the statement counts, oldest first.
    std::vector<AccountDoc> customerAccountDocs(const QString &tenantId, const Customer &customer);

private:
    // The statement's figures; its lines too when `out` is given.
    void walkStatement(const QString &tenantId, const Customer &customer, std::vector<StatementLine> *out,
                       double *totalDebits, double *totalCredits, double *closingBalance);
    struct AccountIndex {
        QString tenantId;
        TableStamp stamp;
        bool stampValid = false;
        quint64 generation = 0; // of the last valid stamp
        QString newestUpdate;
        QSet<QString> suspectIds;  // read inside a transaction
        bool wholeSuspect = false; // built inside a transaction
        std::vector<AccountDoc> docs;
        QHash<QString, int> byId;
        QHash<QString, QList<int>> byCustomerId;
        QHash<QString, QList<int>> byPhone; // documents naming no customer id
        QHash<QString, QList<int>> byName;  // documents naming no customer id
    };
    void refreshAccountIndex(const QString &tenantId);
    void reindexAccountDocs();
    AccountIndex m_accounts;
};

} // namespace solvanta
