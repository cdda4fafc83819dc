// Account balances derived from the business records; the vault keeps no
// posting ledger. Every movement reaches its accounts once, by the one rule
// for its kind (the rules the reports and exports read too):
//  - a sale brings its money in leg by leg, each tender to its own account
//    (a wallet or a kept deposit draws what is held for the customer, 2400),
//    and each payment received on a document later reaches the account of
//    the method it was paid by;
//    what is sold on credit is receivable; revenue and output tax are the
//    document's, less any refundable deposit it took, which is held (2400);
//  - the cost of what was sold (the lines' unit cost at the sale) moves from
//    inventory (1200) to cost of goods sold (5000); a return puts it back;
//  - a credit note gives revenue and tax back and its money leaves the
//    account it was refunded from; a refund to the customer's account comes
//    off receivables, one into their wallet is held for them; a deposit
//    handed back comes out of what is held;
//  - inventory is the stock on hand at cost, the sum of the journal of stock
//    moves; its other sides are what the records moved into and out of it
//    (goods received, write-offs, the cost of sales) and what the moves book
//    themselves (the stock a shop started with against opening equity, a
//    count typed in against Stock Differences); what neither explains is a
//    stock difference, on its own account;
//  - a credit note whose journal posts it (a customer credit note) is not
//    posted again from its document;
//  - an offset is posted once, by its journal: the part of an invoice a
//    customer credit note paid, and the part of a supplier bill a purchase
//    return set off, moved no money, so the document's own payment does not
//    post it to cash as well (it stays owed, and the journal takes it off);
//  - pay is posted once it is paid: a draft moves nothing.
// Whatever is posted to a code missing from the chart is the closing
// difference: the chart then shows out of balance by it (with the default
// chart it is 0).
#include "data/analytics/BusinessFigures.h"
#include "data/tables/BillPaymentsTable.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"
#include "vault/StockMoves.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace solvanta {

BusinessFigures::Memory::Memory(VaultCore &core)
    : journalAhead(core), journalWritten(core, "journal_entries", "solvanta_written_journals")
{
}

BusinessFigures::BusinessFigures(const DataContext &ctx, Memory &memory, Catalogue &catalogue,
                                 ChartOfAccounts &chartOfAccounts, DocumentPayments &documentPayments,
                                 Payroll &payroll, TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_catalogue(catalogue),
      m_chartOfAccounts(chartOfAccounts), m_documentPayments(documentPayments), m_payroll(payroll),
      m_tillRegisters(tillRegisters), m_memory(memory)
{
}

namespace {

bool isDebitNormal(const LedgerAccount &a)
{
    return a.account_type == QLatin1String("Asset") || a.account_type == QLatin1String("COGS") ||
           a.account_type == QLatin1String("Expense");
}

// The chart with each code's position (the later account wins a shared
// code), posting one kind of record into its part.
class Postings {
public:
    Postings(const std::vector<LedgerAccount> &accounts, BusinessFigures::PostedPart &part)
        : m_accounts(accounts), m_part(part)
    {
        for (std::size_t i = 0; i < accounts.size(); ++i)
            m_byCode.insert(accounts[i].code, i);
        m_part.amounts.assign(accounts.size(), 0.0);
    }

    bool has(const QString &code) const { return m_byCode.contains(code); }

    // Adds on the account's normal side; a code outside the chart is dropped.
    void post(const QString &code, double amount)
    {
        const auto it = m_byCode.constFind(code);
        if (it != m_byCode.constEnd()) m_part.amounts[*it] += amount;
    }

    // Every movement but the stock on hand. What moves the inventory account
    // is tallied apart (as a debit): the account itself shows the stock on
    // hand, and the tally is set against it when the stock is valued.
    void postEvent(const QString &code, double amount)
    {
        if (code == QLatin1String(kInventoryAccountCode))
            m_part.stockMoved += amount;
        else
            post(code, amount);
    }

    // A debit or a credit on any account, whichever side is its normal one.
    void debit(const QString &code, double amount)
    {
        if (code == QLatin1String(kInventoryAccountCode)) {
            m_part.stockMoved += amount;
            return;
        }
        const auto it = m_byCode.constFind(code);
        if (it == m_byCode.constEnd()) return;
        m_part.amounts[*it] += isDebitNormal(m_accounts[*it]) ? amount : -amount;
    }
    void credit(const QString &code, double amount) { debit(code, -amount); }

    void postJournalLine(const JournalLine &line) { debit(line.account_code, line.debit - line.credit); }

private:
    const std::vector<LedgerAccount> &m_accounts;
    BusinessFigures::PostedPart &m_part;
    QHash<QString, std::size_t> m_byCode;
};

// The account a payment method's money is paid into or out of, asked once per
// method.
class MethodAccounts {
public:
    explicit MethodAccounts(const std::vector<LedgerAccount> &accounts) : m_accounts(accounts) {}
    QString paidInto(const QString &method)
    {
        auto it = m_codes.constFind(method);
        if (it == m_codes.constEnd())
            it = m_codes.insert(method, BusinessFigures::postingCodeForPaymentMethod(method, m_accounts));
        return *it;
    }
    // Where a tender's money is debited: money held for the customer (a
    // wallet, a kept deposit) is drawn down, goods traded in went into stock;
    // any other tender brings money in.
    QString tenderAccount(const QString &method)
    {
        const QString other = nonMoneyTenderAccount(method);
        return other.isEmpty() ? paidInto(method) : other;
    }

private:
    const std::vector<LedgerAccount> &m_accounts;
    QHash<QString, QString> m_codes;
};

} // namespace

QString BusinessFigures::postingCodeForPaymentMethod(const QString &paymentMethod,
                                                     const std::vector<LedgerAccount> &accounts)
{
    // The one rule of a method's account; an account the chart lacks gives
    // the cash account's code.
    const QString code = ledgerCodeForPaymentMethod(paymentMethod);
    for (const LedgerAccount &a : accounts)
        if (a.code == code) return code;
    return QStringLiteral("1000");
}

QHash<QString, double> BusinessFigures::billOffsets(const QString &tenantId, const QSet<QString> &journalNumbers)
{
    // The returns whose journal is on record, by number; a bill carries the
    // mark "[Credit Offset <return>: -<amount>]" the return wrote on it.
    QSet<QString> posted;
    for (const SupplierPurchaseReturn &r : m_tillRegisters.loadSupplierPurchaseReturns(tenantId))
        if (r.settlement_mode == QLatin1String("ap_credit_offset") && !r.journal_number.isEmpty() &&
            journalNumbers.contains(r.journal_number))
            posted.insert(r.return_number);
    QHash<QString, double> offsets;
    if (posted.isEmpty()) return offsets;
    for (const ExpenseBill &bill : m_tables.expenseBills.list(tenantId, QStringLiteral("bill")))
        for (const auto &[number, amount] : markedCreditOffsets(bill.notes))
            if (posted.contains(number)) offsets[bill.id] += amount;
    return offsets;
}

QSet<QString> BusinessFigures::journalEntryNumbers(const QString &tenantId)
{
    QSet<QString> numbers;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return numbers;
    ReadQuery q(m_tables.reads, "SELECT entry_number FROM journal_entries WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    while (q.next())
        numbers.insert(q.text(0));
    return numbers;
}

std::vector<TableStamp> BusinessFigures::balanceSourceStamps()
{
    // Every table the balances read, the settings table (collections of
    // credit notes and returns) included.
    return m_tables.versions.tableStamps({"ledger_accounts", "journal_entries", "documents", "document_totals",
                                          "inventory_items", "vendors", "expenses_bills", "bill_payments",
                                          "payroll_payments", "secure_kv", "stock_moves"});
}

std::vector<LedgerAccount> BusinessFigures::computeAccountBalances(const QString &tenantId, double *closingDifference,
                                                                   double *openingStock, double *stockDifference)
{
    QMutexLocker cacheLock(&m_core.mutex());
    std::vector<TableStamp> stamps = balanceSourceStamps();
    for (const TableStamp &s : stamps)
        if (!s.valid) {
            stamps.clear();
            break;
        }
    Memory::BalancesCache &kept = m_memory.balances;
    if (stamps.empty() || kept.tenantId != tenantId || kept.stamps != stamps) {
        double difference = 0;
        StockFigures stock;
        std::vector<LedgerAccount> accounts = computeAccountBalancesAfresh(tenantId, stamps, &difference, &stock);
        kept = {stamps.empty() ? QString() : tenantId, std::move(stamps), std::move(accounts), difference,
                stock.openingStock, stock.difference, std::move(stock.counterparts)};
    }
    if (closingDifference) *closingDifference = kept.closingDifference;
    if (openingStock) *openingStock = kept.openingStock;
    if (stockDifference) *stockDifference = kept.stockDifference;
    return kept.accounts;
}

std::vector<std::pair<QString, double>> BusinessFigures::stockCounterparts(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    computeAccountBalances(tenantId);
    return m_memory.balances.tenantId == tenantId || m_memory.balances.stamps.empty()
               ? m_memory.balances.stockCounterparts
               : std::vector<std::pair<QString, double>>();
}

namespace {

// The stamps of the source tables a kind reads, by their place in
// balanceSourceStamps().
std::vector<TableStamp> stampsOf(const std::vector<TableStamp> &all, std::initializer_list<int> places)
{
    std::vector<TableStamp> picked;
    if (all.empty()) return picked;
    for (int at : places)
        picked.push_back(all[std::size_t(at)]);
    return picked;
}

bool sameStamps(const std::vector<TableStamp> &a, const std::vector<TableStamp> &b)
{
    if (a.empty() || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

} // namespace

std::vector<LedgerAccount> BusinessFigures::computeAccountBalancesAfresh(const QString &tenantId,
                                                                         const std::vector<TableStamp> &stamps,
                                                                         double *closingDifference,
                                                                         StockFigures *stockFigures)
{
    *closingDifference = 0;
    *stockFigures = StockFigures();
    std::vector<LedgerAccount> accounts = m_chartOfAccounts.listLedgerAccounts(tenantId, true);
    if (accounts.empty()) return accounts;
    for (LedgerAccount &a : accounts)
        a.balance = a.opening_balance;
    const QString equity = QLatin1String(kOwnersEquityAccountCode);
    QHash<QString, std::size_t> byCode;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        byCode.insert(accounts[i].code, i);
    const auto postTo = [&](const QString &code, double amount) {
        const auto it = byCode.constFind(code);
        if (it != byCode.constEnd()) accounts[*it].balance += amount;
    };

    // Opening difference.
    double opening = 0;
    for (const LedgerAccount &a : accounts)
        if (a.code != equity) opening += isDebitNormal(a) ? a.opening_balance : -a.opening_balance;
    if (std::abs(opening) > 0.005) postTo(equity, opening);

    // Kept parts hold while the chart they were posted to is the same.
    const bool keep = !stamps.empty();
    Memory::PartsCache &kept = m_memory.parts;
    if (!keep || kept.tenantId != tenantId || !(kept.chart == stamps[0])) {
        kept = Memory::PartsCache();
        if (keep) {
            kept.tenantId = tenantId;
            kept.chart = stamps[0];
        }
    }

    // Journals first: their numbers tell which credit notes and returns they
    // already post.
    QSet<QString> readNumbers;
    std::vector<JournalLine> readLines;
    const bool journalKept = keep && keepJournalCurrent(tenantId);
    if (!journalKept) readLines = readJournalLines(tenantId, QString(), &readNumbers);
    const QSet<QString> &journalNumbers = journalKept ? m_memory.journal.numbers : readNumbers;
    const std::vector<JournalLine> &journalLines = journalKept ? m_memory.journal.lines : readLines;

    const std::vector<CustomerCreditNote> creditNotes = m_tillRegisters.loadCustomerCreditNotes(tenantId);
    QString salesKey;
    for (const CustomerCreditNote &note : creditNotes)
        salesKey += note.doc_id + QLatin1Char('\x1f') + note.journal_number + QLatin1Char('\x1f') +
                    note.settlement_mode + QLatin1Char('\x1f') + note.linked_invoice_number + QLatin1Char('\x1f') +
                    (note.restock_inventory ? QLatin1Char('r') : QLatin1Char('k')) +
                    (journalNumbers.contains(note.journal_number) ? QLatin1Char('j') : QLatin1Char('-')) +
                    QLatin1Char('\x1e');
    QString billsKey;
    for (const SupplierPurchaseReturn &r : m_tillRegisters.loadSupplierPurchaseReturns(tenantId))
        billsKey += r.return_number + QLatin1Char('\x1f') + r.settlement_mode + QLatin1Char('\x1f') +
                    r.journal_number + (journalNumbers.contains(r.journal_number) ? QLatin1Char('j') : QLatin1Char('-')) +
                    QLatin1Char('\x1e');

    // Each kind's part, posted again only when what it reads moved.
    const auto part = [&](Memory::KeptPart &slot, std::vector<TableStamp> sources, const QString &key,
                          const auto &post) -> const PostedPart & {
        if (keep && slot.held && slot.key == key && sameStamps(slot.stamps, sources)) return slot.posted;
        slot.posted = post();
        slot.stamps = std::move(sources);
        slot.key = key;
        slot.held = keep;
        return slot.posted;
    };
    double stockMoved = 0, stock = 0;
    const auto add = [&](const PostedPart &p) {
        for (std::size_t i = 0; i < accounts.size() && i < p.amounts.size(); ++i)
            accounts[i].balance += p.amounts[i];
        stockMoved += p.stockMoved;
        stock += p.stockOnHand;
        stockFigures->openingStock += p.openingStock;
        stockFigures->counterparts.insert(stockFigures->counterparts.end(), p.counterparts.begin(),
                                          p.counterparts.end());
    };
    add(part(kept.sales, stampsOf(stamps, {2, 3}), salesKey,
             [&] { return postSales(tenantId, accounts, journalNumbers, creditNotes); }));
    add(part(kept.stock, stampsOf(stamps, {4, 10}), QString(), [&] { return postStock(tenantId, accounts); }));
    add(part(kept.bills, stampsOf(stamps, {5, 6, 7}), billsKey,
             [&] { return postBills(tenantId, accounts, journalNumbers); }));
    add(part(kept.payroll, stampsOf(stamps, {8}), QString(), [&] { return postPayroll(tenantId, accounts); }));
    add(part(kept.journal, stampsOf(stamps, {1}), QString(), [&] { return postJournal(accounts, journalLines); }));

    // Stock on hand at cost is the inventory account, the sum of the stock
    // moves. Their other sides are what the records posted (a sale's cost of
    // goods, a receipt's payable) and what the moves booked themselves
    // (opening equity for the stock a shop started with, Stock Differences
    // for a count typed in, goods in transit); whatever is left is a stock
    // difference, shown on its own account, never taken into equity.
    if (stock > 0.001) postTo(QLatin1String(kInventoryAccountCode), stock);
    const double unexplained = std::max(stock, 0.0) - stockMoved;
    if (std::abs(unexplained) > 0.001) {
        postTo(QLatin1String(stockmoves::kStockDifferencesAccountCode), -unexplained);
        stockFigures->difference = unexplained;
        stockFigures->counterparts.emplace_back(QLatin1String(stockmoves::kStockDifferencesAccountCode),
                                                unexplained);
    }

    // Closing difference: what was posted to codes missing from the chart.
    // It is shown as the books out of balance, never posted away.
    double difference = 0;
    for (const LedgerAccount &a : accounts)
        difference += isDebitNormal(a) ? a.balance : -a.balance;
    if (std::abs(difference) > 0.0001) *closingDifference = difference;
    // Sums of many postings leave binary residues: an account settled to the
    // cent (a loan repaid in instalments) reads exactly 0, never "-0.00".
    for (LedgerAccount &a : accounts)
        if (std::abs(a.balance) < 0.005) a.balance = 0;
    return accounts;
}

BusinessFigures::PostedPart BusinessFigures::postSales(const QString &tenantId,
                                                       const std::vector<LedgerAccount> &accounts,
                                                       const QSet<QString> &journalNumbers,
                                                       const std::vector<CustomerCreditNote> &creditNotes)
{
    PostedPart posted;
    Postings book(accounts, posted);
    MethodAccounts methods(accounts);
    // The credit notes their journal already posts.
    QSet<QString> postedByJournal;
    std::vector<const CustomerCreditNote *> offsetNotes;
    for (const CustomerCreditNote &note : creditNotes) {
        if (!note.doc_id.isEmpty() && !note.journal_number.isEmpty() &&
            journalNumbers.contains(note.journal_number)) {
            postedByJournal.insert(note.doc_id);
            if (note.settlement_mode != QLatin1String("credit_wallet") &&
                !note.linked_invoice_number.trimmed().isEmpty())
                offsetNotes.push_back(&note);
        }
    }
    const QString held = QLatin1String(kHeldForCustomersAccountCode);
    const QString receivable = QLatin1String(kReceivablesAccountCode);
    const QString revenue = QLatin1String(kSalesRevenueAccountCode);
    const QString tax = QLatin1String(kTaxPayableAccountCode);
    // Sales documents, from the documents' running totals by kind, status and
    // payment method (kept in thousandths, in the transaction of every
    // document write), so no document is read here but those whose money
    // came in more than one tender (split sales, and documents paid in more
    // than one method), whose legs are kept beside them. Credit notes are read one by one,
    // since those their journal posts are left out.
    struct SalesGroup {
        QString type, status, method;
        double grand = 0, tax = 0, paid = 0, owed = 0, cost = 0, deposit = 0;
    };
    std::vector<SalesGroup> groups;
    struct SplitSale {
        QString type, status, method, legs;
        double grand = 0, paid = 0;
    };
    std::vector<SplitSale> splits;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT doc_type, status, payment_method, grand_total, tax_total, paid_part, "
                           "owed_part, cost_part, deposit_part FROM document_totals WHERE tenant_id = ? AND "
                           "deferred = 0 AND status <> 'void' AND doc_type NOT IN ('quote', 'delivery_note', "
                           "'purchase_order', 'proforma_invoice', 'financial_statement', 'grn', "
                           "'credit_note');");
            q.bind(1, tenantId);
            while (q.next())
                groups.push_back({q.text(0), q.text(1), q.text(2), q.int64(3) / 1000.0, q.int64(4) / 1000.0,
                                  q.int64(5) / 1000.0, q.int64(6) / 1000.0, q.int64(7) / 1000.0,
                                  q.int64(8) / 1000.0});
            // The legs are kept beside each such document in plain columns
            // (their own index): nothing is opened.
            ReadQuery legs(m_tables.reads,
                           "SELECT doc_type, status, payment_method, grand_total, amount_paid, split_legs FROM "
                           "documents WHERE tenant_id = ? AND split_legs <> '' AND status <> 'void' AND "
                           "deferred_schedule_id = '';");
            legs.bind(1, tenantId);
            while (legs.next())
                splits.push_back(
                    {legs.text(0), legs.text(1), legs.text(2), legs.text(5), legs.real(3), legs.real(4)});
        }
    }
    // Money paid into customers' wallets is held for them (2400) until the
    // wallet pays for goods: a sale paid from a wallet draws that down instead
    // of bringing money in, so revenue is counted once, when spent.
    double depositTotal = 0, depositTax = 0;
    // Refundable deposits taken on sales, and handed back on credit notes.
    double depositsTaken = 0, depositsReturned = 0;
    // The cost of the goods sold, and of the goods returned to stock.
    double costOfSales = 0;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT TOTAL(grand_total), TOTAL(tax_total) FROM documents "
                                        "WHERE tenant_id = ? AND wallet_deposit <> 0 AND status <> 'void' "
                                        "AND deferred_schedule_id = '';");
            q.bind(1, tenantId);
            if (q.next()) {
                depositTotal = q.real(0);
                depositTax = q.real(1);
            }
        }
    }
    if (std::abs(depositTotal) > 0.001) {
        book.postEvent(revenue, -(depositTotal - depositTax));
        book.postEvent(tax, -depositTax);
        book.postEvent(held, depositTotal);
    }
    // A receipt that repays an opening debt sells nothing: it settles what
    // the customer owed (1100), booked when the account was opened.
    {
        double repaid = 0, repaidTax = 0;
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT TOTAL(grand_total), TOTAL(tax_total) FROM documents "
                                        "WHERE tenant_id = ? AND doc_type = 'receipt' AND debt_repayment <> 0 "
                                        "AND status <> 'void' AND deferred_schedule_id = '';");
            q.bind(1, tenantId);
            if (q.next()) {
                repaid = q.real(0);
                repaidTax = q.real(1);
            }
        }
        if (std::abs(repaid) > 0.001) {
            book.postEvent(revenue, -(repaid - repaidTax));
            book.postEvent(tax, -repaidTax);
            book.credit(receivable, repaid);
        }
    }
    for (const SalesGroup &g : groups) {
        if (bookRole(g.type, g.status, false) != BookRole::Sale) continue;
        // A wallet top-up sells no goods and holds no deposit: its figures
        // add nothing here.
        costOfSales += g.cost;
        depositsTaken += g.deposit;
        const bool split = isSplitTender(g.method);
        if (g.status == QLatin1String("paid") || g.type == QLatin1String("receipt")) {
            if (!split) book.debit(methods.tenderAccount(g.method), g.grand);
        } else if (g.type == QLatin1String("invoice") || g.type == QLatin1String("debit_note")) {
            if (!split) book.debit(methods.tenderAccount(g.method), g.paid);
            book.postEvent(receivable, g.owed);
        } else {
            continue;
        }
        book.postEvent(revenue, g.grand - g.tax);
        book.postEvent(tax, g.tax);
    }
    // Money that came in more than one tender comes in leg by leg; what its
    // legs do not name came in as the document's own method did. A document
    // of one method but "Split" was counted whole on that method's account
    // above, by its running totals: that is taken back first.
    for (const SplitSale &d : splits) {
        if (bookRole(d.type, d.status, false) != BookRole::Sale) continue;
        const bool settled = isSettledSale(d.type, d.status);
        if (!settled && d.type != QLatin1String("invoice") && d.type != QLatin1String("debit_note")) continue;
        const double paid = settled ? d.grand : std::clamp(d.paid, 0.0, d.grand);
        if (!isSplitTender(d.method) && paid > 0.001) book.credit(methods.tenderAccount(d.method), paid);
        double left = paid;
        for (const TenderLeg &leg : DocumentsTable::tenderLegsOf(d.legs)) {
            const double part = std::min(leg.amount, left);
            if (!(part > 0.001)) continue;
            book.debit(methods.tenderAccount(leg.method), part);
            left -= part;
        }
        if (left > 0.001) book.debit(methods.tenderAccount(d.method), left);
    }
    // A refundable deposit is no sale: it is held until kept or handed back.
    if (depositsTaken > 0.001) {
        book.postEvent(revenue, -depositsTaken);
        book.credit(held, depositsTaken);
    }
    // Credit notes, each by where its refund went: a refund in money leaves
    // that money's account; one to the customer's account comes off what
    // they owe, as does a note that names no refund (set against an invoice);
    // one into their wallet is held for them.
    struct CreditNoteRow {
        QString id, refundMethod;
        double grand = 0, tax = 0, cost = 0, deposit = 0;
    };
    std::vector<CreditNoteRow> notes;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT id, refund_method, grand_total, tax_total, cost_total, deposit_part "
                                        "FROM documents WHERE tenant_id = ? AND doc_type = 'credit_note' AND "
                                        "status <> 'void' AND deferred_schedule_id = '';");
            q.bind(1, tenantId);
            while (q.next())
                notes.push_back({q.text(0), q.text(1).trimmed(), q.real(2), q.real(3), q.real(4), q.real(5)});
        }
    }
    QSet<QString> kept; // customer credit notes whose goods were not put back in stock
    for (const CustomerCreditNote &note : creditNotes)
        if (!note.restock_inventory && !note.doc_id.isEmpty()) kept.insert(note.doc_id);
    for (const CreditNoteRow &d : notes) {
        // Goods back in stock take their cost out of the cost of sales.
        if (!kept.contains(d.id)) costOfSales -= d.cost;
        depositsReturned += d.deposit;
        if (postedByJournal.contains(d.id)) continue;
        book.postEvent(revenue, -(d.grand - d.tax));
        book.postEvent(tax, -d.tax);
        const QString &refundMethod = d.refundMethod;
        if (refundMethod.isEmpty() || refundsToAccount(refundMethod))
            book.credit(receivable, d.grand);
        else if (refundsToWallet(refundMethod) || drawsHeldMoney(refundMethod))
            book.credit(held, d.grand);
        else
            book.credit(methods.paidInto(refundMethod), d.grand);
    }
    // A deposit handed back is paid out of what is held, not out of revenue.
    if (depositsReturned > 0.001) {
        book.postEvent(revenue, depositsReturned);
        book.debit(held, depositsReturned);
    }
    // The cost of what was sold leaves the stock.
    if (std::abs(costOfSales) > 0.001) {
        book.debit(QLatin1String(kCostOfGoodsSoldAccountCode), costOfSales);
        book.credit(QLatin1String(kInventoryAccountCode), costOfSales);
    }
    // What a journal-posted credit note paid on its invoice: the invoice's
    // paid part put it into the invoice's money account above, but no money
    // came in; it stays receivable, and the note's journal credits it.
    for (const CustomerCreditNote *note : offsetNotes) {
        FinancialDocument noteDoc, invoice;
        if (!m_tables.documents.find(tenantId, note->doc_id, &noteDoc) ||
            noteDoc.status == QLatin1String("void") ||
            !m_tables.documents.findByNumber(tenantId, note->linked_invoice_number.trimmed(), &invoice))
            continue;
        const QJsonObject invoiceMeta = QJsonDocument::fromJson(invoice.metadata.toUtf8()).object();
        if (invoice.doc_type != QLatin1String("invoice") || invoice.status == QLatin1String("void") ||
            !invoiceMeta.value(QLatin1String("deferred_schedule_id")).toString().isEmpty())
            continue;
        const QJsonObject noteMeta = QJsonDocument::fromJson(noteDoc.metadata.toUtf8()).object();
        const double offset =
            noteDoc.grand_total - std::max(noteMeta.value(QLatin1String("account_credit")).toDouble(), 0.0);
        if (!(offset > 0.001)) continue;
        // The set-off was posted where the invoice's payments were: on the
        // invoice's own method's account, or, for an invoice paid in more
        // than one tender, leg by leg, under the set-off's own tender.
        const bool byLegs = !mixedTenderLegs(invoiceMeta).empty();
        book.postEvent(methods.paidInto(byLegs ? QString::fromLatin1(kCreditNoteSetOffTender) : invoice.payment_method), -offset);
        book.postEvent(QStringLiteral("1100"), offset);
    }

    return posted;
}

BusinessFigures::PostedPart BusinessFigures::postStock(const QString &tenantId,
                                                       const std::vector<LedgerAccount> &accounts)
{
    // Stock on hand, the inventory account's one source: a sum over every
    // product, read in the table's own order ("NOT INDEXED"), quicker than a
    // lookup per row through the tenant's index.
    PostedPart posted;
    posted.amounts.assign(accounts.size(), 0.0);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return posted;
    ReadQuery q(m_tables.reads, "SELECT TOTAL(stock_qty * cost_price) FROM inventory_items NOT INDEXED WHERE tenant_id = ? "
                   "AND is_active = 1 AND track_inventory = 1 AND stock_qty > 0 "
                   "AND cost_price > 0;");
    q.bind(1, tenantId);
    if (q.next()) posted.stockOnHand = q.real(0);
    // The stock moves whose other side no record posts, summed by the
    // account they name (from their index alone): that account is credited
    // with what came into stock, debited with what left.
    Postings book(accounts, posted);
    ReadQuery moves(m_tables.reads, "SELECT counter_account, TOTAL(counter_value) FROM stock_moves WHERE "
                                    "tenant_id = ? AND counter_account <> '' GROUP BY counter_account;");
    moves.bind(1, tenantId);
    while (moves.next()) {
        const QString code = moves.text(0);
        const double value = moves.real(1);
        if (std::abs(value) < 0.0005) continue;
        posted.stockMoved += value;
        book.credit(code, value);
        if (code == QLatin1String(stockmoves::kOpeningEquityAccountCode))
            posted.openingStock += value;
        else
            posted.counterparts.emplace_back(code, value);
    }
    return posted;
}

BusinessFigures::PostedPart BusinessFigures::postBills(const QString &tenantId,
                                                       const std::vector<LedgerAccount> &accounts,
                                                       const QSet<QString> &journalNumbers)
{
    PostedPart posted;
    Postings book(accounts, posted);
    MethodAccounts methods(accounts);
    const QString equity = QLatin1String(kOwnersEquityAccountCode);
    // What supplier returns set off on each bill: the return's journal takes
    // it off payables, so the bill's paid part does not take it from cash.
    const QHash<QString, double> offsets = billOffsets(tenantId, journalNumbers);
    QJsonArray offsetIds;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
        offsetIds.append(it.key());
    const QString offsetIdList = QString::fromUtf8(QJsonDocument(offsetIds).toJson(QJsonDocument::Compact));

    double supplierOpenings = 0;
    struct Bill {
        QString status, expenseCode, paidFromCode, method;
        double tax = 0, total = 0, paid = 0;
        QString id;
    };
    // Bills with payments on record or a set-off mark are posted one by one;
    // every other bill posts the same way from its figures alone, so those
    // are summed by their accounts and method in one aggregate read, from
    // the bills' posting index alone (in the order of the grouping).
    std::vector<Bill> bills;
    struct BillGroup {
        QString expenseCode, paidFromCode, method;
        double net = 0, tax = 0, paid = 0, unpaid = 0;
    };
    std::vector<BillGroup> billGroups;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery v(m_tables.reads, "SELECT TOTAL(opening_balance) FROM vendors WHERE tenant_id = ? "
                           "AND ABS(opening_balance) > 0.001;");
            v.bind(1, tenantId);
            if (v.next()) supplierOpenings = v.real(0);
            ReadQuery b(m_tables.reads, "SELECT status, expense_account_code, paid_from_account_code, "
                           "payment_method, tax_amount, total_amount, amount_paid, id FROM expenses_bills "
                           "WHERE tenant_id = ?1 AND status <> 'void' AND id IN (SELECT bill_id FROM "
                           "bill_payments WHERE tenant_id = ?1 UNION SELECT value FROM json_each(?2));");
            b.bind(1, tenantId).bind(2, offsetIdList);
            while (b.next())
                bills.push_back(
                    {b.text(0), b.text(1), b.text(2), b.text(3), b.real(4), b.real(5), b.real(6), b.text(7)});
            // The same rules as the loop below, each bill's part taken only
            // above 0.001 as there. With no bill posted one by one, none is
            // left out, and no row looks its id up.
            ReadQuery g(m_tables.reads,
                        QStringLiteral(
                            "SELECT expense_account_code, paid_from_account_code, payment_method, "
                            "TOTAL(total_amount - tax_amount), TOTAL(CASE WHEN ABS(tax_amount) > 0.001 THEN "
                            "tax_amount END), TOTAL(CASE WHEN paid > 0.001 THEN paid END), "
                            "TOTAL(CASE WHEN total_amount - paid > 0.001 THEN total_amount - paid END) "
                            "FROM (SELECT expense_account_code, paid_from_account_code, payment_method, tax_amount, "
                            "total_amount, CASE WHEN status = 'paid' THEN total_amount "
                            "ELSE MIN(total_amount, MAX(amount_paid, 0)) END AS paid FROM expenses_bills "
                            "WHERE tenant_id = ?1 AND status <> 'void'%1) "
                            "GROUP BY expense_account_code, paid_from_account_code, payment_method;")
                            .arg(bills.empty() ? QString()
                                               : QStringLiteral(" AND id NOT IN (SELECT bill_id FROM bill_payments "
                                                                "WHERE tenant_id = ?1) AND id NOT IN (SELECT value "
                                                                "FROM json_each(?2))")));
            g.bind(1, tenantId);
            if (!bills.empty()) g.bind(2, offsetIdList);
            while (g.next())
                billGroups.push_back({g.text(0), g.text(1), g.text(2), g.real(3), g.real(4), g.real(5), g.real(6)});
        }
    }

    // Suppliers' opening balances.
    book.post(QStringLiteral("2000"), supplierOpenings);
    book.post(equity, -supplierOpenings);

    // A bill debits the account it is charged to, of whatever kind: an
    // expense, the stock it bought, or a liability it pays off (what is owed
    // to another party, paid out to them).
    for (const BillGroup &g : billGroups) {
        book.debit(book.has(g.expenseCode) ? g.expenseCode : QStringLiteral("6000"), g.net);
        book.postEvent(QStringLiteral("2100"), -g.tax);
        book.postEvent(book.has(g.paidFromCode) ? g.paidFromCode : methods.paidInto(g.method), -g.paid);
        book.postEvent(QStringLiteral("2000"), g.unpaid);
    }

    // Expenses and bills. A bill's payments on record each leave their own
    // account (a return's set-off leaves payables, 2000); what the bill
    // counts as paid beyond them left the bill's paying account.
    const QHash<QString, std::vector<BillPayment>> payments = BillPaymentsTable(m_core).byBill(tenantId);
    for (const Bill &b : bills) {
        const QString expense = book.has(b.expenseCode) ? b.expenseCode : QStringLiteral("6000");
        book.debit(expense, b.total - b.tax);
        if (std::abs(b.tax) > 0.001) book.postEvent(QStringLiteral("2100"), -b.tax);
        const double paid =
            b.status == QLatin1String("paid") ? b.total : std::min(b.total, std::max(b.paid, 0.0));
        const QString source = book.has(b.paidFromCode) ? b.paidFromCode : methods.paidInto(b.method);
        double recorded = 0, setOff = 0;
        const auto rows = payments.constFind(b.id);
        if (rows != payments.constEnd()) {
            for (const BillPayment &p : *rows) {
                const double part = std::min(p.amount, paid - recorded);
                if (!(part > 0.001)) continue;
                recorded += part;
                if (p.account_code == QLatin1String("2000")) setOff += part;
                book.credit(book.has(p.account_code) ? p.account_code : methods.paidInto(p.payment_method), part);
            }
        }
        const double rest = paid - recorded;
        if (rest > 0.001) book.postEvent(source, -rest);
        const double unpaid = std::max(b.total - paid, 0.0);
        if (unpaid > 0.001) book.postEvent(QStringLiteral("2000"), unpaid);
        // Set-offs of older returns, known only by the mark on the bill.
        const double offset = std::min(std::max(offsets.value(b.id) - setOff, 0.0), std::max(rest, 0.0));
        if (offset > 0.001) {
            book.postEvent(source, offset);
            book.postEvent(QStringLiteral("2000"), offset);
        }
    }

    return posted;
}

BusinessFigures::PostedPart BusinessFigures::postPayroll(const QString &tenantId,
                                                         const std::vector<LedgerAccount> &accounts)
{
    PostedPart posted;
    Postings book(accounts, posted);
    // Payroll, once paid: a draft has moved no money.
    for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenantId)) {
        if (p.paid_at.trimmed().isEmpty()) continue;
        const double gross = p.net_pay + p.deductions;
        if (gross <= 0.001) continue;
        book.postEvent(QStringLiteral("6200"), gross);
        book.postEvent(QStringLiteral("1010"), -p.net_pay);
        book.postEvent(QStringLiteral("2200"), p.deductions);
    }

    return posted;
}

BusinessFigures::PostedPart BusinessFigures::postJournal(const std::vector<LedgerAccount> &accounts,
                                                         const std::vector<JournalLine> &lines)
{
    PostedPart posted;
    Postings book(accounts, posted);
    for (const JournalLine &line : lines)
        book.postJournalLine(line);
    return posted;
}

} // namespace solvanta
