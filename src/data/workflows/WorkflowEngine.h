// The one engine behind every workflow operation of the industry desks.
//
// Each operation is a row of a table (src/data/workflows/*.workflows) that the
// build turns into a WorkflowRow: plain functions for what the row computes
// (figures, input rule, gate, document, link, update, audit text) and the
// texts it shows. The engine runs every row through the same steps, all in
// one write scope, so an operation stores everything or nothing:
//
//   create: input check (nothing read yet) -> gate (when on) -> the list read
//           in the scope -> fill (id, tenant, next reference, currency,
//           created_at, status) -> the same id listed already? refused ->
//           figures -> document -> link -> hook -> audit row -> list write ->
//           commit, one dataChanged
//   settle: input check -> the list read in the scope -> find by id -> gate ->
//           update -> document -> link -> hook -> audit row -> list write ->
//           commit
//
// An unreadable stored list is never written over: the operation is refused
// with the store's message. Out-copies are filled only after the commit.
//
// A sales document is linked to the customer it names, and a purchase to the
// supplier it names, each found or added in the same scope (see
// WorkflowSteps::writeDocument and writeExpense): a walk-in names nobody.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/stock/StockValue.h"
#include "vault/StockMoves.h"
#include "data/ports/ExpensePort.h"
#include "data/store/CollectionStore.h"
#include "data/store/MoneyInput.h"
#include "data/store/OperationErrors.h"
#include "data/industry/IndustryCollections.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Products.h"
#include "records/UsedMaterials.h"
#include "records/ValueBounds.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace solvanta {

// What the caller passed besides the tenant and the record (or its id); each
// form of the tables fills the members it has.
struct WorkflowArgs {
    bool enforceGate = true;
    QString paymentMethod;
    QString signer;
    double reading = 0;
    // The inputs a row declares for itself, in the slots its table gives them.
    QString text[4];
    double number[4] = {};
    bool flag[4] = {};
    int count[4] = {};
    QDate date[4];
    // The materials a production batch says it used (none: it names none).
    UsedMaterials materials;
    // Filled by the engine before anything is worked out: the vault's today
    // and the business's base currency.
    QString today;
    QDate todayDate;
    QString now; // the UTC timestamp of the action
    QString baseCurrency;
};

// An account a row makes sure of before it posts (code, name, type, sub-type).
struct WorkflowAccount {
    const char *code;
    const char *name;
    const char *type;
    const char *subType;
};

// The optional out-copies of an operation, filled only after its commit.
struct WorkflowOuts {
    FinancialDocument *document = nullptr;
    FinancialDocument *document2 = nullptr; // a second document a hook issues
    JournalEntry *journal = nullptr;
    ExpenseBill *expense = nullptr;
    QString *text = nullptr;
    int *count = nullptr;
    double *total = nullptr;
};

template <class T> struct WorkflowHookContext;
class WorkflowSteps;

// A new stock product a row creates: `make` fills what the row gives (false:
// not due this time); the engine adds the id, the tenant and stock tracking.
// Such intake never looks for a listed product, so each action has its own.
template <class T, class F> struct WorkflowProduct {
    bool (*make)(const T &, const WorkflowArgs &, const F &, InventoryItem &) = nullptr;
    void (*link)(T &, const InventoryItem &) = nullptr;
    const char *failure = nullptr;
    // Bought by the row's expense: costed at what it paid (see expenseBuysStock).
    bool bought = false;
};

// One operation as its table row declares it. Null functions are steps the
// row does not have.
template <class T, class F> struct WorkflowRow {
    const char *operation = nullptr;
    const char *status = nullptr;      // the record's status after a create (null: left alone)
    const char *gateMessage = nullptr;
    bool gateSwitch = false;           // the caller may turn the gate off
    const char *notFound = nullptr;    // settle: the id is not listed
    const char *docType = nullptr;     // "receipt" or "invoice"; null: no document
    const char *docStatus = nullptr;
    const char *paymentDefault = nullptr; // receipts: the method when the caller passes none
    const char *paymentFixed = nullptr;   // a method the document always carries
    const char *failure = nullptr;        // the document could not be written
    const char *auditEvent = nullptr;

    void (*figures)(const T &, const WorkflowArgs &, F &) = nullptr;
    bool (*input)(const T &, const WorkflowArgs &, const F &, QString *why) = nullptr;
    bool (*gate)(const T &, const WorkflowArgs &, const F &) = nullptr;
    void (*document)(const T &, const WorkflowArgs &, const F &, FinancialDocument &) = nullptr;
    void (*link)(T &, const FinancialDocument &) = nullptr;
    void (*update)(T &, const WorkflowArgs &, const F &) = nullptr;
    QString (*audit)(const T &, const WorkflowArgs &, const F &) = nullptr;
    bool (*hook)(WorkflowHookContext<T> &, F &) = nullptr;

    // ---- the steps of the rows that declare their own arguments ----
    // create: fields filled after the frame's fill, before the figures
    void (*fill)(T &, const WorkflowArgs &) = nullptr;
    // after the lookup (or fill) and the figures: refusals with their texts
    bool (*check)(const T &, const WorkflowArgs &, const F &, QString *why) = nullptr;
    // figures worked out again after the update
    void (*after)(const T &, const WorkflowArgs &, F &) = nullptr;
    std::span<const WorkflowAccount> accounts = {};
    bool (*documentDue)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // A journal or expense of the row: filled and true when it is due.
    bool (*journal)(const T &, const WorkflowArgs &, const F &, JournalEntry &) = nullptr;
    void (*journalLink)(T &, const JournalEntry &) = nullptr;
    const char *journalFailure = nullptr;
    bool (*expense)(const T &, const WorkflowArgs &, const F &, ExpenseBill &) = nullptr;
    void (*expenseLink)(T &, const ExpenseBill &) = nullptr;
    const char *expenseFailure = nullptr;
    // The expense is a payout in the method the bill names (and from that
    // method's account): one due with no method named is refused.
    bool expenseByMethod = false;
    // The expense buys the row's new product (the one marked bought): while
    // that product is due the goods are stock at what was paid (the bill
    // booked to inventory, the product costed at its amount over the
    // quantity) and cost of goods moves when they are sold; when it is not
    // due nothing enters stock and the purchase is a cost of goods at once.
    bool expenseBuysStock = false;
    // A new product of the row: filled and true when it is due.
    bool (*stock)(const T &, const WorkflowArgs &, const F &, InventoryItem &) = nullptr;
    void (*stockLink)(T &, const InventoryItem &) = nullptr;
    const char *stockFailure = nullptr;
    bool stockBought = false; // the stock is what the expense buys
    QString (*outText)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // a run: the records it bills
    bool (*eligible)(const T &, const WorkflowArgs &, const F &) = nullptr;
    double (*runAmount)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // the document issued as another kind (a receipt or an invoice) when due
    const char *insteadType = nullptr;
    const char *insteadStatus = nullptr;
    bool (*insteadDue)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // new products, after the expense, in order
    std::span<const WorkflowProduct<T, F>> products = {};
    // a run that may name one record: whether this call names one, and
    // whether a record is it (a named record that is not listed: notFound)
    bool (*runNames)(const WorkflowArgs &) = nullptr;
    bool (*isTarget)(const T &, const WorkflowArgs &) = nullptr;
    // A refusal that keeps what the call measured: after the updates, when it
    // fails, the record is saved as updated (no posting, no audit row unless
    // `keepAudited`) and the operation returns false with its text.
    bool (*keep)(const T &, const WorkflowArgs &, const F &, QString *why) = nullptr;
    bool keepAudited = false;
    // A settle that changed nothing of the record and posted nothing writes
    // nothing (a plain check at a turnstile leaves no trace).
    bool quietWhenUnchanged = false;
    // The audit row is a warning rather than information when this holds.
    bool (*warning)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // A second document of the row (a transfer invoice after an instalment
    // receipt, an insurer's share after a co-pay), due on its own condition,
    // numbered in its own series and written after every other posting.
    const char *secondType = nullptr;
    const char *secondStatus = nullptr;
    const char *secondFailure = nullptr;
    bool (*secondDue)(const T &, const WorkflowArgs &, const F &) = nullptr;
    void (*secondDocument)(const T &, const WorkflowArgs &, const F &, FinancialDocument &) = nullptr;
    void (*secondLink)(T &, const FinancialDocument &) = nullptr;
    // whether the first document is handed to the caller's out-copy (null: always)
    bool (*documentHanded)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // the audit event when `auditOtherDue` holds (an instalment rather than a transfer)
    const char *auditOther = nullptr;
    bool (*auditOtherDue)(const T &, const WorkflowArgs &, const F &) = nullptr;
    // The sale a row makes of money it holds for the customer (a deposit,
    // instalments or tuition paid ahead, receipted as held when they came
    // in): due on its own condition, numbered in its own series and written
    // after the first document, before the second, so that what is held is
    // drawn in the same action that takes the last of it. It is not handed
    // to the caller.
    const char *drawType = nullptr;
    const char *drawStatus = nullptr;
    const char *drawFailure = nullptr;
    bool (*drawDue)(const T &, const WorkflowArgs &, const F &) = nullptr;
    void (*drawDocument)(const T &, const WorkflowArgs &, const F &, FinancialDocument &) = nullptr;
    void (*drawLink)(T &, const FinancialDocument &) = nullptr;
    // The row's stock item and products are made from the materials the
    // caller names (WorkflowArgs::materials): those leave stock at what they
    // are carried at as the goods come in, and what they do not explain of
    // the goods' value goes to Stock Differences, where the owner sees it.
    bool consumesMaterials = false;
};

// What a hook gets: the scope, the list as read, the record and the writers it
// may post through. A hook that returns false (with its reason in `error`)
// stops the operation; nothing of it is stored.
template <class T> struct WorkflowHookContext {
    WriteScope &scope;
    const ScopedCollection &list;
    const QString &tenant;
    T &record;
    ModuleStore &postings;
    QString *error;
    const WorkflowArgs &args;
    WorkflowSteps &steps;
    // A second document the hook issues, handed to the caller after the commit.
    FinancialDocument *secondDocument = nullptr;
};

// ---- the functions the rows' expressions and templates are written with ----

inline double wfMax(double a, double b)
{
    return a > b ? a : b;
}
inline double wfMin(double a, double b)
{
    return a < b ? a : b;
}
inline double wfClamp(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
inline bool wfBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}
inline bool wfNotBlank(const QString &text)
{
    return !wfBlank(text);
}
inline QString wfTrimmed(const QString &text)
{
    return text.trimmed();
}
template <class A, class B> auto wfWhen(bool condition, const A &a, const B &b)
{
    return condition ? a : b;
}
// A real in fixed notation with `places` decimals, rounded, no grouping.
inline QString wfNumber(double value, int places)
{
    const QString text = QString::number(value, 'f', places);
    // A small negative that rounds to zero is written as zero, not "-0.00".
    return text.startsWith(u'-') && text.toDouble() == 0 ? text.mid(1) : text;
}
inline QString wfText(const QString &value)
{
    return value;
}
inline QString wfText(int value)
{
    return QString::number(value);
}
inline QString wfText(double value)
{
    return wfNumber(value, 2);
}
inline QString wfText(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The receiving or paying account of a payment method, named as the chart names it.
struct WorkflowPaymentAccount {
    QString code;
    QString name;
};
WorkflowPaymentAccount wfPaymentAccount(const QString &method);
inline QString wfUpper(const QString &text)
{
    return text.toUpper();
}
inline double wfFloor(double x)
{
    return std::floor(x);
}
inline double wfPow(double a, double b)
{
    return std::pow(a, b);
}
inline QString wfMid(const QString &text, double from)
{
    return text.mid(qsizetype(from));
}
inline double wfAbs(double x)
{
    return std::abs(x);
}
// The date `days` after `date` ("yyyy-MM-dd").
inline QString wfDaysAfter(const QDate &date, double days)
{
    return date.addDays(qint64(days)).toString(QStringLiteral("yyyy-MM-dd"));
}
// A stored "yyyy-MM-dd" date that is valid and not before `today`, else today.
inline QDate wfDateFrom(const QString &text, const QDate &today)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d >= today ? d : today;
}
inline QString wfDaysAfterDate(const QDate &today, const QString &from, double days)
{
    return wfDaysAfter(wfDateFrom(from, today), days);
}
// Today plus `months` calendar months (the month end clipped).
inline QString wfMonthsAfter(const QDate &today, double months)
{
    return today.addMonths(int(months)).toString(QStringLiteral("yyyy-MM-dd"));
}
// The date a stored timestamp or date starts with (today when it does not
// start with a valid "yyyy-MM-dd"), plus `days`.
inline QString wfDatePlus(const QDate &today, const QString &stamp, double days)
{
    QDate d = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = today;
    return d.addDays(qint64(days)).toString(QStringLiteral("yyyy-MM-dd"));
}
// A date the caller passed, or today when it is not a valid one ("yyyy-MM-dd").
inline QString wfDateOrToday(const QDate &today, const QDate &date)
{
    return (date.isValid() ? date : today).toString(QStringLiteral("yyyy-MM-dd"));
}
// A stored day read from its first ten characters (blanks around it aside).
inline QDate wfStoredDay(const QString &text)
{
    return QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}
inline bool wfDayValid(const QString &text)
{
    return wfStoredDay(text).isValid();
}
// A valid stored day before `date` (today when the caller passed no valid date).
inline bool wfDayBefore(const QString &text, const QDate &date)
{
    const QDate day = wfStoredDay(text);
    return day.isValid() && day < (date.isValid() ? date : QDate::currentDate());
}
// A stored "yyyy-MM-dd" date that is valid and before today.
inline bool wfExpired(const QDate &today, const QString &date)
{
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d < today;
}
// A billing month written exactly as "yyyy-MM".
bool wfValidMonth(const QString &text);
// A month as a number that orders months (year × 12 + month), from "yyyy-MM"
// or the older "yyyy-M"; -1 when there is none.
int wfMonthKey(const QString &text);
// The "yyyy-MM-dd" date `months` after a stored date; empty when it is none.
QString wfAddMonths(const QString &date, double months);
// The level instalment of a loan of `principal` at `annualRatePercent` over
// `months`: principal / months without interest, else the annuity payment.
inline double wfLevelInstalment(double principal, double annualRatePercent, double months)
{
    const double r = std::max(0.0, annualRatePercent) / 100.0 / 12.0;
    const double n = std::max(1.0, months);
    if (r <= 0.0000001) return principal / n;
    const double growth = std::pow(1.0 + r, n);
    return principal * r * growth / std::max(growth - 1.0, 0.000000001);
}
QJsonObject wfJsonObject(std::initializer_list<std::pair<const char *, QString>> members);
JournalLine wfJournalLine(const QString &code, const QString &name, double debit, double credit);
JournalLine wfJournalLine(const WorkflowPaymentAccount &account, double debit, double credit);

class Workflows;
class ChartOfAccounts;

// The engine's steps that do not depend on the record type.
class WorkflowSteps {
public:
    WorkflowSteps(const DataContext &ctx, ModuleStore &postings, ChartOfAccounts &chart, ExpensePort &expenses);

    QString resolveTenant(const QString &tenantId);
    // The list read in `scope`. When the stored text cannot be read the
    // operation is refused with the store's message (readable() false), so
    // the list is never written over.
    ScopedCollection readList(WriteScope &scope, const char *prefix, const QString &tenant, const char *label);
    static bool readable(const ScopedCollection &list, QString *error);
    // The next reference of the list: one above the highest used.
    QString nextReference(const ScopedCollection &list, const char *field, const char *format);
    static bool listsId(const ScopedCollection &list, const QString &id);
    static int indexOfId(const ScopedCollection &list, const QString &id);
    QString baseCurrency();
    QString nowIso();

    // A numbered document of the row's kind and state, in the record's currency.
    FinancialDocument newDocument(const QString &tenant, const char *docType, const char *docStatus,
                                  const QString &currency, const QString &paymentMethod);
    // Writes it in the scope, a sales document first linked to the customer
    // it names (found or added, see DocumentParties): `doc` comes back with
    // its "customer_id". A customer that cannot be added fails with its own
    // reason, a document that cannot be written with `failure`.
    bool writeDocument(WriteScope &scope, FinancialDocument &doc, const char *failure, QString *error);
    // Before an operation's scope opens: the customer lookups of its
    // documents brought up to date (see DocumentParties::prepare).
    void prepareParties(const QString &tenant);
    // The audit row, the list and the commit: the last steps of every operation.
    // `change` says what the flow changed in the list (see CollectionChange).
    bool finish(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items, const QString &tenant,
                const char *auditEvent, const QString &auditText, QString *error,
                const CollectionChange &change = CollectionChange(), const char *severity = kAuditInfo);
    // The list alone and the commit, for a refusal that keeps a reading: no
    // audit row and no dataChanged, as nothing was done but measured.
    bool keepOnly(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items, QString *error,
                  const CollectionChange &change);
    static constexpr const char *kAuditInfo = "info";
    static constexpr const char *kAuditWarning = "warning";
    static QString busyText();
    // The refusal of a payout that names no payment method.
    static QString payoutMethodMissingText();
    static QString duplicateText(const char *label, const QString &id);
    // Every number of the record finite and within the bound.
    static bool numbersUsable(const void *record, std::span<const FlatField> fields, QString *error);
    static bool argsUsable(const WorkflowArgs &args, QString *error);
    // Today and the base currency into the arguments.
    void stamp(WorkflowArgs &args);
    // The default chart and the row's own accounts, in the record's currency.
    void ensureAccounts(const QString &tenant, std::span<const WorkflowAccount> accounts, const QString &currency);
    bool writeJournal(WriteScope &scope, const QString &tenant, JournalEntry &entry, const char *failure,
                      QString *error);
    // Writes the expense in the scope; a purchase (charged to the purchases
    // account) from a named supplier is first linked to that supplier, found
    // or added (see DocumentParties).
    bool writeExpense(WriteScope &scope, const QString &tenant, ExpenseBill &bill, const char *failure,
                      QString *error);
    // The account of a purchase: inventory when the goods it buys enter
    // stock, else cost of goods at once.
    static void bookPurchase(ExpenseBill &bill, bool intoStock);
    // What the journal holds on `account` (debits less credits) in the
    // entries (or lines) whose memo names `party` as a word.
    double heldOnAccountFor(const QString &tenant, const QString &account, const QString &party);
    // The tenant's products as the scope sees them, by name.
    // The catalogue's products as the scope sees them, in name order; with
    // `wanted`, only those it picks from the kept copy's rows are read.
    std::vector<InventoryItem> products(const QString &tenant,
                                        const std::function<bool(const CatalogueItem &)> &wanted = {});
    // Writes a product (new or changed), queued for sync, in the scope.
    // `why`: the reason of the stock it brings in or takes out (by default,
    // goods taken in that the action's own postings explain).
    bool writeProduct(WriteScope &scope, InventoryItem &item, QString *error,
                      const stockmoves::Reason &why = stockmoves::postedByRecord(stockmoves::kind::kReceipt,
                                                                                QString()));
    // The materials a batch names leave stock at what they are carried at,
    // as production out of the batch `batch`, in the scope; `consumed`
    // receives the value they took out of stock. A material named with no
    // quantity or no product, one that is not listed, has variants, is the
    // batch's own product `madeInto`, or holds less than the batch used is
    // refused with its reason, and the caller fails the scope.
    bool consumeMaterials(WriteScope &scope, const QString &tenant, const UsedMaterials &materials,
                          const QString &batch, const QString &madeInto, double *consumed, QString *error);
    // Why goods a batch made come into stock: production in of the batch,
    // the part of their `value` that its materials do not explain
    // (`explained`) against Stock Differences.
    static stockmoves::Reason madeFrom(const QString &batch, double value, double explained);
    // The refusal of materials named for a batch that puts nothing into stock.
    static QString materialsWithoutGoodsText();
    QString businessSeal(const QString &tenant, const QString &purpose, const QString &value);
    // Registers one serial of a product in the scope (a serial the business
    // already has is passed over).
    void registerSerial(WriteScope &scope, const QString &tenant, const InventoryItem &item, const QString &serial);
    // Stock received into the product the record names (by id, else by name
    // ignoring case and blanks; the first in name order), or into a new
    // product when none matches: a negative stock starts again from 0, the
    // cost becomes the weighted average of what was held and what came in
    // (when `unitCost` is 0 or more), and a product without a price takes
    // `shelfPrice`. A product with variants takes it into the variant
    // `variantId` names (its stock, cost and price; the product's stock is
    // the sum of its variants) and refuses an intake that names none of
    // them. `product` receives the product as stored.
    struct StockIntake {
        QString itemId;
        QString variantId;
        QString name;
        QString sku;
        QString currency;
        QString unit = QStringLiteral("pcs");
        double qty = 0;
        double unitCost = -1;
        double shelfPrice = 0;
        bool priceWhenNone = true; // a matched product without a price takes shelfPrice
        bool priceAlways = false;  // a matched product takes shelfPrice whatever it had
        double newProductCost = -1; // a new product's cost when 0 or more (else unitCost)
        // The averaged cost kept whole rather than rounded to the cent, so the
        // stock is worth exactly what it held plus what the intake's postings
        // book (a rounded cost leaves its residue as a stock difference).
        bool exactCost = false;
        // Goods the batch `madeBy` made (none: goods taken in that the
        // action's own postings explain), of whose value its materials
        // explain `explained` (see madeFrom).
        QString madeBy;
        double explained = 0;
    };
    bool stockIntoProduct(WriteScope &scope, const QString &tenant, const StockIntake &intake, InventoryItem *product,
                          QString *error);
    // A listed product's stock taken down by `stockOut` (never below 0) and,
    // when `price` is 0 or more, its selling price set; for a product with
    // variants, those of the variant `variantId` names (one it does not name
    // is refused). A product that is not listed is passed over. `unitCost`
    // (when given) receives what one unit of the product cost the shop as it
    // was drawn, 0 when it is not listed.
    bool reviseProduct(WriteScope &scope, const QString &tenant, const QString &itemId, const QString &variantId,
                       double stockOut, double price, QString *error, double *unitCost = nullptr);
    // What a listed product (or its variant `variantId` names) holds on the
    // shelf, never below 0; 0 when it is not listed.
    double heldStock(const QString &tenant, const QString &itemId, const QString &variantId);
    QString setting(const QString &key, const QString &fallback);

    ModuleStore &postings() { return m_postings; }
    VaultCore &core() { return m_core; }

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_postings;
    ChartOfAccounts &m_chart;
    ExpensePort &m_expenses;
};

// ---- the two flows ----

// The record's currency; "KES" for the few families that keep none.
template <class T> QString workflowCurrency(const T &record)
{
    if constexpr (industryCollection<T>.currency != nullptr)
        return record.*(industryCollection<T>.currency);
    else
        return QStringLiteral("KES");
}

// The record written over its stored object at `at`, so that keys this build
// does not know stay with it.
template <class T> void replaceStoredRecord(QJsonArray &items, int at, const T &record)
{
    QJsonObject object = items.at(at).toObject();
    const QJsonObject written = writeRecord(record);
    for (auto it = written.begin(); it != written.end(); ++it) object.insert(it.key(), it.value());
    items.replace(at, object);
}

// The checks made before anything is read: the figures, the input rules and,
// unless the caller may switch it off and did, the gate.
template <class T, class F>
bool checkBeforeReading(const WorkflowRow<T, F> &row, const T &record, const WorkflowArgs &args, F &f, QString *error)
{
    if (row.figures) row.figures(record, args, f);
    if (row.input && !row.input(record, args, f, error)) return false;
    if (row.gate && (args.enforceGate || !row.gateSwitch) && !row.gate(record, args, f))
        return fail(error, QString::fromUtf8(row.gateMessage));
    return true;
}

template <class T, class F>
bool runWorkflowCreate(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId, T &record,
                       const WorkflowArgs &args, FinancialDocument *issuedDocument, QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    F f;
    if (!WorkflowSteps::numbersUsable(&record, flatFields<T>, error)) return false;
    if (!checkBeforeReading(row, record, args, f, error)) return false;

    steps.prepareParties(tenant);
    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;

    T filled = record;
    if (filled.id.isEmpty()) filled.id = VaultCore::newUuid();
    filled.tenant_id = tenant;
    if ((filled.*rules.reference).isEmpty())
        filled.*rules.reference =
            steps.nextReference(list, flatFields<T>[2].key, rules.referenceFormat);
    if (workflowCurrency(filled).isEmpty()) {
        if constexpr (industryCollection<T>.currency != nullptr) filled.*rules.currency = steps.baseCurrency();
    }
    if ((filled.*rules.createdAt).isEmpty()) filled.*rules.createdAt = steps.nowIso();
    if (row.status) filled.status = QString::fromUtf8(row.status);
    // The caller sees the filled record whatever follows, as a desk retrying
    // the same job keeps its id and reference.
    record = filled;
    if (WorkflowSteps::listsId(list, filled.id))
        return fail(error, WorkflowSteps::duplicateText(rules.label, filled.id));
    if (row.figures) row.figures(filled, args, f);
    // The hook first: the document may carry what it works out (the cost of
    // the goods it drew).
    if (row.hook) {
        WorkflowHookContext<T> context{scope, list, tenant, filled, steps.postings(), error, args, steps};
        if (!row.hook(context, f)) return false;
    }

    FinancialDocument doc;
    if (row.docType) {
        doc = steps.newDocument(tenant, row.docType, row.docStatus, workflowCurrency(filled),
                                row.paymentFixed  ? QString::fromUtf8(row.paymentFixed)
                                : !row.paymentDefault ? QString()
                                : args.paymentMethod.isEmpty() ? QString::fromUtf8(row.paymentDefault)
                                                               : args.paymentMethod);
        row.document(filled, args, f, doc);
        if (!steps.writeDocument(scope, doc, row.failure, error)) return false;
        if (row.link) row.link(filled, doc);
    }
    QJsonArray items = list.items;
    items.prepend(writeRecord(filled));
    if (!steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(filled, args, f), error,
                      CollectionChange::prepended()))
        return false;
    record = filled;
    if (issuedDocument && row.docType) *issuedDocument = doc;
    return true;
}

template <class T, class F>
bool runWorkflowSettle(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId,
                       const QString &recordId, const WorkflowArgs &args, FinancialDocument *issuedDocument,
                       QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    F f;
    T none;
    if (row.input && !row.input(none, args, f, error)) return false;
    if (!std::isfinite(args.reading) || std::abs(args.reading) > kMoneyCeiling)
        return fail(error, QStringLiteral("The reading must be a usable number."));

    steps.prepareParties(tenant);
    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;
    const int at = WorkflowSteps::indexOfId(list, recordId);
    if (at < 0) return fail(error, QString::fromUtf8(row.notFound));
    T found = readRecord<T>(list.items.at(at).toObject());
    if (row.figures) row.figures(found, args, f);
    if (row.gate && (args.enforceGate || !row.gateSwitch) && !row.gate(found, args, f))
        return fail(error, QString::fromUtf8(row.gateMessage));
    if (row.update) row.update(found, args, f);
    if (row.status) found.status = QString::fromUtf8(row.status);
    if (row.figures) row.figures(found, args, f);

    FinancialDocument doc;
    if (row.docType) {
        doc = steps.newDocument(tenant, row.docType, row.docStatus, workflowCurrency(found),
                                row.paymentFixed  ? QString::fromUtf8(row.paymentFixed)
                                : !row.paymentDefault ? QString()
                                : args.paymentMethod.isEmpty() ? QString::fromUtf8(row.paymentDefault)
                                                               : args.paymentMethod);
        row.document(found, args, f, doc);
        if (!steps.writeDocument(scope, doc, row.failure, error)) return false;
        if (row.link) row.link(found, doc);
    }
    if (row.hook) {
        WorkflowHookContext<T> context{scope, list, tenant, found, steps.postings(), error, args, steps};
        if (!row.hook(context, f)) return false;
    }
    QJsonArray items = list.items;
    replaceStoredRecord(items, at, found);
    if (!steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(found, args, f), error,
                      CollectionChange::replaced(at)))
        return false;
    if (issuedDocument && row.docType) *issuedDocument = doc;
    return true;
}

// ---- the rows that declare their own arguments ----

// The JSON key of a family's reference member (its third), for the families
// of the record tables and those declared beside the business modules alike.
template <class T> const char *workflowReferenceKey()
{
    if constexpr (flatFields<T>.size() > 2)
        return flatFields<T>[2].key;
    else
        return std::get<2>(recordFields<T>).key;
}

// Every number of a new record finite and within the bound.
template <class T> bool workflowNumbersUsable(const T &record, QString *error)
{
    if constexpr (flatFields<T>.size() > 0) {
        return WorkflowSteps::numbersUsable(&record, flatFields<T>, error);
    } else {
        bool usable = true;
        std::apply(
            [&](const auto &...field) {
                const auto check = [&](const auto &f) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(record.*(f.member))>, double>) {
                        if (!usable) return;
                        const QString refusal = valueRefusal(fieldLabel(f.key), record.*(f.member));
                        if (!refusal.isEmpty()) usable = fail(error, refusal);
                    }
                };
                (check(field), ...);
            },
            recordFields<T>);
        return usable;
    }
}

template <class T> void setWorkflowStatus(T &record, const char *status)
{
    if constexpr (requires { record.status; })
        if (status) record.status = QString::fromUtf8(status);
}

// Whether the product the row's expense buys is due this time (it is made
// only to ask; the postings make it again).
template <class T, class F>
bool workflowBoughtDue(const WorkflowRow<T, F> &row, const T &record, const WorkflowArgs &args, const F &f)
{
    InventoryItem probe;
    if (row.stockBought) return row.stock && row.stock(record, args, f, probe);
    for (const WorkflowProduct<T, F> &p : row.products)
        if (p.bought) return p.make(record, args, f, probe);
    return false;
}

// The postings of a row after its record is ready: document, journal,
// expense, in that order, each only when the row has it and it is due. Any
// failure fails the whole action.
template <class T, class F>
bool postWorkflowRow(WorkflowSteps &steps, WriteScope &scope, const WorkflowRow<T, F> &row, const QString &tenant,
                     T &record, const WorkflowArgs &args, const F &f, FinancialDocument *doc, JournalEntry *journal,
                     ExpenseBill *bill, QString *error)
{
    if (row.journal || row.expense) steps.ensureAccounts(tenant, row.accounts, workflowCurrency(record));
    if (row.docType && (!row.documentDue || row.documentDue(record, args, f))) {
        const bool instead = row.insteadDue && row.insteadDue(record, args, f);
        *doc = steps.newDocument(tenant, instead ? row.insteadType : row.docType,
                                 instead ? row.insteadStatus : row.docStatus, workflowCurrency(record), QString());
        row.document(record, args, f, *doc);
        if (!steps.writeDocument(scope, *doc, row.failure, error)) return false;
        if (row.link) row.link(record, *doc);
    } else {
        doc->id.clear();
    }
    if (row.journal && row.journal(record, args, f, *journal)) {
        if (!steps.writeJournal(scope, tenant, *journal, row.journalFailure, error)) return false;
        if (row.journalLink) row.journalLink(record, *journal);
    } else {
        journal->id.clear();
    }
    // What the expense paid for the goods it buys (0 when it buys none).
    double paidForStock = 0;
    if (row.expense && row.expense(record, args, f, *bill)) {
        if (row.expenseByMethod && bill->payment_method.isEmpty()) {
            scope.fail();
            return fail(error, WorkflowSteps::payoutMethodMissingText());
        }
        const bool buysStock = row.expenseBuysStock && workflowBoughtDue(row, record, args, f);
        if (row.expenseBuysStock) steps.bookPurchase(*bill, buysStock);
        if (!steps.writeExpense(scope, tenant, *bill, row.expenseFailure, error)) return false;
        if (row.expenseLink) row.expenseLink(record, *bill);
        if (buysStock) paidForStock = bill->total_amount - bill->tax_amount;
    } else {
        bill->id.clear();
    }
    // The goods the expense bought came in by its bill; any other new
    // product is explained by the action's own postings.
    const stockmoves::Reason bought = stockmoves::postedByRecord(stockmoves::kind::kReceipt, bill->ref_number);
    const auto costAtWhatWasPaid = [paidForStock](InventoryItem &item) {
        item.cost_price = item.stock_qty > 0 ? paidForStock / item.stock_qty : 0.0;
    };
    // The goods the row puts into stock: its stock item, then its products.
    struct Made {
        InventoryItem item;
        const char *failure;
        void (*link)(T &, const InventoryItem &);
        bool bought; // paid for by the row's expense
    };
    std::vector<Made> made;
    InventoryItem item;
    if (row.stock && row.stock(record, args, f, item))
        made.push_back({item, row.stockFailure, row.stockLink, row.stockBought});
    for (const WorkflowProduct<T, F> &p : row.products) {
        InventoryItem product;
        if (!p.make(record, args, f, product)) continue;
        product.track_inventory = true;
        made.push_back({product, p.failure, p.link, p.bought});
    }
    double consumed = 0;
    QString batch;
    if (row.consumesMaterials) {
        if (made.empty() && !args.materials.isEmpty()) {
            scope.fail();
            return fail(error, WorkflowSteps::materialsWithoutGoodsText());
        }
        batch = record.*(industryCollectionRules<T>().reference);
        if (!steps.consumeMaterials(scope, tenant, args.materials, batch, QString(), &consumed, error)) {
            scope.fail();
            return false;
        }
        // Goods costed at nothing take what their materials cost.
        double value = 0;
        for (const Made &m : made) value += stockValueAtCost(m.item);
        if (value < 0.005 && consumed > 0.005 && !made.empty() && made.front().item.stock_qty > 0)
            made.front().item.cost_price = consumed / made.front().item.stock_qty;
    }
    double unexplained = consumed; // what the materials took out, not yet set against goods
    for (std::size_t i = 0; i < made.size(); ++i) {
        Made &m = made[i];
        // A product that cannot be stored fails the whole action: an intake
        // paid for but missing from stock would be reported as done.
        m.item.id = VaultCore::newUuid();
        m.item.tenant_id = tenant;
        if (m.bought) costAtWhatWasPaid(m.item);
        QString why;
        bool written = false;
        if (row.consumesMaterials) {
            const double value = stockValueAtCost(m.item);
            const double explained = i + 1 == made.size() ? unexplained : std::min(unexplained, value);
            unexplained -= explained;
            written = steps.writeProduct(scope, m.item, &why, WorkflowSteps::madeFrom(batch, value, explained));
        } else if (m.bought) {
            written = steps.writeProduct(scope, m.item, &why, bought);
        } else {
            written = steps.writeProduct(scope, m.item, &why);
        }
        if (!written) {
            scope.fail();
            return fail(error, QString::fromUtf8(m.failure));
        }
        if (m.link) m.link(record, m.item);
    }
    return true;
}

// A further document of a row (its drawing sale or its second document),
// when it has one and it is due; `doc` keeps no id otherwise. A failure
// fails the whole action.
template <class T, class F>
bool postFurtherDocument(WorkflowSteps &steps, WriteScope &scope, const QString &tenant, T &record,
                         const WorkflowArgs &args, const F &f, const char *type, const char *status,
                         const char *failure, bool (*due)(const T &, const WorkflowArgs &, const F &),
                         void (*make)(const T &, const WorkflowArgs &, const F &, FinancialDocument &),
                         void (*link)(T &, const FinancialDocument &), FinancialDocument &doc, QString *error)
{
    doc.id.clear();
    if (!make || (due && !due(record, args, f))) return true;
    doc = steps.newDocument(tenant, type, status, workflowCurrency(record), QString());
    make(record, args, f, doc);
    if (!steps.writeDocument(scope, doc, failure, error)) return false;
    if (link) link(record, doc);
    return true;
}

template <class T, class F>
const char *workflowAuditEvent(const WorkflowRow<T, F> &row, const T &record, const WorkflowArgs &args, const F &f)
{
    return row.auditOtherDue && row.auditOtherDue(record, args, f) ? row.auditOther : row.auditEvent;
}

// Whether the record comes out as it was stored at `at`.
template <class T> bool workflowRecordUnchanged(const ScopedCollection &list, int at, const T &record)
{
    QJsonArray items = list.items;
    replaceStoredRecord(items, at, record);
    return items.at(at) == list.items.at(at);
}

// A refusal that keeps the record as the call updated it: saved alone, with
// the audit row only when the row asks for it (and only when something
// changed), then false with the refusal's text.
template <class T, class F>
bool keepWorkflowRecord(WorkflowSteps &steps, WriteScope &scope, const WorkflowRow<T, F> &row,
                        const ScopedCollection &list, const QString &tenant, T *created, int at, const T &record,
                        const WorkflowArgs &args, const F &f, const QString &refusal, QString *error)
{
    QJsonArray items = list.items;
    const CollectionChange change = created ? CollectionChange::prepended() : CollectionChange::replaced(at);
    if (created) {
        items.prepend(writeRecord(record));
    } else {
        if (workflowRecordUnchanged(list, at, record)) return fail(error, refusal);
        replaceStoredRecord(items, at, record);
    }
    const bool kept = row.keepAudited
                          ? steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(record, args, f), error,
                                         change)
                          : steps.keepOnly(scope, list, items, error, change);
    if (!kept) return false;
    if (created) *created = record;
    return fail(error, refusal);
}

template <class T, class F>
void fillWorkflowOuts(const WorkflowOuts &outs, const WorkflowRow<T, F> &row, const T &record,
                      const WorkflowArgs &args, const F &f, const FinancialDocument &doc, const JournalEntry &journal,
                      const ExpenseBill &bill)
{
    if (outs.document && !doc.id.isEmpty()) *outs.document = doc;
    if (outs.journal && !journal.id.isEmpty()) *outs.journal = journal;
    if (outs.expense && !bill.id.isEmpty()) *outs.expense = bill;
    if (outs.text && row.outText) *outs.text = row.outText(record, args, f);
}

// A create (`created` set) or a settle of the record `recordId`:
//   input check (nothing read yet) -> the list read in the scope -> fill or
//   lookup -> figures -> checks -> hook -> updates -> status -> after-figures
//   -> a refusal that keeps the record (saved alone, false) -> document,
//   journal, expense, new product, drawing sale, second document -> audit row -> list
//   write -> commit.
template <class T, class F>
bool runWorkflowRow(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId, T *created,
                    const QString &recordId, WorkflowArgs args, const WorkflowOuts &outs, QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    steps.stamp(args);
    if (!WorkflowSteps::argsUsable(args, error)) return false;
    F f;
    T record = created ? *created : T{};
    if (created && !workflowNumbersUsable(*created, error)) return false;
    if (!checkBeforeReading(row, record, args, f, error)) return false;

    steps.prepareParties(tenant);
    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;
    int at = -1;
    if (created) {
        if (record.id.isEmpty()) record.id = VaultCore::newUuid();
        record.tenant_id = tenant;
        if ((record.*rules.reference).isEmpty())
            record.*rules.reference = steps.nextReference(list, workflowReferenceKey<T>(), rules.referenceFormat);
        if constexpr (industryCollection<T>.currency != nullptr)
            if ((record.*rules.currency).isEmpty()) record.*rules.currency = steps.baseCurrency();
        if ((record.*rules.createdAt).isEmpty()) record.*rules.createdAt = steps.nowIso();
        if (row.fill) row.fill(record, args);
        *created = record;
        if (WorkflowSteps::listsId(list, record.id))
            return fail(error, WorkflowSteps::duplicateText(rules.label, record.id));
    } else {
        at = WorkflowSteps::indexOfId(list, recordId);
        if (at < 0) return fail(error, QString::fromUtf8(row.notFound));
        record = readRecord<T>(list.items.at(at).toObject());
    }
    f = F{};
    if (row.figures) row.figures(record, args, f);
    if (row.check && !row.check(record, args, f, error)) return false;
    FinancialDocument second;
    if (row.hook) {
        WorkflowHookContext<T> context{scope, list, tenant, record, steps.postings(), error, args, steps, &second};
        if (!row.hook(context, f)) return false;
    }
    if (row.update) row.update(record, args, f);
    setWorkflowStatus(record, row.status);
    if (row.after) row.after(record, args, f);
    if (row.keep) {
        QString refusal;
        if (!row.keep(record, args, f, &refusal))
            return keepWorkflowRecord(steps, scope, row, list, tenant, created, at, record, args, f, refusal, error);
    }

    FinancialDocument doc;
    JournalEntry journal;
    ExpenseBill bill;
    if (!postWorkflowRow(steps, scope, row, tenant, record, args, f, &doc, &journal, &bill, error)) return false;
    FinancialDocument drawn;
    if (!postFurtherDocument(steps, scope, tenant, record, args, f, row.drawType, row.drawStatus,
                             row.drawFailure, row.drawDue, row.drawDocument, row.drawLink, drawn, error))
        return false;
    FinancialDocument later;
    if (!postFurtherDocument(steps, scope, tenant, record, args, f, row.secondType, row.secondStatus,
                             row.secondFailure, row.secondDue, row.secondDocument, row.secondLink, later,
                             error))
        return false;
    if (row.documentHanded && !row.documentHanded(record, args, f)) doc.id.clear();

    QJsonArray items = list.items;
    if (created) {
        items.prepend(writeRecord(record));
    } else {
        if (row.quietWhenUnchanged && doc.id.isEmpty() && drawn.id.isEmpty() && later.id.isEmpty() &&
            journal.id.isEmpty() && bill.id.isEmpty() && workflowRecordUnchanged(list, at, record))
            return true;
        replaceStoredRecord(items, at, record);
    }
    if (!steps.finish(scope, list, items, tenant, workflowAuditEvent(row, record, args, f), row.audit(record, args, f),
                      error, created ? CollectionChange::prepended() : CollectionChange::replaced(at),
                      row.warning && row.warning(record, args, f) ? WorkflowSteps::kAuditWarning
                                                                  : WorkflowSteps::kAuditInfo))
        return false;
    if (created) *created = record;
    fillWorkflowOuts(outs, row, record, args, f, doc, journal, bill);
    if (outs.document2 && !second.id.isEmpty()) *outs.document2 = second;
    // The second document goes to its own out-copy, or to the only one.
    if (!later.id.isEmpty()) {
        if (FinancialDocument *out = outs.document2 ? outs.document2 : outs.document) *out = later;
    }
    return true;
}

// A run over a whole family (a monthly billing, a queue sent again): every
// eligible record is updated and posted as its row says, all in one scope,
// with one audit row for the run. Nothing eligible writes nothing. The count
// and the total (of `runAmount`) go to the out-pointers.
template <class T, class F>
bool runWorkflowRun(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId, WorkflowArgs args,
                    const WorkflowOuts &outs, QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    steps.stamp(args);
    if (outs.count) *outs.count = 0;
    if (outs.total) *outs.total = 0;
    if (!WorkflowSteps::argsUsable(args, error)) return false;
    F none;
    T blank;
    if (row.figures) row.figures(blank, args, none);
    if (row.input && !row.input(blank, args, none, error)) return false;

    steps.prepareParties(tenant);
    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;
    QJsonArray items = list.items;
    if (row.runNames && row.runNames(args)) {
        bool listed = false;
        for (qsizetype i = 0; i < items.size() && !listed; ++i)
            listed = items.at(i).isObject() && row.isTarget(readRecord<T>(items.at(i).toObject()), args);
        if (!listed) return fail(error, QString::fromUtf8(row.notFound));
    }
    // `count` is what the run billed: the records it issued a document for
    // (every record it took when the row issues none); a record changed
    // without one (a suspension) is written but not counted.
    int count = 0;
    double total = 0;
    bool changed = false;
    T last;
    F lastFigures;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject()) continue;
        T record = readRecord<T>(items.at(i).toObject());
        F f;
        if (row.figures) row.figures(record, args, f);
        if (row.eligible && !row.eligible(record, args, f)) continue;
        if (row.update) row.update(record, args, f);
        setWorkflowStatus(record, row.status);
        if (row.after) row.after(record, args, f);
        FinancialDocument doc;
        JournalEntry journal;
        ExpenseBill bill;
        if (!postWorkflowRow(steps, scope, row, tenant, record, args, f, &doc, &journal, &bill, error)) return false;
        replaceStoredRecord(items, int(i), record);
        changed = true;
        if (!row.docType || !doc.id.isEmpty()) ++count;
        if (row.runAmount) total += row.runAmount(record, args, f);
        last = record;
        lastFigures = f;
    }
    if (!changed) return true; // nothing due: nothing written, nothing broadcast
    WorkflowArgs counted = args;
    counted.count[3] = count;
    counted.number[3] = total;
    if (!steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(last, counted, lastFigures), error))
        return false;
    if (outs.count) *outs.count = count;
    if (outs.total) *outs.total = total;
    return true;
}

} // namespace solvanta
