/*
 * Works out what a customer owes from the stored documents, takes payments against that debt and
 * issues credit notes. Document summaries are held in m_accounts, which refreshAccountIndex brings
 * up to date before customerAccountDocs picks one customer's documents from it. walkStatement
 * turns those into lines, totals and a closing balance, and the balance methods run the same walk.
 * recordDebtPayment and issueCustomerCreditNote each write inside one WriteScope and mark their
 * documents with metadata that summarise reads back on a later walk.
 */
#include "data/CustomerAccounts.h"

#include "data/tables/DataTables.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

// The documents of one kind, newest first.
DocumentQuery ofKind(const QString &docType)
{
    DocumentQuery query;
    query.docType = docType;
    return query;
}

// Returns false in every case, so a caller can store the message and leave in one statement. A
// null error pointer is allowed.
bool fail(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

QString fixed(double value)
{
    return QString::number(value, 'f', 2);
}

// The key for matching by name: "  Blue Shop " and "blue shop" both give "blue shop". Inner spaces
// are kept.
QString nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

// Kinds that never reach a customer's account: offers, orders, deliveries.
bool countedOnAccount(const FinancialDocument &doc)
{
    static const QSet<QString> kSkipped{QStringLiteral("quote"), QStringLiteral("proforma_invoice"),
                                        QStringLiteral("purchase_order"), QStringLiteral("delivery_note"),
                                        QStringLiteral("grn")};
    return doc.status != QLatin1String("void") && !kSkipped.contains(doc.doc_type);
}

bool isCreditSale(const QString &method)
{
    return method.compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0 ||
           method.compare(QLatin1String("On Credit"), Qt::CaseInsensitive) == 0;
}

// Reduces a document to the figures an account needs, so that the index does not hold whole
// documents. The line count is a parameter because the rows of listForAccounts carry it beside the
// document.
CustomerAccounts::AccountDoc summarise(const FinancialDocument &doc, int lineCount)
{
    CustomerAccounts::AccountDoc a;
    a.id = doc.id;
    a.docType = doc.doc_type;
    a.docNumber = doc.doc_number;
    a.status = doc.status;
    a.paymentMethod = doc.payment_method;
    a.createdAt = doc.created_at;
    a.updatedAt = doc.updated_at;
    const QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    a.customerId = meta.value(QLatin1String("customer_id")).toString().trimmed();
    // Only the JSON value true marks a repayment; the text "true" or a number does not.
    a.debtRepayment = meta.value(QLatin1String("is_debt_repayment")) == QJsonValue(true);
    a.phoneKey = CustomerPort::customerPhoneKey(doc.customer_phone);
    a.nameKey = nameKey(doc.customer_name);
    a.grandTotal = doc.grand_total;
    a.amountPaid = doc.amountPaid();
    a.balanceDue = doc.balanceDue();
    // The part of a credit note that still lowers the account. issueCustomerCreditNote stores it;
    // where the member is absent or not a number, the full total counts.
    const QJsonValue credit = meta.value(QLatin1String("account_credit"));
    a.accountCredit = credit.isDouble() ? credit.toDouble() : doc.grand_total;
    a.lineCount = lineCount;
    return a;
}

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

// An empty docType marks a summary that is held but belongs on no account; refreshAccountIndex
// clears it for such documents.
bool counted(const CustomerAccounts::AccountDoc &d)
{
    return !d.docType.isEmpty();
}

} // namespace

// ---- the account index ----

void CustomerAccounts::reindexAccountDocs()
{
    AccountIndex &a = m_accounts;
    a.byId.clear();
    a.byCustomerId.clear();
    a.byPhone.clear();
    a.byName.clear();
    for (int i = 0; i < int(a.docs.size()); ++i) {
        const AccountDoc &d = a.docs[std::size_t(i)];
        // Uncounted documents are entered by id as well, so a later change to one replaces its
        // summary instead of adding a second.
        a.byId.insert(d.id, i);
        if (!counted(d)) continue;
        if (!d.customerId.isEmpty()) {
            a.byCustomerId[d.customerId].append(i);
            continue; // a document naming a customer belongs to that customer only
        }
        if (!d.phoneKey.isEmpty()) a.byPhone[d.phoneKey].append(i);
        if (!d.nameKey.isEmpty()) a.byName[d.nameKey].append(i);
    }
}

// Brings m_accounts up to date for one tenant by the cheapest way that holds: nothing when the
// table stamp is unchanged, then a merge of recently written rows, then a full read. The index
// holds one tenant at a time, so switching tenants costs a full read. The caller holds the mutex.
void CustomerAccounts::refreshAccountIndex(const QString &tenantId)
{
    AccountIndex &a = m_accounts;
    // Taken before any row is read. A write that lands during the read then leaves the stored
    // stamp behind the table's, and the next call looks again.
    const TableStamp stamp = tables().versions.tableStamp("documents");
    if (a.tenantId == tenantId && a.stampValid && stamp == a.stamp) return;
    if (stamp.valid) {
        // Another connection, perhaps to another vault file: start again.
        if (a.generation != 0 && stamp.generation != a.generation) a.tenantId.clear();
        a.generation = stamp.generation;
    }

    // Every summary enters the index through this helper, which also moves newestUpdate forward.
    // That stamp is the starting point of the next merge, so a row added without it could upset
    // later reads.
    const auto keep = [&](const FinancialDocument &doc, int lineCount) {
        AccountDoc d = summarise(doc, lineCount);
        if (!countedOnAccount(doc)) d.docType.clear(); // kept only so that a later change finds it
        if (d.updatedAt > a.newestUpdate) a.newestUpdate = d.updatedAt;
        return d;
    };
    // Rows read inside a transaction may still roll back: they are read
    // again once it is over.
    if (a.tenantId == tenantId && stamp.valid && !a.suspectIds.isEmpty()) {
        // Each suspect is read again by id: stored ones are added or replaced, vanished ones lose
        // their id. Erasing waits until the loop is over, because the positions in byId would
        // shift under it.
        for (const QString &id : std::as_const(a.suspectIds)) {
            FinancialDocument doc;
            const auto it = a.byId.constFind(id);
            const bool stored = tables().documents.find(tenantId, id, &doc) && doc.id == id;
            const int lines = int(doc.line_items.size());
            if (it == a.byId.constEnd()) {
                if (stored) a.docs.push_back(keep(doc, lines));
            } else if (stored) {
                a.docs[std::size_t(*it)] = keep(doc, lines);
            } else {
                a.docs[std::size_t(*it)].id.clear(); // gone: dropped below
            }
        }
        a.docs.erase(
            std::remove_if(a.docs.begin(), a.docs.end(), [](const AccountDoc &d) { return d.id.isEmpty(); }),
            a.docs.end());
        a.suspectIds.clear();
        reindexAccountDocs();
    }
    bool rebuilt = false;
    // Writes stamp updated_at from the vault's clock; a clock set back would
    // hide them from the read below.
    const bool clockBehind = nowIso() < a.newestUpdate;
    // An empty newestUpdate means there is no starting point, so a tenant without documents takes
    // the full read each time its stamp changes.
    if (a.tenantId == tenantId && !a.newestUpdate.isEmpty() && !a.wholeSuspect && !clockBehind) {
        // Only what was written since the last read (the newest stamp itself
        // again: two writes may share a millisecond).
        bool moved = false;
        std::vector<AccountDoc> added;
        for (const DocumentsTable::AccountRow &row :
             tables().documents.listForAccounts(tenantId, a.newestUpdate)) {
            AccountDoc d = keep(row.doc, row.lineCount);
            // An invalid stamp means the row may still be rolled back; its id is noted for the
            // suspect pass of a later call.
            if (!stamp.valid) a.suspectIds.insert(d.id);
            const auto it = a.byId.constFind(d.id);
            if (it == a.byId.constEnd()) {
                added.push_back(std::move(d));
                continue;
            }
            AccountDoc &old = a.docs[std::size_t(*it)];
            moved = moved || old.customerId != d.customerId || old.phoneKey != d.phoneKey ||
                    old.nameKey != d.nameKey || counted(old) != counted(d);
            old = std::move(d);
        }
        for (AccountDoc &d : added)
            a.docs.push_back(std::move(d));
        // A deleted document is not among the rows read: when one may have
        // gone, the count tells.
        if (stamp.nothingDeletedSince(a.stamp) || tables().documents.count(tenantId) == int(a.docs.size())) {
            if (moved || !added.empty()) reindexAccountDocs();
            rebuilt = true;
        }
    }
    // The full read also serves as the way out when the merge found a wrong count, so it discards
    // all that was merged, including the suspects.
    if (!rebuilt) {
        a.tenantId = tenantId;
        a.newestUpdate.clear();
        a.docs.clear();
        a.suspectIds.clear();
        const std::vector<DocumentsTable::AccountRow> rows =
            tables().documents.listForAccounts(tenantId, QString());
        a.docs.reserve(rows.size());
        for (const DocumentsTable::AccountRow &row : rows)
            a.docs.push_back(keep(row.doc, row.lineCount));
        reindexAccountDocs();
        // After a full read under an invalid stamp any row may be undone, so the merge stays off
        // until a full read is made under a valid one.
        a.wholeSuspect = !stamp.valid;
    }
    a.stamp = stamp;
    a.stampValid = stamp.valid;
}

// Collects the customer's counted documents, oldest first, by customer id, phone key and name key.
// The result holds copies, so it stays usable when later writes refresh the index. It is empty
// without a connection or tenant.
std::vector<CustomerAccounts::AccountDoc> CustomerAccounts::customerAccountDocs(const QString &tenantId,
                                                                                const Customer &customer)
{
    std::vector<AccountDoc> out;
    QMutexLocker lock(&mutex());
    if (!connection() || tenantId.isEmpty()) return out;
    refreshAccountIndex(tenantId);
    const AccountIndex &a = m_accounts;
    QList<int> picked;
    if (!customer.id.trimmed().isEmpty()) picked += a.byCustomerId.value(customer.id);
    const QString phone = customerPhoneKey(customer.phone);
    // Phone keys shorter than seven characters are ignored, as a fragment could match documents of
    // other customers.
    if (phone.size() >= 7) picked += a.byPhone.value(phone);
    const QString name = nameKey(customer.name);
    if (!name.isEmpty()) picked += a.byName.value(name);
    // One document can match by both phone and name; sorting the positions and dropping repeats
    // keeps it from being counted twice.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    out.reserve(std::size_t(picked.size()));
    for (int i : std::as_const(picked))
        out.push_back(a.docs[std::size_t(i)]);
    std::stable_sort(out.begin(), out.end(),
                     [](const AccountDoc &l, const AccountDoc &r) { return l.createdAt < r.createdAt; });
    return out;
}

// ---- statement ----

std::vector<StatementLine> CustomerAccounts::buildCustomerStatement(const QString &tenantId,
                                                                    const Customer &customer,
                                                                    double *totalDebits, double *totalCredits,
                                                                    double *closingBalance)
{
    std::vector<StatementLine> lines;
    walkStatement(tenantId, customer, &lines, totalDebits, totalCredits, closingBalance);
    return lines;
}

// Runs through the documents from oldest to newest, carrying the balance forward. An opening debt
// of 500 and an invoice of 1000 with 300 paid give debits 1500, credits 300 and a balance of 1200;
// a repayment of 200 then leaves 1000. Each output pointer may be null, and a null out gives the
// totals without the lines.
void CustomerAccounts::walkStatement(const QString &tenantId, const Customer &customer,
                                     std::vector<StatementLine> *out, double *totalDebits,
                                     double *totalCredits, double *closingBalance)
{
    const std::vector<AccountDoc> docs = customerAccountDocs(tenantId, customer);
    // A negative opening debt counts as zero, so it gives the customer no credit.
    const double opening = std::max(customer.opening_debt, 0.0);
    double running = opening, debits = opening, credits = 0;
    const bool wantLines = out != nullptr;
    if (wantLines) out->reserve(docs.size() + 1);
    if (customer.opening_debt > 0.005 && wantLines)
        out->push_back({QStringLiteral("Opening"), QStringLiteral("BAL-B/F"),
                        QStringLiteral("Brought-Forward Credit Balance (Opening Debt)"),
                        customer.opening_debt, 0, customer.opening_debt, QStringLiteral("OPENING")});
    for (const AccountDoc &d : docs) {
        StatementLine l;
        l.date = d.createdAt.left(10);
        l.reference = d.docNumber;
        const double g = d.grandTotal;
        if (d.docType == QLatin1String("credit_note")) {
            // What the note paid on invoices already shows as their payment.
            l.credit = d.accountCredit;
            credits += l.credit;
            running -= l.credit;
            l.description = QStringLiteral("Credit Note / Return Adjustment");
            l.kind = QStringLiteral("CREDIT");
        } else if (d.docType == QLatin1String("receipt") && d.debtRepayment) {
            // A repayment has no debit side, because the debt it settles was entered earlier as
            // the opening balance.
            l.credit = g;
            credits += g;
            running -= g;
            l.description = QStringLiteral("Debt Repayment (%1)").arg(d.paymentMethod);
            l.kind = QStringLiteral("PAID");
        } else if (d.docType == QLatin1String("receipt")) {
            // An ordinary receipt is paid on the spot: it raises both totals by the same amount
            // and leaves the running balance alone.
            l.debit = g;
            l.credit = g;
            debits += g;
            credits += g;
            l.description = QStringLiteral("POS Cash/Mobile Sale (%1)").arg(d.paymentMethod);
            l.kind = QStringLiteral("PAID");
        } else {
            // Invoices and all other counted kinds: the total is owed and whatever was paid on the
            // document comes off at once.
            l.debit = g;
            l.credit = d.amountPaid;
            debits += g;
            credits += d.amountPaid;
            running += g - d.amountPaid;
            l.description = isCreditSale(d.paymentMethod)
                                ? QStringLiteral("POS Credit ('Deni') Sale (%1 item(s))").arg(d.lineCount)
                                : QStringLiteral("Invoice (%1)").arg(d.status.toUpper());
            l.kind = d.status.toUpper();
        }
        // Only the shown balance stops at zero; running itself may go below. An overpayment of 200
        // shows as 0, and a following unpaid invoice of 500 shows 300, not 500.
        l.balance = std::max(running, 0.0);
        if (wantLines) out->push_back(l);
    }
    if (totalDebits) *totalDebits = debits;
    if (totalCredits) *totalCredits = credits;
    if (closingBalance) *closingBalance = std::max(running, 0.0);
}

// Uses the statement's own walk without its lines, so the balance due cannot differ from the
// closing balance of a statement over the same documents.
double CustomerAccounts::customerBalanceDue(const QString &tenantId, const Customer &customer)
{
    double closing = 0;
    walkStatement(tenantId, customer, nullptr, nullptr, nullptr, &closing);
    return std::max(closing, 0.0);
}

double CustomerAccounts::customerBalanceDue(const QString &tenantId, const QString &customerId)
{
    const QString id = customerId.trimmed();
    if (id.isEmpty()) return 0;
    Customer customer;
    // With no stored customer the id alone is used, so documents that name it are still counted,
    // without opening debt or phone and name matches.
    if (!findCustomerById(tenantId, id, &customer)) customer.id = id;
    return customerBalanceDue(tenantId, customer);
}

// ---- debt payments ----

bool CustomerAccounts::recordDebtPayment(const QString &tenantId, const Customer &customer,
                                         const QString &paymentMethod, const QString &paymentReference,
                                         double amount, QString *error)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(amount > 0.005)) return fail(error, QStringLiteral("Enter a payment amount above 0."));
    WriteScope scope(*this);
    if (!scope.began(error, QStringLiteral("The vault is busy; the payment was not recorded."))) return false;
    Customer stored;
    // From here on the stored row is used, not the caller's copy, whose opening debt or points may
    // be out of date.
    if (customer.id.isEmpty() || !tables().customers.readById(tenantId, customer.id, &stored))
        return fail(error, QStringLiteral("The customer was not found."));
    const double perPoint = readSecureValue(QStringLiteral("loyalty_spend_per_point"), QStringLiteral("100"))
                                .trimmed()
                                .toDouble();

    // What is owed, read inside the scope that pays it.
    const std::vector<AccountDoc> docs = customerAccountDocs(tenantId, stored);
    double repaid = 0;
    // opening_debt is not lowered by a payment. What is still open is worked out each time by
    // subtracting the repayment receipts, so 500 with receipts of 200 and 100 leaves 200.
    for (const AccountDoc &d : docs)
        if (d.docType == QLatin1String("receipt") && d.debtRepayment) repaid += d.grandTotal;
    const double openingOpen = std::max(stored.opening_debt - repaid, 0.0);
    double owed = openingOpen > 0.005 ? openingOpen : 0.0;
    // These point into docs, which must stay unchanged until the last payment is applied.
    std::vector<const AccountDoc *> open;
    for (const AccountDoc &d : docs) {
        if (d.docType == QLatin1String("credit_note") || !(d.balanceDue > 0.005)) continue;
        open.push_back(&d);
        owed += d.balanceDue;
    }
    const QString currency = collectionCurrency();
    // The margin of 0.005 lets a payment of the exact balance through despite rounding in the sum.
    if (amount > owed + 0.005)
        return fail(error, QStringLiteral("The payment of %1 %2 is more than the balance due of %1 %3; "
                                          "nothing was recorded.")
                               .arg(currency, fixed(amount), fixed(owed)));

    double remaining = amount, applied = 0;
    if (openingOpen > 0.005) {
        const double a = std::min(remaining, openingOpen);
        FinancialDocument r;
        r.id = newUuid();
        r.local_uuid = r.id;
        r.tenant_id = tenantId;
        r.doc_type = QStringLiteral("receipt");
        r.doc_number = tables().documents.nextNumber(tenantId, r.doc_type, today());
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
        // The customer id ties the receipt to this account, and is_debt_repayment makes the next
        // call count it as repaid. Without that flag the statement would treat it as an ordinary
        // sale and the opening debt would stay open.
        r.metadata = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), stored.id},
                                      {QStringLiteral("is_debt_repayment"), true},
                                      {QStringLiteral("payment_reference"), paymentReference}})
                .toJson(QJsonDocument::Compact));
        if (!tables().documents.write(scope, r, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                      error))
            return false;
        applied += a;
        remaining -= a;
    }
    for (const AccountDoc *d : open) {
        if (!(remaining > 0.005)) break;
        const double a = std::min(remaining, d->balanceDue);
        if (!applyDocumentPayment(tenantId, d->id, paymentMethod, paymentReference, a, error)) return false;
        applied += a;
        remaining -= a;
    }

    // Points come from the amount applied, rounded down: 250 at 100 per point earns 2. A setting
    // that is not a number reads as 0, and the lower limit of 1 avoids dividing by it.
    const int points = int(std::floor(applied / std::max(perPoint, 1.0)));
    int balance = stored.loyalty_points;
    if (points > 0 && !tables().customers.addLoyaltyPoints(scope, tenantId, stored.id, points, &balance))
        return fail(error, QStringLiteral("The loyalty points could not be saved."));
    // Set before queueing, so the outbox entry carries the new points. The customer is queued even
    // when no points were earned.
    stored.loyalty_points = balance;
    if (!tables().customers.queueOutbox(scope, stored))
        return fail(error, QStringLiteral("The customer could not be queued for sync."));
    scope.dataChanged();
    scope.committed(QStringLiteral("Debt payment from ") + stored.name);
    return scope.commit(error, QStringLiteral("The payment could not be saved."));
}

// ---- credit notes ----

bool CustomerAccounts::issueCustomerCreditNote(const QString &tenantId, CustomerCreditNote &note,
                                               QString *error)
{
    const QString tenant = resolveTenantId(tenantId);
    if (!(note.qty_returned > 0))
        return fail(error, QStringLiteral("Enter a positive return / credit quantity."));
    CustomerCreditNote n = note;
    WriteScope scope(*this);
    if (!scope.began(error, QStringLiteral("The vault is busy; the credit note was not issued.")))
        return false;

    InventoryItem product;
    const bool found = !n.item_id.isEmpty() && tables().inventory.readById(tenant, n.item_id, &product);
    if (found) {
        if (n.item_name.isEmpty()) n.item_name = product.name;
        n.unit = product.unit;
        if (!(n.unit_price > 0)) n.unit_price = product.unit_price;
    }
    // An amount given by the caller wins; otherwise 3 returned at 250 make 750.
    if (!(n.total_credit_amount > 0.005)) n.total_credit_amount = n.qty_returned * n.unit_price;
    const double total = n.total_credit_amount;
    if (!(total > 0.005)) return fail(error, QStringLiteral("Credit Note amount must be greater than zero."));
    if (found && n.restock_inventory && product.track_inventory &&
        !adjustStockIn(scope, tenant, product.id, QString(), n.qty_returned, error))
        return false;

    // The customer by id first, then by name: an id names one customer only.
    Customer customer;
    bool matched = false;
    const std::vector<Customer> customers = listCustomers(tenant);
    if (!n.customer_id.isEmpty()) {
        for (const Customer &c : customers)
            if (c.id == n.customer_id) {
                customer = c;
                matched = true;
                break;
            }
    }
    // The name is tried when the id is blank or matches nobody, and the first match in list order
    // is taken. The id and name on the note are then replaced by the stored ones.
    if (!matched && !n.customer_name.trimmed().isEmpty()) {
        for (const Customer &c : customers)
            if (n.customer_name.trimmed().compare(c.name, Qt::CaseInsensitive) == 0) {
                customer = c;
                matched = true;
                break;
            }
    }
    if (matched) {
        n.customer_id = customer.id;
        n.customer_name = customer.name;
    }
    if (n.customer_name.trimmed().isEmpty()) n.customer_name = QStringLiteral("Account Customer");

    const StoredCollection loaded = readCollectionList(kCustomerCreditNotesPrefix, tenant, "credit notes");
    // The note is later prepended to this loaded list, so an unreadable list ends the operation
    // before anything is built on it.
    if (!loaded.readable) return fail(error, unreadableMessage(loaded));
    if (n.id.isEmpty()) n.id = newUuid();
    n.tenant_id = tenant;
    if (n.credit_note_number.isEmpty())
        n.credit_note_number =
            nextReference(loaded, "credit_note_number", QStringLiteral("CRN-"), QStringLiteral("CRN-"));
    if (n.currency.isEmpty()) n.currency = collectionCurrency();
    if (n.created_at.isEmpty()) n.created_at = nowIso();

    // Settlement: into the wallet, or against open invoices.
    double accountCredit = total;
    // Wallets are kept by customer id, so a note without a matched customer takes the other branch
    // even in wallet mode.
    if (matched && n.settlement_mode == QLatin1String("credit_wallet")) {
        const StoredCollection wallets =
            readCollectionMap(kCustomerWalletsPrefix, tenant, "customer wallets");
        const StoredCollection ledger =
            readCollectionList(kCustomerWalletLedgerPrefix, tenant, "wallet ledger");
        for (const StoredCollection *c : {&wallets, &ledger})
            if (!c->readable) return fail(error, unreadableMessage(*c));
        const QJsonValue held = wallets.map.value(customer.id);
        // A missing, non-numeric or negative holding counts as zero: -50 held and 200 credited
        // give 200.
        const double after = std::max(held.isDouble() ? held.toDouble() : 0.0, 0.0) + total;
        QJsonObject map = wallets.map;
        map.insert(customer.id, after);
        CustomerWalletLedgerEntry e;
        e.id = newUuid();
        e.ref_number = QStringLiteral("WAL-") +
                       padSequence(qint64(recordsOf<CustomerWalletLedgerEntry>(ledger).size()) + 1);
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
        // The balance and its ledger entry are written in the same scope, so that balance_after
        // agrees with the wallet.
        if (!writeCollectionMap(scope, wallets, map, error) || !prependToCollection(scope, ledger, e, error))
            return false;
        accountCredit = 0; // the credit lives in the wallet, not on the account
    } else {
        double remaining = total;
        const QString linked = n.linked_invoice_number.trimmed();
        std::vector<std::pair<QString, double>> targets; // id, balance; oldest first
        QString targetNumber;
        // A linked number limits the offset to open invoices with that number. If none matches, no
        // other invoice is tried and the whole credit stays on the account.
        if (!linked.isEmpty()) {
            std::vector<FinancialDocument> invoices =
                tables().documents.list(tenant, ofKind(QStringLiteral("invoice")));
            std::stable_sort(invoices.begin(), invoices.end(),
                             [](const auto &l, const auto &r) { return l.created_at < r.created_at; });
            for (const FinancialDocument &d : invoices)
                if (d.status != QLatin1String("void") && d.balanceDue() > 0.005 &&
                    d.doc_number.compare(linked, Qt::CaseInsensitive) == 0)
                    targets.emplace_back(d.id, d.balanceDue());
        } else if (matched) {
            for (const AccountDoc &d : customerAccountDocs(tenant, customer))
                if (d.docType == QLatin1String("invoice") && d.balanceDue > 0.005) {
                    // The first invoice offset becomes the note's invoice.
                    targets.emplace_back(d.id, d.balanceDue);
                    targetNumber = d.docNumber;
                    // Only the oldest open invoice is offset. A credit of 1000 against 600 due
                    // leaves 400 as account credit, even if later invoices are open.
                    break;
                }
        }
        for (const auto &[id, balance] : targets) {
            if (!(remaining > 0.005)) break;
            const double a = std::min(balance, remaining);
            if (!applyDocumentPayment(tenant, id, QStringLiteral("Credit Note"), n.credit_note_number, a,
                                      error))
                return false;
            remaining -= a;
        }
        // The number is filled in only when part of the credit was used on that invoice.
        if (linked.isEmpty() && remaining < total) n.linked_invoice_number = targetNumber;
        accountCredit = std::max(remaining, 0.0);
    }

    FinancialDocument doc;
    doc.id = newUuid();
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
    line.name = n.item_name.isEmpty() ? QStringLiteral("Invoice Credit Adjustment") : n.item_name;
    line.unit = n.unit;
    line.qty = n.qty_returned;
    // Derived from the total, so quantity times price gives the note's amount even when the caller
    // set one: 100 for 3 units is stored as 33.33 recurring.
    line.unit_price = total / std::max(n.qty_returned, 0.0001);
    line.discount_percent = 0;
    line.tax_rate = 0; // the note's total carries no separate tax
    doc.line_items = {line};
    doc.subtotal = total;
    doc.grand_total = total;
    doc.tax_total = 0;
    doc.discount_amt = 0;
    // summarise reads account_credit back, so the statement does not subtract the part already
    // used on an invoice or put into the wallet.
    QJsonObject meta{{QStringLiteral("account_credit"), accountCredit},
                     {QStringLiteral("credit_note_number"), n.credit_note_number}};
    if (matched) meta.insert(QStringLiteral("customer_id"), customer.id);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    if (!tables().documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;
    n.doc_id = doc.id;

    // Comes before the journal entry, whose lines refer to ledger accounts by code.
    ensureDefaultChartOfAccounts(tenant);
    JournalEntry j;
    j.id = newUuid();
    j.tenant_id = tenant;
    j.entry_date = todayIso();
    j.memo = QStringLiteral("Customer Credit Note %1 (%2)").arg(n.credit_note_number, n.customer_name);
    j.source = QStringLiteral("manual");
    j.total_debit = total;
    j.total_credit = total;
    j.created_at = n.created_at;
    j.lines = {journalLine("4000", "Sales Returns & Allowances", total, 0, j.memo),
               journalLine("1100", "Accounts Receivable / Store Credit", 0, total, j.memo)};
    if (!prepareJournalEntry(j, error) || !writeJournalRow(scope, j, true, error)) return false;
    // Read only after the entry has been prepared and written, and before the note is stored, so
    // the saved note carries it.
    n.journal_number = j.entry_number;

    if (!scope.appendAudit(tenant, QStringLiteral("customer_credit_note"), QStringLiteral("info"),
                           QStringLiteral("Issued %1 to %2 (%3 %4)")
                               .arg(n.credit_note_number, n.customer_name, n.currency, fixed(total))))
        return fail(error, QStringLiteral("The credit note could not be added to the audit log."));
    // Stored last, when the document id, journal number and linked invoice are known.
    if (!prependToCollection(scope, loaded, n, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The credit note could not be saved."))) return false;
    note = n;
    return true;
}

} // namespace solvanta
