/*
 * Holds the fixed tables that describe document kinds, the page's segments and the financial
 * statements, with small lookups over them. Documents carry their kind and status as plain
 * strings; the lookups turn these into titles, colours, badge texts and report kinds, with a
 * default for strings they do not know. The tables are built on first use and handed out by
 * reference, so callers share one copy. Kind keys appear in both the kind table and the segment
 * table and must be spelt alike.
 */
#include "pages/documents/DocumentKinds.h"

#include "pages/reports/engine/ReportDocument.h"
#include "records/Documents.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace solvanta {

// The number in a row is the position in documentSegments() of the segment that lists the kind:
// "grn" has 5, and segment 5 holds "delivery_note" and "grn". Moving a segment means renumbering
// here.
const std::vector<DocumentKindEntry> &documentKinds()
{
    static const std::vector<DocumentKindEntry> kinds = {
        {"invoice", "INVOICE", "Tax Invoices (INV)", 1, "#4F46E5"},
        {"proforma_invoice", "PROFORMA", "Proforma Invoices (PRF)", 1, "#0284C7"},
        {"receipt", "RECEIPT", "Sales Receipts (RCP)", 2, "#059669"},
        {"payment_voucher", "VOUCHER", "Payment Vouchers (PV)", 2, "#059669"},
        {"purchase_order", "LPO", "Purchase Orders (LPO)", 3, "#D97706"},
        {"quote", "QUOTATION", "Quotations / Estimates (QUO)", 4, "#0284C7"},
        {"delivery_note", "DELIVERY", "Delivery Notes (DLV)", 5, "#0D9488"},
        {"grn", "GRN", "Goods Received Notes (GRN)", 5, "#D97706"},
        {"credit_note", "CREDIT", "Credit Notes (CRN)", 6, "#E11D48"},
        {"debit_note", "DEBIT", "Debit Notes (DBN)", 6, "#E11D48"},
        {"financial_statement", "STATEMENT", "Financial Statements (TB / BS / P&L)", 7, "#7C3AED"},
    };
    return kinds;
}

// Positions matter: openNewDocumentDialog() takes the start kind of segments 1 to 6 by index. The
// first segment lists no kinds, as it stands for all of them.
const std::vector<DocumentSegment> &documentSegments()
{
    static const std::vector<DocumentSegment> segments = {
        {"All Docs", 0xF5FD, "#4F46E5", {}, "  + New Invoice / Document", "invoice"},
        {"Invoices", 0xF571, "#2563EB", {"invoice", "proforma_invoice"}, "  + New Invoice / Document", "invoice"},
        {"Receipts", 0xF543, "#059669", {"receipt", "payment_voucher"}, "  + New Invoice / Document", "receipt"},
        {"LPOs", 0xF0D1, "#D97706", {"purchase_order"}, "  + New LPO", "purchase_order"},
        {"Quotations", 0xF15C, "#0284C7", {"quote"}, "  + New Quotation", "quote"},
        {"Delivery & GRN", 0xF468, "#0D9488", {"delivery_note", "grn"}, "  + New Delivery Note / GRN",
         "delivery_note"},
        {"Credit / Debit", 0xF2EA, "#E11D48", {"credit_note", "debit_note"}, "  + New Credit / Debit Note",
         "credit_note"},
        {"Statements", 0xF24E, "#7C3AED", {"financial_statement"}, "  + New Document", "invoice"},
    };
    return segments;
}

// A kind missing from the table still gets a readable title: "stock_note" would become "STOCK
// NOTE".
QString documentKindTitle(const QString &docType)
{
    for (const DocumentKindEntry &k : documentKinds())
        if (docType == QLatin1String(k.key)) return QString::fromLatin1(k.title);
    return docType.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// An unknown kind takes the same colour as an invoice.
QString documentKindColor(const QString &docType)
{
    for (const DocumentKindEntry &k : documentKinds())
        if (docType == QLatin1String(k.key)) return QString::fromLatin1(k.color);
    return QStringLiteral("#4F46E5");
}

// A financial statement counts as settled whatever its status.
bool isSettled(const QString &docType, const QString &status)
{
    return status == QLatin1String("paid") || docType == QLatin1String("financial_statement");
}

// Label, colours and glyph are chosen in three separate steps, so one can change without the
// others. A paid, signed invoice gets "Paid · eTIMS" in the green of settled documents, with the
// glyph for signed ones.
StatusLook documentStatusLook(const QString &docType, const QString &status, bool signedFiscally)
{
    StatusLook look;
    const bool settled = isSettled(docType, status);
    // The order of the tests decides the label. A GRN is tested before `settled`, so a paid one
    // still reads "Received", while a void one passes on and ends as "Cancelled".
    if (docType == QLatin1String("financial_statement"))
        look.label = QStringLiteral("Balanced");
    else if (docType == QLatin1String("purchase_order"))
        look.label = settled ? QStringLiteral("Converted") : QStringLiteral("Issued LPO");
    else if (docType == QLatin1String("quote"))
        look.label = settled ? QStringLiteral("Invoiced") : QStringLiteral("Open Quote");
    else if (docType == QLatin1String("grn") && status != QLatin1String("void"))
        look.label = QStringLiteral("Received"); // what is owed for the goods is its bill's
    else if (settled)
        look.label = QStringLiteral("Paid");
    else if (status == QLatin1String("partial"))
        look.label = QStringLiteral("Part Paid");
    else if (status == QLatin1String("void"))
        look.label = QStringLiteral("Cancelled");
    else
        look.label = QStringLiteral("Unpaid");
    if (signedFiscally) look.label += QStringLiteral(" · eTIMS");

    // The colours follow the status, not the label: a GRN reading "Received" is green when paid
    // and amber while open.
    if (settled) {
        look.text = QStringLiteral("#059669");
        look.background = QStringLiteral("rgba(16, 185, 129, 0.16)");
    } else if (status == QLatin1String("partial")) {
        look.text = QStringLiteral("#0284C7");
        look.background = QStringLiteral("rgba(14, 165, 233, 0.16)");
    } else if (status == QLatin1String("void")) {
        look.text = QStringLiteral("#DC2626");
        look.background = QStringLiteral("rgba(239, 68, 68, 0.15)");
    } else {
        look.text = QStringLiteral("#D97706");
        look.background = QStringLiteral("rgba(245, 158, 11, 0.16)");
    }
    // The statement test comes first, so a statement keeps its own glyph even when signed.
    if (docType == QLatin1String("financial_statement"))
        look.glyph = 0xF24E;
    else if (signedFiscally)
        look.glyph = 0xF5BF;
    else
        look.glyph = settled ? 0xF00C : 0xF017;
    return look;
}

// A statement is recognised by its key or by its number prefix, so both must be unique here. Key
// and report may differ in name: "tax_vat_summary" opens the sales journal.
const std::vector<StatementKindEntry> &statementKinds()
{
    static const std::vector<StatementKindEntry> kinds = {
        {"trial_balance", "Trial Balance (General Ledger Debits = Credits)", "TB", kReportTrialBalance},
        {"balance_sheet", "Balance Sheet (Assets = Liabilities + Equity)", "BS", kReportBalanceSheet},
        {"profit_and_loss", "Profit & Loss Statement (Income Statement)", "PNL", kReportProfitLoss},
        {"vendor_payables", "Supplier Payables (A/P) Aging Schedule", "AP", kReportPayablesAging},
        {"customer_aging", "Customer Receivables (A/R) Aging Schedule", "AR", kReportReceivablesAging},
        {"tax_vat_summary", "KRA VAT & Sales Tax Liability Schedule", "VAT", kReportSalesJournal},
    };
    return kinds;
}

// Metadata that is empty or not valid JSON gives an empty kind, which matches no key, and the
// document number decides: "BS-12" gives the balance sheet. The dash is part of the test, so
// "BSX-12" does not match. With neither a key nor a prefix found, the trial balance is used.
int statementReportKind(const FinancialDocument &doc)
{
    const QString kind = QJsonDocument::fromJson(doc.metadata.toUtf8())
                             .object()
                             .value(QLatin1String("statement_kind"))
                             .toString()
                             .toLower();
    for (const StatementKindEntry &k : statementKinds()) {
        if (kind == QLatin1String(k.key)) return k.reportKind;
        if (doc.doc_number.startsWith(QLatin1String(k.prefix) + QLatin1Char('-'))) return k.reportKind;
    }
    return kReportTrialBalance;
}

} // namespace solvanta
