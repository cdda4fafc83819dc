// What an import from other bookkeeping software carries between the readers
// (services/interchange, which fill it from files without touching the vault)
// and the commit (data/interchange, which writes it in one transaction).
#pragma once

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/ImportItemList.h"
#include "records/ImportTransactionLists.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace solvanta {

struct AccountingImportJob; // data/interchange/AccountingImportJob.h

// A column of a product list as read: its heading and the ImportItemField it
// fed (0: none, so nothing of it was taken).
struct ImportItemColumn {
    QString header;
    unsigned field = 0;
};

struct AccountingImportBundle {
    QStringList sourceFiles; // file names (no folder) of every file that could be opened
    QStringList sourceKinds; // display names of the formats met, each once
    QStringList errors;      // one line per file or row that could not be read
    std::vector<LedgerAccount> accounts;
    ImportCustomerList customers;
    std::vector<Vendor> vendors;
    ImportItemList items;
    // The columns of every product list read, in the order met.
    std::vector<ImportItemColumn> itemColumns;
    ImportDocumentList documents;
    ImportBillList bills;
    std::vector<JournalEntry> journals;
    // Ids of the documents, bills and journal entries whose number the mapping
    // made up (the file gave none). The commit numbers those above the highest
    // the business has stored; a number that came from the file is kept, and a
    // record whose file number is already stored is taken as imported before.
    QSet<QString> madeUpNumbers;
    // What a file says of a document's lines beyond the lines themselves, by
    // the document's id: the item each line names (its code or name in the
    // file's item list; empty for a line of free text), and the journal (by
    // id) that carries the document's cost of goods. The commit finds each
    // item among the products; where the lines' own costs then make all of
    // that cost, the document carries it and the journal is not written, else
    // the lines stay lines of text and the journal carries it.
    struct LineItems {
        QStringList items;
        QString costJournalId;
    };
    QHash<QString, LineItems> lineItems;
    // What a customer credit note of the file paid on an invoice of the file
    // (the invoice by its id, the note by its number): the commit sets the
    // note against the invoice again, as the program's own credit note does.
    struct CreditNoteSetOff {
        QString invoiceId;
        QString noteNumber;
        double amount = 0;
    };
    std::vector<CreditNoteSetOff> creditNoteSetOffs;

    bool isEmpty() const
    {
        return accounts.empty() && customers.empty() && vendors.empty() && items.empty() && documents.empty() &&
               bills.empty() && journals.empty();
    }
    int transactionCount() const { return int(documents.size() + bills.size() + journals.size()); }
    void addSourceKind(const QString &kind)
    {
        if (!sourceKinds.contains(kind)) sourceKinds.append(kind);
    }
};

struct AccountingImportOptions {
    bool importAccounts = true;
    bool importCustomers = true;
    bool importVendors = true;
    bool importItems = true;
    bool importTransactions = true; // documents, expenses and bills, journal entries
    // The account bank-feed and numbered spreadsheet bills ("QBO-…") are paid from.
    QString bankAccountCode = QStringLiteral("1010");
    // Works the import out as it would run (the same matching, the same
    // records skipped or already in the books, the same summary) and writes
    // none of it: what a preview shows is what the import then writes.
    bool planOnly = false;
    // A setting stored with the records, in the same transaction (the note
    // of the files imported, so the same file is not offered again): stored
    // when the import is, never without it.
    QString settingKey;
    QString settingValue;
    // Given, the import only starts: the job's own bundle (the one passed
    // with these options) is written by a worker beside the till, the till
    // held meanwhile; the job's counters follow the records, its stop rolls
    // everything back, and its outcome is there once its `whenEnded` has run
    // on the caller's thread.
    std::shared_ptr<AccountingImportJob> besideTheTill;
};

struct AccountingImportSummary {
    int accounts = 0;
    int customers = 0; // new or updated
    int vendors = 0;   // new or updated
    int items = 0;     // new or updated
    int documents = 0;
    int bills = 0;
    int journals = 0;
    // Records already in the books: an account whose code is stored, a
    // document, bill or journal entry whose number from the file is stored.
    int alreadyImported = 0;
    // Documents whose seller the file names as more than one staff member is
    // named: the name is kept on the document, no member is picked.
    int sellersUnclear = 0;

    int total() const { return accounts + customers + vendors + items + documents + bills + journals; }
};

} // namespace solvanta
