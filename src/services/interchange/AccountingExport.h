// Writing the books for other bookkeeping software: one Excel workbook of
// five sheets, one QuickBooks Desktop IIF file, or a folder of five CSV files
// for QuickBooks Online. Each reads the vault through its list operations and
// writes atomically: a failed export reports why and leaves an existing file
// whole (and no half CSV pack behind).
#pragma once

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "services/interchange/DelimitedText.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace solvanta {

class VaultDatabase;

// The books as the vault holds them at one moment, read in one read
// transaction on a connection of their own, so sales go on meanwhile. The
// documents (most of a shop) are not held: the writer is handed them one at
// a time as they are read, on its own thread. The writers below need nothing
// else; reading and writing both run on a worker while the window paints.
struct AccountingBooks {
    std::vector<LedgerAccount> accounts; // with their balances
    std::vector<Customer> customers;
    std::vector<Vendor> vendors;
    std::vector<InventoryItem> items;
    QHash<QString, QString> categoryNames; // each category's path ("Shirts › Small") by its id
    std::vector<ExpenseBill> bills;
    std::vector<JournalEntry> journals; // every entry: the books post them all
    std::vector<PayrollPayment> payroll; // the books post those paid
    // Credit notes (document ids) that their own journal posts: the books
    // take them from that journal, not from the document.
    QSet<QString> journalPostedCreditNotes;
    // Invoices (by id) part of whose recorded payment such a credit note
    // made: no money came in for that part, so it stays receivable and the
    // note's journal takes it off.
    QHash<QString, double> creditNoteOffsets;
    // The same by note: each such credit note's number and what it paid, in
    // the order the notes were issued, by the invoice's id.
    QHash<QString, std::vector<std::pair<QString, double>>> creditNotesSetOff;
    // The number of the journal that posts each such credit note (by the
    // note's document id): the files carry the note as a credit memo of that
    // journal's lines, and the journal no more on its own.
    QHash<QString, QString> creditNoteJournals;
    // The cost of the goods each document sold or took back (by id), as the
    // books keep it; and the customer credit notes whose goods were not put
    // back in stock, whose cost stays sold.
    QHash<QString, double> documentCosts;
    QSet<QString> creditNotesNotRestocked;
    // The documents newest first, each handed to `visit` (with its line
    // items only when `withLines`: the IIF file writes a sale line by line,
    // the other files need none); `visit` returning false stops. False when
    // they could not be read in full. Called on one thread at a time.
    std::function<bool(const std::function<bool(const FinancialDocument &)> &visit, bool withLines)> forEachDocument;
    QDate today; // the vault clock's, for a bill without a readable date
    // What opening equity took for stock (what the shop started with).
    double openingStock = 0;
    // The other sides of the stock moves that no record posts, by account
    // code (Stock Differences, goods in transit …), each what came into
    // stock against that account.
    std::vector<std::pair<QString, double>> stockCounterparts;
};
// Whether the acting operator may take the books out of the shop: View Only
// or more on "accounting.quickbooks". Asked on the vault's thread.
bool mayExportBooks(VaultDatabase &vault, QString *error = nullptr);
// The read alone, for a caller that has asked mayExportBooks: it touches
// nothing of the vault's thread but the vault's lock, so it runs on a worker.
bool readCheckedAccountingBooks(VaultDatabase &vault, AccountingBooks *out, QString *error = nullptr);
// mayExportBooks, then the read.
bool readAccountingBooks(VaultDatabase &vault, AccountingBooks *out, QString *error = nullptr);

// Asked now and then while a writer runs (with the stage for a progress
// dialog); false stops it, and it leaves no file behind (an existing one as
// it was) and reports kExportCancelled.
using ExportGoOn = std::function<bool(const QString &stage)>;
inline constexpr char kExportCancelled[] = "The export was cancelled; no file was written.";

bool writeAccountingWorkbookXlsx(const AccountingBooks &books, const QString &path, QString *error = nullptr,
                                 const ExportGoOn &goOn = {});
bool writeAccountingIif(const AccountingBooks &books, const QString &path, QString *error = nullptr,
                        const ExportGoOn &goOn = {});
bool writeAccountingCsvPack(const AccountingBooks &books, const QString &folder, QStringList *written = nullptr,
                            QString *error = nullptr, const ExportGoOn &goOn = {});

// The number of the IIF file's transaction that carries the opening stock.
inline constexpr char kOpeningStockNumber[] = "OPENING-STOCK";

// Two decimals, a full stop, no grouping, a leading minus, whatever the locale:
// a figure the books work out (a balance, a posting) to the cent.
QString exportNumber(double value);
// A stored amount or quantity as it is stored: at least two decimals, as
// many more as it holds (the shortest text that reads back to the same
// number), a full stop, no grouping, a leading minus; -0 is "0.00".
QString storedNumber(double value);
// A unit cost: as stored (storedNumber).
QString unitCostNumber(double value);
// Tabs and line breaks become spaces, then the text is trimmed: an IIF field
// stays on its line and in its column. IIF files are opened in spreadsheets
// too, so a text that would run as a formula is made safe as in a CSV file.
QString iifField(const QString &text);

// The workbook: "Chart of Accounts", "Customers", "Suppliers", "Products and
// Stock", "Transactions". Amounts and quantities are numeric cells, dates
// date cells, everything else text.
bool exportAccountingWorkbookXlsx(VaultDatabase &vault, const QString &path, QString *error = nullptr);
// Lists (accounts with their stored opening balances, customers, suppliers,
// items), then the sales, credit memos, bills and expenses and the general
// journal entries as transactions whose lines add up to nothing, each amount
// on the account the books post it to (a sale's money leg by leg on the
// account of its tender).
bool exportAccountingIif(VaultDatabase &vault, const QString &path, QString *error = nullptr);
// The five files in `folder` (created when missing); *written receives the
// full path of each file, and is empty again after a failure.
bool exportAccountingCsvPack(VaultDatabase &vault, const QString &folder, QStringList *written = nullptr,
                             QString *error = nullptr);

// The files of the CSV pack, in the order they are written.
QStringList accountingCsvPackFileNames();

} // namespace solvanta
