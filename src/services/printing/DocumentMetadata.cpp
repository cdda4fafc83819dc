/*
 * Turns the JSON text a document carries into typed fields for printing, and works out small
 * values that printouts share: quantities, line totals, local time and the verification link.
 * Reading goes through typed getters, so a value of the wrong type falls back to a default instead
 * of being converted. The two PIN functions change their own copy and write it back as metadata
 * text, so they must run before readPrintedMetadata if the PIN is to show.
 */
#include "services/printing/DocumentMetadata.h"

#include "services/printing/MakerCredit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace solvanta {

namespace {

// Only a missing key or a non-string takes the fallback: a number is not turned into text, and an
// empty string is kept as it is.
QString text(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

// toInt() gives 0 for a number that is not whole, so 12.5 reads as 0, not 12.
int integer(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt() : 0;
}

} // namespace

PrintedDocumentMetadata readPrintedMetadata(const QString &metadataText)
{
    PrintedDocumentMetadata m;
    if (metadataText.isEmpty()) return m;
    const QJsonObject o = QJsonDocument::fromJson(metadataText.toUtf8()).object();
    m.kra_control_code = text(o, "kra_control_code");
    m.kra_invoice_number = text(o, "kra_invoice_number");
    m.kra_qr_code_url = text(o, "kra_qr_code_url", text(o, "kra_qr_data"));
    // The field's own initial value is passed as the fallback, so the default is written only in
    // the struct.
    m.fiscal_regime = text(o, "fiscal_regime", m.fiscal_regime);
    m.payment_reference = text(o, "payment_reference");
    m.seller_tax_id = text(o, "seller_tax_id");
    m.buyer_tax_id = text(o, "buyer_tax_id");
    m.fiscal_sandbox_code = text(o, "fiscal_sandbox_code");
    m.fiscal_sandbox_invoice = text(o, "fiscal_sandbox_invoice");
    m.hospitality_space = text(o, "hospitality_space");
    m.cash_tendered = number(o, "cash_tendered");
    m.change_due = number(o, "change_due");
    m.loyalty_discount_amt = number(o, "loyalty_discount_amt");
    m.points_redeemed = integer(o, "points_redeemed");
    m.points_earned = integer(o, "points_earned");
    const QJsonArray tenders = o.value(QLatin1String("split_tenders")).toArray();
    // An entry that is not an object reads as an empty one, so it still adds a tender: "Cash" with
    // amount 0.
    for (const QJsonValue &value : tenders) {
        const QJsonObject t = value.toObject();
        PrintedSplitTender tender;
        tender.method = text(t, "method", tender.method);
        tender.reference = text(t, "reference");
        tender.amount = number(t, "amount");
        m.split_tenders.append(tender);
    }
    return m;
}

QLocale printLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString printedQuantity(const QLocale &locale, double qty)
{
    // 3 prints as "3", 2.5 as "2.50" and 1234 as "1,234".
    return locale.toString(qty, 'f', qty == std::trunc(qty) ? 0 : 2);
}

double printedLineTotal(const DocumentLineItem &line)
{
    return line.figures().total;
}

QDateTime printedDocumentTime(const QString &createdAt)
{
    // Text with an offset is converted, so 09:00Z prints as 12:00 at UTC+3; text without one is
    // already taken as local time.
    const QDateTime parsed = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime::currentDateTime();
}

QString verificationLink(const FinancialDocument &doc, bool withCurrency)
{
    // QString::number ignores locales, so 1234.5 becomes "1234.50" without a comma. Both values go
    // into one arg() call, so a "%2" inside a document number is not replaced.
    QString link = QLatin1String(kMakerVerificationAddress) +
                   QStringLiteral("/solvanta?doc=%1&amt=%2")
                       .arg(doc.doc_number, QString::number(doc.grand_total, 'f', 2));
    if (withCurrency) link += QStringLiteral("&cur=") + doc.currency;
    return link;
}

namespace {

// The document with `key` set to the PIN, unless it carries one already.
FinancialDocument withTaxPin(FinancialDocument doc, const char *key, const QString &pin)
{
    if (pin.trimmed().isEmpty()) return doc;
    QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
    // A PIN of spaces counts as missing. Empty metadata gives an empty object, and the PIN becomes
    // its only key.
    if (!meta.value(QLatin1String(key)).toString().trimmed().isEmpty()) return doc;
    meta.insert(QLatin1String(key), pin.trimmed());
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return doc;
}

} // namespace

FinancialDocument withSellerTaxPin(FinancialDocument doc, const QString &businessPin)
{
    return withTaxPin(std::move(doc), "seller_tax_id", businessPin);
}

FinancialDocument withBuyerTaxPin(FinancialDocument doc, const QString &customerPin)
{
    // Only the given PIN is put in capitals; one the document already carries stays as written.
    return withTaxPin(std::move(doc), "buyer_tax_id", customerPin.trimmed().toUpper());
}

} // namespace solvanta
