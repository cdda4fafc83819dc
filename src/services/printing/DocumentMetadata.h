// The metadata keys that printed documents show, read from the document's
// JSON text: a missing or ill-typed key gives its default; text that is not a
// JSON object reads as an empty object.
#pragma once

#include "records/Documents.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace solvanta {

struct PrintedSplitTender {
    QString method = QStringLiteral("Cash");
    QString reference;
    double amount = 0;
};

struct PrintedDocumentMetadata {
    QString kra_control_code;
    QString kra_invoice_number;
    QString kra_qr_code_url; // falls back to kra_qr_data
    QString fiscal_regime = QStringLiteral("KRA eTIMS");
    QString payment_reference;
    QString seller_tax_id;
    QString buyer_tax_id; // the customer's own tax PIN, when the document has one
    // A sandbox test stamp: printed only as a test, never as a fiscal signature.
    QString fiscal_sandbox_code;
    QString fiscal_sandbox_invoice;
    QString hospitality_space;
    double cash_tendered = 0;
    double change_due = 0;
    double loyalty_discount_amt = 0;
    int points_redeemed = 0;
    int points_earned = 0;
    QList<PrintedSplitTender> split_tenders;
};

PrintedDocumentMetadata readPrintedMetadata(const QString &metadataText);

// The document as it prints: the seller's tax PIN it was signed under, else
// the business's own PIN (nothing when that is empty). The stored document
// is not changed.
FinancialDocument withSellerTaxPin(FinancialDocument doc, const QString &businessPin);
// The same for the buyer: the customer's PIN the document carries, else the
// given one (the linked customer's), in capitals.
FinancialDocument withBuyerTaxPin(FinancialDocument doc, const QString &customerPin);

// English number formats: comma thousands, point decimals.
QLocale printLocale();
// No decimals for a whole quantity, two otherwise.
QString printedQuantity(const QLocale &locale, double qty);
// net = qty × price × (1 − discount/100); total = net + net × tax/100.
double printedLineTotal(const DocumentLineItem &line);
// created_at read as ISO 8601 in local time; now when it does not parse.
QDateTime printedDocumentTime(const QString &createdAt);
// The line printed beside a sandbox test stamp.
inline constexpr char kFiscalTestStampLine[] = "TEST — not a fiscal receipt";
// The verification link: the maker's address, "/solvanta" and the query.
QString verificationLink(const FinancialDocument &doc, bool withCurrency);

} // namespace solvanta
