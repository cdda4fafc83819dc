/*
 * Reads documents back from the vault and records payments against them. Rows pass through one
 * shared select list and one row reader, which decrypts the customer, notes, line item and
 * metadata columns. A payment looks its document up, checks the amount against the balance, then
 * changes the metadata, payment method and status on that copy. The copy goes back whole through
 * saveDocument, so anything the row reader failed to fill would be overwritten.
 */
#include "data/DocumentPayments.h"

#include "data/MoneyInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

namespace {

QString money(double value)
{
    // Two decimals for message text, so 12.5 shows as 12.50; the stored amounts stay numbers.
    return QString::number(value, 'f', 2);
}

} // namespace

const char *DocumentPayments::documentColumns()
{
    // The order is a contract: readDocumentRow reads by position, and findDocument reads
    // created_at as column 16. Put a new column at the end, or renumber both.
    return "id, tenant_id, doc_type, doc_number, status, currency, subtotal, tax_total, discount_amt, grand_total, "
           "customer_name_enc, customer_phone_enc, customer_email_enc, payment_method, notes_enc, line_items_enc, "
           "created_at, updated_at, is_synced, local_uuid, metadata_enc";
}

FinancialDocument DocumentPayments::readDocumentRow(SqlStatement &q) const
{
    FinancialDocument d;
    d.id = q.text(0);
    d.tenant_id = q.text(1);
    d.doc_type = q.text(2);
    d.doc_number = q.text(3);
    d.status = q.text(4);
    d.currency = q.text(5);
    d.subtotal = q.real(6);
    d.tax_total = q.real(7);
    d.discount_amt = q.real(8);
    d.grand_total = q.real(9);
    // Must be the same string that the write side passes to encryptField, which is "doc:" plus the
    // row id and never the local uuid.
    const QString context = QStringLiteral("doc:") + d.id;
    d.customer_name = decryptField(q.text(10), context);
    d.customer_phone = decryptField(q.text(11), context);
    d.customer_email = decryptField(q.text(12), context);
    d.payment_method = q.text(13);
    d.notes = decryptField(q.text(14), context);
    const QJsonDocument lines = QJsonDocument::fromJson(decryptField(q.text(15), context).toUtf8());
    d.line_items.clear();
    // Text that does not parse as a JSON array leaves the document with no line items; the rest of
    // the row is still returned.
    if (lines.isArray()) {
        for (const QJsonValue &v : lines.array()) d.line_items.append(DocumentLineItem::fromJson(v.toObject()));
    }
    d.created_at = q.text(16);
    d.updated_at = q.text(17);
    d.is_synced = q.integer(18) != 0;
    d.local_uuid = q.text(19);
    d.metadata = decryptField(q.text(20), context);
    return d;
}

std::vector<FinancialDocument> DocumentPayments::listDocuments(const QString &tenantId, const QString &docType)
{
    std::vector<FinancialDocument> docs;
    QMutexLocker lock(&mutex());
    if (!connection()) return docs;
    // Both placeholders are filled by one call. With no type the query ends at the tenant test, so
    // the second bind below must hang on the same condition.
    const QString sql = QStringLiteral("SELECT %1 FROM documents WHERE tenant_id = ?%2 ORDER BY created_at DESC;")
                            .arg(QLatin1String(documentColumns()),
                                 docType.isEmpty() ? QString() : QStringLiteral(" AND doc_type = ?"));
    SqlStatement q(connection(), sql);
    q.bind(1, tenantId);
    if (!docType.isEmpty()) q.bind(2, docType);
    while (q.next()) docs.push_back(readDocumentRow(q));
    return docs;
}

bool DocumentPayments::findDocument(const QString &tenantId, const QString &key, FinancialDocument *out)
{
    QMutexLocker lock(&mutex());
    if (!connection() || key.isEmpty()) return false;
    // Two indexed probes (the id, then the local uuid) rather than a pass over
    // the tenant's documents; the newest match wins, as in the listing.
    const QString columns = QLatin1String(documentColumns());
    bool found = false;
    FinancialDocument best;
    SqlStatement byId(connection(), QStringLiteral("SELECT %1 FROM documents WHERE id = ? AND tenant_id = ?;").arg(columns));
    byId.bind(1, key).bind(2, tenantId);
    if (byId.next()) {
        best = readDocumentRow(byId);
        found = true;
    }
    // A document saved without a local uuid gets its id as one, so the same row could match both
    // probes; the id test keeps it from being read twice.
    SqlStatement byLocal(connection(),
                         QStringLiteral("SELECT %1 FROM documents WHERE tenant_id = ? AND local_uuid = ? AND id <> ?;")
                             .arg(columns));
    byLocal.bind(1, tenantId).bind(2, key).bind(3, key);
    while (byLocal.next()) {
        // Timestamps are compared as text, and a tie keeps the match already held. Testing the raw
        // column first avoids decrypting a row that would lose anyway.
        if (found && byLocal.text(16) <= best.created_at) continue;
        best = readDocumentRow(byLocal);
        found = true;
    }
    if (found && out) *out = best;
    return found;
}

bool DocumentPayments::applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                                            const QString &paymentMethod, const QString &paymentReference,
                                            double amount, QString *error)
{
    if (MoneyInput().amount(amount, QStringLiteral("The payment")).refused(error)) return false;
    // Written as a negated test so that NaN, which compares false with everything, is refused too.
    if (!(amount > 0)) {
        if (error) *error = QStringLiteral("Enter a payment amount above 0.");
        return false;
    }
    FinancialDocument doc;
    if (!findDocument(tenantId, documentKey, &doc)) {
        if (error) *error = QStringLiteral("The document was not found.");
        return false;
    }
    if (doc.status == QLatin1String("void")) {
        if (error) *error = QStringLiteral("%1 is void and takes no payment.").arg(doc.doc_number);
        return false;
    }
    const double before = doc.amountPaid();
    // A document already paid beyond its total has a balance of 0, not a negative one.
    const double balance = std::max(0.0, doc.grand_total - before);
    // Within a cent counts as the balance itself (rounding of typed amounts).
    if (amount > balance + 0.01) {
        // One arg call fills every place at once, so a percent sign inside a document number is
        // not taken for a placeholder. The currency is used twice.
        if (error)
            *error = QStringLiteral("The payment of %1 %2 is more than the balance due on %3 (%1 %4). "
                                    "Nothing was recorded.")
                         .arg(doc.currency, money(amount), doc.doc_number, money(balance));
        return false;
    }
    // The new total paid, capped at the grand total. With 100 due in all and 40 paid, a payment of
    // 60.005 passes the check above but is stored as 100.
    const double paid = roundToMinorUnit(std::min(before + amount, doc.grand_total), doc.currency);

    // Starts from the stored metadata so that unrelated keys survive. Blank or unreadable metadata
    // gives an empty object, and the payment starts a new one.
    QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    const QString now = nowIso();
    meta.insert(QStringLiteral("amount_paid"), paid);
    meta.insert(QStringLiteral("last_payment_at"), now);
    const QString reference = paymentReference.trimmed();
    if (!reference.isEmpty()) meta.insert(QStringLiteral("payment_reference"), reference);
    const QString method = paymentMethod.trimmed();
    // A blank method keeps the one the document already had, and the history entry below then
    // records that one.
    if (!method.isEmpty()) doc.payment_method = method;
    QJsonArray history = meta.value(QLatin1String("payment_history")).toArray();
    // Records what was really credited, not what was typed: in the case above 60, not 60.005.
    history.append(QJsonObject{{QStringLiteral("amount"), paid - before},
                               {QStringLiteral("method"), doc.payment_method},
                               {QStringLiteral("reference"), reference},
                               {QStringLiteral("paid_at"), now}});
    meta.insert(QStringLiteral("payment_history"), history);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    // Uses the same one-cent tolerance as the balance check, so 99.995 paid of 100 counts as paid.
    doc.status = paid + 0.01 >= doc.grand_total ? QStringLiteral("paid") : QStringLiteral("partial");
    return saveDocument(doc, true, error);
}

} // namespace solvanta
