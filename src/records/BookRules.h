#pragma once

// How the books read a movement of money or goods: one rule for each kind,
// shared by the ledger's balances, the reports, the dashboard, the analytics
// and the exports, so that a figure shown in two places is the same figure.

#include "Documents.h"
#include "Products.h"

#include <QJsonObject>
#include <QString>

#include <utility>
#include <vector>

namespace solvanta {

// Marks a document's metadata carries for refundable deposits. A deposit
// taken is held for the customer (a liability) and is no sale; a deposit
// handed back is paid out of that liability, not out of revenue; a deposit
// kept pays for what it is kept against through the tender "Deposit".
inline constexpr char kDepositHeldKey[] = "deposit_held";         // true on the receipt that takes it
inline constexpr char kDepositReturnedKey[] = "deposit_returned"; // true on the credit note that hands it back
inline constexpr char kDepositTender[] = "Deposit";               // the tender of a kept deposit
// The tender of the part of a sale a traded-in item paid: the item went into
// stock at its trade-in value, so that part is debited to inventory.
inline constexpr char kTradeInTender[] = "Trade-In";
inline constexpr char kInventoryAccountCode[] = "1200";
// The liability that holds customers' money until it is spent or returned:
// wallet top-ups and refundable deposits.
inline constexpr char kHeldForCustomersAccountCode[] = "2400";
inline constexpr char kCostOfGoodsSoldAccountCode[] = "5000";
inline constexpr char kReceivablesAccountCode[] = "1100";
inline constexpr char kSalesRevenueAccountCode[] = "4000";
inline constexpr char kTaxPayableAccountCode[] = "2100";
// What the shop owes its suppliers.
inline constexpr char kPayablesAccountCode[] = "2000";

// Whether a supplier's record charged to this account pays off what the shop
// owes them (payables): a payment on their account, no expense or purchase.
// It is paid from where its money left (Dr payables / Cr that account), and
// the supplier's statement and balance read it as a payment, billing nothing.
bool paysSupplierAccount(const QString &chargedAccountCode);

// The part of a document that is a refundable deposit: taken, on a sale
// ("deposit_held"); handed back, on a credit note ("deposit_returned").
// Never below 0.
double depositPart(const QJsonObject &meta);

// The mark of the part of a sale that is another party's money (a levy
// collected for a park or a fund, a disbursement the client repays): owed
// to that party, never the shop's sale. The journal written with the
// document moves it out of revenue into what is owed.
inline constexpr char kOthersMoneyKey[] = "others_money";
// That part, never below 0.
double othersMoneyPart(const QJsonObject &meta);
// The part of a document that no sales figure counts: its refundable
// deposit and another party's money.
double unsoldPart(const QJsonObject &meta);

// What one unit of a product costs the shop as it is sold: the variant's own
// cost where it has one, else the product's (weighted average). A service (a
// product that keeps no stock and has no recipe) costs nothing.
double soldUnitCost(const InventoryItem &product, const QString &variantId);

// The cost of a sold line: the unit cost recorded at the sale, else the
// product's cost today (`product` null: the line names no product, and has
// no cost). Negative quantities count as none.
double soldLineCost(const DocumentLineItem &line, const InventoryItem *product);

// The kinds of document that record no sale and move no money in the books.
bool isPaperOnlyDocument(const QString &docType);

enum class BookRole {
    None,       // void, paper only, deferred, a payment voucher, or not a sale
    Sale,       // revenue and output tax: a receipt, an invoice or debit note (settled or on credit), or any
                // other kind of document marked paid
    CreditNote, // revenue and output tax given back
};

// The document's role in the books. `deferred`: a schedule carries its
// revenue (the metadata names a "deferred_schedule_id").
BookRole bookRole(const QString &docType, const QString &status, bool deferred);

// The mark of a payment on a customer's account: a receipt that repays
// what they owe (an opening debt, their account's balance, a cheque cleared
// on account). It settles the receivable (1100) and sells nothing.
inline constexpr char kAccountPaymentKey[] = "is_debt_repayment";
// Whether a document is such a payment (`marked`: it carries the mark).
bool isAccountPayment(const QString &docType, bool marked);

// Whether money came in on a document that sells nothing whatever its kind:
// money paid into a wallet (revenue when the wallet pays for goods) or a
// payment on the customer's account (a collection of what was sold before).
// Every sales figure, the till's X and Z among them, leaves it out; the same
// rule over a documents row's plain columns is SOLVANTA_SELLS_NOTHING
// (vault/BookSalesSql.h).
bool sellsNothing(const QString &docType, const QJsonObject &meta);

// What a document adds to the sales of its period, as the books post it:
// a sale's grand total less its unsold part (`unsold`: the refundable
// deposit it holds and another party's money), a credit note's less the
// deposit it hands back, taken away; nothing for a document that sells
// nothing (`noSale`, see sellsNothing), a void, deferred or
// paper-only document or anything else the books do not take as a sale.
// Every figure of sales over a period (the overview's cards, chart and
// breakdowns, the documents' cards, the sales register) adds this up, so each
// agrees with the revenue and output tax of the ledger for the same days.
double bookSalesPart(const QString &docType, const QString &status, bool deferred, bool noSale,
                     double grandTotal, double unsold);
// The same rule over a documents row's plain columns is SOLVANTA_BOOK_SALES_PART
// (vault/BookSalesSql.h), for the reads and triggers that add it up in SQL.

// One line of a document as its revenue is spread: its amount after the
// line discount, and whether it names a product (a deposit never does).
struct LineAmount {
    double net = 0;
    bool namesProduct = false;
};

// What each line of a document sold, net of tax: its amount, but that a
// refundable deposit (no sale) comes off the lines that name no product (the
// first that holds it whole, else from the last line back), so a document's
// lines add up to what the books take as its sale. Each line's own is 0 for
// a deposit's line.
std::vector<double> soldLineAmounts(const std::vector<LineAmount> &lines, double depositPart);

// A sale settled in full when made: a receipt, or a document marked paid.
bool isSettledSale(const QString &docType, const QString &status);

// One tender of a payment: the method and the amount it paid.
struct TenderLeg {
    QString method;
    double amount = 0;
};

// The method a document was made with, kept in its metadata when a payment
// recorded later names another method (the document's `payment_method`
// follows the latest payment): what was paid when the document was made
// came in by this method.
inline constexpr char kIssuedPaymentMethodKey[] = "issued_payment_method";
// The metadata mark of an invoice whose goods have left stock (see
// data/documents/InvoiceStock.h).
inline constexpr char kInvoiceStockTakenKey[] = "stock_taken";
// The tender under which a customer credit note set off against an invoice
// is recorded among the invoice's payments: no money came in by it.
inline constexpr char kCreditNoteSetOffTender[] = "Credit Note";

// The set-offs a bill's notes carry: each supplier return (debit note) set
// off against it writes "[Credit Offset <return number>: -<amount>]" there,
// by return number in the order written.
std::vector<std::pair<QString, double>> markedCreditOffsets(const QString &billNotes);

// The legs a document's money came in by, when more than one tender brought
// it: each leg of its split tenders ("split_tenders", a leg of 0.005 or less
// left out), or else what was paid when it was made ("amount_paid" less the
// payments recorded since) in the method it was made with; then each payment
// recorded on it later ("payment_history"), in its own method. Empty when
// one method brought all of it, the document's own.
std::vector<TenderLeg> mixedTenderLegs(const QJsonObject &meta);

// The legs `paid` came in by: the mixed tender legs where there are any,
// else one leg of the document's own method for all of it. The legs may
// name more or less than `paid`; whoever posts them takes them in order up
// to `paid`, and what they leave came in as the document's own method.
std::vector<TenderLeg> paymentLegs(const QString &paymentMethod, double paid, const QJsonObject &meta);

// Whether a document was paid in several tenders (its method "Split").
bool isSplitTender(const QString &method);

// Whether a tender draws money the shop already holds for the customer
// (a wallet, or a deposit kept) rather than bringing money in.
bool drawsHeldMoney(const QString &method);

// Whether a tender is goods taken in part exchange (inventory, not money).
bool isTradeInTender(const QString &method);

// The account a tender of a sale is debited to when it is no money coming
// in: what is held for the customer (a wallet, a kept deposit) or the stock
// a traded-in item entered; empty for a tender that brings money.
QString nonMoneyTenderAccount(const QString &method);

// What a tender brings, as every report of takings counts it by tender: the
// money of cash, mobile money ("mpesa", "m-pesa", "mobile"), a card ("card",
// "visa", "master") or the bank ("bank", "transfer", "eft", "cheque"), any
// other method, or none, counting as cash; or no money at all: what the shop
// already held for the customer (a wallet, a kept deposit), goods traded in,
// a credit note set off, or a sale left on credit.
enum class TenderMoney { Cash, MobileMoney, Card, Bank, NoMoney };
TenderMoney tenderMoney(const QString &method);

// A figure of sales split by the money it came in by: cash, other money
// (mobile money, card, bank), and what no money paid (still owed, or paid by
// a kept deposit, a wallet, goods traded in or a credit note set off).
struct TenderSplit {
    double cash = 0;
    double otherMoney = 0;
    double noMoney = 0;
};

// Adds `part` of a document to the split: for a sale, `paid` of it came in
// by its legs in order (`legs`; none: all by `method`, as is what they leave),
// and what `paid` does not reach came in by no money. A negative part (a
// credit note) went out by `method`, its refund method: to the customer's
// account or wallet it is no money.
void splitByTender(TenderSplit &split, double part, double paid, const QString &method,
                   const std::vector<TenderLeg> &legs);

// The tender a document's row names: the method its money came by (cash
// when a settled document names none); "On Account" for an invoice or debit
// note that nothing paid yet, or that only a credit method names.
QString documentTenderText(const FinancialDocument &doc);

// How far a document is paid, as the lists show it: "Paid" (a receipt, or
// marked paid), "Cancelled" (void), "Part-paid" (some of it paid, or marked
// "partial") or "Unpaid".
QString paymentStateText(const FinancialDocument &doc);

// Where a credit note's refund went, by its refund method: to the
// customer's account (set off against what they owe), into their wallet
// (held for them), or else out in that money.
bool refundsToAccount(const QString &method);
bool refundsToWallet(const QString &method);

} // namespace solvanta
