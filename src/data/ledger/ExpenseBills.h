// Expenses and supplier bills (`expenses_bills`): listing, saving with their
// EXP/BILL references, and payments against them. A bill and the journal that
// goes with it, or a payment and its journal, are written in one transaction.
#pragma once

#include "data/ports/ExpensePort.h"
#include "data/ports/JournalPort.h"
#include "data/store/DataContext.h"
#include "data/tables/BillPaymentsTable.h"
#include "data/tables/ChangedRows.h"
#include "data/tables/ReadAhead.h"
#include "data/tables/TableVersions.h"
#include "records/Accounting.h"
#include "vault/VaultCore.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace solvanta {

class ExpenseBills : public ExpensePort {
public:
    ExpenseBills(const DataContext &ctx, JournalPort &journalPort);
    // An empty or blank record type lists both kinds; newest expense_date
    // first, then the most recently saved.
    std::vector<ExpenseBill> listExpenseBills(const QString &tenantId, const QString &recordType) override;
    // Starts reading the business's whole list on a worker thread with a read
    // connection of its own; listExpenseBills() takes it when no bill moved
    // since, and reads afresh otherwise. False, and nothing started, when a
    // list is kept for the business (it is brought up to date on the spot),
    // a reading is under way or a write is open. `whenRead` is called on the
    // worker once the reading has ended.
    bool readListAhead(const QString &tenantId, std::function<void()> whenRead = {});
    // Fills the defaults (tenant, id, reference, dates, currency, a "paid"
    // record's amount paid, updated_at) and upserts the row, with its outbox
    // row when asked, in one transaction. A reference the tenant already used
    // on another record is refused. The supplier it names is found or added
    // in the register (queued for sync exactly when the record is).
    bool saveExpenseBill(const ExpenseBill &record, bool enqueue, QString *error = nullptr);
    // The record and its journal entry commit together or not at all; the
    // journal is checked before anything is written.
    bool saveExpenseBillWithJournal(const ExpenseBill &record, const JournalEntry &journal, bool enqueue,
                                    QString *error = nullptr);
    // Records a payment on an expense or bill of the tenant (empty: the current
    // tenant). Refuses an amount of 0 or less, an unknown or void record, and a
    // payment larger than what is still owed (the message names the balance).
    // With a journal, the payment and the journal commit together.
    bool applyBillPayment(const QString &tenantId, const QString &recordId, const QString &paymentMethod,
                          const QString &payingAccountCode, double amount, QString *error = nullptr,
                          const JournalEntry *journal = nullptr);
    // Deletes the tenant's record (another business's record with that id
    // stays) with its payment rows, a "delete" outbox row and an audit event,
    // all in one transaction; true when the delete ran, whether or not the
    // record existed (a missing record queues and logs nothing).
    bool deleteExpenseBill(const QString &tenantId, const QString &id, QString *error = nullptr);

public:
    void prepareExpenseBill(ExpenseBill &record) override;
    bool writeExpenseBillRow(WriteScope &scope, const ExpenseBill &record, bool enqueue,
                             QString *error) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
    JournalPort &m_journalPort;
    BillPaymentsTable m_payments;
    // The tenant's whole list, kept while the table's change stamp holds:
    // the accounting page and the figures read it on every refresh, and each
    // read opens every record's sealed notes. When the stamp moves, only the
    // rows this connection wrote since (as its log of written ids tells) are
    // read again.
    struct ListCache {
        QString tenantId;
        TableStamp stamp;
        std::vector<ExpenseBill> rows;
    };
    // Brings the kept rows in line with the table; false when it cannot be
    // told which rows changed (the caller reads the list whole).
    bool updateKeptList(const QString &tenantId);
    ListCache m_cache;
    ChangedRows m_written;
    ReadAhead<std::vector<ExpenseBill>> m_ahead; // under the vault lock
};

} // namespace solvanta
