// QuickBooks Desktop IIF: tab-separated sections named by "!" header lines;
// lists become records, TRNS/SPL groups become documents, bills or journals.
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/DelimitedText.h"
#include "services/interchange/DocumentMark.h"
#include "services/interchange/ImportRules.h"

#include "records/BookRules.h"
#include "records/LedgerAccounts.h"
#include "data/ports/ShiftPort.h"
#include "vault/VaultCore.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

using Columns = QHash<QString, int>;
using Record = QHash<QString, QString>;

Record recordFromRow(const QHash<QString, Columns> &headers, const QString &section, const QStringList &cells)
{
    Record record;
    const auto it = headers.constFind(section);
    if (it == headers.constEnd()) return record;
    for (auto c = it->constBegin(); c != it->constEnd(); ++c)
        if (c.value() >= 0 && c.value() < cells.size()) record.insert(c.key(), spreadsheetTextAsWritten(cells.at(c.value()).trimmed()));
    return record;
}

// The product field an INVITEM column feeds (0 for none).
unsigned iifItemField(const QString &column)
{
    if (column == QLatin1String("NAME")) return ImportItemField::Sku | ImportItemField::Name;
    if (column == QLatin1String("DESC")) return ImportItemField::Name;
    if (column == QLatin1String("PRICE")) return ImportItemField::Price;
    if (column == QLatin1String("COST")) return ImportItemField::Cost;
    if (column == QLatin1String("QNTY")) return ImportItemField::Stock;
    if (column == QLatin1String("REORDERPT")) return ImportItemField::LowStock;
    if (column == QLatin1String("TAXABLE")) return ImportItemField::Tax;
    if (column == QLatin1String("INVITEMTYPE")) return ImportItemField::Type;
    return 0;
}

// The column's value when the line has it (even empty), else the fallback's.
QString valueOr(const Record &r, const char *column, const char *fallback)
{
    const auto it = r.constFind(QLatin1String(column));
    return it != r.constEnd() ? *it : r.value(QLatin1String(fallback));
}

// How far a transaction's debits and credits may differ (binary residue of
// amounts written to the cent).
constexpr double kIifBalanceTolerance = 0.005 + 1e-9;

QString fileLabel(const QString &fileName) { return fileName.isEmpty() ? QStringLiteral("IIF file") : fileName; }

// Amounts of one line or transaction; the first that cannot be read makes
// it an error, named with its column and the line it stands on.
struct LineAmounts {
    QString problem;
    int line = 0;
    // The column `column` of `r`, or `fallback` when the line lacks it.
    double read(const Record &r, const char *column, int lineNumber = 0, const char *fallback = nullptr)
    {
        const char *used = fallback && !r.contains(QLatin1String(column)) ? fallback : column;
        bool ok = true;
        QString why;
        const double v = parseImportAmount(r.value(QLatin1String(used)), &ok, &why);
        if (!ok && problem.isEmpty()) {
            problem = QStringLiteral("%1, in column %2").arg(why, QLatin1String(used));
            line = lineNumber;
        }
        return v;
    }
};

// What a split's account is when it is on the same side as its TRNS line: a
// further tender of a sale or bill (cash, bank, mobile money), or what is
// owed on it (receivables, payables), as this program's own export writes a
// split tender or a part payment. By the file's account list, else by name.
struct Settlement {
    bool is = false;
    bool owed = false; // receivables or payables, not money
    QString code;      // the money account's code, when it is money
};

Settlement settlementAccount(const AccountingImportBundle &bundle, const QString &name)
{
    const QString key = name.trimmed();
    Settlement s;
    if (key.isEmpty()) return s;
    for (const LedgerAccount &a : bundle.accounts) {
        if (a.name.compare(key, Qt::CaseInsensitive) != 0) continue;
        s.owed = a.sub_type == QLatin1String("AccountsReceivable") || a.sub_type == QLatin1String("AccountsPayable");
        s.is = s.owed || a.sub_type == QLatin1String("Cash") || a.sub_type == QLatin1String("Bank") ||
               a.sub_type == QLatin1String("MobileMoney");
        if (s.is && !s.owed) s.code = a.code;
        return s;
    }
    const QString n = key.toLower();
    const auto any = [&n](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (n.contains(QLatin1String(w))) return true;
        return false;
    };
    if (any({"receivable", "payable"})) {
        s.is = s.owed = true;
    } else if (any({"m-pesa", "mpesa", "mobile money"})) {
        s.is = true;
        s.code = QStringLiteral("1020");
    } else if (any({"bank", "checking"})) {
        s.is = true;
        s.code = QStringLiteral("1010");
    } else if (any({"cash"})) {
        s.is = true;
        s.code = QStringLiteral("1000");
    }
    return s;
}

QString methodForMoneyCode(const QString &code, const QString &fallback)
{
    if (code == QLatin1String("1020")) return QStringLiteral("M-Pesa");
    if (code == QLatin1String("1000")) return QStringLiteral("Cash");
    if (code == QLatin1String("1010")) return QStringLiteral("Bank Transfer");
    return fallback;
}

// The file's own account of that name (letter case ignored), or null.
const LedgerAccount *listedAccount(const AccountingImportBundle &bundle, const QString &name)
{
    const QString key = name.trimmed();
    if (key.isEmpty()) return nullptr;
    for (const LedgerAccount &a : bundle.accounts)
        if (a.name.compare(key, Qt::CaseInsensitive) == 0) return &a;
    return nullptr;
}

// What a line of a sale or credit memo moves, by its account: money of a
// tender, what the customer owes, tax, money held for the customer, the
// cost of goods sold, the stock, or else revenue.
enum class SaleLeg { Money, Owed, Tax, Held, Cost, Stock, Revenue };

SaleLeg saleLegOf(const AccountingImportBundle &bundle, const QString &account, QString *moneyCode)
{
    const LedgerAccount *a = listedAccount(bundle, account);
    const QString code = a ? a->code : QString();
    const QString sub = a ? a->sub_type : QString();
    const QString n = account.toLower();
    // Tax first: a "VAT Payable" is no supplier's payable.
    if (code == QLatin1String("2100") || sub == QLatin1String("TaxPayable") || n.contains(QLatin1String("tax")) ||
        n.contains(QLatin1String("vat")))
        return SaleLeg::Tax;
    const Settlement settles = settlementAccount(bundle, account);
    if (settles.is && !settles.owed) {
        *moneyCode = settles.code;
        return SaleLeg::Money;
    }
    if (settles.is) return SaleLeg::Owed;
    if (code == QLatin1String("2400") || sub == QLatin1String("DeferredRevenue") ||
        n.contains(QLatin1String("unearned")))
        return SaleLeg::Held;
    if (code == QLatin1String("5000") || (a && a->account_type == QLatin1String("COGS")) ||
        n.contains(QLatin1String("cost of goods")))
        return SaleLeg::Cost;
    if (code == QLatin1String("1200") || sub == QLatin1String("Inventory") || n.contains(QLatin1String("inventory")))
        return SaleLeg::Stock;
    return SaleLeg::Revenue;
}

// The code a journal line takes: the file's own account's, else the one its
// name suggests.
void codeLinesFromList(const AccountingImportBundle &bundle, JournalEntry &j)
{
    for (JournalLine &l : j.lines)
        if (const LedgerAccount *a = listedAccount(bundle, l.account_name); a && !a->code.trimmed().isEmpty())
            l.account_code = a->code.trimmed();
}

// Whether a document's mark agrees with the IIF type it came under: an
// invoice is a sale still owed, a cash sale one settled when made, a credit
// memo a credit note.
bool markFitsSale(const DocumentMark &mark, const QString &type)
{
    const BookRole role = bookRole(mark.docType, mark.status, false);
    const bool settled = isSettledSale(mark.docType, mark.status);
    if (type == QLatin1String("CREDIT MEMO")) return role == BookRole::CreditNote;
    if (role != BookRole::Sale) return false;
    if (type == QLatin1String("INVOICE"))
        return !settled && (mark.docType == QLatin1String("invoice") || mark.docType == QLatin1String("debit_note"));
    return settled;
}

// Whether a bill's mark agrees with the IIF type it came under: a bill is
// one still owed; a cheque, card or expense is an expense or a paid bill.
bool billMarkFits(const BillMark &mark, const QString &type)
{
    const bool bill = mark.recordType == QLatin1String("bill");
    if (!bill && mark.recordType != QLatin1String("expense")) return false;
    if (mark.status == QLatin1String("void")) return false;
    if (type == QLatin1String("BILL")) return bill && mark.status != QLatin1String("paid");
    return !bill || mark.status == QLatin1String("paid");
}

bool listedCode(const AccountingImportBundle &bundle, const QString &code)
{
    for (const LedgerAccount &a : bundle.accounts)
        if (a.code.trimmed() == code) return true;
    return false;
}

// The tender a money or held line of a sale came by: the one the line names
// (our own export writes it as the line's PAYMETH) where that tender's money
// is on the line's account (a card's comes in on the bank as a transfer's
// does; a deposit drawn is held money as a wallet is), else the one the
// account suggests.
QString tenderOfLeg(const AccountingImportBundle &bundle, SaleLeg leg, const QString &moneyCode, const QString &named)
{
    const bool usable = !named.isEmpty() && !isSplitTender(named);
    if (leg == SaleLeg::Held)
        return usable && (drawsHeldMoney(named) || refundsToWallet(named)) ? named : QStringLiteral("Wallet");
    // The account the books take the tender's money to: the one its name
    // gives, or the cash drawer where the chart lacks that one.
    if (usable && nonMoneyTenderAccount(named).isEmpty() && !refundsToAccount(named)) {
        QString code = ledgerCodeForPaymentMethod(named);
        if (!listedCode(bundle, code)) code = QStringLiteral("1000");
        if (code == moneyCode) return named;
    }
    return methodForMoneyCode(moneyCode, QStringLiteral("Bank Transfer"));
}

// A sale, invoice or credit memo: the TRNS line's side carries what came in
// (each tender's money, what is owed, a wallet drawn, goods traded in) or,
// for a credit memo, where the refund went; the other side carries revenue
// (the items), output tax and a refundable deposit held (for a credit memo:
// handed back). The cost of goods sold or returned, moved between the cost
// and stock accounts, comes in as a journal of its own beside the document.
void readIifSale(AccountingImportBundle &bundle, const QString &type, const Record &trns, const QList<Record> &splits,
                 double signedTotal, const std::vector<double> &amounts, const std::vector<double> &quantities,
                 const std::vector<double> &prices, const QString &date, const QString &currency,
                 const QString &fileName, int lineNumber)
{
    const bool creditMemo = type == QLatin1String("CREDIT MEMO");
    const bool invoice = type == QLatin1String("INVOICE");
    const QString docnum = trns.value(QStringLiteral("DOCNUM"));
    const QString name = trns.value(QStringLiteral("NAME"));
    QString memo = trns.value(QStringLiteral("MEMO"));
    // Our own export says what the document was; taken only where it tells
    // the same story as the transaction's type, so the books come out alike
    // (else the memo stays whole).
    DocumentMark mark;
    QString unmarked = memo;
    const bool marked = takeDocumentMark(&unmarked, &mark) && markFitsSale(mark, type);
    if (marked) memo = unmarked;
    FinancialDocument d;
    d.id = d.local_uuid = VaultCore::newUuid();
    d.doc_type = creditMemo ? QStringLiteral("credit_note") : invoice ? QStringLiteral("invoice") : QStringLiteral("receipt");
    d.doc_number = docnum;
    if (d.doc_number.isEmpty()) {
        d.doc_number = QStringLiteral("QB-%1-%2")
                           .arg(creditMemo ? QStringLiteral("CN") : invoice ? QStringLiteral("INV") : QStringLiteral("RCP"))
                           .arg(bundle.documents.size() + 1001);
        bundle.madeUpNumbers.insert(d.id);
    }
    d.status = invoice ? QStringLiteral("sent") : creditMemo ? QStringLiteral("issued") : QStringLiteral("paid");
    d.currency = currency;
    d.customer_name = name.isEmpty() ? QStringLiteral("QuickBooks Customer") : name;
    d.payment_method = QStringLiteral("Bank Transfer");
    d.notes = memo;
    d.created_at = date + QStringLiteral("T10:00:00Z");

    // The tenders in the order met, by method.
    QStringList methods;
    QHash<QString, double> tendered;
    const auto tender = [&](const QString &method, double amount) {
        if (!tendered.contains(method)) methods.append(method);
        tendered[method] += amount;
    };
    double owed = 0, tax = 0, held = 0, lineSum = 0, discount = 0;
    // The item each line names, and the cost splits that name an item (our
    // own export writes the cost a product line), given to their lines below.
    QStringList lineItems;
    struct ItemCost {
        QString item;
        double amount = 0;
    };
    std::vector<ItemCost> itemCosts;
    std::vector<std::pair<QString, double>> setOffs; // note number, what it paid
    bool depositHeld = false; // the held money is a deposit, by our own export's word
    const double side = signedTotal < 0 ? -1.0 : 1.0;
    // What arrives on the TRNS line's side, by the kind of its account.
    const auto settle = [&](SaleLeg leg, const QString &moneyCode, double a, const QString &named) {
        switch (leg) {
        case SaleLeg::Money:
            tender(tenderOfLeg(bundle, leg, moneyCode, named), a);
            return true;
        case SaleLeg::Owed: owed += a; return true;
        case SaleLeg::Held:
            tender(tenderOfLeg(bundle, leg, QString(), named), a);
            return true;
        case SaleLeg::Stock:
            if (creditMemo) return false;
            tender(QString::fromLatin1(kTradeInTender), a);
            return true;
        default: return false;
        }
    };
    {
        QString code;
        const SaleLeg leg = saleLegOf(bundle, trns.value(QStringLiteral("ACCNT")), &code);
        // A TRNS account the file does not make money of: a sale's takings
        // (as QuickBooks' undeposited funds), else what is owed.
        if (!settle(leg, code, std::abs(signedTotal), trns.value(QStringLiteral("PAYMETH")).trimmed())) {
            if (invoice || creditMemo)
                owed += std::abs(signedTotal);
            else
                tender(d.payment_method, std::abs(signedTotal));
        }
    }
    JournalEntry cost;
    // A receipt paid ahead (our own export's word, on its held split): the
    // document posts nothing, its journal holds the money until earned, as
    // the books it came from did.
    bool paidAhead = false;
    QString heldLine; // the name of the line that holds the money, as the held split gives it
    for (const Record &s : splits)
        if (!creditMemo && isHeldMemo(s.value(QStringLiteral("MEMO")), kPaidAheadMemo, &heldLine)) paidAhead = true;
    JournalEntry ahead;
    if (paidAhead) addIifJournalLine(ahead, signedTotal, trns.value(QStringLiteral("ACCNT")), QString());
    QString aheadAccount;
    for (int i = 0; i < splits.size(); ++i) {
        const Record &s = splits.at(i);
        const double signedAmount = amounts[std::size_t(i)];
        const double a = std::abs(signedAmount);
        const QString account = s.value(QStringLiteral("ACCNT"));
        const QString item = s.value(QStringLiteral("INVITEM")).trimmed();
        QString code;
        const SaleLeg leg = saleLegOf(bundle, account, &code);
        // A line of nothing is a line of the document still where it names
        // an item or a quantity (a make-good spot billed at 0.00); any other
        // split of 0 moves nothing.
        if (a <= 0.001) {
            const double qty = std::abs(quantities[std::size_t(i)]);
            if (leg != SaleLeg::Revenue || (item.isEmpty() && (qty <= 0.001 || std::abs(qty - 1) <= 0.001))) continue;
        }
        const bool sameSide = signedAmount * side > 0;
        if (paidAhead && (leg == SaleLeg::Money || (leg == SaleLeg::Held && !sameSide))) {
            addIifJournalLine(ahead, signedAmount, account, s.value(QStringLiteral("MEMO")));
            if (leg == SaleLeg::Money)
                tender(tenderOfLeg(bundle, leg, code, s.value(QStringLiteral("PAYMETH")).trimmed()), a);
            else if (const LedgerAccount *listed = listedAccount(bundle, account); listed && aheadAccount.isEmpty())
                aheadAccount = listed->code.trimmed();
            continue;
        }
        if (leg == SaleLeg::Cost || (leg == SaleLeg::Stock && !(sameSide && !creditMemo))) {
            addIifJournalLine(cost, signedAmount, account, s.value(QStringLiteral("MEMO")));
            if (leg == SaleLeg::Cost && !item.isEmpty()) itemCosts.push_back({item, a});
            continue;
        }
        // What a credit note paid on the invoice, still owed until the
        // note's own transaction takes it off.
        if (QString note; sameSide && leg == SaleLeg::Owed && !creditMemo &&
                          isHeldMemo(s.value(QStringLiteral("MEMO")), kSetOffByCreditNoteMemo, &note) &&
                          !note.isEmpty()) {
            owed += a;
            setOffs.emplace_back(note, a);
            continue;
        }
        if (sameSide && settle(leg, code, a, s.value(QStringLiteral("PAYMETH")).trimmed())) continue;
        if (!sameSide) {
            // Money or what is owed given back on the other side: a set-off
            // against a credit note, which takes it off the tender.
            if (leg == SaleLeg::Money) {
                tender(tenderOfLeg(bundle, leg, code, s.value(QStringLiteral("PAYMETH")).trimmed()), -a);
                continue;
            }
            if (leg == SaleLeg::Owed) {
                owed -= a;
                continue;
            }
            if (leg == SaleLeg::Tax) {
                tax += a;
                continue;
            }
            if (leg == SaleLeg::Held) {
                held += a;
                if (isHeldMemo(s.value(QStringLiteral("MEMO")), kDepositHeldMemo, &heldLine)) depositHeld = true;
                else isHeldMemo(s.value(QStringLiteral("MEMO")), kDepositReturnedMemo, &heldLine);
                continue;
            }
        } else if (leg == SaleLeg::Tax) {
            tax -= a;
            continue;
        } else if (leg == SaleLeg::Revenue) {
            // Revenue given back on the takings' side: a discount on the whole.
            discount += a;
            continue;
        }
        DocumentLineItem line;
        line.name = s.value(QStringLiteral("MEMO"));
        if (line.name.isEmpty()) line.name = item;
        if (line.name.isEmpty()) line.name = QStringLiteral("Imported QuickBooks Item");
        line.unit = QStringLiteral("pcs");
        const double qty = std::abs(quantities[std::size_t(i)]);
        line.qty = qty > 0.001 ? qty : 1;
        const double price = std::abs(prices[std::size_t(i)]);
        line.unit_price = price > 0.001 || a <= 0.001 ? price : a / line.qty;
        // An amount below quantity times price is the line's discount.
        const double gross = line.qty * line.unit_price;
        if (gross > a + 0.005) line.discount_percent = (1.0 - a / gross) * 100.0;
        line.tax_rate = 0;
        d.line_items.append(line);
        lineItems.append(item);
        lineSum += a;
    }
    // Each item's cost to the first line of that item not yet costed.
    for (const ItemCost &c : itemCosts)
        for (int l = 0; l < lineItems.size(); ++l)
            if (lineItems.at(l).compare(c.item, Qt::CaseInsensitive) == 0 && !(d.line_items[l].unit_cost > 0) &&
                d.line_items[l].qty > 0.001) {
                d.line_items[l].unit_cost = c.amount / d.line_items[l].qty;
                break;
            }
    double paid = 0, total = owed;
    for (const QString &m : methods) total += tendered.value(m);
    for (const QString &m : methods)
        if (tendered.value(m) > 0.001) paid += tendered.value(m);
    d.tax_total = tax;
    QJsonObject meta;
    const bool walletTopUp = !creditMemo && !depositHeld && d.line_items.isEmpty() && tax <= 0.001 && held > 0.001;
    if (walletTopUp) {
        meta.insert(QStringLiteral("wallet_deposit"), true);
    } else if (held > 0.001) {
        meta.insert(QLatin1String(creditMemo ? kDepositReturnedKey : kDepositHeldKey), held);
        DocumentLineItem line;
        line.name = !heldLine.isEmpty() ? heldLine
                    : creditMemo          ? QString::fromLatin1(kDepositReturnedMemo)
                                          : QString::fromLatin1(kDepositHeldMemo);
        line.unit = QStringLiteral("pcs");
        line.qty = 1;
        line.unit_price = held;
        line.tax_rate = 0;
        d.line_items.append(line);
        lineSum += held;
    }
    // Where the money came in, or a credit memo's refund went.
    QStringList paidBy;
    for (const QString &m : methods)
        if (tendered.value(m) > 0.001) paidBy.append(m);
    if (creditMemo) {
        if (!paidBy.isEmpty()) meta.insert(QStringLiteral("refund_method"), paidBy.first());
        else if (owed > 0.001) meta.insert(QStringLiteral("refund_method"), QStringLiteral("Credit Account"));
        if (!paidBy.isEmpty()) d.payment_method = paidBy.first();
    } else if (paidBy.size() == 1) {
        d.payment_method = paidBy.first();
    } else if (paidBy.size() > 1) {
        d.payment_method = QStringLiteral("Split");
        QJsonArray legs;
        for (const QString &m : paidBy)
            legs.append(QJsonObject{{QStringLiteral("method"), m}, {QStringLiteral("amount"), tendered.value(m)}});
        meta.insert(QStringLiteral("split_tenders"), legs);
    }
    // A credit note's set-off is among the invoice's payments, under the
    // tender the program records it by, as when the note was issued.
    QJsonArray setOffHistory;
    for (const auto &[note, amount] : setOffs) {
        paid += amount;
        setOffHistory.append(QJsonObject{{QStringLiteral("amount"), amount},
                                         {QStringLiteral("method"), QString::fromLatin1(kCreditNoteSetOffTender)},
                                         {QStringLiteral("reference"), note},
                                         {QStringLiteral("paid_at"), d.created_at}});
    }
    if (invoice && paid > 0.001 && total > 0.001) {
        d.status = paid + 0.005 >= total ? QStringLiteral("paid") : QStringLiteral("partial");
        meta.insert(QStringLiteral("amount_paid"), std::min(paid, total));
    }
    if (!setOffHistory.isEmpty()) {
        meta.insert(QStringLiteral("payment_history"), setOffHistory);
        meta.insert(QStringLiteral("payment_reference"), setOffs.back().first);
    }
    // A credit memo's own tender is its document's (where its refund went is
    // its refund method), as is that of a sale nothing has been paid on yet:
    // the TRNS line's PAYMETH.
    const QString named = trns.value(QStringLiteral("PAYMETH")).trimmed();
    if (!named.isEmpty() && !isSplitTender(named) && (creditMemo || (paidBy.isEmpty() && owed > 0.001)))
        d.payment_method = named;
    // The member who made the sale (REP), as the sale keeps it.
    if (const QString seller = trns.value(QStringLiteral("REP")).trimmed(); !seller.isEmpty())
        meta.insert(QLatin1String(kSaleCashierNameKey), seller);
    if (paidAhead) {
        meta = QJsonObject{{QStringLiteral("deferred_schedule_id"), VaultCore::newUuid()},
                           {QStringLiteral("unearned_liability_account"),
                            aheadAccount.isEmpty() ? QString::fromLatin1(kHeldForCustomersAccountCode) : aheadAccount}};
        if (const QString seller = trns.value(QStringLiteral("REP")).trimmed(); !seller.isEmpty())
            meta.insert(QLatin1String(kSaleCashierNameKey), seller);
    }
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    if (marked) {
        d.doc_type = mark.docType;
        d.status = mark.status;
        d.created_at = mark.createdAt;
    }
    if (!d.line_items.isEmpty()) {
        d.subtotal = lineSum;
        d.discount_amt = discount;
        d.grand_total = total > 0.001 ? total : lineSum - discount + tax;
    } else if (total > 0.001) {
        DocumentLineItem line;
        line.name = !heldLine.isEmpty() ? heldLine : memo.isEmpty() ? QStringLiteral("QuickBooks Sales Entry") : memo;
        line.qty = 1;
        line.unit_price = total;
        line.tax_rate = 0;
        line.unit = QStringLiteral("pcs");
        d.line_items = {line};
        d.subtotal = d.grand_total = total;
    } else {
        d.subtotal = 0;
        d.grand_total = tax;
        // A document of nothing is kept when our own export wrote it: it is
        // a document of the books all the same (a campaign that aired no
        // spot is billed 0.00).
        if (d.grand_total <= 0.001 && cost.lines.isEmpty() && !marked) return;
    }
    if (paidAhead) {
        codeLinesFromList(bundle, ahead);
        ahead.id = VaultCore::newUuid();
        ahead.entry_number = d.doc_number + QStringLiteral("-HELD");
        if (bundle.madeUpNumbers.contains(d.id)) bundle.madeUpNumbers.insert(ahead.id);
        ahead.entry_date = date;
        ahead.memo = QStringLiteral("Paid ahead, held until earned, ") + d.doc_number;
        ahead.source = QStringLiteral("quickbooks_import");
        if (ahead.lines.size() < 2 || std::abs(ahead.total_debit - ahead.total_credit) > kIifBalanceTolerance) {
            bundle.errors.append(QStringLiteral("%1, transaction at line %2: the money paid ahead does not balance "
                                                "with what is held; the transaction was not imported.")
                                     .arg(fileLabel(fileName))
                                     .arg(lineNumber));
            return;
        }
    }
    if (d.grand_total > 0.001 || marked) {
        bundle.documents.push_back(d);
        for (const auto &[note, amount] : setOffs) bundle.creditNoteSetOffs.push_back({d.id, note, amount});
        if (std::any_of(lineItems.cbegin(), lineItems.cend(), [](const QString &i) { return !i.isEmpty(); })) {
            lineItems.resize(d.line_items.size()); // a deposit's line names no item
            bundle.lineItems.insert(d.id, {lineItems, QString()});
        }
    }
    if (paidAhead) bundle.journals.push_back(ahead);
    if (!cost.lines.isEmpty()) {
        codeLinesFromList(bundle, cost);
        cost.id = VaultCore::newUuid();
        cost.entry_number = d.doc_number + QStringLiteral("-COST");
        if (bundle.madeUpNumbers.contains(d.id)) bundle.madeUpNumbers.insert(cost.id);
        cost.entry_date = date;
        cost.memo = (creditMemo ? QStringLiteral("Goods returned to stock, ") : QStringLiteral("Cost of goods sold, ")) +
                    d.doc_number;
        cost.source = QStringLiteral("quickbooks_import");
        if (cost.lines.size() < 2 || std::abs(cost.total_debit - cost.total_credit) > kIifBalanceTolerance) {
            bundle.errors.append(QStringLiteral("%1, transaction at line %2: its cost of goods does not balance "
                                                "between the cost and stock accounts; the transaction was not "
                                                "imported.")
                                     .arg(fileLabel(fileName))
                                     .arg(lineNumber));
            return;
        }
        bundle.journals.push_back(cost);
        if (const auto it = bundle.lineItems.find(d.id); it != bundle.lineItems.end()) it->costJournalId = cost.id;
    }
}

} // namespace

void readIifText(const QString &text, const QString &currency, AccountingImportBundle &bundle,
                 const QString &fileName)
{
    bundle.addSourceKind(QStringLiteral("QuickBooks Desktop (.IIF)"));
    // Every line break counts, blank lines too, so a message names the line
    // an editor shows.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QHash<QString, Columns> headers;
    IifTransactionGroup group;
    int accountCounter = 1;
    const QStringList lines = text.split(lineBreaks);
    auto lineError = [&](int number, const QString &problem) {
        bundle.errors.append(
            QStringLiteral("%1, line %2: %3; the line was not imported.").arg(fileLabel(fileName)).arg(number).arg(problem));
    };
    // A transaction without its ENDTRNS is refused, not imported as far as
    // it goes: its last lines may be missing.
    auto unclosed = [&](IifTransactionGroup &open) {
        bundle.errors.append(QStringLiteral("%1, line %2: the transaction starting here has no ENDTRNS.")
                                 .arg(fileLabel(fileName))
                                 .arg(open.line));
        open = IifTransactionGroup{};
    };

    const ImportBundleMark before(bundle);
    for (int n = 0; n < lines.size(); ++n) {
        if (lines.at(n).trimmed().isEmpty()) continue;
        const QStringList cells = lines.at(n).split(QLatin1Char('\t'));
        const QString key = cells.first().trimmed().toUpper();
        const int lineNumber = n + 1;
        // A cell longer than a spreadsheet's refuses the file, as in a CSV
        // file: nothing of a file read only in part is kept.
        for (const QString &cell : cells) {
            if (QStringView(cell).trimmed().size() <= kImportCellCharacters) continue;
            before.rollBack(bundle);
            bundle.errors.append(overlongCellRefusal(fileLabel(fileName), lineNumber));
            return;
        }
        if (key.startsWith(QLatin1Char('!'))) {
            if (key == QLatin1String("!ENDTRNS")) continue;
            Columns columns;
            for (int p = 1; p < cells.size(); ++p) columns.insert(cells.at(p).trimmed().toUpper(), p);
            headers.insert(key.mid(1), columns);
            if (key == QLatin1String("!INVITEM")) {
                for (int p = 1; p < cells.size(); ++p) {
                    const QString heading = cells.at(p).trimmed();
                    if (!heading.isEmpty()) bundle.itemColumns.push_back({heading, iifItemField(heading.toUpper())});
                }
            }
        } else if (key == QLatin1String("ENDTRNS")) {
            if (group.open) {
                flushIifTransaction(group, bundle, currency, fileName);
                group = IifTransactionGroup{};
            } else {
                lineError(lineNumber, QStringLiteral("ENDTRNS closes no transaction"));
            }
        } else if (key == QLatin1String("TRNS")) {
            // A transaction is closed by ENDTRNS before the next begins; one
            // left open is not guessed at.
            if (group.open) unclosed(group);
            if (!headers.contains(QStringLiteral("TRNS")))
                lineError(lineNumber, QStringLiteral("a TRNS line before any !TRNS header names its columns"));
            group.open = true;
            group.trns = recordFromRow(headers, QStringLiteral("TRNS"), cells);
            group.splits.clear();
            group.splitLines.clear();
            group.line = lineNumber;
        } else if (key == QLatin1String("SPL")) {
            if (group.open && !headers.contains(QStringLiteral("SPL")))
                lineError(lineNumber, QStringLiteral("an SPL line before any !SPL header names its columns"));
            else if (group.open) {
                group.splits.append(recordFromRow(headers, QStringLiteral("SPL"), cells));
                group.splitLines.append(lineNumber);
            } else
                lineError(lineNumber, QStringLiteral("a split line outside a transaction (no TRNS line before it)"));
        } else if (key == QLatin1String("ACCNT")) {
            const Record r = recordFromRow(headers, QStringLiteral("ACCNT"), cells);
            const QString name = r.value(QStringLiteral("NAME"));
            if (name.isEmpty()) continue;
            LineAmounts amounts;
            const double balance = amounts.read(r, "OBAMOUNT", lineNumber, "BALANCE");
            if (!amounts.problem.isEmpty()) {
                lineError(lineNumber, amounts.problem);
                continue;
            }
            const LedgerAccountClass cls = classifyAccountType(r.value(QStringLiteral("ACCNTTYPE")),
                                                               r.value(QStringLiteral("DESC")));
            LedgerAccount a;
            a.account_type = cls.accountType;
            a.sub_type = cls.subType;
            a.code = r.value(QStringLiteral("ACCNUM"));
            if (a.code.isEmpty()) a.code = cls.codePrefix + QString::number(accountCounter++);
            a.name = name;
            a.id = VaultCore::newUuid();
            a.currency = currency;
            a.opening_balance = balance;
            a.is_active = true;
            a.is_system = false;
            bundle.accounts.push_back(a);
        } else if (key == QLatin1String("CUST")) {
            const Record r = recordFromRow(headers, QStringLiteral("CUST"), cells);
            Customer c;
            c.name = r.value(QStringLiteral("COMPANYNAME"));
            if (c.name.isEmpty()) c.name = r.value(QStringLiteral("NAME"));
            if (c.name.isEmpty()) continue;
            c.id = VaultCore::newUuid();
            c.phone = valueOr(r, "PHONE1", "BADDR3");
            c.email = r.value(QStringLiteral("EMAIL"));
            c.tax_id = valueOr(r, "RESALENUM", "TAXITEM");
            bundle.customers.push_back(c);
        } else if (key == QLatin1String("VEND")) {
            const Record r = recordFromRow(headers, QStringLiteral("VEND"), cells);
            Vendor v;
            v.name = r.value(QStringLiteral("PRINTAS"));
            if (v.name.isEmpty()) v.name = r.value(QStringLiteral("NAME"));
            if (v.name.isEmpty()) continue;
            LineAmounts amounts;
            const double balance = amounts.read(r, "OBAMOUNT", lineNumber, "BALANCE");
            if (!amounts.problem.isEmpty()) {
                lineError(lineNumber, amounts.problem);
                continue;
            }
            v.id = VaultCore::newUuid();
            v.contact_person = r.value(QStringLiteral("CONT1"));
            v.phone = r.value(QStringLiteral("PHONE1"));
            v.email = r.value(QStringLiteral("EMAIL"));
            v.tax_id = r.value(QStringLiteral("TAXID"));
            const QString terms = r.value(QStringLiteral("TERMS"));
            v.payment_terms = terms.isEmpty() ? QStringLiteral("Net 30") : terms;
            v.opening_balance = balance;
            bundle.vendors.push_back(v);
        } else if (key == QLatin1String("INVITEM")) {
            const Record r = recordFromRow(headers, QStringLiteral("INVITEM"), cells);
            const QString type = r.value(QStringLiteral("INVITEMTYPE")).toUpper();
            const QString name = r.value(QStringLiteral("NAME"));
            if (name.isEmpty() || type == QLatin1String("COMPTAX") || type == QLatin1String("STAX")) continue;
            LineAmounts amounts;
            InventoryItem p;
            p.unit_price = std::abs(amounts.read(r, "PRICE", lineNumber));
            p.cost_price = std::abs(amounts.read(r, "COST", lineNumber));
            const double qty = amounts.read(r, "QNTY", lineNumber);
            const double reorder = amounts.read(r, "REORDERPT", lineNumber);
            if (!amounts.problem.isEmpty()) {
                lineError(lineNumber, amounts.problem);
                continue;
            }
            p.id = VaultCore::newUuid();
            p.sku = name.left(24);
            const QString desc = r.value(QStringLiteral("DESC"));
            p.name = desc.isEmpty() ? name : desc;
            p.unit = QStringLiteral("pcs");
            p.stock_qty = qty > 0 ? qty : 0;
            p.low_stock_threshold = reorder > 0 ? reorder : 10;
            p.currency = currency;
            p.tax_rate = r.value(QStringLiteral("TAXABLE")).compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 ? 0 : 16;
            p.is_taxable = p.tax_rate > 0;
            p.track_inventory = type == QLatin1String("INVENTORY") || type == QLatin1String("PART") || p.stock_qty > 0;
            p.is_active = true;
            unsigned carried = 0;
            for (auto c = r.constBegin(); c != r.constEnd(); ++c) carried |= iifItemField(c.key());
            // "Y" says taxable, not at what rate: a stored rate stays.
            if (p.tax_rate > 0) carried &= ~unsigned(ImportItemField::Tax);
            bundle.items.push_back(p, carried);
        }
    }
    if (group.open) unclosed(group);
}

void flushIifTransaction(IifTransactionGroup &group, AccountingImportBundle &bundle, const QString &currency,
                         const QString &fileName)
{
    if (!group.open || group.trns.isEmpty()) return;
    const Record trns = group.trns;
    const QList<Record> splits = group.splits;
    const QList<int> splitLines = group.splitLines;
    const int lineNumber = group.line;
    group = IifTransactionGroup{};

    const QString type = trns.value(QStringLiteral("TRNSTYPE")).trimmed().toUpper();
    const bool creditMemo = type == QLatin1String("CREDIT MEMO");
    const bool sale = type == QLatin1String("INVOICE") || type == QLatin1String("CASH SALE") ||
                      type == QLatin1String("SALE") || creditMemo;
    const bool bill = type == QLatin1String("BILL") || type == QLatin1String("CHECK") || type == QLatin1String("CHEQUE") ||
                      type == QLatin1String("CREDIT CARD") || type == QLatin1String("EXPENSE");
    const bool journal = type.contains(QLatin1String("JOURNAL")) || type == QLatin1String("DEPOSIT");

    auto reject = [&](const QString &problem) {
        bundle.errors.append(QStringLiteral("%1, transaction at line %2: %3; the transaction was not imported.")
                                 .arg(fileLabel(fileName))
                                 .arg(lineNumber)
                                 .arg(problem));
    };
    // A kind of transaction the import cannot read is refused, never left
    // out without a word: the books would lack it.
    if (!sale && !bill && !journal) {
        reject(type.isEmpty() ? QStringLiteral("it names no transaction type (TRNSTYPE)")
                              : QStringLiteral("transactions of type %1 cannot be imported").arg(type));
        return;
    }
    LineAmounts amounts;
    bool dateOk = true;
    QString dateProblem;
    const QString date = parseImportDate(trns.value(QStringLiteral("DATE")), &dateOk, &dateProblem);
    if (!dateOk) {
        reject(dateProblem + QStringLiteral(", in column DATE"));
        return;
    }
    const QString docnum = trns.value(QStringLiteral("DOCNUM"));
    const QString name = trns.value(QStringLiteral("NAME"));
    const QString memo = trns.value(QStringLiteral("MEMO"));
    const double signedTotal = amounts.read(trns, "AMOUNT", lineNumber);
    const double total = std::abs(signedTotal);
    // Every number of every split is read before anything is built, so a
    // split's quantity or price that cannot be read refuses the transaction
    // instead of counting as none.
    std::vector<double> splitAmounts, splitQuantities, splitPrices;
    for (int i = 0; i < splits.size(); ++i) {
        const int at = i < splitLines.size() ? splitLines.at(i) : lineNumber;
        splitAmounts.push_back(amounts.read(splits.at(i), "AMOUNT", at));
        splitQuantities.push_back(amounts.read(splits.at(i), "QNTY", at));
        splitPrices.push_back(amounts.read(splits.at(i), "PRICE", at));
    }
    if (!amounts.problem.isEmpty()) {
        if (amounts.line == lineNumber) {
            reject(amounts.problem);
        } else {
            bundle.errors.append(QStringLiteral("%1, line %2: %3; the transaction at line %4 was not imported.")
                                     .arg(fileLabel(fileName))
                                     .arg(amounts.line)
                                     .arg(amounts.problem)
                                     .arg(lineNumber));
        }
        return;
    }
    // The TRNS line and its splits add up to nothing (a debit is positive, a
    // credit negative); a transaction that does not is refused rather than
    // booked with the difference left to the ledger. A TRNS line alone is
    // the shorthand of a sale, bill or expense with no split given.
    if (!splits.isEmpty()) {
        double debits = 0, credits = 0;
        const auto count = [&](double a) { (a > 0 ? debits : credits) += std::abs(a); };
        count(signedTotal);
        for (double a : splitAmounts) count(a);
        if (std::abs(debits - credits) > kIifBalanceTolerance) {
            bundle.errors.append(QStringLiteral("%1, line %2: the transaction does not balance: debits %3, credits "
                                                "%4.")
                                     .arg(fileLabel(fileName))
                                     .arg(lineNumber)
                                     .arg(debits, 0, 'f', 2)
                                     .arg(credits, 0, 'f', 2));
            return;
        }
    }

    if (sale) {
        readIifSale(bundle, type, trns, splits, signedTotal, splitAmounts, splitQuantities, splitPrices, date,
                    currency, fileName, lineNumber);
        return;
    }

    if (bill) {
        // Our own export says what the record was (a paid bill goes out as a
        // cheque) and when it falls due; taken where it fits the type.
        BillMark mark;
        QString billMemo = memo;
        const bool marked = takeBillMark(&billMemo, &mark) && billMarkFits(mark, type);
        if (!marked) billMemo = memo;
        ExpenseBill b;
        b.id = VaultCore::newUuid();
        b.record_type = type == QLatin1String("BILL") ? QStringLiteral("bill") : QStringLiteral("expense");
        b.ref_number = docnum;
        if (b.ref_number.isEmpty()) {
            b.ref_number = QStringLiteral("QB-%1-%2").arg(b.record_type.toUpper()).arg(bundle.bills.size() + 101);
            bundle.madeUpNumbers.insert(b.id);
        }
        b.vendor_name = name.isEmpty() ? QStringLiteral("QuickBooks Supplier") : name;
        const bool isBill = b.record_type == QLatin1String("bill");
        b.status = isBill ? QStringLiteral("unpaid") : QStringLiteral("paid");
        b.currency = currency;
        b.expense_date = date;
        b.due_date = isBill ? QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).addDays(30).toString(QStringLiteral("yyyy-MM-dd"))
                            : date;
        b.notes = billMemo;
        b.payment_method = type == QLatin1String("CREDIT CARD") ? QStringLiteral("Card") : QStringLiteral("Bank Transfer");
        b.paid_from_account_code = QStringLiteral("1010");
        // The money a paid expense left: the TRNS line's account when it is
        // money the file names.
        const Settlement from = settlementAccount(bundle, trns.value(QStringLiteral("ACCNT")));
        if (!isBill && !from.code.isEmpty()) {
            b.paid_from_account_code = from.code;
            b.payment_method = methodForMoneyCode(from.code, b.payment_method);
        }
        double tax = 0;
        // Further tenders and what is owed, on the TRNS line's side, are part
        // of the total; on a bill, money among them was paid on it.
        double further = 0, paid = 0;
        const double side = signedTotal < 0 ? -1.0 : 1.0;
        QString accountText;
        for (int i = 0; i < splits.size(); ++i) {
            const QString account = splits.at(i).value(QStringLiteral("ACCNT"));
            const double signedAmount = splitAmounts[std::size_t(i)];
            if (signedAmount * side > 0.001) {
                const Settlement settles = settlementAccount(bundle, account);
                if (settles.is) {
                    further += std::abs(signedAmount);
                    if (!settles.owed) {
                        paid += std::abs(signedAmount);
                        if (!settles.code.isEmpty()) {
                            b.paid_from_account_code = settles.code;
                            b.payment_method = methodForMoneyCode(settles.code, b.payment_method);
                        }
                    }
                    continue;
                }
            }
            if (account.contains(QLatin1String("VAT"), Qt::CaseInsensitive) ||
                account.contains(QLatin1String("Tax"), Qt::CaseInsensitive)) {
                tax += std::abs(signedAmount);
            } else if (accountText.isEmpty() && !account.isEmpty()) {
                accountText = account;
            }
        }
        const double billTotal = total + further;
        const LedgerAccount *listed = listedAccount(bundle, accountText);
        b.expense_account_code = listed && !listed->code.trimmed().isEmpty()
                                     ? listed->code.trimmed()
                                     : classifyExpenseAccount(accountText.isEmpty() ? billMemo : accountText);
        b.expense_account_name = accountText.isEmpty() ? expenseAccountName(b.expense_account_code) : accountText;
        b.total_amount = billTotal;
        b.tax_amount = tax;
        b.subtotal = billTotal - tax > 0 ? billTotal - tax : 0;
        b.amount_paid = isBill ? std::min(paid, billTotal) : billTotal;
        if (isBill && paid > 0.001)
            b.status = paid + 0.005 >= billTotal ? QStringLiteral("paid") : QStringLiteral("partial");
        if (marked) {
            b.record_type = mark.recordType;
            b.status = mark.status;
            b.due_date = mark.dueDate;
        }
        if (billTotal > 0.001) bundle.bills.push_back(b);
        return;
    }

    JournalEntry j;
    j.id = VaultCore::newUuid();
    j.entry_number = docnum;
    if (j.entry_number.isEmpty()) {
        j.entry_number = QStringLiteral("QB-JRN-%1").arg(bundle.journals.size() + 1, 4, 10, QLatin1Char('0'));
        bundle.madeUpNumbers.insert(j.id);
    }
    j.entry_date = date;
    j.memo = memo.isEmpty() ? QStringLiteral("Imported QuickBooks ") + type : memo;
    j.source = QStringLiteral("quickbooks_import");
    addIifJournalLine(j, signedTotal, trns.value(QStringLiteral("ACCNT")), memo);
    for (int i = 0; i < splits.size(); ++i)
        addIifJournalLine(j, splitAmounts[std::size_t(i)], splits.at(i).value(QStringLiteral("ACCNT")),
                          splits.at(i).value(QStringLiteral("MEMO")));
    codeLinesFromList(bundle, j);
    if (j.lines.size() < 2) {
        reject(QStringLiteral("a journal needs at least two lines"));
        return;
    }
    if (std::abs(j.total_debit - j.total_credit) > kIifBalanceTolerance) {
        reject(QStringLiteral("its debits and credits differ by %1").arg(std::abs(j.total_debit - j.total_credit), 0, 'f', 2));
        return;
    }
    bundle.journals.push_back(j);
}

void importBankFeedTransaction(const QString &block, AccountingImportBundle &bundle, const QString &bankAccountCode,
                               const QString &currency, const QString &fileName)
{
    const QString amountText = ofxTagValue(block, QStringLiteral("TRNAMT"));
    bool ok = true;
    QString unread;
    const double amount = parseImportAmount(amountText, &ok, &unread);
    const QString fitid = ofxTagValue(block, QStringLiteral("FITID"));
    const QString label0 = fileName.isEmpty() ? QStringLiteral("Statement") : fileName;
    auto reject = [&](const QString &problem) {
        bundle.errors.append(QStringLiteral("%1, transaction %2: %3; it was not imported.")
                                 .arg(label0, fitid.isEmpty() ? QStringLiteral("without an id") : fitid, problem));
    };
    if (!ok) {
        reject(unread + QStringLiteral(", in element TRNAMT"));
        return;
    }
    if (std::abs(amount) < 0.005) return;
    for (const char *element : {"FITID", "NAME", "MEMO"}) {
        if (ofxTagValue(block, QLatin1String(element)).size() <= kImportCellCharacters) continue;
        bundle.errors.append(QStringLiteral("%1, transaction %2: the element %3 holds more than 32,767 characters, "
                                            "more than a spreadsheet cell holds; it was not imported.")
                                 .arg(label0,
                                      fitid.size() > kImportCellCharacters ? QStringLiteral("without a readable id")
                                      : fitid.isEmpty()                     ? QStringLiteral("without an id")
                                                                            : fitid,
                                      QLatin1String(element)));
        return;
    }
    const QString date = parseImportDate(ofxTagValue(block, QStringLiteral("DTPOSTED")), &ok, &unread);
    if (!ok) {
        reject(unread + QStringLiteral(", in element DTPOSTED"));
        return;
    }
    const QString name = ofxTagValue(block, QStringLiteral("NAME"));
    const QString memo = ofxTagValue(block, QStringLiteral("MEMO"));
    const QString label = !name.isEmpty() ? name : !memo.isEmpty() ? memo : QStringLiteral("Bank Feed Entry");
    const QString reference = fitid.isEmpty() ? QString() : QStringLiteral("QBO-") + fitid.right(8);
    const QString bank = bankAccountCode.isEmpty() ? QStringLiteral("1010") : bankAccountCode;

    if (amount < 0) {
        ExpenseBill b;
        b.id = VaultCore::newUuid();
        b.record_type = QStringLiteral("expense");
        b.ref_number = reference;
        if (b.ref_number.isEmpty()) {
            b.ref_number = QStringLiteral("QBO-EXP-%1").arg(bundle.bills.size() + 1);
            bundle.madeUpNumbers.insert(b.id);
        }
        b.vendor_name = label;
        b.expense_account_code = classifyExpenseAccount(label + QLatin1Char(' ') + memo);
        b.expense_account_name = expenseAccountName(b.expense_account_code);
        b.paid_from_account_code = bank;
        b.payment_method = bankPaymentMethod(bank);
        b.status = QStringLiteral("paid");
        b.currency = currency;
        b.subtotal = b.total_amount = b.amount_paid = -amount;
        b.tax_amount = 0;
        b.expense_date = b.due_date = date;
        b.notes = memo;
        bundle.bills.push_back(b);
        return;
    }
    JournalEntry j = bankDepositEntry(bank, amount, label);
    j.id = VaultCore::newUuid();
    j.entry_number = reference;
    if (j.entry_number.isEmpty()) {
        j.entry_number = QStringLiteral("QBO-DEP-%1").arg(bundle.journals.size() + 1);
        bundle.madeUpNumbers.insert(j.id);
    }
    j.entry_date = date;
    j.memo = memo.isEmpty() ? label : label + QStringLiteral(" \u2014 ") + memo;
    bundle.journals.push_back(j);
}

} // namespace solvanta
