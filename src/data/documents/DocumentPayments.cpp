/*
 * Passes document reads and totals straight to the documents table, and books one payment at a
 * time against a stored document. A payment goes through input checks, a read inside the write
 * scope, decimal arithmetic on the balance, an update of the metadata JSON and a single upsert of
 * the whole document. Refusals return before that upsert, and the payment counts as saved only if
 * the scope's commit succeeds.
 */
#include "data/documents/DocumentPayments.h"
#include "records/DecimalAmount.h"

#include "data/store/MoneyInput.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

DocumentPayments::DocumentPayments(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

QString money(double value)
{
    // Used for the wording of the refusal message only; the figures that are stored come from the
    // decimal amounts.
    return QString::number(value, 'f', 2);
}

} // namespace

std::vector<FinancialDocument> DocumentPayments::listDocuments(const QString &tenantId,
                                                               const QString &docType)
{
    // Only the kind is set, so everything else in the query keeps its default.
    DocumentQuery query;
    query.docType = docType;
    return m_tables.documents.list(tenantId, query);
}

std::vector<FinancialDocument> DocumentPayments::listDocuments(const QString &tenantId,
                                                               const DocumentQuery &query)
{
    return m_tables.documents.list(tenantId, query);
}

DocumentTotals DocumentPayments::documentTotals(const QString &tenantId, const DocumentQuery &query)
{
    return m_tables.documents.totals(tenantId, query);
}

bool DocumentPayments::findDocument(const QString &tenantId, const QString &key, FinancialDocument *out)
{
    return m_tables.documents.find(tenantId, key, out);
}

bool DocumentPayments::findDocumentByPaymentReference(const QString &tenantId, const QString &reference,
                                                      FinancialDocument *out)
{
    return m_tables.documents.findByPaymentReference(tenantId, reference, out);
}

bool DocumentPayments::applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                                            const QString &paymentMethod, const QString &paymentReference,
                                            double amount, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (MoneyInput().amount(amount, QStringLiteral("The payment")).refused(error)) return false;
    // Written as a negation so that NaN, which compares false with everything, is refused as well.
    if (!(amount > 0)) return fail(QStringLiteral("Enter a payment amount above 0."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the document was not saved."))) return false;
    // Read inside the scope: the balance checked is the balance written over.
    FinancialDocument doc;
    if (!m_tables.documents.find(tenantId, documentKey, &doc))
        return fail(QStringLiteral("The document was not found."));
    if (doc.status == QLatin1String("void"))
        return fail(QStringLiteral("%1 is void and takes no payment.").arg(doc.doc_number));
    // Worked in decimal from the stored, rounded figures: what was paid and
    // the total are the figures every later payment is compared with.
    const int digits = currencyMinorDigits(doc.currency);
    // All three figures are rounded to the currency's own minor digits before they are compared,
    // so a binary fraction left over from a double cannot tip a payment over the balance.
    const DecimalAmount total = DecimalAmount::fromDouble(doc.grand_total).rounded(digits);
    const DecimalAmount paidBefore = DecimalAmount::fromDouble(doc.amountPaid()).rounded(digits);
    const DecimalAmount typed = DecimalAmount::fromDouble(amount).rounded(digits);
    const DecimalAmount zero;
    // Held at zero when more than the total is already recorded as paid, so the balance never goes
    // negative.
    const DecimalAmount balance = total > paidBefore ? total - paidBefore : zero;
    // Checked again after rounding: with two minor digits, 0.004 passes the first test but becomes
    // 0.00 here.
    if (!(typed > zero)) return fail(QStringLiteral("Enter a payment amount above 0."));
    // Within a cent counts as the balance itself; the excess of such a
    // payment is not recorded.
    const DecimalAmount cent = DecimalAmount::units(1).shifted(2);
    // With a total of 100.00 and 60.00 paid, the balance is 40.00: 40.01 is accepted and recorded
    // as 40.00, while 40.02 is refused.
    if (typed > balance + cent)
        return fail(QStringLiteral("The payment of %1 %2 is more than the balance due on %3 (%1 %4). "
                                   "Nothing was recorded.")
                        .arg(doc.currency, money(amount), doc.doc_number, money(balance.toDouble())));
    const DecimalAmount paidNow = typed < balance ? typed : balance;
    const double before = paidBefore.toDouble();
    const double paid = (paidBefore + paidNow).toDouble();

    // Starts from the stored object so that keys this method does not touch are kept; metadata
    // that does not parse as an object starts as an empty one.
    QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    const QString now = m_core.nowIso();
    meta.insert(QStringLiteral("amount_paid"), paid);
    meta.insert(QStringLiteral("last_payment_at"), now);
    const QString reference = paymentReference.trimmed();
    // A blank reference leaves the one from an earlier payment in place; the history entry below
    // still records it as blank.
    if (!reference.isEmpty()) meta.insert(QStringLiteral("payment_reference"), reference);
    const QString method = paymentMethod.trimmed();
    QJsonArray history = meta.value(QLatin1String("payment_history")).toArray();
    // The document's method follows the latest payment; what was paid when
    // it was made keeps the method it came in by, for the books.
    if (history.isEmpty() && before > 0.005 && !doc.payment_method.trimmed().isEmpty() &&
        !meta.contains(QLatin1String(kIssuedPaymentMethodKey)))
        meta.insert(QLatin1String(kIssuedPaymentMethodKey), doc.payment_method.trimmed());
    // Must come after the issued method is kept above, which needs the old value, and before the
    // history entry, which takes the new one. A blank method leaves the document's present method
    // standing for this payment.
    if (!method.isEmpty()) doc.payment_method = method;
    history.append(QJsonObject{{QStringLiteral("amount"), paidNow.toDouble()},
                               {QStringLiteral("method"), doc.payment_method},
                               {QStringLiteral("reference"), reference},
                               {QStringLiteral("paid_at"), now}});
    meta.insert(QStringLiteral("payment_history"), history);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    // The same cent of tolerance applies here: 99.99 paid of 100.00 is "paid", 99.98 is "partial".
    doc.status = paidBefore + paidNow + cent >= total ? QStringLiteral("paid") : QStringLiteral("partial");
    if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::Upsert, QStringLiteral("upsert"), error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    return scope.commit(error, QStringLiteral("The document could not be saved."));
}

} // namespace solvanta
