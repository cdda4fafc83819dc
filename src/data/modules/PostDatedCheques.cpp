/*
 * Moves a cheque from pending to cleared or bounced and posts each move to the books. Saving
 * checks the cheque against the debt it names and stores it in the tenant's list. Clearing and
 * bouncing each pass a lambda to actOnCheque, which opens the write scope, finds the cheque, runs
 * the lambda on it, writes the list back and commits. Two fields carry the state between the
 * steps: paid_doc_number names the debt the cheque is meant to pay, and linked_doc_number names
 * the document or bill last tied to it by a posting. A bounce undoes a clearing by following those
 * numbers and the payment reference, so what clearing writes must stay findable by the bounce.
 */
#include "data/modules/PostDatedCheques.h"

#include "data/tables/BillPaymentsTable.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace solvanta {

// The references are bound, not copied, so the context's services and both ledgers must outlive
// this object.
PostDatedCheques::PostDatedCheques(const DataContext &ctx, Documents &documents, ExpenseBills &expenseBills)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_documents(documents),
      m_expenseBills(expenseBills), m_payments(ctx)
{
}

namespace {

// The mark of a cheque's receipt taken on the customer's account: a payment
// on what they owe, which a bounce voids.
constexpr const char *kOnAccountKey = kAccountPaymentKey;

// Loading and saving pass the whole rule set, while actOnCheque takes the prefix and label from
// it, so all of them work on the same list.
constexpr CollectionRules<PostDatedCheque> kCheques{.prefix = kPostDatedChequesPrefix,
                                                    .label = "post-dated cheques",
                                                    .reference = &PostDatedCheque::pdc_number,
                                                    .referenceFormat = "PDC-%1",
                                                    .currency = &PostDatedCheque::currency,
                                                    .createdAt = &PostDatedCheque::created_at};

// Every other direction value, an empty one included, is handled as a cheque written to a
// supplier.
bool fromCustomer(const PostDatedCheque &c)
{
    return c.direction == QLatin1String("incoming_customer");
}

// Metadata is kept as text in the document, so edits parse it, change the object and turn it back
// into a string here.
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// With a quantity of 1 and no tax, the line is worth exactly `price`, which lets callers set the
// document's totals straight from the cheque amount and the fee.
DocumentLineItem chequeLine(const QString &name, const QString &unit, double price)
{
    DocumentLineItem line;
    line.name = name;
    line.unit = unit;
    line.qty = 1;
    // The documents these lines go on carry no tax in their totals.
    line.tax_rate = 0;
    line.unit_price = price;
    return line;
}

// What a cheque that names no document is taken as, on either side: a
// payment on the party's account.
QString onAccountText(const PostDatedCheque &c)
{
    return QStringLiteral("Payment on Account — Cheque %1 #%2").arg(c.bank_name, c.cheque_number);
}

// The reference a cheque's payment is recorded under on what it pays.
QString paymentReference(const PostDatedCheque &c)
{
    // Clearing records this text with the invoice payment and reopenInvoice searches for the
    // identical text. With PDC-0007 and cheque 123 it reads "PDC-0007 · Cheque #123". If the
    // format changes, a bounce no longer matches payments recorded under the old one and leaves
    // the invoice as paid.
    return QStringLiteral("%1 · Cheque #%2").arg(c.pdc_number, c.cheque_number);
}

} // namespace

// Accepts an invoice or a debit note that is not void. One already paid is accepted too, because a
// bounce has to find the invoice its cheque settled; the amount still owing is checked by the
// save. `*invoice` is written on success alone.
bool PostDatedCheques::findPaidInvoice(const QString &tenant, const PostDatedCheque &c, FinancialDocument *invoice,
                                       QString *error)
{
    const QString number = c.paid_doc_number.trimmed();
    FinancialDocument doc;
    if (!m_tables.documents.findByNumber(tenant, number, &doc) ||
        (doc.doc_type != QLatin1String("invoice") && doc.doc_type != QLatin1String("debit_note")) ||
        doc.status == QLatin1String("void")) {
        if (error) *error = QStringLiteral("No invoice %1 is on record for the cheque to pay.").arg(number);
        return false;
    }
    if (invoice) *invoice = doc;
    return true;
}

// Goes through the tenant's bills and takes the first one that is not void and whose number
// matches, ignoring case. As with invoices, a paid bill still counts as found, so that a bounce
// can reopen it.
bool PostDatedCheques::findPaidBill(const QString &tenant, const PostDatedCheque &c, ExpenseBill *bill,
                                    QString *error)
{
    const QString number = c.paid_doc_number.trimmed();
    for (const ExpenseBill &b : m_expenseBills.listExpenseBills(tenant, QString())) {
        // A void bill is passed over without ending the search, so a live bill with the same
        // number further on is still found.
        if (b.ref_number.compare(number, Qt::CaseInsensitive) != 0 || b.status == QLatin1String("void")) continue;
        if (bill) *bill = b;
        return true;
    }
    if (error) *error = QStringLiteral("No bill %1 is on record for the cheque to pay.").arg(number);
    return false;
}

std::vector<PostDatedCheque> PostDatedCheques::loadPostDatedCheques(const QString &tenantId)
{
    return m_store.loadCollection(kCheques, tenantId);
}

// Validates and completes a copy, then stores it. The caller's cheque is replaced after the store
// has accepted the copy, so a refused or failed save leaves it as it was passed in.
bool PostDatedCheques::savePostDatedCheque(const QString &tenantId, PostDatedCheque &cheque, QString *error)
{
    if (cheque.party_name.trimmed().isEmpty() || cheque.cheque_number.trimmed().isEmpty() ||
        cheque.amount <= 0) {
        if (error) *error = QStringLiteral("Enter the party, the cheque number and an amount above 0.");
        return false;
    }
    PostDatedCheque c = cheque;
    c.paid_doc_number = c.paid_doc_number.trimmed();
    // The debt it pays must be on record, and not smaller than the cheque.
    if (!c.paid_doc_number.isEmpty()) {
        const QString tenant = m_store.resolveTenantId(tenantId);
        double owed = 0;
        if (fromCustomer(c)) {
            FinancialDocument invoice;
            if (!findPaidInvoice(tenant, c, &invoice, error)) return false;
            // The number is taken from the record found, so the cheque carries the document's own
            // spelling and not what was typed.
            c.paid_doc_number = invoice.doc_number;
            // A paid status means nothing is owing, whatever the amounts say. Otherwise a total of
            // 10,000 with 4,000 paid leaves 6,000.
            owed = invoice.status == QLatin1String("paid") ? 0.0 : invoice.grand_total - invoice.amountPaid();
        } else {
            ExpenseBill bill;
            if (!findPaidBill(tenant, c, &bill, error)) return false;
            c.paid_doc_number = bill.ref_number;
            // A negative amount_paid counts as 0, so it cannot make the bill look larger than its
            // total.
            owed = bill.status == QLatin1String("paid") ? 0.0 : bill.total_amount - std::max(bill.amount_paid, 0.0);
        }
        // A cheque already cleared or bounced skips this check: its own payment may have brought
        // the debt down, and a later edit would then be refused for being larger than what is
        // left. The 0.005 absorbs rounding in doubles. With 6,000 owing, a cheque of 6,000.00
        // passes and one of 6,000.01 is refused.
        if (c.status != QLatin1String("cleared") && c.status != QLatin1String("bounced") &&
            c.amount > owed + 0.005) {
            if (error)
                *error = QStringLiteral("%1 has %2 %3 owing, less than the cheque's %2 %4; nothing was logged.")
                             .arg(c.paid_doc_number, c.currency, QString::number(std::max(owed, 0.0), 'f', 2),
                                  QString::number(c.amount, 'f', 2));
            return false;
        }
    }
    // An empty date alone is filled in, so a cheque saved on 1 March without one matures on 15
    // March.
    if (c.maturity_date.isEmpty()) c.maturity_date = m_core.today().addDays(14).toString(Qt::ISODate);
    c.updated_at = m_core.nowIso();
    if (!m_store.saveCollectionRecord(kCheques, tenantId, c, error)) return false;
    cheque = c;
    return true;
}

// The frame shared by clearing and bouncing. The action gets a reference to the cheque inside the
// loaded list, so its changes are kept by writing that whole list back. An action that returns
// false ends the call before the list is written or the scope committed, and must have filled in
// `error` itself.
template <class Action>
bool PostDatedCheques::actOnCheque(const QString &tenantId, const QString &chequeId, Action &&action,
                                   QString *error)
{
    // The resolved id is used for the list and handed to the action, so the cheque and its
    // postings belong to the same tenant.
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        // The list is read after the scope has begun, and the same `loaded` value goes back to
        // writeCollectionList below. An unreadable list stops the call here, before anything could
        // be written over it.
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kCheques.prefix, tenant, kCheques.label);
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<PostDatedCheque> cheques = CollectionStore::recordsOf<PostDatedCheque>(loaded);
        auto it = std::find_if(cheques.begin(), cheques.end(),
                               [&](const PostDatedCheque &c) { return c.id == chequeId; });
        if (it == cheques.end()) {
            if (error) *error = QStringLiteral("The cheque was not found.");
            return false;
        }
        // Stamped before the action runs, so the new time is stored together with whatever the
        // action changes.
        it->updated_at = m_core.nowIso();
        if (!action(scope, tenant, *it, error)) return false;
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(cheques), error))
            return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The cheque could not be saved to the vault."));
}

// Rewrites the invoice's metadata and status in the caller's object and then in the table. It
// returns true with nothing changed when no payment under this cheque's reference is found, so the
// bounce can carry on.
bool PostDatedCheques::reopenInvoice(WriteScope &scope, const QString &tenant, FinancialDocument &invoice,
                                     const PostDatedCheque &c, QString *error)
{
    // The payment the cheque made comes off: what the invoice says was paid,
    // and the payment on record under the cheque's reference.
    QJsonObject meta = QJsonDocument::fromJson(invoice.metadata.toUtf8()).object();
    QJsonArray history = meta.value(QLatin1String("payment_history")).toArray();
    const QString reference = paymentReference(c);
    double taken = 0;
    // Walks back from the last entry and removes one match, so the latest payment under this
    // reference goes and the others stay. The test comes before the decrement takes effect in the
    // body: three entries are visited as 2, 1, 0, and an empty history is not entered at all.
    for (qsizetype i = history.size(); i-- > 0;) {
        const QJsonObject entry = history.at(i).toObject();
        if (entry.value(QLatin1String("reference")).toString() != reference) continue;
        taken = entry.value(QLatin1String("amount")).toDouble();
        history.removeAt(i);
        break;
    }
    if (!(taken > 0)) return true; // the invoice never took it: nothing to reopen
    // The amount comes from the history entry, not from the cheque. With 10,000 paid and an entry
    // of 4,000, 6,000 stays paid and the invoice is partial; an entry of 10,000 leaves 0 and it is
    // unpaid.
    const double paid = std::max(invoice.amountPaid() - taken, 0.0);
    // The total and the history are replaced together so that they keep telling the same story.
    meta.insert(QStringLiteral("amount_paid"), paid);
    meta.insert(QStringLiteral("payment_history"), history);
    invoice.metadata = compact(meta);
    invoice.status = paid > 0.005 ? QStringLiteral("partial") : QStringLiteral("unpaid");
    if (!m_tables.documents.write(scope, invoice, DocumentsTable::Write::Upsert, QStringLiteral("upsert"), error))
        return false;
    scope.committed(QStringLiteral("Saved ") + invoice.doc_number);
    (void)tenant;
    return true;
}

// Reads the bill afresh by its id, works out how much of the cheque it really took, removes the
// matching payment row and lowers the paid amount. A bill that is gone or void has nothing to give
// back and counts as success.
bool PostDatedCheques::reopenBill(WriteScope &scope, const QString &tenant, const QString &billId,
                                  const PostDatedCheque &c, QString *error)
{
    ExpenseBill b;
    if (!m_tables.expenseBills.findRow(tenant, billId, &b) || b.status == QLatin1String("void")) return true;
    // A paid bill counts as paid in full whatever amount_paid holds. Otherwise the figure is held
    // between 0 and the total, so 6,000 paid on a 5,000 bill counts as 5,000. The inner max keeps
    // the upper bound from falling below 0, which std::clamp does not allow.
    const double paid = b.status == QLatin1String("paid")
                            ? b.total_amount
                            : std::clamp(b.amount_paid, 0.0, std::max(0.0, b.total_amount));
    // No more can be taken back than is paid: a 3,000 cheque on a bill with 2,000 paid takes back
    // 2,000, and that is also the amount looked for among the payment rows.
    const double taken = std::min(c.amount, paid);
    if (!(taken > 0.005)) return true; // the bill never took it: nothing to reopen
    // The payment the cheque made on record: the newest from the bank of its
    // amount (clearing records it so). Cheques of one amount on one bill are
    // alike, so whichever goes, what stays paid is the same.
    BillPaymentsTable payments(m_core);
    const std::vector<BillPayment> rows = payments.forBill(tenant, b.id);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // 1010 is the account code that clearing passes to applyBillPayment, so the two must stay
        // the same. When no row matches, the loop simply ends and the bill's own paid amount still
        // comes down.
        if (it->account_code != QLatin1String("1010") || std::abs(it->amount - taken) > 0.005) continue;
        if (!payments.deletePayment(scope, tenant, it->id)) {
            if (error) *error = QStringLiteral("The payment on %1 could not be taken back.").arg(b.ref_number);
            return false;
        }
        break;
    }
    // With 5,000 paid and 3,000 taken back, 2,000 remains and the bill is partial; at half a cent
    // or less it is unpaid.
    b.amount_paid = std::max(paid - taken, 0.0);
    b.status = b.amount_paid > 0.005 ? QStringLiteral("partial") : QStringLiteral("unpaid");
    m_expenseBills.prepareExpenseBill(b);
    if (!m_expenseBills.writeExpenseBillRow(scope, b, true, error)) return false;
    scope.committed(QStringLiteral("Saved ") + b.ref_number);
    return true;
}

// Takes one of four routes, by who wrote the cheque and whether it names a debt. `*receiptOut`
// gets the invoice as it stands after the payment when a customer's cheque names one, or the new
// receipt when it names none. A supplier's cheque leaves it untouched.
bool PostDatedCheques::clearPostDatedCheque(const QString &tenantId, const QString &chequeId,
                                            FinancialDocument *receiptOut, QString *error)
{
    // Held outside the lambda so that the caller's output is filled after the commit has
    // succeeded, never from a clearing that failed.
    FinancialDocument receipt;
    bool issued = false;
    const bool ok = actOnCheque(
        tenantId, chequeId,
        [&](WriteScope &scope, const QString &tenant, PostDatedCheque &c, QString *err) {
            // Without this refusal a second clearing would post the same money twice, and a
            // bounced cheque could be turned back into a cleared one.
            if (c.status == QLatin1String("cleared") || c.status == QLatin1String("bounced")) {
                if (err) *err = QStringLiteral("Cheque %1 is already %2.").arg(c.pdc_number, c.status);
                return false;
            }
            c.status = QStringLiteral("cleared");
            if (!c.paid_doc_number.trimmed().isEmpty()) {
                // A cheque that pays a debt settles it: the money is a payment
                // on the invoice or bill, never a sale or expense of its own.
                if (fromCustomer(c)) {
                    FinancialDocument invoice;
                    // The invoice is looked up again because it may have been voided since the
                    // cheque was saved. The || order matters: the payment is applied after the
                    // lookup has supplied the invoice's id.
                    if (!findPaidInvoice(tenant, c, &invoice, err) ||
                        !m_payments.applyDocumentPayment(tenant, invoice.id, QStringLiteral("Bank Transfer"),
                                                         paymentReference(c), c.amount, err))
                        return false;
                    c.linked_doc_number = invoice.doc_number;
                    // Read again because `invoice` was loaded before the payment and still shows
                    // the old state.
                    m_tables.documents.find(tenant, invoice.id, &receipt);
                    issued = true;
                    return true;
                }
                ExpenseBill bill;
                // The same order as for an invoice: find the bill first, then pay it by id. The
                // cheque's full amount is passed on.
                if (!findPaidBill(tenant, c, &bill, err) ||
                    !m_expenseBills.applyBillPayment(tenant, bill.id, QStringLiteral("Bank Transfer"),
                                                     QStringLiteral("1010"), c.amount, err))
                    return false;
                c.linked_doc_number = bill.ref_number;
                return true;
            }
            if (fromCustomer(c)) {
                // A customer's cheque that pays no invoice is a payment on
                // their account, never a sale: the bank takes it and what the
                // customer owes comes down by it (a credit when they owe
                // nothing), as the statement, the balance due and 1100 read it.
                receipt.id = VaultCore::newUuid();
                receipt.local_uuid = receipt.id;
                receipt.tenant_id = tenant;
                receipt.doc_type = QStringLiteral("receipt");
                // The number is drawn for the document type, so doc_type has to be set first.
                receipt.doc_number = m_documents.nextDocumentNumber(tenant, receipt.doc_type);
                receipt.status = QStringLiteral("paid");
                receipt.currency = c.currency;
                receipt.customer_name = c.party_name;
                receipt.customer_phone = c.party_phone;
                receipt.payment_method = QStringLiteral("Bank Transfer");
                receipt.notes = QStringLiteral("Cleared Cheque #%1 (%2 · %3)")
                                    .arg(c.cheque_number, c.bank_name, c.pdc_number);
                const DocumentLineItem line = chequeLine(onAccountText(c), QStringLiteral("chq"), c.amount);
                receipt.line_items = {line};
                receipt.subtotal = c.amount;
                receipt.grand_total = c.amount;
                receipt.tax_total = 0;
                // The on-account mark is what a bounce tests for. Without it, a bounced 10,000
                // cheque would be billed to the customer as a new 10,000 invoice while this
                // receipt still stood.
                QJsonObject meta{{QStringLiteral("pdc_id"), c.id},
                                 {QStringLiteral("pdc_number"), c.pdc_number},
                                 {QStringLiteral("cheque_number"), c.cheque_number},
                                 {QLatin1String(kOnAccountKey), true}};
                if (!c.party_id.isEmpty()) meta.insert(QStringLiteral("customer_id"), c.party_id);
                receipt.metadata = compact(meta);
                // The receipt is new and is written insert-only, unlike the upserts that change a
                // document already on record.
                if (!m_documents.parties().linkCustomer(scope, receipt, err) ||
                    !m_tables.documents.write(scope, receipt, DocumentsTable::Write::InsertOnly,
                                              QStringLiteral("upsert"), err))
                    return false;
                // A bounce finds the receipt to void through this number.
                c.linked_doc_number = receipt.doc_number;
                issued = true;
                scope.committed(QStringLiteral("Saved ") + receipt.doc_number);
                return true;
            }
            // A cheque to a supplier that pays no bill is a payment on their
            // account, never an expense: what the shop owes them comes down
            // by it (Dr payables / Cr the bank; a credit when nothing is
            // owed), as their statement, the payables and 2000 read it.
            ExpenseBill bill;
            bill.id = VaultCore::newUuid();
            bill.tenant_id = tenant;
            bill.record_type = QStringLiteral("expense");
            bill.vendor_id = c.party_id;
            bill.vendor_name = c.party_name;
            // The account code also marks the row for later: a bounce passes it to
            // paysSupplierAccount to choose between voiding the row and reopening it as a debt.
            bill.expense_account_code = QLatin1String(kPayablesAccountCode);
            bill.expense_account_name = onAccountText(c);
            bill.paid_from_account_code = QStringLiteral("1010");
            bill.payment_method = QStringLiteral("Bank Transfer");
            bill.status = QStringLiteral("paid");
            bill.currency = c.currency;
            bill.subtotal = c.amount;
            bill.total_amount = c.amount;
            bill.amount_paid = c.amount;
            bill.tax_amount = 0;
            // Booked on the day of clearing, not on the cheque's maturity date.
            bill.expense_date = m_core.todayIso();
            bill.due_date = bill.expense_date;
            bill.notes = QStringLiteral("Outgoing PDC %1 · %2 Cheque #%3")
                             .arg(c.pdc_number, c.bank_name, c.cheque_number);
            // ref_number is not set in this function. It is read below, after the prepare and
            // write calls, so keep them ahead of the link.
            m_expenseBills.prepareExpenseBill(bill);
            if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, err)) return false;
            c.linked_doc_number = bill.ref_number;
            scope.committed(QStringLiteral("Saved ") + bill.ref_number);
            return true;
        },
        error);
    if (ok && issued && receiptOut) *receiptOut = receipt;
    return ok;
}

// Settles what the cheque had paid, then charges the fee, then writes the audit entry.
// `*invoiceOut` is filled when an invoice is issued. For a customer's 10,000 cheque and a 500 fee
// that invoice is 500 if the cheque named a debt, was on account or never cleared, and 10,500 if
// it had cleared with neither a named debt nor an on-account receipt behind it.
bool PostDatedCheques::bouncePostDatedCheque(const QString &tenantId, const QString &chequeId, double bankFee,
                                             FinancialDocument *invoiceOut, QString *error)
{
    FinancialDocument invoice;
    bool issued = false;
    const bool ok = actOnCheque(
        tenantId, chequeId,
        [&](WriteScope &scope, const QString &tenant, PostDatedCheque &c, QString *err) {
            // Pending and cleared cheques both pass. A second bounce is refused, as it would
            // charge the fee again.
            if (c.status == QLatin1String("bounced")) {
                if (err) *err = QStringLiteral("Cheque %1 is already bounced.").arg(c.pdc_number);
                return false;
            }
            // A negative fee counts as none.
            const double fee = std::max(0.0, bankFee);
            // Must be read before the next line overwrites the status, since every reversal below
            // depends on it.
            const bool wasCleared = c.status == QLatin1String("cleared");
            c.status = QStringLiteral("bounced");
            c.bounce_fee = fee;
            const bool paysDebt = !c.paid_doc_number.trimmed().isEmpty();
            // A cheque taken on account: its receipt is void (the money never
            // came, so the bank and the customer's credit are as before it),
            // and only the bank's fee is billed. One never cleared took nothing.
            bool onAccount = false;
            if (fromCustomer(c) && !paysDebt) {
                FinancialDocument taken;
                // Each test guards the next, and the mark must be a JSON true: a missing key or
                // the text "true" does not match. A cleared cheque that fails here leaves
                // onAccount false, and its amount is then billed back.
                if (wasCleared && !c.linked_doc_number.isEmpty() &&
                    m_tables.documents.findByNumber(tenant, c.linked_doc_number, &taken) &&
                    taken.doc_type == QLatin1String("receipt") &&
                    QJsonDocument::fromJson(taken.metadata.toUtf8()).object().value(QLatin1String(kOnAccountKey)) ==
                        QJsonValue(true)) {
                    // Set even when the receipt is already void, so that the amount is not billed
                    // on top of a receipt that no longer counts.
                    onAccount = true;
                    if (taken.status != QLatin1String("void")) {
                        taken.status = QStringLiteral("void");
                        taken.updated_at = m_core.nowIso();
                        if (!m_tables.documents.write(scope, taken, DocumentsTable::Write::Upsert,
                                                      QStringLiteral("upsert"), err))
                            return false;
                        scope.committed(QStringLiteral("Saved ") + taken.doc_number);
                    }
                } else if (!wasCleared) {
                    // No receipt exists to void here; the flag is set to keep the cheque's amount
                    // off the invoice below.
                    onAccount = true;
                }
            }
            if (fromCustomer(c) && paysDebt) {
                // The debt it paid is open again; the bank's fee is billed on
                // its own. A cheque that never cleared paid nothing yet.
                FinancialDocument paid;
                // Looked up even for a cheque that never cleared, so a named invoice that is void
                // or not on record refuses the whole bounce.
                if (!findPaidInvoice(tenant, c, &paid, err)) return false;
                if (wasCleared && !reopenInvoice(scope, tenant, paid, c, err)) return false;
                // Stands when there is no fee to bill; otherwise the fee invoice's number replaces
                // it further down.
                c.linked_doc_number = paid.doc_number;
            }
            if (!fromCustomer(c)) {
                // What the cheque paid is owed to the supplier again: the bill
                // it named, or (cleared by an older build) the expense its
                // clearing booked. A payment on their account is void, as the
                // customer's receipt on account is: the money never left. A
                // cheque that never cleared paid nothing yet.
                if (wasCleared) {
                    // Stays empty when no bill matches the cheque's link. Nothing is then
                    // reopened, and the bounce still goes through with its fee.
                    QString billId;
                    if (paysDebt) {
                        ExpenseBill paid;
                        if (!findPaidBill(tenant, c, &paid, err)) return false;
                        billId = paid.id;
                    } else {
                        for (const ExpenseBill &b : m_expenseBills.listExpenseBills(tenant, QString()))
                            if (b.ref_number == c.linked_doc_number) billId = b.id;
                    }
                    ExpenseBill taken;
                    // The bill is voided when the cheque named no debt and the row was booked to
                    // the supplier's account. Any other bill found goes to reopenBill, which
                    // leaves it on record with the amount owed again.
                    if (!paysDebt && !billId.isEmpty() && m_tables.expenseBills.findRow(tenant, billId, &taken) &&
                        paysSupplierAccount(taken.expense_account_code)) {
                        if (taken.status != QLatin1String("void")) {
                            taken.status = QStringLiteral("void");
                            m_expenseBills.prepareExpenseBill(taken);
                            if (!m_expenseBills.writeExpenseBillRow(scope, taken, true, err)) return false;
                            scope.committed(QStringLiteral("Saved ") + taken.ref_number);
                        }
                    } else if (!billId.isEmpty() && !reopenBill(scope, tenant, billId, c, err)) {
                        return false;
                    }
                }
                // The bank's fee for the dishonoured cheque left the account
                // the cheque was drawn on.
                if (fee > 0.005) {
                    ExpenseBill charge;
                    charge.id = VaultCore::newUuid();
                    charge.tenant_id = tenant;
                    charge.record_type = QStringLiteral("expense");
                    // The payee is the bank and not the supplier, so the fee does not show up as
                    // dealings with the party the cheque was written to.
                    charge.vendor_name = c.bank_name;
                    charge.expense_account_code = QStringLiteral("6500");
                    charge.expense_account_name = QStringLiteral("Bank & Mobile Money Charges");
                    charge.paid_from_account_code = QStringLiteral("1010");
                    charge.payment_method = QStringLiteral("Bank Transfer");
                    charge.status = QStringLiteral("paid");
                    charge.currency = c.currency;
                    charge.subtotal = charge.total_amount = charge.amount_paid = fee;
                    charge.tax_amount = 0;
                    charge.expense_date = m_core.todayIso();
                    charge.due_date = charge.expense_date;
                    charge.notes = QStringLiteral("Dishonoured Cheque Fee — Outgoing PDC %1 · %2 Cheque #%3")
                                       .arg(c.pdc_number, c.bank_name, c.cheque_number);
                    m_expenseBills.prepareExpenseBill(charge);
                    if (!m_expenseBills.writeExpenseBillRow(scope, charge, true, err)) return false;
                    // The cheque now points to the fee and no longer to what it paid. This has to
                    // come after the search above, which reads the old link.
                    c.linked_doc_number = charge.ref_number;
                    scope.committed(QStringLiteral("Saved ") + charge.ref_number);
                }
            }
            // True for a supplier's cheque that names no bill as well, which is why the next
            // condition tests the direction again.
            const bool reverses = !paysDebt && !onAccount;
            // With nothing to reverse and no fee, no invoice is issued and `*invoiceOut` is left
            // alone.
            if (fromCustomer(c) && (reverses || fee > 0.005)) {
                invoice.id = VaultCore::newUuid();
                invoice.local_uuid = invoice.id;
                invoice.tenant_id = tenant;
                invoice.doc_type = QStringLiteral("invoice");
                invoice.doc_number = m_documents.nextDocumentNumber(tenant, invoice.doc_type);
                invoice.status = QStringLiteral("unpaid");
                invoice.currency = c.currency;
                invoice.customer_name = c.party_name;
                invoice.customer_phone = c.party_phone;
                invoice.payment_method = QStringLiteral("Credit");
                invoice.notes = QStringLiteral("Dishonoured / Bounced Cheque #%1 (%2 · %3)")
                                    .arg(c.cheque_number, c.bank_name, c.pdc_number);
                // The amount enters the totals under the same flag that adds its line: 10,000
                // reversed with a fee of 500 gives two lines and 10,500, while a fee alone gives
                // one line and 500.
                const double reversed = reverses ? c.amount : 0.0;
                if (reverses)
                    invoice.line_items = {chequeLine(
                        QStringLiteral("Dishonoured Cheque Reversal — %1 #%2").arg(c.bank_name, c.cheque_number),
                        QStringLiteral("chq"), c.amount)};
                if (fee > 0.005)
                    invoice.line_items.push_back(
                        chequeLine(QStringLiteral("Bank Dishonoured Cheque / Bounce Penalty"),
                                   QStringLiteral("fee"), fee));
                invoice.subtotal = reversed + fee;
                invoice.grand_total = reversed + fee;
                invoice.tax_total = 0;
                QJsonObject meta{{QStringLiteral("bounced_pdc_number"), c.pdc_number},
                                 {QStringLiteral("cheque_number"), c.cheque_number},
                                 {QStringLiteral("bounce_fee"), fee}};
                if (!c.party_id.isEmpty()) meta.insert(QStringLiteral("customer_id"), c.party_id);
                invoice.metadata = compact(meta);
                if (!m_documents.parties().linkCustomer(scope, invoice, err) ||
                    !m_tables.documents.write(scope, invoice, DocumentsTable::Write::InsertOnly,
                                              QStringLiteral("upsert"), err))
                    return false;
                // Replaces the link to the voided receipt or the reopened invoice, so the cheque
                // leads to what the customer was billed for the bounce.
                c.linked_doc_number = invoice.doc_number;
                issued = true;
                scope.committed(QStringLiteral("Saved ") + invoice.doc_number);
            }
            // All six values go into one arg call, which fills the markers in a single pass. The
            // currency serves both places marked %4, and a percent sign in a party's name is not
            // taken for a marker.
            const QString summary =
                QStringLiteral("Cheque %1 (#%2 · %3) for %4 %5 marked BOUNCED (Penalty: %4 %6)")
                    .arg(c.pdc_number, c.cheque_number, c.party_name, c.currency,
                         QString::number(c.amount, 'f', 2), QString::number(fee, 'f', 2));
            // A failed audit entry fails the bounce, so the list is not written and no cheque is
            // marked bounced without its warning.
            if (!scope.appendAudit(tenant, QStringLiteral("cheque_bounced"), QStringLiteral("warning"),
                                   summary)) {
                if (err) *err = QStringLiteral("The bounce could not be written to the audit log.");
                return false;
            }
            return true;
        },
        error);
    // As with clearing, the output is copied after the commit has succeeded.
    if (ok && issued && invoiceOut) *invoiceOut = invoice;
    return ok;
}

} // namespace solvanta
