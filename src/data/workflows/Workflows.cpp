/*
 * Holds the shared steps that workflow operations are put together from: checking input, moving
 * stock, writing journals, bills and documents, and saving the record's list. An operation's
 * writes go through one WriteScope passed from step to step, and `finish` or `keepOnly` commits it
 * last. Steps that can be refused return false with the user's text in `error`, and the caller has
 * to stop there. Catalogue changes made here pass through `writeProduct` or the postings store,
 * with a stock move reason that tells the books why the quantity changed. The free wf helpers turn
 * months, dates and payment methods into the forms the steps work with.
 */
#include "data/workflows/Workflows.h"

#include "data/ledger/ChartOfAccounts.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/BookRules.h"
#include "records/ValueBounds.h"
#include "vault/WriteScope.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace solvanta {

Workflows::Workflows(const DataContext &ctx, ModuleStore &postings, ChartOfAccounts &chart, ExpensePort &expenses)
    : m_steps(ctx, postings, chart, expenses)
{
}

WorkflowSteps::WorkflowSteps(const DataContext &ctx, ModuleStore &postings, ChartOfAccounts &chart,
                             ExpensePort &expenses)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_postings(postings), m_chart(chart),
      m_expenses(expenses)
{
}

WorkflowPaymentAccount wfPaymentAccount(const QString &method)
{
    const QString code = ledgerCodeForPaymentMethod(method);
    // Only 1020 and 1000 get names of their own here. Whatever other code comes back is kept as it
    // is and carries the bank account's name.
    if (code == QLatin1String("1020")) return {code, QStringLiteral("M-Pesa / Mobile Money Till")};
    if (code == QLatin1String("1000")) return {code, QStringLiteral("Cash Drawer & Petty Cash")};
    return {code, QStringLiteral("Business Bank Account (Checking)")};
}

bool wfValidMonth(const QString &text)
{
    // Compiled once and kept. The month needs both digits and must lie in 01 to 12: "2024-03"
    // passes, "2024-3" and "2024-13" do not.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-(0[1-9]|1[0-2])$"));
    return form.match(text).hasMatch();
}

// Turns a month into one running number, so that months can be compared and subtracted across a
// year's end: 2023-12 gives 24288 and 2024-01 gives 24289, one apart. It reads more loosely than
// `wfValidMonth`: blanks around the text and a one-digit month are accepted. Text that is no month
// gives -1, which no real month can give.
int wfMonthKey(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return -1;
    const int month = m.captured(2).toInt();
    if (month < 1 || month > 12) return -1;
    return m.captured(1).toInt() * 12 + month;
}

QString wfAddMonths(const QString &date, double months)
{
    // Only the first ten characters are read, so a full timestamp works as well as a plain date. A
    // fraction of a month is dropped, and a day the target month lacks becomes its last day:
    // 2024-01-31 plus 1 gives 2024-02-29. An unreadable date gives an empty string.
    const QDate d = QDate::fromString(date.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.addMonths(int(months)).toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QJsonObject wfJsonObject(std::initializer_list<std::pair<const char *, QString>> members)
{
    QJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(QString::fromUtf8(key), value);
    return object;
}

JournalLine wfJournalLine(const QString &code, const QString &name, double debit, double credit)
{
    return journalLine(code, name, debit, credit, QString());
}

JournalLine wfJournalLine(const WorkflowPaymentAccount &account, double debit, double credit)
{
    return journalLine(account.code, account.name, debit, credit, QString());
}

// Fills in what an operation takes from the vault instead of from its caller; whatever these four
// fields held before is overwritten.
void WorkflowSteps::stamp(WorkflowArgs &args)
{
    args.todayDate = m_core.today();
    args.today = m_core.todayIso();
    args.baseCurrency = baseCurrency();
    args.now = m_core.nowIso();
}

bool WorkflowSteps::argsUsable(const WorkflowArgs &args, QString *error)
{
    // An amount or quantity the keyboard got wrong (not finite, beyond any
    // real business) is refused before anything is read.
    for (const double value : args.number) {
        // Only the size is judged: -50 is checked as 50, so passing here says nothing about the
        // sign. A new check is made for each value, and the first refusal ends the loop.
        MoneyInput check;
        check.amount(std::abs(value), QStringLiteral("The amount"));
        if (check.refused(error)) return false;
    }
    return true;
}

void WorkflowSteps::ensureAccounts(const QString &tenant, std::span<const WorkflowAccount> accounts,
                                   const QString &currency)
{
    m_chart.ensureDefaultChartOfAccounts(tenant);
    for (const WorkflowAccount &a : accounts)
        m_chart.ensureLedgerAccount(tenant, QString::fromUtf8(a.code), QString::fromUtf8(a.name),
                                    QString::fromUtf8(a.type), QString::fromUtf8(a.subType), currency);
}

bool WorkflowSteps::writeJournal(WriteScope &scope, const QString &tenant, JournalEntry &entry, const char *failure,
                                 QString *error)
{
    entry.tenant_id = tenant;
    // An id the caller has already set is kept, so other records of the same operation can refer
    // to the entry before it is written. The entry is passed by reference, so a new id is visible
    // to the caller too.
    if (entry.id.isEmpty()) entry.id = VaultCore::newUuid();
    QString why;
    if (m_postings.writeModuleJournal(scope, entry, &why)) return true;
    scope.fail();
    // The user reads the operation's own failure text; the detailed reason in `why` stays here.
    return fail(error, QString::fromUtf8(failure));
}

bool WorkflowSteps::writeExpense(WriteScope &scope, const QString &tenant, ExpenseBill &bill, const char *failure,
                                 QString *error)
{
    bill.tenant_id = tenant;
    // A purchase (booked to cost of goods, or of stock into inventory) names
    // the supplier it was bought from; other expenses (commissions, charges,
    // services) name a payee only in passing.
    const bool purchase = bill.expense_account_code == QLatin1String(kCostOfGoodsSoldAccountCode) ||
                          bill.expense_account_code == QLatin1String(kInventoryAccountCode);
    // The supplier is linked before the bill is prepared and written, so a refused supplier leaves
    // no bill row. The refusal text in `error` is passed on unchanged.
    if (purchase && !m_postings.parties().linkVendor(scope, bill, error))
        return false;
    m_expenses.prepareExpenseBill(bill);
    QString why;
    if (m_expenses.writeExpenseBillRow(scope, bill, true, &why)) {
        scope.committed(QStringLiteral("Saved ") + bill.ref_number);
        return true;
    }
    scope.fail();
    return fail(error, QString::fromUtf8(failure));
}

// Sets the account code and its name together so that they cannot disagree. Both codes are the
// ones `writeExpense` treats as a purchase, so a bill that went through here must also get past
// the supplier link.
void WorkflowSteps::bookPurchase(ExpenseBill &bill, bool intoStock)
{
    bill.expense_account_code = QString::fromLatin1(intoStock ? kInventoryAccountCode : kCostOfGoodsSoldAccountCode);
    bill.expense_account_name =
        intoStock ? QStringLiteral("Merchandise Inventory Asset") : QStringLiteral("Cost of Goods Sold (Purchases)");
}

double WorkflowSteps::heldOnAccountFor(const QString &tenant, const QString &account, const QString &party)
{
    // The party has to appear as a whole word, in upper or lower case: "Ann" is found in "Deposit
    // from Ann, May" but not in "Anna". Escaping keeps dots and brackets in a name from acting as
    // pattern signs.
    const QRegularExpression named(QStringLiteral("(^|\\W)%1($|\\W)").arg(QRegularExpression::escape(party.trimmed())),
                                   QRegularExpression::CaseInsensitiveOption);
    double held = 0;
    for (const JournalEntry &entry : m_tables.journals.list(tenant)) {
        // A name in the entry's memo covers all its lines; otherwise a line has to name the party
        // in its own memo. A line named in both places still counts once.
        const bool entryNames = entry.memo.contains(named);
        for (const JournalLine &line : entry.lines)
            if (line.account_code == account && (entryNames || line.memo.contains(named)))
                held += line.debit - line.credit;
    }
    // Debits count up and credits down, so a credit of 500 followed by a debit of 200 comes back
    // as -300. Callers asking about money held for a customer must expect a negative figure.
    return held;
}

std::vector<InventoryItem> WorkflowSteps::products(const QString &tenant,
                                                  const std::function<bool(const CatalogueItem &)> &wanted)
{
    // The catalogue's kept copy says which products (and their name order);
    // only those are read again, as the scope sees them: an intake matching
    // one product by name reads one row, not the whole catalogue.
    const auto snapshot = m_tables.inventory.snapshot(tenant);
    QStringList ids;
    if (snapshot)
        for (const CatalogueItem &item : snapshot->rows)
            if (!wanted || wanted(item)) ids << item.id;
    if (ids.isEmpty()) return {};
    std::vector<InventoryItem> read = m_tables.inventory.readByIds(tenant, ids);
    // The rows read are put back into the order of `ids`, which is the snapshot's name order. An
    // id that the fresh read did not return, such as a product gone since the snapshot was taken,
    // is left out.
    QHash<QString, std::size_t> at;
    at.reserve(qsizetype(read.size()));
    for (std::size_t i = 0; i < read.size(); ++i) at.insert(read[i].id, i);
    std::vector<InventoryItem> ordered;
    ordered.reserve(read.size());
    for (const QString &id : std::as_const(ids))
        if (const auto it = at.constFind(id); it != at.constEnd()) ordered.push_back(std::move(read[*it]));
    return ordered;
}

bool WorkflowSteps::writeProduct(WriteScope &scope, InventoryItem &item, QString *error,
                                 const stockmoves::Reason &why)
{
    // A product without an id is taken as new. The item is changed in place, so the caller sees
    // the id and the new time afterwards.
    if (item.id.isEmpty()) item.id = VaultCore::newUuid();
    item.updated_at = m_core.nowIso();
    if (!m_tables.inventory.upsert(scope, item, true, error, why)) return false;
    scope.committed(QStringLiteral("Inventory item saved"));
    return true;
}

// Works in two passes: the first loops check every material and the shelf, and only then does
// stock move. A refusal over a missing product or a short shelf therefore comes before the first
// movement. `consumed` returns the stock value used up, for the caller to set against the goods
// made.
bool WorkflowSteps::consumeMaterials(WriteScope &scope, const QString &tenant, const UsedMaterials &materials,
                                     const QString &batch, const QString &madeInto, double *consumed, QString *error)
{
    *consumed = 0;
    // Each material once, with all that the batch names of it.
    std::vector<InventoryItem> used;
    // Runs parallel to `used`: `needs[i]` is the total wanted of `used[i]`, and `at` finds that
    // index by product id.
    std::vector<double> needs;
    QHash<QString, std::size_t> at;
    for (const UsedMaterial &m : materials) {
        const QString id = m.item_id.trimmed();
        if (id.isEmpty()) return fail(error, QStringLiteral("Choose the product of each material the batch used."));
        if (!std::isfinite(m.quantity) || m.quantity <= 0 || m.quantity > kValueBound)
            return fail(error, QStringLiteral("Enter how much of each material the batch used."));
        // `id` is not blank by this point, so a blank `madeInto` matches no material.
        if (id == madeInto)
            return fail(error, QStringLiteral("A raw material cannot be the same item as the finished product."));
        // A product is read once, however often the batch names it. Lines of 2 and 3 for the same
        // material become one need of 5, so a shelf of 4 is refused although each line alone would
        // fit.
        auto found = at.constFind(id);
        if (found == at.constEnd()) {
            InventoryItem item;
            if (!m_tables.inventory.readById(tenant, id, &item))
                return fail(error, QStringLiteral("The material %1 is not in the catalogue; nothing was saved.").arg(id));
            if (!item.variants.isEmpty()) return fail(error, InventoryTable::variantStockRefusal(item));
            found = at.insert(id, used.size());
            used.push_back(item);
            needs.push_back(0);
        }
        needs[*found] += m.quantity;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        const InventoryItem &m = used[i];
        // The small margin absorbs floating-point dust: 0.1 and 0.2 add up to slightly more than
        // 0.3 and must still fit a shelf of 0.3. Products whose stock is not tracked are not held
        // to the shelf.
        if (m.track_inventory && needs[i] > m.stock_qty + 0.000001)
            return fail(error, QStringLiteral("Not enough %1 on hand for this batch: it used %2 %3, the shelf holds %4 %3.")
                                   .arg(m.name, wfNumber(needs[i], 2), m.unit, wfNumber(m.stock_qty, 2)));
    }
    // They leave stock into the batch; the goods it made come in against them.
    const stockmoves::Reason out = stockmoves::postedByRecord(stockmoves::kind::kProductionOut, batch);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const InventoryItem &m = used[i];
        InventoryItem left = m;
        left.stock_qty = m.stock_qty - needs[i];
        // The cost is the drop in the stock's value, not quantity times price, so it agrees with
        // how `stockValueAtCost` values the shelf before and after. Untracked materials add
        // nothing.
        if (m.track_inventory) *consumed += stockValueAtCost(m) - stockValueAtCost(left);
        if (!m_postings.moveModuleStock(scope, tenant, m, -needs[i], out, error)) return false;
    }
    return true;
}

// Sets the goods' value against the stock differences account, less the part already explained.
// Goods worth 500 with 420 explained leave 80 as the counter value; it turns negative when more
// was explained than the goods are worth.
stockmoves::Reason WorkflowSteps::madeFrom(const QString &batch, double value, double explained)
{
    stockmoves::Reason made = stockmoves::against(stockmoves::kind::kProductionIn,
                                                  QLatin1String(stockmoves::kStockDifferencesAccountCode), batch);
    made.counterValue = value - explained;
    return made;
}

QString WorkflowSteps::materialsWithoutGoodsText()
{
    return QStringLiteral("Materials are used up only by a batch that puts its goods into stock; nothing was saved.");
}

void WorkflowSteps::registerSerial(WriteScope &scope, const QString &tenant, const InventoryItem &item,
                                   const QString &serial)
{
    m_tables.serials.insertNew(scope, tenant, item, QString(), QStringList{serial}, 1, m_core.nowIso());
}

namespace {

// The variant of a product with variants that `variantId` names; null, with
// the refusal in `error`, when it names none of them.
ProductVariant *variantOf(InventoryItem &item, const QString &variantId, QString *error)
{
    // The pointer returned leads into `item.variants`, so it holds only while the item lives and
    // its variant list is not resized. A blank id and an unknown id are refused with different
    // texts.
    const QString wanted = variantId.trimmed();
    if (wanted.isEmpty()) {
        fail(error, InventoryTable::variantStockRefusal(item));
        return nullptr;
    }
    for (ProductVariant &variant : item.variants)
        if (variant.id == wanted) return &variant;
    fail(error, InventoryTable::missingVariantRefusal(item, wanted));
    return nullptr;
}

} // namespace

bool WorkflowSteps::stockIntoProduct(WriteScope &scope, const QString &tenant, const StockIntake &intake,
                                     InventoryItem *product, QString *error)
{
    const QString wanted = intake.name.trimmed();
    InventoryItem item;
    bool matched = false;
    // The owner names the products from its index; only the first is read.
    for (const QString &id : m_tables.inventory.idsByIdOrName(tenant, intake.itemId, wanted)) {
        if (m_tables.inventory.readById(tenant, id, &item)) {
            matched = true;
            break;
        }
    }
    // Taken before the stock changes below, because the value added by a batch is measured against
    // it.
    const double heldValue = matched ? stockValueAtCost(item) : 0.0;
    if (matched) {
        // The stock, cost and price the intake changes: the product's own, or its variant's.
        double *stock = &item.stock_qty;
        // Pointers let the same arithmetic below serve a plain product and a variant.
        double *cost = &item.cost_price;
        double *price = &item.unit_price;
        if (!item.variants.isEmpty()) {
            ProductVariant *variant = variantOf(item, intake.variantId, error);
            if (!variant) return false;
            stock = &variant->stock_qty;
            cost = &variant->cost_price;
            price = &variant->unit_price;
        }
        // Stock below zero counts as none: with -2 on the books and 10 coming in, the shelf holds
        // 10, and the shortfall does not distort the average cost.
        const double held = std::max(*stock, 0.0);
        *stock = held + intake.qty;
        if (intake.unitCost >= 0 && *stock > 0) {
            // Average weighted by quantity: 10 held at 4.00 and 5 received at 7.00 give (40 + 35)
            // / 15 = 5.00. A negative `unitCost` means no cost was given, and the old one stays.
            const double averaged = (held * std::max(*cost, 0.0) + intake.qty * intake.unitCost) / *stock;
            *cost = intake.exactCost ? averaged : centsOf(averaged);
        }
        // `priceAlways` replaces the shelf price; `priceWhenNone` only fills one that is zero or
        // less.
        if (intake.priceAlways || (intake.priceWhenNone && *price <= 0)) *price = intake.shelfPrice;
    } else {
        // Starts from an empty item, so nothing from an attempted read carries over into the new
        // product.
        item = InventoryItem{};
        item.id = VaultCore::newUuid();
        item.tenant_id = tenant;
        item.sku = intake.sku;
        item.name = wanted;
        item.unit = intake.unit;
        item.stock_qty = intake.qty;
        item.unit_price = intake.shelfPrice;
        // A cost given for new products wins; otherwise the unit cost is used, with a negative
        // "not given" stored as 0.
        item.cost_price = intake.newProductCost >= 0 ? intake.newProductCost : std::max(intake.unitCost, 0.0);
        item.track_inventory = true;
        if (!intake.currency.isEmpty()) item.currency = intake.currency;
    }
    stockmoves::Reason why = stockmoves::postedByRecord(stockmoves::kind::kReceipt, QString());
    if (!intake.madeBy.isEmpty()) {
        // What the goods add to the stock's value, as the books count it.
        if (!item.variants.isEmpty()) InventoryTable::rollUpVariants(item);
        // The value added is the value now less the value before. Variants are rolled up first
        // because the intake changed the variant, while the product's own figures still showed the
        // old state.
        why = madeFrom(intake.madeBy, stockValueAtCost(item) - (matched ? heldValue : 0.0), intake.explained);
    }
    if (!writeProduct(scope, item, error, why)) return false;
    if (product) *product = item;
    return true;
}

bool WorkflowSteps::reviseProduct(WriteScope &scope, const QString &tenant, const QString &itemId,
                                  const QString &variantId, double stockOut, double price, QString *error,
                                  double *unitCost)
{
    // Cleared first, so that each early return leaves a defined cost of 0.
    if (unitCost) *unitCost = 0;
    InventoryItem item;
    // A record without a catalogue product, or whose product cannot be read, is no error: there is
    // simply nothing to revise, and the operation goes on.
    if (itemId.isEmpty() || !m_tables.inventory.readById(tenant, itemId, &item)) return true;
    double *stock = &item.stock_qty;
    double *shelf = &item.unit_price;
    QString drawn; // the variant drawn from, none for a product without variants
    if (!item.variants.isEmpty()) {
        ProductVariant *variant = variantOf(item, variantId, error);
        if (!variant) return false;
        stock = &variant->stock_qty;
        shelf = &variant->unit_price;
        drawn = variant->id;
    }
    // Read before the stock and price change, so the cost belongs to the product as it stood at
    // the sale. The line below stops at zero: taking 5 from 3 leaves 0, and a negative `stockOut`
    // takes nothing.
    if (unitCost) *unitCost = soldUnitCost(item, drawn);
    *stock = std::max(*stock - std::max(stockOut, 0.0), 0.0);
    // A negative price means leave it as it is; 0 is a real price and is stored.
    if (price >= 0) *shelf = price;
    return writeProduct(scope, item, error, stockmoves::postedByRecord(stockmoves::kind::kSale, QString()));
}

// Gives 0 for a blank id, an unreadable product and an unknown variant alike, so 0 does not prove
// that the product exists.
double WorkflowSteps::heldStock(const QString &tenant, const QString &itemId, const QString &variantId)
{
    InventoryItem item;
    if (itemId.isEmpty() || !m_tables.inventory.readById(tenant, itemId, &item)) return 0;
    if (item.variants.isEmpty()) return std::max(item.stock_qty, 0.0);
    for (const ProductVariant &v : std::as_const(item.variants))
        if (v.id == variantId) return std::max(v.stock_qty, 0.0);
    return 0;
}

QString WorkflowSteps::setting(const QString &key, const QString &fallback)
{
    return m_core.readSecureValue(key, fallback);
}

QString WorkflowSteps::businessSeal(const QString &tenant, const QString &purpose, const QString &value)
{
    return m_core.businessSeal(tenant, purpose, value);
}

QString WorkflowSteps::resolveTenant(const QString &tenantId)
{
    return m_store.resolveTenantId(tenantId);
}

ScopedCollection WorkflowSteps::readList(WriteScope &scope, const char *prefix, const QString &tenant,
                                         const char *label)
{
    return m_store.readCollectionList(scope, prefix, tenant, label);
}

bool WorkflowSteps::readable(const ScopedCollection &list, QString *error)
{
    // A failed read shows only as a flag on the list, so callers must ask here before relying on
    // its items.
    if (list.readable) return true;
    return fail(error, CollectionStore::unreadableMessage(list));
}

QString WorkflowSteps::nextReference(const ScopedCollection &list, const char *field, const char *format)
{
    const QString pattern = QString::fromUtf8(format);
    // Splits the format around its %1: "DEF-%1" gives the stem "DEF-" and nothing after it. Text
    // behind the %1 is put back after the number, the 2 skipping the placeholder itself.
    const QString stem = pattern.left(pattern.indexOf(QStringLiteral("%1")));
    return m_store.nextReference(list, field, stem, stem) + pattern.mid(stem.size() + 2);
}

// Returns the position of the first entry with this id, or -1. Entries that are not objects are
// passed over but still counted, so the result indexes `list.items` directly.
int WorkflowSteps::indexOfId(const ScopedCollection &list, const QString &id)
{
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        const QJsonValue v = list.items.at(i);
        if (v.isObject() && v.toObject().value(QLatin1String("id")).toString() == id) return int(i);
    }
    return -1;
}

bool WorkflowSteps::listsId(const ScopedCollection &list, const QString &id)
{
    return indexOfId(list, id) >= 0;
}

QString WorkflowSteps::baseCurrency()
{
    return m_store.collectionCurrency();
}

QString WorkflowSteps::nowIso()
{
    return m_core.nowIso();
}

FinancialDocument WorkflowSteps::newDocument(const QString &tenant, const char *docType, const char *docStatus,
                                             const QString &currency, const QString &paymentMethod)
{
    FinancialDocument doc = m_postings.moduleDocument(tenant, QString::fromUtf8(docType),
                                                      QString::fromUtf8(docStatus), currency);
    // Without a method from the caller, the document keeps what `moduleDocument` gave it.
    if (!paymentMethod.isEmpty()) doc.payment_method = paymentMethod;
    return doc;
}

void WorkflowSteps::prepareParties(const QString &tenant)
{
    m_postings.parties().prepare(tenant);
}

bool WorkflowSteps::writeDocument(WriteScope &scope, FinancialDocument &doc, const char *failure,
                                  QString *error)
{
    // The customer is linked before the write, so a refused customer leaves no document row.
    if (!m_postings.parties().linkCustomer(scope, doc, error)) return false;
    QString why;
    if (m_postings.writeModuleDocument(scope, doc, &why)) return true;
    scope.fail();
    return fail(error, QString::fromUtf8(failure));
}

bool WorkflowSteps::finish(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items,
                           const QString &tenant, const char *auditEvent, const QString &auditText,
                           QString *error, const CollectionChange &change, const char *severity)
{
    // The audit entry, the list and the commit share one scope, so the action is not saved without
    // its audit entry. This must be an operation's last step, since the scope is committed at the
    // end.
    if (!scope.appendAudit(tenant, QString::fromUtf8(auditEvent), QString::fromUtf8(severity), auditText))
        return fail(error, QStringLiteral("The action could not be written to the audit log; nothing was saved."));
    if (!m_store.writeCollectionList(scope, list, items, change, error)) {
        scope.fail();
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The %1 could not be saved to the vault; nothing was saved.")
                                   .arg(list.label));
}

// Commits like `finish`, but writes no audit entry and does not call `dataChanged`, so it suits
// only changes that need neither.
bool WorkflowSteps::keepOnly(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items, QString *error,
                             const CollectionChange &change)
{
    if (!m_store.writeCollectionList(scope, list, items, change, error)) {
        scope.fail();
        return false;
    }
    return scope.commit(error, QStringLiteral("The %1 could not be saved to the vault; nothing was saved.")
                                   .arg(list.label));
}

QString WorkflowSteps::busyText()
{
    return QStringLiteral("The vault is busy; nothing was saved.");
}

QString WorkflowSteps::payoutMethodMissingText()
{
    // Which account pays is never guessed: the bill says how the supplier
    // was paid and the books take it from that account.
    return QStringLiteral("Choose how the payout was paid (Cash, Bank Transfer or M-Pesa); nothing was saved.");
}

QString WorkflowSteps::duplicateText(const char *label, const QString &id)
{
    return QStringLiteral("This record is already in the %1 (id %2); it was not recorded again.")
        .arg(QString::fromUtf8(label), id);
}

namespace {

// The value of a number or integer member; false for any other member.
bool numberAt(const void *record, const FlatField &field, double *value)
{
    // Finds the member by its byte offset in the record. The bytes are copied out in the exact
    // type the field's kind stands for, double or int, so the field table must match the struct.
    const char *at = static_cast<const char *>(record) + field.offset;
    if (field.kind == FieldKind::Number) {
        std::memcpy(value, at, sizeof *value);
        return true;
    }
    if (field.kind == FieldKind::Integer) {
        int whole = 0;
        std::memcpy(&whole, at, sizeof whole);
        *value = whole;
        return true;
    }
    return false;
}

} // namespace

bool WorkflowSteps::numbersUsable(const void *record, std::span<const FlatField> fields, QString *error)
{
    // Every figure of a job is worked from the record's numbers: a number the
    // keyboard or a scale got wrong (not finite, beyond any real business)
    // is refused before anything is read.
    for (const FlatField &field : fields) {
        double value = 0;
        // Texts, flags and other members that are not numbers are passed over.
        if (!numberAt(record, field, &value)) continue;
        // The value goes in with its sign, unlike in `argsUsable`, and the field's label lets the
        // refusal say which figure to correct.
        const QString refusal = valueRefusal(fieldLabel(field.key), value);
        if (!refusal.isEmpty()) return fail(error, refusal);
    }
    return true;
}


} // namespace solvanta
