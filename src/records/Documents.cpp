/*
 * Derives a line's money figures and a document's paid and owed amounts from the stored fields.
 * The line getters each recompute the full set through figures(), so a caller needing several
 * should call that once. balanceDue() builds on amountPaid(), and both test status and type before
 * any metadata is parsed.
 */
#include "Documents.h"
#include "DocumentLineDerived.h"

#include <QJsonDocument>

#include <algorithm>

namespace solvanta {

namespace {

bool settledWithoutPayment(const QString &docType)
{
    // Quotes and delivery notes carry no payment unless marked paid.
    return docType == QLatin1String("quote") || docType == QLatin1String("delivery_note");
}

} // namespace

LineFigures DocumentLineItem::figures() const
{
    return lineFigures(qty, unit_price, discount_percent, tax_rate);
}

double DocumentLineItem::grossAmount() const
{
    return figures().gross;
}

double DocumentLineItem::netAmount() const
{
    return figures().net;
}

double DocumentLineItem::discountAmount() const
{
    return figures().discount;
}

double DocumentLineItem::taxAmount() const
{
    return figures().tax;
}

double DocumentLineItem::lineTotal() const
{
    return figures().total;
}

void recordAfterRead(DocumentLineItem &line, const QJsonObject &)
{
    QStringList kept;
    kept.reserve(line.serial_numbers.size());
    // as_const keeps the range loop from detaching the shared list.
    for (const QString &serial : std::as_const(line.serial_numbers)) {
        const QString trimmed = serial.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    line.serial_numbers = std::move(kept);
}

void recordAfterWrite(const DocumentLineItem &line, QJsonObject &object)
{
    // insert() replaces a key already in the object, so the derived value wins.
    recordDerivedValues(line, [&object](const char *key, const auto &value) {
        object.insert(QLatin1String(key), value);
    });
}

double FinancialDocument::amountPaid() const
{
    // Tested first, so a quote marked paid counts in full instead of reaching the zero for its
    // type.
    if (status == QLatin1String("paid")) return grand_total;
    if (doc_type == QLatin1String("receipt")) return grand_total;
    if (status == QLatin1String("void")) return 0;
    if (settledWithoutPayment(doc_type)) return 0;
    if (metadata.isEmpty()) return 0;

    const QJsonObject meta = QJsonDocument::fromJson(metadata.toUtf8()).object();
    const auto it = meta.constFind(QLatin1String("amount_paid"));
    if (it == meta.constEnd()) return 0;
    const QJsonValue value = *it;
    // Only a JSON number counts: the text "50" gives 0, and so does a negative. The cap below
    // turns 1200 paid on a total of 1000 into 1000.
    const double paid = value.isDouble() ? std::max(value.toDouble(), 0.0) : 0.0;
    return std::min(paid, grand_total);
}

bool FinancialDocument::isCreditMethod(const QString &method)
{
    const QString m = method.trimmed();
    return m.compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0 ||
           m.compare(QLatin1String("On Credit"), Qt::CaseInsensitive) == 0;
}

double FinancialDocument::balanceDue() const
{
    if (status == QLatin1String("paid") || status == QLatin1String("void")) return 0;
    if (doc_type == QLatin1String("receipt") || settledWithoutPayment(doc_type)) return 0;
    const double due = grand_total - amountPaid();
    // Overpayment is already capped in amountPaid(); this floor catches a negative total with no
    // payment recorded.
    return due > 0 ? due : 0;
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(DocumentLineItem)
SOLVANTA_RECORD_JSON(FinancialDocument)

} // namespace solvanta
