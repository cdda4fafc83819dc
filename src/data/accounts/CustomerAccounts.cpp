/*
 * Works out what a customer owes from the opening debt and the account's documents, and records
 * debt payments and customer credit notes. The statement, the single balance and the list of
 * balances turn documents into debits and credits through the same two helpers, sum them as
 * decimals and raise a negative result to 0 only at the end. The list of balances is served from
 * m_totals, which is tied to one tenant and one stamp of the documents table, is used under the
 * core mutex and can be filled by a read made ahead. The two recording methods open a WriteScope
 * first, read the balances or collections they depend on inside it, and commit as the last step
 * that can fail.
 */
#include "data/accounts/CustomerAccounts.h"

#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/BookRules.h"
#include "records/DecimalAmount.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/ValueBounds.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace solvanta {

CustomerAccounts::CustomerAccounts(const DataContext &ctx, ChartPort &chartPort, CustomerPort &customerPort,
                                   JournalPort &journalPort, PaymentPort &paymentPort, StockPort &stockPort,
                                   TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chartPort(chartPort),
      m_customerPort(customerPort), m_journalPort(journalPort), m_paymentPort(paymentPort),
      m_stockPort(stockPort), m_tillRegisters(tillRegisters), m_ahead(ctx.core)
{
}

namespace {

// The code is read as Latin-1 and the name as UTF-8, so only the name may hold characters outside
// Latin-1. Callers put the amount on one side and 0 on the other.
JournalLine journalLine(const char *code, const char *name, double debit, double credit, const QString &memo)
{
    JournalLine l;
    l.account_code = QString::fromLatin1(code);
    l.account_name = QString::fromUtf8(name);
    l.debit = debit;
    l.credit = credit;
    l.memo = memo;
    return l;
}

} // namespace

// ---- the account's documents ----

namespace {

using Entry = DocumentsTable::AccountEntry;

// Takes the figures that a single document row and a grouped sum have in common, so the statement
// and the grouped balances follow one rule for what is a debit and what is a credit.
Entry accountEntry(const DocumentsTable::AccountFigures &f)
{
    return DocumentsTable::accountEntry(f);
}

// A balance is summed as the decimals its amounts stand for: a sum of
// doubles drifts by cents near the largest balances.
DecimalAmount owedOn(const Entry &e)
{
    // Above 0 the entry raises the debt, below 0 it lowers it. Each side becomes a decimal before
    // the subtraction, so no rounding error of a double difference gets into the sum.
    return DecimalAmount::fromDouble(e.debit) - DecimalAmount::fromDouble(e.credit);
}

// For finished figures only. A running sum must keep its negative value, or credit left over from
// one document would be lost to the next.
double atLeastZero(const DecimalAmount &balance)
{
    return balance.sign() > 0 ? balance.toDouble() : 0.0;
}

// The id is trimmed here just as customerBalancesDue trims it, so the single balance and the list
// look up the same id.
DocumentsTable::AccountHolder holderOf(const Customer &customer)
{
    return {customer.id.trimmed(), customer.phone, customer.name};
}

} // namespace

// Each row of the account with its open balance added. The statement, debt payments and credit
// note offsets work from this list and rely on the order the table gives it.
std::vector<CustomerAccounts::AccountDoc> CustomerAccounts::customerAccountDocs(const QString &tenantId,
                                                                                const Customer &customer)
{
    std::vector<AccountDoc> out;
    for (DocumentsTable::AccountRow &row : m_tables.documents.accountRows(tenantId, holderOf(customer))) {
        AccountDoc d;
        // Moves the row into the base part of the AccountDoc. The row is spent after this, so
        // later lines read from d.
        static_cast<DocumentsTable::AccountRow &>(d) = std::move(row);
        // A receipt is money already taken, so it owes nothing whatever its paid figure says.
        const bool settled = d.paidInFull || d.docType == QLatin1String("receipt");
        // An overpaid document owes 0, not a negative amount: a total of 100 with 120 paid gives
        // 0.
        d.balanceDue = settled ? 0 : std::max(d.grandTotal - d.paid, 0.0);
        out.push_back(std::move(d));
    }
    return out;
}

// ---- statement ----

std::vector<StatementLine> CustomerAccounts::buildCustomerStatement(const QString &tenantId,
                                                                    const Customer &customer,
                                                                    double *totalDebits, double *totalCredits,
                                                                    double *closingBalance)
{
    // Walks the documents in order and gives each line the balance after it. The three totals are
    // optional; a null pointer is skipped.
    const std::vector<AccountDoc> docs = customerAccountDocs(tenantId, customer);
    const DecimalAmount opening = DecimalAmount::fromDouble(std::max(customer.opening_debt, 0.0));
    // The opening debt starts both the balance and the debit total, so opening plus later debits
    // less credits agrees with the closing figure. A negative opening debt counts as 0.
    DecimalAmount running = opening, debits = opening, credits;
    std::vector<StatementLine> lines;
    lines.reserve(docs.size() + 1);
    // An opening debt of half a cent or less gets no line of its own.
    if (customer.opening_debt > 0.005)
        lines.push_back({QStringLiteral("Opening"), QStringLiteral("BAL-B/F"),
                         QStringLiteral("Brought-Forward Credit Balance (Opening Debt)"), customer.opening_debt,
                         0, customer.opening_debt, QStringLiteral("OPENING")});
    for (const AccountDoc &d : docs) {
        const Entry e = accountEntry(d);
        debits += DecimalAmount::fromDouble(e.debit);
        credits += DecimalAmount::fromDouble(e.credit);
        // Kept unclamped between lines, so that credit beyond the debt is carried forward to later
        // documents.
        running += owedOn(e);
        StatementLine l;
        // The first ten characters of an ISO timestamp are its date.
        l.date = d.createdAt.left(10);
        l.reference = d.docNumber;
        l.debit = e.debit;
        l.credit = e.credit;
        if (d.docType == QLatin1String("credit_note")) {
            l.description = QStringLiteral("Credit Note / Return Adjustment");
            l.kind = QStringLiteral("CREDIT");
        } else if (d.docType == QLatin1String("receipt")) {
            l.description = d.debtRepayment ? QStringLiteral("Debt Repayment (%1)").arg(d.paymentMethod)
                                             : QStringLiteral("POS Cash/Mobile Sale (%1)").arg(d.paymentMethod);
            l.kind = QStringLiteral("PAID");
        } else {
            l.description = FinancialDocument::isCreditMethod(d.paymentMethod)
                                ? QStringLiteral("POS Credit ('Deni') Sale (%1 item(s))")
                                      .arg(m_tables.documents.lineCount(tenantId, d.id))
                                : QStringLiteral("Invoice (%1)").arg(d.status.toUpper());
            l.kind = d.status.toUpper();
        }
        // Only the figure shown is held at 0. With an opening debt of 100, a debit of 50, a credit
        // of 200 and a debit of 80, the sum runs 100, 150, -50, 30 and the lines show 100, 150, 0,
        // 30. Clamping the sum itself would end at 80.
        l.balance = atLeastZero(running);
        lines.push_back(std::move(l));
    }
    if (totalDebits) *totalDebits = debits.toDouble();
    if (totalCredits) *totalCredits = credits.toDouble();
    if (closingBalance) *closingBalance = atLeastZero(running);
    return lines;
}

// Order does not matter to the result, because the sum is clamped once after the last group. That
// is why grouped sums can stand in for single documents.
double CustomerAccounts::customerBalanceDue(const QString &tenantId, const Customer &customer)
{
    // The statement's closing balance, summed by kind rather than walked.
    DecimalAmount running = DecimalAmount::fromDouble(std::max(customer.opening_debt, 0.0));
    const DocumentsTable::AccountHolder holder = holderOf(customer);
    for (const DocumentsTable::AccountGroup &g : m_tables.documents.accountGroups(tenantId, &holder))
        running += owedOn(accountEntry(g));
    return atLeastZero(running);
}

// An empty id owes 0. An id with no saved customer still gets a balance from the documents found
// for that id, but with no phone or name to match by.
double CustomerAccounts::customerBalanceDue(const QString &tenantId, const QString &customerId)
{
    const QString id = customerId.trimmed();
    if (id.isEmpty()) return 0;
    Customer customer;
    if (!m_customerPort.findCustomerById(tenantId, id, &customer)) customer.id = id;
    return customerBalanceDue(tenantId, customer);
}

// Only reports; refusing the sale is up to the caller. With no id, no such customer or no limit
// above half a cent, the check comes back as constructed, with no balance read.
CreditLimitCheck CustomerAccounts::checkCreditLimit(const QString &tenantId, const QString &customerId,
                                                    double saleAmount)
{
    CreditLimitCheck check;
    const QString id = customerId.trimmed();
    Customer customer;
    if (id.isEmpty() || !m_customerPort.findCustomerById(tenantId, id, &customer)) return check;
    if (!(customer.credit_limit > 0.005)) return check;
    check.limit = customer.credit_limit;
    check.owed = customerBalanceDue(tenantId, customer);
    // The extra cent absorbs rounding. With a limit of 1000 and 800 owed, a sale of 200 is within
    // the limit and one of 200.02 exceeds it, since 1000.02 is above 1000.01.
    check.exceeded = saleAmount + check.owed > check.limit + 0.01;
    return check;
}

// Returns m_totals itself, brought up to date for this tenant. The caller must hold the core mutex
// for as long as it uses the reference, as customerBalancesDue does.
CustomerAccounts::AccountTotals &CustomerAccounts::accountTotals(const QString &tenantId)
{
    AccountTotals &t = m_totals;
    const TableStamp stamp = m_tables.versions.tableStamp("documents");
    // Digests last longer than sums: they go when the tenant or the generation changes, while any
    // other change of stamp only has the sums read again. This test must come before the tenant
    // and stamp are overwritten below.
    if (t.digestGeneration != stamp.generation || t.tenantId != tenantId) {
        t.phoneDigests.clear();
        t.nameDigests.clear();
        t.digestGeneration = stamp.generation;
    }
    if (t.tenantId == tenantId && stamp == t.stamp) return t;
    t.tenantId = tenantId;
    t.stamp = stamp;
    // A read made ahead is used if take hands one over for this tenant and stamp; otherwise the
    // sums are read now, while the caller waits.
    if (const std::shared_ptr<SumsAhead> read = m_ahead.take(tenantId, stamp)) {
        // Assigning to the base part replaces the sums and leaves the tenant, stamp and digests
        // alone. The digests read ahead are then merged with those already held.
        static_cast<AccountSums &>(t) = std::move(read->sums);
        t.phoneDigests.insert(read->phoneDigests);
        t.nameDigests.insert(read->nameDigests);
    } else {
        static_cast<AccountSums &>(t) = readSums(tenantId);
    }
    return t;
}

// Builds and returns its own sums without touching m_totals, so both accountTotals and the read
// made ahead can call it.
CustomerAccounts::AccountSums CustomerAccounts::readSums(const QString &tenantId)
{
    AccountSums t;
    // One grouped read of the tenant's documents: the net by customer id, and
    // by the phone and name keys of documents naming no customer id.
    for (const DocumentsTable::AccountGroup &g : m_tables.documents.accountGroups(tenantId)) {
        const DecimalAmount owed = owedOn(accountEntry(g));
        // A document that names a customer id is filed under the id alone. Filing it by phone or
        // name as well would count it twice for that customer.
        if (!g.customerId.isEmpty()) {
            t.byId[g.customerId] += owed;
            continue;
        }
        const QPair<QString, QString> keys{g.phoneKey, g.nameKey};
        // Each pair of keys enters the phone and name lists once, however many groups carry it; a
        // second entry would add its whole sum again. The test must run before the sum is added
        // below, because that insertion makes the pair known. A pair with both keys empty gets a
        // sum but no list leads to it.
        if (!t.byKeys.contains(keys)) {
            if (!g.phoneKey.isEmpty()) t.keysByPhone[g.phoneKey].append(keys);
            if (!g.nameKey.isEmpty()) t.keysByName[g.nameKey].append(keys);
        }
        t.byKeys[keys] += owed;
    }
    return t;
}

// Starts a read of the sums and digests so that a later list of balances need not wait for it.
// Returns false, without calling whenRead, when there is no tenant, a read is already under way or
// the held totals are still current.
bool CustomerAccounts::readBalancesAhead(const QString &tenantId, std::function<void()> whenRead)
{
    QMutexLocker lock(&m_core.mutex());
    if (tenantId.isEmpty() || m_ahead.underWay()) return false;
    // The stamp is taken before the read starts and travels with it, so accountTotals can ask for
    // a read that matches the documents as they stand then.
    const TableStamp stamp = m_tables.versions.tableStamp("documents");
    if (m_totals.tenantId == tenantId && stamp == m_totals.stamp) return false;
    // The job captures this object and reads through its tables, so the object must outlive the
    // job.
    return m_ahead.start(
        tenantId, stamp,
        [this](const QString &tenant, const std::atomic_bool &stop) { return readSumsAhead(tenant, stop); },
        std::move(whenRead));
}

// Returns null if told to stop, which drops everything read so far. The stop flag is looked at
// before each customer, but not during the read of the sums, which has to finish first.
std::shared_ptr<CustomerAccounts::SumsAhead> CustomerAccounts::readSumsAhead(const QString &tenantId,
                                                                           const std::atomic_bool &stop)
{
    auto read = std::make_shared<SumsAhead>();
    read->sums = readSums(tenantId);
    // The digests are what a list of balances spends most on: each customer's
    // phone and name as stored, so a list of them finds every one made. An
    // empty one (no key to match, or the vault locked meanwhile) is left to
    // be made on the spot.
    const auto keep = [](QHash<QString, QString> &digests, const QString &text, const QString &digest) {
        if (!digest.isEmpty()) digests.insert(text, digest);
    };
    for (const Customer &c : m_tables.customers.readAll(tenantId)) {
        // Relaxed order is enough because the flag only says to quit; no other data is handed over
        // through it.
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        // Customers sharing a phone share one digest, so it is made once for each distinct text.
        // The same goes for names below.
        if (!read->phoneDigests.contains(c.phone))
            keep(read->phoneDigests, c.phone, m_tables.documents.accountPhoneKey(c.phone));
        if (!read->nameDigests.contains(c.name))
            keep(read->nameDigests, c.name, m_tables.documents.accountNameKey(c.name));
    }
    return read;
}

// One balance per customer, in the order given, from one grouped read of the documents instead of
// a query for each customer.
std::vector<double> CustomerAccounts::customerBalancesDue(const QString &tenantId,
                                                          const std::vector<Customer> &customers)
{
    std::vector<double> owed;
    owed.reserve(customers.size());
    if (customers.empty()) return owed;
    // Held to the end, since the loop both reads and extends m_totals through the reference.
    QMutexLocker lock(&m_core.mutex());
    AccountTotals &t = accountTotals(tenantId);
    // Looks the text up by its stored form and calls make only when it is missing, so a repeated
    // phone or name costs one digest.
    const auto digest = [](QHash<QString, QString> &cache, const QString &text, auto make) {
        auto it = cache.constFind(text);
        if (it == cache.constEnd()) it = cache.insert(text, make(text));
        return *it;
    };
    for (const Customer &c : customers) {
        DecimalAmount running = DecimalAmount::fromDouble(std::max(c.opening_debt, 0.0));
        const QString id = c.id.trimmed();
        // A customer with no documents under the id adds a default amount, and value() does not
        // insert an entry for it.
        if (!id.isEmpty()) running += t.byId.value(id);
        const QString phone = digest(t.phoneDigests, c.phone,
                                     [this](const QString &p) { return m_tables.documents.accountPhoneKey(p); });
        const QString name = digest(t.nameDigests, c.name,
                                    [this](const QString &n) { return m_tables.documents.accountNameKey(n); });
        // Adds the documents without a customer id that carry this phone, whatever name they have.
        if (!phone.isEmpty())
            for (const auto &keys : t.keysByPhone.value(phone))
                running += t.byKeys.value(keys);
        // Adds those found by name, leaving out the ones the phone already brought in. If the
        // phone and name pair has 40 and the same name with no phone has 10, the phone loop adds
        // 40, and this loop skips that pair and adds 10, giving 50.
        if (!name.isEmpty())
            for (const auto &keys : t.keysByName.value(name))
                if (phone.isEmpty() || keys.first != phone) running += t.byKeys.value(keys); // counted once
        owed.push_back(atLeastZero(running));
    }
    // A stamp taken inside a transaction is not valid: nothing read there is
    // kept for the next call.
    if (!t.stamp.valid) t.tenantId.clear();
    return owed;
}

// Adds in decimals, as the balances themselves are summed. owingCount may be null.
double CustomerAccounts::totalOwed(const std::vector<double> &balances, int *owingCount)
{
    DecimalAmount total;
    int count = 0;
    for (double b : balances) {
        // Balances under a cent are left out of both the sum and the count: 0, 0.005, 12.5 and 7.5
        // give 20 owed by 2 customers. Written as a negation so that a NaN is skipped too.
        if (!(b > 0.009)) continue;
        total += DecimalAmount::fromDouble(b);
        ++count;
    }
    if (owingCount) *owingCount = count;
    return total.toDouble();
}

// ---- debt payments ----

bool CustomerAccounts::recordDebtPayment(const QString &tenantId, const Customer &customer,
                                         const QString &paymentMethod, const QString &paymentReference,
                                         double amount, QString *error)
{
    // The payment goes to the opening debt first and then to open documents in account order. With
    // an opening debt of 100 of which 30 is repaid, documents owing 50 and 40 and a payment of
    // 130, a receipt takes 70, the first document 50 and the second 10.
    if (!(amount > 0.005)) return fail(error, QStringLiteral("Enter a payment amount above 0."));
    if (const QString refusal = valueRefusal(QStringLiteral("Payment amount"), amount, ValueRange::Positive);
        !refusal.isEmpty())
        return fail(error, refusal);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the payment was not recorded."))) return false;
    // Only the id is taken from the caller's customer. The opening debt and contact details come
    // from the stored record, which may have changed since the caller read it.
    Customer stored;
    if (customer.id.isEmpty() || !m_tables.customers.readById(tenantId, customer.id, &stored))
        return fail(error, QStringLiteral("The customer was not found."));
    // What is owed, read inside the scope that pays it.
    const std::vector<AccountDoc> docs = customerAccountDocs(tenantId, stored);
    // The opening debt field is not lowered by payments here. What is left of it is worked out
    // each time by taking off the receipts marked as debt repayments: 500 with repayments of 200
    // and 100 leaves 200.
    double repaid = 0;
    for (const AccountDoc &d : docs)
        if (d.docType == QLatin1String("receipt") && d.debtRepayment) repaid += d.grandTotal;
    const double openingOpen = std::max(stored.opening_debt - repaid, 0.0);
    double owed = openingOpen > 0.005 ? openingOpen : 0.0;
    // Points into docs, which must therefore stay alive and unchanged until the payments below are
    // made.
    std::vector<const AccountDoc *> open;
    for (const AccountDoc &d : docs) {
        // A credit note is not something to be paid, and receipts drop out because their balance
        // is 0.
        if (d.docType == QLatin1String("credit_note") || !(d.balanceDue > 0.005)) continue;
        open.push_back(&d);
        owed += d.balanceDue;
    }
    // The balance the customer is shown counts what credit notes left on the
    // account; a payment is never taken above it.
    owed = std::min(owed, customerBalanceDue(tenantId, stored));
    const QString currency = m_store.collectionCurrency();
    // Half a cent of slack keeps rounding from refusing a payment of the full balance.
    if (amount > owed + 0.005)
        return fail(error, QStringLiteral("The payment of %1 %2 is more than the balance due of %1 %3; "
                                          "nothing was recorded.")
                               .arg(currency, fixed(amount), fixed(owed)));

    double remaining = amount;
    // The opening debt has no document to be marked as paid, so its share is recorded as a receipt
    // of its own with one line for the amount.
    if (openingOpen > 0.005) {
        const double a = std::min(remaining, openingOpen);
        FinancialDocument r;
        r.id = VaultCore::newUuid();
        r.local_uuid = r.id;
        r.tenant_id = tenantId;
        r.doc_type = QStringLiteral("receipt");
        r.doc_number = m_tables.documents.nextNumber(tenantId, r.doc_type, m_core.today());
        r.status = QStringLiteral("paid");
        r.currency = currency;
        r.subtotal = a;
        r.grand_total = a;
        r.tax_total = 0;
        r.discount_amt = 0;
        r.customer_name = stored.name;
        r.customer_phone = stored.phone;
        r.customer_email = stored.email;
        r.payment_method = paymentMethod.isEmpty() ? QStringLiteral("Cash") : paymentMethod;
        r.notes = QStringLiteral("Opening Debt ('Deni') Repayment");
        DocumentLineItem line;
        line.name = QStringLiteral("Customer Account Opening Debt Settlement");
        line.unit = QStringLiteral("pmt");
        line.qty = 1;
        line.unit_price = a;
        line.tax_rate = 0;
        line.discount_percent = 0;
        r.line_items = {line};
        // The customer id ties the receipt to this account directly, without relying on the phone
        // and name written on it.
        r.metadata = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), stored.id},
                                      {QLatin1String(kAccountPaymentKey), true},
                                      {QStringLiteral("payment_reference"), paymentReference}})
                .toJson(QJsonDocument::Compact));
        if (!m_tables.documents.write(scope, r, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                      error))
            return false;
        // Only what the opening debt did not take goes on to the documents.
        remaining -= a;
    }
    // The amount was held to what is owed on the opening debt and these documents together, so at
    // most about half a cent can be left when the loop ends.
    for (const AccountDoc *d : open) {
        if (!(remaining > 0.005)) break;
        const double a = std::min(remaining, d->balanceDue);
        if (!m_paymentPort.applyDocumentPayment(tenantId, d->id, paymentMethod, paymentReference, a, error))
            return false;
        remaining -= a;
    }

    // Paying off a debt earns no loyalty points: the purchase that made the
    // debt earned them.
    if (!m_tables.customers.queueOutbox(scope, stored))
        return fail(error, QStringLiteral("The customer could not be queued for sync."));
    scope.dataChanged();
    scope.committed(QStringLiteral("Debt payment from ") + stored.name);
    return scope.commit(error, QStringLiteral("The payment could not be saved."));
}

// ---- credit notes ----

bool CustomerAccounts::issueCustomerCreditNote(const QString &tenantId, CustomerCreditNote &note,
                                               QString *error)
{
    // Works in stages inside one scope: fill in price and total, return the stock, find the
    // customer, settle the credit, then write the document, the journal entry, the audit line and
    // the register record. Later stages use what earlier ones put into the note, so their order
    // matters.
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (!(note.qty_returned > 0))
        return fail(error, QStringLiteral("Enter a positive return / credit quantity."));
    // The figures as given: each a real number within the bound. A price or
    // total left at 0 or below is filled in below, so only its size is checked.
    for (const auto &[key, value, range] :
         {std::tuple{"qty_returned", note.qty_returned, ValueRange::Positive},
          std::tuple{"unit_price", note.unit_price, ValueRange::Signed},
          std::tuple{"total_credit_amount", note.total_credit_amount, ValueRange::Signed}}) {
        const QString refusal = valueRefusal(fieldLabel(key), value, range);
        if (!refusal.isEmpty()) return fail(error, refusal);
    }
    // The work is done on a copy, and the caller's note is replaced only after the commit. A
    // failed attempt leaves it as it was given.
    CustomerCreditNote n = note;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the credit note was not issued.")))
        return false;

    InventoryItem product;
    // The product is optional. Without one the note keeps the caller's name, unit and price, and
    // no stock moves.
    const bool found = !n.item_id.isEmpty() && m_tables.inventory.readById(tenant, n.item_id, &product);
    if (found) {
        if (n.item_name.isEmpty()) n.item_name = product.name;
        n.unit = product.unit;
        if (!(n.unit_price > 0)) n.unit_price = product.unit_price;
    }
    // A total given by the caller wins over quantity times price. For 3 units at 200, a total of
    // 500 credits 500, while a total of 0 credits 600.
    if (!(n.total_credit_amount > 0.005)) n.total_credit_amount = n.qty_returned * n.unit_price;
    const double total = n.total_credit_amount;
    if (!(total > 0.005)) return fail(error, QStringLiteral("Credit Note amount must be greater than zero."));
    // What is credited, and the price its document line shows, as worked out
    // (a product's stored price, quantity times price): within the bound too.
    for (const auto &[key, value, range] :
         {std::tuple{"unit_price", n.unit_price, ValueRange::Signed},
          std::tuple{"total_credit_amount", total, ValueRange::Positive},
          std::tuple{"unit_price", total / std::max(n.qty_returned, 0.0001), ValueRange::Positive}}) {
        const QString refusal = valueRefusal(fieldLabel(key), value, range);
        if (!refusal.isEmpty()) return fail(error, refusal);
    }
    // The invoice a note names is one of this business's: a number the
    // business has no document of (another business's invoice) would stand
    // on the note as the sale it credits.
    if (const QString linked = n.linked_invoice_number.trimmed();
        !linked.isEmpty() && !m_tables.documents.findByNumber(tenant, linked, nullptr))
        return fail(error, QStringLiteral("This business has no invoice numbered %1; the credit note was not issued.")
                               .arg(linked));
    // The variant comes back to the variant it was sold from: the invoice's
    // line of the product names it when the caller did not.
    n.variant_id = n.variant_id.trimmed();
    // Only asked when the product has variants and the caller named none. The first line of the
    // invoice with this product and a variant decides.
    if (found && n.variant_id.isEmpty() && !product.variants.isEmpty() &&
        !n.linked_invoice_number.trimmed().isEmpty()) {
        FinancialDocument sold;
        if (m_tables.documents.findByNumber(tenant, n.linked_invoice_number.trimmed(), &sold)) {
            for (const DocumentLineItem &l : std::as_const(sold.line_items))
                if (l.item_id == product.id && !l.variant_id.isEmpty()) {
                    n.variant_id = l.variant_id;
                    break;
                }
        }
    }
    // Stock moves only for a known product that is tracked and when the note asks for it;
    // otherwise the credit goes ahead without a stock movement.
    if (found && n.restock_inventory && product.track_inventory &&
        !m_stockPort.adjustStockIn(scope, tenant, product.id, n.variant_id, n.qty_returned,
                                   stockmoves::postedByRecord(stockmoves::kind::kReturn, n.credit_note_number), error))
        return false;

    // The customer by id first, then by name: an id names one customer only.
    Customer customer;
    bool matched = false;
    const std::vector<Customer> customers = m_customerPort.listCustomers(tenant);
    if (!n.customer_id.isEmpty()) {
        for (const Customer &c : customers)
            if (c.id == n.customer_id) {
                customer = c;
                matched = true;
                break;
            }
    }
    // Reached also when an id was given but no customer has it. Case is ignored, and the first
    // customer in the list with the name is taken.
    if (!matched && !n.customer_name.trimmed().isEmpty()) {
        for (const Customer &c : customers)
            if (n.customer_name.trimmed().compare(c.name, Qt::CaseInsensitive) == 0) {
                customer = c;
                matched = true;
                break;
            }
    }
    // The note takes the saved id and spelling of the name. An unmatched note is still issued, but
    // it can use neither a wallet nor the search for an open invoice by customer.
    if (matched) {
        n.customer_id = customer.id;
        n.customer_name = customer.name;
    }
    if (n.customer_name.trimmed().isEmpty()) n.customer_name = QStringLiteral("Account Customer");

    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kCustomerCreditNotesPrefix, tenant, "credit notes");
    // An unreadable register stops the note here. The same loaded list gives the next number and
    // receives the finished record at the end.
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (n.id.isEmpty()) n.id = VaultCore::newUuid();
    n.tenant_id = tenant;
    if (n.credit_note_number.isEmpty())
        n.credit_note_number = m_store.nextReference(loaded, "credit_note_number",
                                                              QStringLiteral("CRN-"), QStringLiteral("CRN-"));
    if (n.currency.isEmpty()) n.currency = m_store.collectionCurrency();
    if (n.created_at.isEmpty()) n.created_at = m_core.nowIso();

    // Settlement: into the wallet, or against open invoices.
    double accountCredit = total;
    const bool wallet = matched && n.settlement_mode == QLatin1String("credit_wallet");
    // Only a saved customer has a wallet; the record keeps the settlement
    // that was made, so its register never shows a wallet credit that was not.
    if (!wallet) n.settlement_mode = QStringLiteral("offset_deni_invoice");
    if (wallet) {
        const ScopedCollection wallets =
            m_store.readCollectionMap(scope, kCustomerWalletsPrefix, tenant, "customer wallets");
        const ScopedCollection ledger =
            m_store.readCollectionList(scope, kCustomerWalletLedgerPrefix, tenant, "wallet ledger");
        // Both collections must be readable before either is written, since the balance and its
        // ledger entry belong together.
        for (const StoredCollection *c : {&wallets, &ledger})
            if (!c->readable) return fail(error, CollectionStore::unreadableMessage(*c));
        const QJsonValue held = wallets.map.value(customer.id);
        // A missing, non-numeric or negative balance counts as 0 before the credit is added, so a
        // credit of 50 on any of these gives 50. The ledger entry records this same figure as its
        // balance after.
        const double after = std::max(held.isDouble() ? held.toDouble() : 0.0, 0.0) + total;
        QJsonObject map = wallets.map;
        map.insert(customer.id, after);
        CustomerWalletLedgerEntry e;
        e.id = VaultCore::newUuid();
        e.ref_number = m_store.nextReference(ledger, "ref_number", QStringLiteral("WAL-"),
                                                      QStringLiteral("WAL-"));
        e.customer_id = customer.id;
        e.customer_name = customer.name;
        e.entry_type = QStringLiteral("topup");
        e.amount = total;
        e.balance_after = after;
        e.payment_method = QStringLiteral("Credit Note");
        e.doc_number = n.credit_note_number;
        e.notes = QStringLiteral("Store Credit from ") + n.credit_note_number;
        e.currency = n.currency;
        e.created_at = n.created_at;
        if (!m_store.writeCollectionMap(scope, wallets, map, error) ||
            !m_tillRegisters.prependToCollection(scope, ledger, e, error))
            return false;
        accountCredit = 0; // the credit lives in the wallet, not on the account
    } else {
        double remaining = total;
        const QString linked = n.linked_invoice_number.trimmed();
        std::vector<std::pair<QString, double>> targets; // id, balance; oldest first
        QString targetNumber;
        // A named invoice is the only candidate. If it is void, already paid or not an invoice, no
        // other one is tried and the whole credit stays on the account.
        if (!linked.isEmpty()) {
            FinancialDocument d;
            if (m_tables.documents.findByNumber(tenant, linked, &d) &&
                d.doc_type == QLatin1String("invoice") && d.status != QLatin1String("void") &&
                d.balanceDue() > 0.005)
                targets.emplace_back(d.id, d.balanceDue());
        } else if (matched) {
            // Only the first open invoice is offset, even if the credit exceeds it; the rest stays
            // on the account. Its id, balance and number are copied because the list ends with the
            // loop.
            for (const AccountDoc &d : customerAccountDocs(tenant, customer))
                if (d.docType == QLatin1String("invoice") && d.balanceDue > 0.005) {
                    // The first invoice offset becomes the note's invoice.
                    targets.emplace_back(d.id, d.balanceDue);
                    targetNumber = d.docNumber;
                    break;
                }
        }
        for (const auto &[id, balance] : targets) {
            if (!(remaining > 0.005)) break;
            const double a = std::min(balance, remaining);
            // The set-off is applied as a payment whose tender marks it as a credit note and whose
            // reference is the note's number, so the invoice can be traced back to it.
            if (!m_paymentPort.applyDocumentPayment(tenant, id, QString::fromLatin1(kCreditNoteSetOffTender),
                                                    n.credit_note_number, a, error))
                return false;
            remaining -= a;
        }
        // The note takes the invoice's number only when something was really offset and the caller
        // named no invoice.
        if (linked.isEmpty() && remaining < total) n.linked_invoice_number = targetNumber;
        accountCredit = std::max(remaining, 0.0);
    }

    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("credit_note");
    doc.doc_number = n.credit_note_number;
    doc.status = QStringLiteral("paid");
    doc.currency = n.currency;
    doc.customer_name = n.customer_name;
    doc.customer_phone = matched ? customer.phone : QString();
    doc.notes = n.reason.isEmpty() ? QStringLiteral("Customer Goods Return / Tax Credit Note") : n.reason;
    DocumentLineItem line;
    line.item_id = n.item_id;
    line.variant_id = n.variant_id;
    line.name = n.item_name.isEmpty() ? QStringLiteral("Invoice Credit Adjustment") : n.item_name;
    line.unit = n.unit;
    line.qty = n.qty_returned;
    // Worked back from the total, so that quantity times price agrees with it even when the caller
    // set the total: 500 for 3 units gives about 166.67. The floor on the quantity keeps a minute
    // one from driving the price up without limit.
    line.unit_price = total / std::max(n.qty_returned, 0.0001);
    line.discount_percent = 0;
    line.tax_rate = 0; // the note's total carries no separate tax
    doc.line_items = {line};
    doc.subtotal = total;
    doc.grand_total = total;
    doc.tax_total = 0;
    doc.discount_amt = 0;
    QJsonObject meta{{QStringLiteral("account_credit"), accountCredit},
                     {QStringLiteral("credit_note_number"), n.credit_note_number}};
    // Added only for a matched customer. Otherwise the document carries just the name on the note.
    if (matched) meta.insert(QStringLiteral("customer_id"), customer.id);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;
    n.doc_id = doc.id;

    // Comes before the entry is prepared, because its lines name accounts by code.
    m_chartPort.ensureDefaultChartOfAccounts(tenant);
    JournalEntry j;
    j.id = VaultCore::newUuid();
    j.tenant_id = tenant;
    j.entry_date = m_core.todayIso();
    j.memo = QStringLiteral("Customer Credit Note %1 (%2)").arg(n.credit_note_number, n.customer_name);
    j.source = QStringLiteral("manual");
    // One debit and one credit line of the same total, so the entry balances. The debit account is
    // the same either way; only the credit side depends on the settlement.
    j.total_debit = total;
    j.total_credit = total;
    j.created_at = n.created_at;
    // Store credit in a wallet is owed to the customer in goods, like a
    // deposit: unearned until the wallet pays for them.
    if (wallet)
        j.lines = {journalLine("4000", "Sales Returns & Allowances", total, 0, j.memo),
                   journalLine("2400", "Unearned Revenue & Retainers", 0, total, j.memo)};
    else
        j.lines = {journalLine("4000", "Sales Returns & Allowances", total, 0, j.memo),
                   journalLine("1100", "Accounts Receivable / Store Credit", 0, total, j.memo)};
    // Preparing comes before writing, and the entry number is copied to the note only after both
    // have succeeded.
    if (!m_journalPort.prepareJournalEntry(j, error) || !m_journalPort.writeJournalRow(scope, j, true, error))
        return false;
    n.journal_number = j.entry_number;

    if (!scope.appendAudit(tenant, QStringLiteral("customer_credit_note"), QStringLiteral("info"),
                           QStringLiteral("Issued %1 to %2 (%3 %4)")
                               .arg(n.credit_note_number, n.customer_name, n.currency, fixed(total))))
        return fail(error, QStringLiteral("The credit note could not be added to the audit log."));
    // Written late on purpose: by now the note holds its document id, journal number, settlement
    // and linked invoice, and the register keeps them all.
    if (!m_tillRegisters.prependToCollection(scope, loaded, n, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The credit note could not be saved."))) return false;
    note = n;
    return true;
}

} // namespace solvanta
