#pragma once

// Sales and purchase papers (invoices, receipts, quotes, orders, notes,
// statements) and their lines.

#include "LineFigures.h"
#include "RecordFields.h"

namespace solvanta {

// One line of a document; also the line type of layaway plans, job-card parts
// and recurring schedules. Prices are tax-exclusive: tax goes on top of the
// discounted net.
struct DocumentLineItem {
    SOLVANTA_RECORD(DocumentLineItem)

    QString item_id; // empty for a free-text line
    QString variant_id;
    QString name;
    QString unit = QStringLiteral("pcs");
    double qty = 1.0;
    double unit_price = 0;
    double discount_percent = 0; // 10 means 10 %
    double tax_rate = 16.0;      // percent; a line read without "tax_rate" gets 0
    QStringList serial_numbers;
    int warranty_months = 0;
    QString warranty_expires_at;
    // What one unit cost the shop when the line was sold (the product's
    // weighted average, or its variant's cost); 0 when the sale did not
    // record it, and the product's cost stands in.
    double unit_cost = 0;

    LineFigures figures() const;   // all of the below at once
    double grossAmount() const;    // qty × unit price
    double netAmount() const;      // after the line discount: the line's subtotal
    double discountAmount() const; // gross less net
    double taxAmount() const;      // net × tax rate
    double lineTotal() const;      // net plus tax
};

// Serials come back trimmed and without blanks; the writer adds the derived
// figures other readers (receipts, exports, the cloud) expect.
void recordAfterRead(DocumentLineItem &line, const QJsonObject &object);
void recordAfterWrite(const DocumentLineItem &line, QJsonObject &object);

// clang-format off
SOLVANTA_RECORD_TABLE(DocumentLineItem,
    field("item_id", &DocumentLineItem::item_id).omitWhenEmpty(),
    field("variant_id", &DocumentLineItem::variant_id).omitWhenEmpty(),
    field("name", &DocumentLineItem::name).orElse("description").readDefault("Item"),
    field("unit", &DocumentLineItem::unit),
    field("qty", &DocumentLineItem::qty).orElseWhenAbsent("quantity"),
    field("unit_price", &DocumentLineItem::unit_price).orElse("price"),
    field("discount_percent", &DocumentLineItem::discount_percent),
    field("tax_rate", &DocumentLineItem::tax_rate).readDefault(0.0),
    field("serial_numbers", &DocumentLineItem::serial_numbers).omitWhenEmpty(),
    field("warranty_months", &DocumentLineItem::warranty_months).omitUnlessPositive(),
    field("warranty_expires_at", &DocumentLineItem::warranty_expires_at).omitWhenEmpty(),
    field("unit_cost", &DocumentLineItem::unit_cost).atLeast(0).omitUnlessPositive())
// clang-format on

// One row of the documents table. doc_type is one of "invoice", "receipt",
// "proforma_invoice", "payment_voucher", "quote", "credit_note", "debit_note",
// "purchase_order", "delivery_note", "grn", "financial_statement"; status one of
// "draft", "sent", "unpaid", "partial", "paid" (and "void", which is honoured
// wherever a status is tested).
struct FinancialDocument {
    SOLVANTA_RECORD(FinancialDocument)

    QString id;
    QString tenant_id;
    QString doc_type = QStringLiteral("invoice");
    QString doc_number;
    QString status = QStringLiteral("draft");
    QString currency = QStringLiteral("KES");
    double subtotal = 0;
    double tax_total = 0;
    double discount_amt = 0;
    double grand_total = 0;
    QString customer_name; // the supplier on purchase orders and goods received
    QString customer_phone;
    QString customer_email;
    QString payment_method = QStringLiteral("Cash");
    QString notes;
    QList<DocumentLineItem> line_items;
    QString created_at;
    QString updated_at;
    bool is_synced = false;
    QString local_uuid;
    QString metadata; // a JSON object kept as compact text

    // The part of grand_total counted as paid.
    double amountPaid() const;
    // What is still owed; never below 0.
    double balanceDue() const;

    // Whether a payment method leaves the sale owed: "Credit" or "On Credit",
    // letter case and surrounding spaces ignored.
    static bool isCreditMethod(const QString &method);
};

// clang-format off
SOLVANTA_RECORD_TABLE(FinancialDocument,
    field("id", &FinancialDocument::id),
    field("tenant_id", &FinancialDocument::tenant_id),
    field("doc_type", &FinancialDocument::doc_type),
    field("doc_number", &FinancialDocument::doc_number),
    field("status", &FinancialDocument::status),
    field("currency", &FinancialDocument::currency),
    field("subtotal", &FinancialDocument::subtotal),
    field("tax_total", &FinancialDocument::tax_total),
    field("discount_amt", &FinancialDocument::discount_amt),
    field("grand_total", &FinancialDocument::grand_total),
    field("customer_name", &FinancialDocument::customer_name),
    field("customer_phone", &FinancialDocument::customer_phone),
    field("customer_email", &FinancialDocument::customer_email),
    field("payment_method", &FinancialDocument::payment_method),
    field("notes", &FinancialDocument::notes),
    field("line_items", &FinancialDocument::line_items),
    field("created_at", &FinancialDocument::created_at),
    field("updated_at", &FinancialDocument::updated_at),
    field("is_synced", &FinancialDocument::is_synced),
    field("local_uuid", &FinancialDocument::local_uuid),
    field("metadata", &FinancialDocument::metadata))
// clang-format on

} // namespace solvanta
