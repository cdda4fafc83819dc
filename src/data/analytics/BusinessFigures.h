// The ledger's read side: the dashboard's figures, the balance of every
// account and one month's budget against what was earned and spent.
//
// Nothing is written: every call reads the records as they stand (what is
// kept between calls is kept under the change stamps of the tables it was
// read from, and read again once they move). The reads take only the columns and rows a figure
// needs and sum plain columns in SQL; sealed fields are opened only for what is
// shown (the newest documents) or cannot be summed any other way (journal
// lines, payroll amounts).
//
// The dashboard's takings are sales settled when made: receipts, and
// invoices and debit notes once paid; never a void document, an order, a
// quote, a delivery or goods-received note or a credit note. The balances
// post every movement by the books' one rule for its kind (records/BookRules.h):
// each reaches its accounts once, and a credit note whose journal posts it is
// not posted again from its document.
#pragma once

#include "data/analytics/FigureRows.h"
#include "data/documents/DocumentPayments.h"
#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/Suppliers.h"
#include "data/sales/TillRegisters.h"
#include "data/staff/Payroll.h"
#include "data/stock/Catalogue.h"
#include "data/store/DataContext.h"
#include "data/tables/ChangedRows.h"
#include "data/tables/JournalsTable.h"
#include "data/tables/ReadAhead.h"
#include "data/tables/TableVersions.h"
#include "records/BookRules.h"
#include "records/BusinessFigures.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

namespace solvanta {

// The account that takes every difference the other postings leave, and
// the stock the shop started with.
inline constexpr char kOwnersEquityAccountCode[] = "3000";

class BusinessFigures {
public:
    struct Memory;
    BusinessFigures(const DataContext &ctx, Memory &memory, Catalogue &catalogue, ChartOfAccounts &chartOfAccounts,
                    DocumentPayments &documentPayments, Payroll &payroll, TillRegisters &tillRegisters);
    // Today's and this month's takings, invoices raised this month, what
    // customers still owe on open invoices, the last seven days of takings,
    // the eight newest documents, the products at or below their reorder level
    // and the changes waiting for sync. The tenant id is used as given.
    DashboardSnapshot dashboardSnapshot(const QString &tenantId);
    // The overview page's share of it: the seven days of takings, the newest
    // documents and the low stock, read from the last seven days alone; the
    // month's figures, the outstanding amount and the pending count stay 0
    // (the page's cards read their breakdowns' totals).
    DashboardSnapshot dashboardLists(const QString &tenantId);

    // The tenant's active chart (by code) with each account's balance derived
    // from the opening balances, sales documents, stock on hand, suppliers'
    // openings, expenses and bills, payroll and journals, balanced through
    // owner's equity. Empty when the tenant has no active account.
    // `closingDifference`: what owner's equity took at the end to balance
    // the chart (postings to codes missing from it); 0 with the default chart.
    // `openingStock`: what opening equity took for stock: the stock the shop
    // started with (products created, imported or pulled new with stock) and
    // what an older vault's stock stood at when its journal of stock moves
    // began. `stockDifference`: the stock on hand at cost that neither the
    // records nor the stock moves explain, booked to Stock Differences
    // (there should be none).
    std::vector<LedgerAccount> computeAccountBalances(const QString &tenantId, double *closingDifference = nullptr,
                                                      double *openingStock = nullptr,
                                                      double *stockDifference = nullptr);
    // What the stock moves book against each account other than inventory
    // (opening equity, Stock Differences, goods in transit …), by code, with
    // the stock difference under Stock Differences: the inventory account's
    // other sides that no record posts.
    std::vector<std::pair<QString, double>> stockCounterparts(const QString &tenantId);

    // The account that receives or pays money for a payment method: the
    // code `ledgerCodeForPaymentMethod` gives it when the chart has that
    // account, else the cash drawer 1000.
    static QString postingCodeForPaymentMethod(const QString &paymentMethod,
                                               const std::vector<LedgerAccount> &accounts);

    // One line per active income, cost-of-sales and expense account: the
    // month's budget against its actual amount. The month is trimmed and cut
    // to "yyyy-MM" (empty: this month); records belong to it by the prefix of
    // their stored date.
    std::vector<BudgetVarianceLine> computeBudgetVariance(const QString &tenantId, const QString &month);

    // Starts reading and opening the lines of the business's whole journal on
    // a worker thread with a read connection of its own, so that the first
    // balances find them read; they are taken while no entry moved since,
    // and read afresh otherwise. False, and nothing started, when a journal
    // is kept for the business (it is brought up to date on the spot), a
    // reading is under way or a write is open. `whenRead` is called on the
    // worker once the reading has ended.
    bool readJournalAhead(const QString &tenantId, std::function<void()> whenRead = {});

protected:
    // The figure columns of the tenant's documents that match `where` (SQL
    // over the documents table, placeholders from ?2 on, bound in order from
    // `values`; ?1 is the tenant), in no particular order.
    std::vector<DocumentFigureRow> readFigureRows(const QString &tenantId, const QString &where,
                                                  const QStringList &values = {});
    // The lines of every journal entry of the tenant, or of those whose
    // entry_date starts with `datePrefix`; with the entry numbers seen.
    std::vector<JournalLine> readJournalLines(const QString &tenantId, const QString &datePrefix,
                                              QSet<QString> *entryNumbers = nullptr);
    // The numbers of the tenant's journal entries, from their plain column.
    QSet<QString> journalEntryNumbers(const QString &tenantId);

private:
    DashboardSnapshot snapshot(const QString &tenantId, bool monthFigures);
    // What supplier returns whose journal is on record set off on each bill, by bill id.
    QHash<QString, double> billOffsets(const QString &tenantId, const QSet<QString> &journalNumbers);

public:
    // What one kind of record posts to the chart: each account's change, by
    // its place in the chart, and what it moved on the inventory account
    // (set against the stock on hand at the end).
    struct PostedPart {
        std::vector<double> amounts;
        double stockMoved = 0;
        double stockOnHand = 0;
        // What the stock moves booked against opening equity, and against
        // every other account by code.
        double openingStock = 0;
        std::vector<std::pair<QString, double>> counterparts;
    };

    // What the books keep between two readings, one for the whole vault:
    // every reader of the books (the accounting page and its exports, the
    // trial balance and balance sheet) is handed the same one, so two readers
    // asked at the same moment give the same figures, and the one log of the
    // journals written is emptied only by the one copy of the journal it
    // brings up to date. Used under the vault lock.
    struct Memory {
        explicit Memory(VaultCore &core);
        // Every line of the tenant's journal, kept while the table's change stamp
        // holds: the balances read all of it on each refresh of the books.
        struct JournalCache {
            QString tenantId;
            TableStamp stamp;
            std::vector<JournalLine> lines;
            QSet<QString> numbers;
            // Each entry's opened lines, reused while its sealed text is the same.
            QHash<QString, JournalsTable::OpenedLines> opened;
        };
        // A journal read ahead: what the full read below gives.
        struct JournalAhead {
            std::vector<JournalLine> lines;
            QSet<QString> numbers;
            QHash<QString, JournalsTable::OpenedLines> opened;
        };
        // The last balances computed, with the change stamps of every table they
        // were computed from; equal stamps give the same balances.
        struct BalancesCache {
            QString tenantId;
            std::vector<TableStamp> stamps;
            std::vector<LedgerAccount> accounts;
            double closingDifference = 0;
            double openingStock = 0;
            double stockDifference = 0;
            std::vector<std::pair<QString, double>> stockCounterparts;
        };
        // Each kind of record's postings, kept with what they were posted from:
        // the change stamps of the tables the kind reads, and a key of what else
        // it depends on (which of its journal numbers are on record). A change
        // posts again only the kinds whose sources moved; the balances are the
        // kept parts added in their one order, so a part posted again gives the
        // same figures as posting every kind afresh.
        struct KeptPart {
            std::vector<TableStamp> stamps;
            QString key;
            PostedPart posted;
            bool held = false;
        };
        struct PartsCache {
            QString tenantId;
            TableStamp chart;
            KeptPart sales, stock, bills, payroll, journal;
        };
        JournalCache journal;
        // A journal read ahead: taken by the next reading while its stamp holds.
        ReadAhead<JournalAhead> journalAhead;
        BalancesCache balances;
        PartsCache parts;
        // The journal entries this connection wrote since `journal` was last
        // brought up to date: only those are opened again.
        ChangedRows journalWritten;
    };

private:
    std::vector<TableStamp> balanceSourceStamps();
    // `stamps`: those of balanceSourceStamps(), empty when nothing may be
    // kept (an open transaction); then every kind is posted afresh.
    struct StockFigures {
        double openingStock = 0;
        double difference = 0;
        std::vector<std::pair<QString, double>> counterparts;
    };
    std::vector<LedgerAccount> computeAccountBalancesAfresh(const QString &tenantId,
                                                            const std::vector<TableStamp> &stamps,
                                                            double *closingDifference, StockFigures *stock);

private:
    // Brings the kept journal up to date; false inside an open transaction,
    // where nothing is kept (call with the mutex held).
    bool keepJournalCurrent(const QString &tenantId);
    PostedPart postSales(const QString &tenantId, const std::vector<LedgerAccount> &accounts,
                         const QSet<QString> &journalNumbers, const std::vector<CustomerCreditNote> &creditNotes);
    PostedPart postStock(const QString &tenantId, const std::vector<LedgerAccount> &accounts);
    PostedPart postBills(const QString &tenantId, const std::vector<LedgerAccount> &accounts,
                         const QSet<QString> &journalNumbers);
    PostedPart postPayroll(const QString &tenantId, const std::vector<LedgerAccount> &accounts);
    static PostedPart postJournal(const std::vector<LedgerAccount> &accounts, const std::vector<JournalLine> &lines);

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Catalogue &m_catalogue;
    ChartOfAccounts &m_chartOfAccounts;
    DocumentPayments &m_documentPayments;
    Payroll &m_payroll;
    TillRegisters &m_tillRegisters;
    Memory &m_memory;
};

} // namespace solvanta
