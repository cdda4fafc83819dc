// Account balances derived from the business records; the vault keeps no
// posting ledger. Every event reaches an account once:
//  - stock on hand is the only source of the inventory account (1200): a
//    bill booked to it (goods received) and journal lines on it (write-offs,
//    stock-takes, returns) describe stock that the count on hand already
//    values, so they are not added a second time;
//  - a credit note whose journal posts it (a customer credit note) is not
//    posted again from its document;
//  - an offset is posted once, by its journal: the part of an invoice a
//    customer credit note paid, and the part of a supplier bill a purchase
//    return set off, moved no money, so the document's own payment does not
//    post it to cash as well (it stays owed, and the journal takes it off);
//  - money paid into a customer's wallet is unearned (2400) until the wallet
//    pays for goods, which draws it down: revenue once, when spent.
// Whatever is left out this way, or posted to a code missing from the chart,
// ends in owner's equity through the closing difference, so the chart still
// balances.
#include "data/analytics/BusinessFigures.h"
#include "data/tables/BillPaymentsTable.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cmath>

namespace solvanta {

BusinessFigures::BusinessFigures(const DataContext &ctx, Catalogue &catalogue,
                                 ChartOfAccounts &chartOfAccounts, DocumentPayments &documentPayments,
                                 Payroll &payroll, TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_catalogue(catalogue),
      m_chartOfAccounts(chartOfAccounts), m_documentPayments(documentPayments), m_payroll(payroll),
      m_tillRegisters(tillRegisters), m_journalWritten(ctx.core, "journal_entries", "solvanta_written_journals")
{
}

namespace {

bool isDebitNormal(const LedgerAccount &a)
{
    return a.account_type == QLatin1String("Asset") || a.account_type == QLatin1String("COGS") ||
           a.account_type == QLatin1String("Expense");
}

// The chart with each code's position (the later account wins a shared code).
class Postings {
public:
    explicit Postings(std::vector<LedgerAccount> &accounts) : m_accounts(accounts)
    {
        for (std::size_t i = 0; i < accounts.size(); ++i)
            m_byCode.insert(accounts[i].code, i);
    }

    bool has(const QString &code) const { return m_byCode.contains(code); }

    // Adds on the account's normal side; a code outside the chart is dropped.
    void post(const QString &code, double amount)
    {
        const auto it = m_byCode.constFind(code);
        if (it != m_byCode.constEnd()) m_accounts[*it].balance += amount;
    }

    // Every source but the stock on hand: the inventory account is left out.
    void postEvent(const QString &code, double amount)
    {
        if (code != QLatin1String(kInventoryAccountCode)) post(code, amount);
    }

    // A credit on any account, whichever side is its normal one.
    void credit(const QString &code, double amount)
    {
        const auto it = m_byCode.constFind(code);
        if (it == m_byCode.constEnd() || code == QLatin1String(kInventoryAccountCode)) return;
        LedgerAccount &a = m_accounts[*it];
        a.balance += isDebitNormal(a) ? -amount : amount;
    }

    void postJournalLine(const JournalLine &line)
    {
        if (line.account_code == QLatin1String(kInventoryAccountCode)) return;
        const auto it = m_byCode.constFind(line.account_code);
        if (it == m_byCode.constEnd()) return;
        LedgerAccount &a = m_accounts[*it];
        a.balance += isDebitNormal(a) ? line.debit - line.credit : line.credit - line.debit;
    }

private:
    std::vector<LedgerAccount> &m_accounts;
    QHash<QString, std::size_t> m_byCode;
};

} // namespace

QString BusinessFigures::postingCodeForPaymentMethod(const QString &paymentMethod,
                                                     const std::vector<LedgerAccount> &accounts)
{
    const auto inChart = [&accounts](const char *code) {
        for (const LedgerAccount &a : accounts)
            if (a.code == QLatin1String(code)) return true;
        return false;
    };
    const QString m = paymentMethod.trimmed().toLower();
    const auto any = [&m](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (m.contains(QLatin1String(w))) return true;
        return false;
    };
    if (any({"mpesa", "m-pesa", "mobile"})) return QLatin1String(inChart("1020") ? "1020" : "1000");
    if (any({"bank", "card", "cheque", "check", "eft"}))
        return QLatin1String(inChart("1010") ? "1010" : "1000");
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
    static const QRegularExpression mark(QStringLiteral("\\[Credit Offset ([^:\\]]+): -([0-9]+(?:\\.[0-9]+)?)\\]"));
    for (const ExpenseBill &bill : m_tables.expenseBills.list(tenantId, QStringLiteral("bill"))) {
        auto it = mark.globalMatch(bill.notes);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (posted.contains(m.captured(1))) offsets[bill.id] += m.captured(2).toDouble();
        }
    }
    return offsets;
}

std::vector<TableStamp> BusinessFigures::balanceSourceStamps()
{
    // Every table the balances read, the settings table (collections of
    // credit notes and returns) included.
    static const char *const kSources[] = {"ledger_accounts", "journal_entries", "documents",   "document_totals",
                                           "inventory_items", "vendors",         "expenses_bills", "bill_payments",
                                           "payroll_payments", "secure_kv"};
    std::vector<TableStamp> stamps;
    for (const char *table : kSources) {
        const TableStamp s = m_tables.versions.tableStamp(table);
        if (!s.valid) return {};
        stamps.push_back(s);
    }
    return stamps;
}

std::vector<LedgerAccount> BusinessFigures::computeAccountBalances(const QString &tenantId)
{
    QMutexLocker cacheLock(&m_core.mutex());
    std::vector<TableStamp> stamps = balanceSourceStamps();
    if (!stamps.empty() && m_balancesCache.tenantId == tenantId && m_balancesCache.stamps == stamps)
        return m_balancesCache.accounts;
    std::vector<LedgerAccount> accounts = computeAccountBalancesAfresh(tenantId);
    if (!stamps.empty()) m_balancesCache = {tenantId, std::move(stamps), accounts};
    return accounts;
}

std::vector<LedgerAccount> BusinessFigures::computeAccountBalancesAfresh(const QString &tenantId)
{
    std::vector<LedgerAccount> accounts = m_chartOfAccounts.listLedgerAccounts(tenantId, true);
    if (accounts.empty()) return accounts;
    for (LedgerAccount &a : accounts)
        a.balance = a.opening_balance;
    Postings book(accounts);
    const QString equity = QLatin1String(kOwnersEquityAccountCode);

    // Opening difference.
    double opening = 0;
    for (const LedgerAccount &a : accounts)
        if (a.code != equity) opening += isDebitNormal(a) ? a.opening_balance : -a.opening_balance;
    if (std::abs(opening) > 0.005) book.post(equity, opening);

    // Journals first: their numbers tell which credit notes they already post.
    QSet<QString> journalNumbers;
    const std::vector<JournalLine> journalLines = readJournalLines(tenantId, QString(), &journalNumbers);
    QSet<QString> postedByJournal;
    std::vector<const CustomerCreditNote *> offsetNotes;
    const std::vector<CustomerCreditNote> creditNotes = m_tillRegisters.loadCustomerCreditNotes(tenantId);
    for (const CustomerCreditNote &note : creditNotes) {
        if (!note.doc_id.isEmpty() && !note.journal_number.isEmpty() &&
            journalNumbers.contains(note.journal_number)) {
            postedByJournal.insert(note.doc_id);
            if (note.settlement_mode != QLatin1String("credit_wallet") &&
                !note.linked_invoice_number.trimmed().isEmpty())
                offsetNotes.push_back(&note);
        }
    }

    // Sales documents, from the documents' running totals by kind, status and
    // payment method (kept in thousandths, in the transaction of every
    // document write), so no document is read here. Credit notes are read one
    // by one, since those their journal posts are left out.
    QHash<QString, QString> methodCodes; // payment method -> posting code
    const auto paidInto = [&](const QString &method) {
        auto it = methodCodes.constFind(method);
        if (it == methodCodes.constEnd())
            it = methodCodes.insert(method, postingCodeForPaymentMethod(method, accounts));
        return *it;
    };
    struct SalesGroup {
        QString type, status, method;
        double grand = 0, tax = 0, paid = 0, owed = 0;
    };
    std::vector<SalesGroup> groups;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT doc_type, status, payment_method, grand_total, tax_total, paid_part, "
                           "owed_part FROM document_totals WHERE tenant_id = ? AND deferred = 0 "
                           "AND status <> 'void' AND doc_type NOT IN ('quote', 'delivery_note', "
                           "'purchase_order', 'proforma_invoice', 'financial_statement', 'grn', "
                           "'credit_note');");
            q.bind(1, tenantId);
            while (q.next())
                groups.push_back({q.text(0), q.text(1), q.text(2), q.int64(3) / 1000.0, q.int64(4) / 1000.0,
                                  q.int64(5) / 1000.0, q.int64(6) / 1000.0});
        }
    }
    // Money paid into customers' wallets is held for them (2400) until the
    // wallet pays for goods: a sale paid from a wallet draws that down instead
    // of bringing money in, so revenue is counted once, when spent.
    const QString unearned = QStringLiteral("2400");
    const auto isWalletTender = [](const QString &method) {
        return method.trimmed().compare(QLatin1String("Wallet"), Qt::CaseInsensitive) == 0;
    };
    double depositTotal = 0, depositTax = 0;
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
        book.postEvent(QStringLiteral("4000"), -(depositTotal - depositTax));
        book.postEvent(QStringLiteral("2100"), -depositTax);
        book.postEvent(unearned, depositTotal);
    }
    for (const SalesGroup &g : groups) {
        if (g.status == QLatin1String("paid") || g.type == QLatin1String("receipt")) {
            if (isWalletTender(g.method))
                book.postEvent(unearned, -g.grand);
            else
                book.postEvent(paidInto(g.method), g.grand);
        } else if (g.type == QLatin1String("invoice") || g.type == QLatin1String("debit_note")) {
            book.postEvent(paidInto(g.method), g.paid);
            book.postEvent(QStringLiteral("1100"), g.owed);
        } else {
            continue;
        }
        book.postEvent(QStringLiteral("4000"), g.grand - g.tax);
        book.postEvent(QStringLiteral("2100"), g.tax);
    }
    for (const DocumentFigureRow &d : readFigureRows(
             tenantId,
             QStringLiteral("doc_type = 'credit_note' AND status <> 'void' AND deferred_schedule_id = ''"))) {
        if (postedByJournal.contains(d.id)) continue;
        book.postEvent(QStringLiteral("4000"), -(d.grand_total - d.tax_total));
        book.postEvent(QStringLiteral("2100"), -d.tax_total);
        book.postEvent(QStringLiteral("1100"), -d.grand_total);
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
        book.postEvent(paidInto(invoice.payment_method), -offset);
        book.postEvent(QStringLiteral("1100"), offset);
    }

    // What supplier returns set off on each bill: the return's journal takes
    // it off payables, so the bill's paid part does not take it from cash.
    const QHash<QString, double> offsets = billOffsets(tenantId, journalNumbers);
    QJsonArray offsetIds;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
        offsetIds.append(it.key());
    const QString offsetIdList = QString::fromUtf8(QJsonDocument(offsetIds).toJson(QJsonDocument::Compact));

    // Stock on hand, the inventory account's one source.
    double stock = 0;
    double supplierOpenings = 0;
    struct Bill {
        QString status, expenseCode, paidFromCode, method;
        double tax = 0, total = 0, paid = 0;
        QString id;
    };
    // Bills with payments on record or a set-off mark are posted one by one;
    // every other bill posts the same way from its figures alone, so those
    // are summed by their accounts and method in one aggregate read, from
    // the bills' posting index alone (in the order of the grouping). The
    // other sums over every row of a table read it in its own order ("NOT
    // INDEXED"): quicker than a lookup per row through the tenant's index.
    std::vector<Bill> bills;
    struct BillGroup {
        QString expenseCode, paidFromCode, method;
        double net = 0, tax = 0, paid = 0, unpaid = 0;
    };
    std::vector<BillGroup> billGroups;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery q(m_tables.reads, "SELECT TOTAL(stock_qty * cost_price) FROM inventory_items NOT INDEXED WHERE tenant_id = ? "
                           "AND is_active = 1 AND track_inventory = 1 AND stock_qty > 0 "
                           "AND cost_price > 0;");
            q.bind(1, tenantId);
            if (q.next()) stock = q.real(0);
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
            // above 0.001 as there.
            ReadQuery g(m_tables.reads,
                        "SELECT expense_account_code, paid_from_account_code, payment_method, "
                        "TOTAL(total_amount - tax_amount), TOTAL(CASE WHEN ABS(tax_amount) > 0.001 THEN tax_amount END), "
                        "TOTAL(CASE WHEN paid > 0.001 THEN paid END), "
                        "TOTAL(CASE WHEN total_amount - paid > 0.001 THEN total_amount - paid END) "
                        "FROM (SELECT expense_account_code, paid_from_account_code, payment_method, tax_amount, "
                        "total_amount, CASE WHEN status = 'paid' THEN total_amount "
                        "ELSE MIN(total_amount, MAX(amount_paid, 0)) END AS paid FROM expenses_bills "
                        "WHERE tenant_id = ?1 AND status <> 'void' AND id NOT IN (SELECT bill_id FROM "
                        "bill_payments WHERE tenant_id = ?1) AND id NOT IN (SELECT value FROM json_each(?2))) "
                        "GROUP BY expense_account_code, paid_from_account_code, payment_method;");
            g.bind(1, tenantId).bind(2, offsetIdList);
            while (g.next())
                billGroups.push_back({g.text(0), g.text(1), g.text(2), g.real(3), g.real(4), g.real(5), g.real(6)});
        }
    }
    if (stock > 0.001) {
        book.post(QLatin1String(kInventoryAccountCode), stock);
        book.post(equity, stock);
    }

    // Suppliers' opening balances.
    book.post(QStringLiteral("2000"), supplierOpenings);
    book.post(equity, -supplierOpenings);

    for (const BillGroup &g : billGroups) {
        book.postEvent(book.has(g.expenseCode) ? g.expenseCode : QStringLiteral("6000"), g.net);
        book.postEvent(QStringLiteral("2100"), -g.tax);
        book.postEvent(book.has(g.paidFromCode) ? g.paidFromCode : paidInto(g.method), -g.paid);
        book.postEvent(QStringLiteral("2000"), g.unpaid);
    }

    // Expenses and bills. A bill's payments on record each leave their own
    // account (a return's set-off leaves payables, 2000); what the bill
    // counts as paid beyond them left the bill's paying account.
    const QHash<QString, std::vector<BillPayment>> payments = BillPaymentsTable(m_core).byBill(tenantId);
    for (const Bill &b : bills) {
        const QString expense = book.has(b.expenseCode) ? b.expenseCode : QStringLiteral("6000");
        book.postEvent(expense, b.total - b.tax);
        if (std::abs(b.tax) > 0.001) book.postEvent(QStringLiteral("2100"), -b.tax);
        const double paid =
            b.status == QLatin1String("paid") ? b.total : std::min(b.total, std::max(b.paid, 0.0));
        const QString source = book.has(b.paidFromCode) ? b.paidFromCode : paidInto(b.method);
        double recorded = 0, setOff = 0;
        const auto rows = payments.constFind(b.id);
        if (rows != payments.constEnd()) {
            for (const BillPayment &p : *rows) {
                const double part = std::min(p.amount, paid - recorded);
                if (!(part > 0.001)) continue;
                recorded += part;
                if (p.account_code == QLatin1String("2000")) setOff += part;
                book.credit(book.has(p.account_code) ? p.account_code : paidInto(p.payment_method), part);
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

    // Payroll, of every status.
    for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenantId)) {
        const double gross = p.net_pay + p.deductions;
        if (gross <= 0.001) continue;
        book.postEvent(QStringLiteral("6200"), gross);
        book.postEvent(QStringLiteral("1010"), -p.net_pay);
        book.postEvent(QStringLiteral("2200"), p.deductions);
    }

    for (const JournalLine &line : journalLines)
        book.postJournalLine(line);

    // Closing difference.
    double difference = 0;
    for (const LedgerAccount &a : accounts)
        difference += isDebitNormal(a) ? a.balance : -a.balance;
    if (std::abs(difference) > 0.0001) book.post(equity, difference);
    // Sums of many postings leave binary residues: an account settled to the
    // cent (a loan repaid in instalments) reads exactly 0, never "-0.00".
    for (LedgerAccount &a : accounts)
        if (std::abs(a.balance) < 0.005) a.balance = 0;
    return accounts;
}

} // namespace solvanta
