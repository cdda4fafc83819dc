/*
 * Turns one sales or purchase document into a complete HTML page, either as a narrow roll receipt
 * or as an A4 sheet. renderDocumentHtml gathers the document, the business profile, the parsed
 * metadata and the print settings into one Page, then hands it to thermalPage or a4Page. Both
 * append to a single string from top to bottom and share the helpers for extra total rows, fiscal
 * box, QR code and footer. Text fields are escaped where they enter the markup, so a helper that
 * returns markup must not be escaped again by its caller. Several tables are opened in one
 * statement and closed in a later one, so the order of the appends is part of the layout.
 */
#include "services/printing/DocumentHtml.h"

#include "records/BookRules.h"

#include "services/printing/DocumentImages.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/MakerCredit.h"

#include <algorithm>

namespace solvanta {

namespace {

// Escapes the HTML special characters, so a name such as "A<B & Co" prints as typed instead of
// being read as a tag. Use it exactly once per value: a second pass would print "&amp;" where the
// customer should see "&".
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The family names are in single quotes because this text is placed inside a style attribute
// delimited by double quotes.
const char *kFontFamily = "'Inter','Segoe UI','Ubuntu',sans-serif";

// Everything a page builder needs for one rendering. It refers to the caller's document and
// profile instead of copying them, so it must not outlive the call that made it. It is filled by
// position in renderDocumentHtml, so the order of the fields matters: a new field in the middle
// shifts the values after it.
struct Page {
    const FinancialDocument &doc;
    const TenantProfile &profile;
    PrintedDocumentMetadata meta;
    QLocale locale = printLocale();
    // True for "58mm" paper only. That paper also forces the thermal layout, so on an A4 page this
    // is false and the shared boxes take their larger sizes.
    bool small = false;
    QString footer;
    // The decision of makerCreditWanted, which sees the footer text as well as the caller's own
    // flag.
    bool poweredBy = true;
    QString address;

    // Returns markup: the currency comes from the document and is escaped here together with the
    // amount. With currency KES and a locale that uses a decimal point, 250 gives "KES 250.00".
    QString money(double amount) const { return esc(documentMoneyText(doc, locale, amount)); }
    // Two decimals without the currency, for the item columns; the totals use money() and name the
    // currency.
    QString number(double amount) const { return locale.toString(amount, 'f', 2); }
    QString date() const
    {
        return locale.toString(printedDocumentTime(doc.created_at), QStringLiteral("dd MMM yyyy, HH:mm"));
    }
    // country, then "• phone" and "• e-mail" where given
    QString contactLine() const
    {
        // Each optional part brings its own bullet, so a missing phone or e-mail leaves no stray
        // separator. The address comes last. The parts are escaped here and the result goes into
        // the page as it is.
        QStringList parts{esc(profile.country_code)};
        if (!profile.phone.isEmpty()) parts << QStringLiteral("• ") + esc(profile.phone);
        if (!profile.email.isEmpty()) parts << QStringLiteral("• ") + esc(profile.email);
        if (!address.isEmpty()) parts << QStringLiteral("• ") + esc(address);
        return parts.join(QLatin1Char(' '));
    }
    QString customerName() const
    {
        // The result is ready for the page in both cases; callers insert it without escaping.
        return doc.customer_name.isEmpty() ? QStringLiteral("Walk-in Customer") : esc(doc.customer_name);
    }
};

// One row below the grand total, as label and value cells. All four texts are inserted unescaped,
// so whoever fills a row must escape the data in it first.
struct ExtraRow {
    QString label; // already markup
    QString value;
    QString rowStyle;
    QString valueStyle;
};

// The rows after the grand total, in order, each only under its condition.
QList<ExtraRow> extraRows(const Page &p, bool a4)
{
    QList<ExtraRow> rows;
    // A4 labels end in a colon, thermal ones do not. The balance row further down skips this
    // helper because its two wordings differ in more than the colon.
    const auto label = [a4](const QString &text) { return a4 ? text + QLatin1Char(':') : text; };
    const PrintedDocumentMetadata &m = p.meta;
    if (!m.hospitality_space.isEmpty())
        rows.append({label(QStringLiteral("Table / Space")), esc(m.hospitality_space),
                     QStringLiteral("color:#5B21B6; font-weight:700;"), QString()});
    // A payment divided over several methods gives one row for each part. A part by card with
    // reference 123 reads "Paid via card (123)"; without a reference the brackets are left out
    // too.
    for (const PrintedSplitTender &t : m.split_tenders) {
        const QString text = t.reference.isEmpty()
                                 ? QStringLiteral("Paid via ") + esc(t.method)
                                 : QStringLiteral("Paid via %1 (%2)").arg(esc(t.method), esc(t.reference));
        rows.append({label(text), p.money(t.amount), QString(), QStringLiteral("font-weight:700;")});
    }
    // The limit lies just under one cent, so a rounding remainder such as 0.004 prints no row.
    // With 200 points worth 20.00 in KES, the label says "Loyalty Redeemed (200 pts)" and the
    // value "-KES 20.00", with the minus before the currency.
    if (m.loyalty_discount_amt > 0.009)
        rows.append({label(QStringLiteral("Loyalty Redeemed (%1 pts)").arg(m.points_redeemed)),
                     QStringLiteral("-") + p.money(m.loyalty_discount_amt),
                     QStringLiteral("color:#B45309; font-weight:700;"), QString()});
    if (m.cash_tendered > 0.001) {
        rows.append({label(QStringLiteral("Cash Tendered")), p.money(m.cash_tendered), QString(),
                     QStringLiteral("font-weight:700;")});
        // Printed whenever cash was tendered, even if the change is zero. A negative change is
        // raised to zero: with change_due at -50 the row shows 0.00, and any amount still owed is
        // left to the balance row.
        rows.append({label(QStringLiteral("Change / Balance Given")), p.money(std::max(0.0, m.change_due)),
                     QStringLiteral("color:#059669; font-weight:800;"), QString()});
    }
    // Taken from the document, not from the metadata used for the rows above. A settled or
    // overpaid document, or a remainder of up to 0.009, gives no row.
    const double due = p.doc.balanceDue();
    if (due > 0.009)
        rows.append({a4 ? QStringLiteral("BALANCE DUE (CREDIT):") : QStringLiteral("CREDIT ('DENI') DUE"),
                     p.money(due), QStringLiteral("color:#DC2626; font-weight:800;"), QString()});
    if (m.points_earned > 0)
        rows.append(
            {label(QStringLiteral("★ Loyalty Points Earned")), QStringLiteral("+%1 pts").arg(m.points_earned),
             a4 ? QStringLiteral("color:#059669;") : QStringLiteral("color:#059669; font-size:7.8pt;"),
             QString()});
    return rows;
}

// Yields bare rows of two cells without a table around them. The caller must insert them while its
// two-column totals table is still open. Labels align right on A4 and left on a roll.
QString extraRowsHtml(const Page &p, bool a4)
{
    QString html;
    for (const ExtraRow &row : extraRows(p, a4)) {
        html += QStringLiteral(
                    "<tr style=\"%1\"><td align=\"%2\">%3</td><td align=\"right\" style=\"%4\">%5</td></tr>")
                    .arg(row.rowStyle, a4 ? QStringLiteral("right") : QStringLiteral("left"), row.label,
                         row.valueStyle, row.value);
    }
    return html;
}

// A sandbox test stamp says so in words: it is no fiscal receipt.
QString testStampBox(const Page &p)
{
    // The test code alone decides: a test invoice number without a code prints no box.
    if (p.meta.fiscal_sandbox_code.isEmpty()) return QString();
    return QStringLiteral(
               "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" style=\"margin-top:10px; "
               "border:1px dashed #B45309; border-radius:6px; background-color:#FFFBEB; color:#78350F; "
               "font-size:%1;\"><tr><td>"
               "<div style=\"font-weight:800;\">%2</div>"
               "<div>Test Invoice: <b>%3</b></div>"
               "<div>Test Code: <b style=\"font-family:monospace;\">%4</b></div>"
               "</td></tr></table>")
        .arg(p.small ? QStringLiteral("7.5pt") : QStringLiteral("8.5pt"),
             esc(QString::fromUtf8(kFiscalTestStampLine)), esc(p.meta.fiscal_sandbox_invoice),
             esc(p.meta.fiscal_sandbox_code));
}

// Chooses between the real fiscal box, the test box and nothing. A control code wins over any
// sandbox code, so a document never carries both boxes.
QString fiscalBox(const Page &p)
{
    if (p.meta.kra_control_code.isEmpty()) return testStampBox(p);
    // Without a separate fiscal invoice number the document's own number is shown. For example, an
    // empty number on document INV-7 prints "CU Invoice: INV-7".
    const QString invoice =
        p.meta.kra_invoice_number.isEmpty() ? p.doc.doc_number : p.meta.kra_invoice_number;
    return QStringLiteral(
               "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" style=\"margin-top:10px; "
               "border:1px dashed #0F172A; border-radius:6px; background-color:#F8FAFC; "
               "font-size:%1;\"><tr><td>"
               "<div style=\"font-weight:800;\">%2 FISCAL VERIFICATION</div>"
               "<div>CU Invoice: <b>%3</b></div>"
               "<div>Control Code: <b style=\"font-family:monospace;\">%4</b></div>"
               "</td></tr></table>")
        .arg(p.small ? QStringLiteral("7.5pt") : QStringLiteral("8.5pt"), esc(p.meta.fiscal_regime.toUpper()),
             esc(invoice), esc(p.meta.kra_control_code));
}

QString qrBlock(const Page &p)
{
    // The text is encoded into the picture and never enters the HTML, so it stays unescaped;
    // escaping would change what a scanner reads.
    QString text = p.meta.kra_qr_code_url;
    // The link in the metadata comes first; the link built from the document only fills the gap.
    if (text.isEmpty()) text = verificationLink(p.doc, true);
    const QString image = qrImageDataUri(text);
    // Text that is blank or cannot be encoded gives no image. The whole block is then dropped, so
    // the "Scan to verify" caption does not stand without a code.
    if (image.isEmpty()) return QString();
    const int side = p.small ? 78 : 96;
    // The two values are filled in by separate calls, and the second call scans the text the first
    // one inserted. That works here because a Base64 data URI contains no percent sign that could
    // pass for a placeholder.
    return QStringLiteral(
               "<div align=\"center\" style=\"margin-top:10px;\"><img src=\"%1\" width=\"%2\" "
               "height=\"%2\" style=\"padding:3px; border:1px solid #E2E8F0; border-radius:6px;\"><br>"
               "<span style=\"font-size:7pt; color:#64748B;\">Scan to verify receipt</span></div>")
        .arg(image)
        .arg(side);
}

// Opens a table cell, adds the footer text and, if wanted, the credit line, and closes the cell in
// the return statement. Anything added to the footer must come before that return.
QString footerBlock(const Page &p, bool a4)
{
    QString html =
        QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:%1;\">"
                       "<tr><td align=\"center\" style=\"border-top:1px %2 #94A3B8; padding-top:6px;\">"
                       "<div style=\"font-size:%3; font-weight:600;\">%4</div>")
            .arg(a4 ? QStringLiteral("26px") : QStringLiteral("12px"),
                 a4 ? QStringLiteral("solid") : QStringLiteral("dashed"),
                 a4 ? QStringLiteral("9pt") : QStringLiteral("8pt"), esc(p.footer));
    if (p.poweredBy)
        html += QStringLiteral("<div style=\"font-size:6.8pt; color:#64748B; letter-spacing:0.2px; "
                               "margin-top:6px;\">%1</div>")
                    .arg(esc(makerCreditLine()));
    return html + QStringLiteral("</td></tr></table>");
}

// Each item takes two rows: the name across all three columns, then quantity x price, tax rate and
// line total. This leaves a long name the full width of the roll. The spans match the three header
// cells set in thermalPage.
QString itemRowsThermal(const Page &p)
{
    QString html;
    for (const DocumentLineItem &line : p.doc.line_items) {
        html += QStringLiteral(
                    "<tr><td colspan=\"3\" style=\"font-weight:600; padding-top:3px;\">%1</td></tr>"
                    "<tr><td style=\"border-bottom:1px dotted #CBD5E1;\">%2 x %3</td>"
                    "<td align=\"right\" style=\"border-bottom:1px dotted #CBD5E1;\">%4%</td>"
                    "<td align=\"right\" style=\"font-weight:700; border-bottom:1px dotted #CBD5E1;\">%5"
                    "</td></tr>")
                    .arg(esc(line.name), printedQuantity(p.locale, line.qty), p.number(line.unit_price),
                         p.locale.toString(line.tax_rate, 'f', 0), p.number(printedLineTotal(line)));
    }
    return html;
}

// Builds the roll layout as one column, top to bottom. The paper width only changes some font
// sizes and the QR size; the structure is the same for both rolls.
QString thermalPage(const Page &p)
{
    const QString rule = QStringLiteral("border-top:1px solid #0F172A; border-bottom:1px solid #0F172A;");
    QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:%1; "
                       "font-size:%2; color:#0F172A; margin:0; padding:0;\">")
            .arg(QLatin1String(kFontFamily), p.small ? QStringLiteral("8pt") : QStringLiteral("9pt"));

    // Header: logo and name, contact, tax PIN, title and date over a rule.
    html +=
        QStringLiteral(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:8px;\">"
            "<tr><td align=\"center\" style=\"border-bottom:1.5px solid #0F172A; padding-bottom:8px;\">"
            "<div style=\"margin-bottom:5px;\"><img src=\"%1\" width=\"40\" height=\"40\"></div>"
            "<div style=\"font-size:%2; font-weight:800;\">%3</div>"
            "<div style=\"font-size:7.8pt;\">%4</div>")
            .arg(businessLogoDataUri(p.profile), p.small ? QStringLiteral("11.5pt") : QStringLiteral("13pt"),
                 esc(p.profile.name), p.contactLine());
    // The header cell is still open at this point, which places the PIN under the contact line.
    // The next append closes cell and table.
    if (!p.meta.seller_tax_id.isEmpty())
        html += QStringLiteral("<div style=\"font-size:7.5pt;\">PIN: <b>%1</b></div>")
                    .arg(esc(p.meta.seller_tax_id));
    html += QStringLiteral("<div style=\"font-size:9.5pt; font-weight:800;\">%1 &middot; #%2</div>"
                           "<div style=\"font-size:7.8pt;\">%3</div></td></tr></table>")
                .arg(esc(documentTitle(p.doc.doc_type)), esc(p.doc.doc_number), p.date());

    // Customer and payment.
    html += QStringLiteral("<div style=\"font-size:8pt; margin-bottom:8px;\"><b>Customer:</b> %1")
                .arg(p.customerName());
    if (!p.doc.customer_phone.isEmpty()) html += QStringLiteral(" (%1)").arg(esc(p.doc.customer_phone));
    if (!p.meta.buyer_tax_id.isEmpty())
        html += QStringLiteral("<br><b>Customer PIN:</b> %1").arg(esc(p.meta.buyer_tax_id));
    // The status is put in capitals before it is escaped; the other way round, the names of the
    // escapes themselves would be capitalised too.
    html += QStringLiteral("<br><b>Payment:</b> %1 &bull; <b>%2</b>")
                .arg(esc(documentTenderText(p.doc)), esc(p.doc.status.toUpper()));
    if (!p.meta.payment_reference.isEmpty())
        html += QStringLiteral(" • Ref: ") + esc(p.meta.payment_reference);
    html += QStringLiteral("</div>");

    // Items.
    html +=
        QStringLiteral(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse:collapse;\">"
            "<tr style=\"font-size:7.8pt;\"><th align=\"left\" style=\"%1\">ITEM / QTY</th>"
            "<th align=\"right\" style=\"%1\">VAT</th><th align=\"right\" style=\"%1\">AMOUNT</th></tr>")
            .arg(rule);
    html += itemRowsThermal(p) + QStringLiteral("</table>");

    // Totals.
    html +=
        QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" style=\"margin-top:8px;\">"
                       "<tr><td>Subtotal (Excl. Tax)</td><td align=\"right\">%1</td></tr>"
                       "<tr><td>VAT / Tax</td><td align=\"right\">%2</td></tr>"
                       "<tr style=\"font-size:10.5pt; font-weight:800;\">"
                       "<td style=\"border-top:1.5px solid #0F172A;\">TOTAL</td>"
                       "<td align=\"right\" style=\"border-top:1.5px solid #0F172A;\">%3</td></tr>")
            .arg(p.money(p.doc.subtotal), p.money(p.doc.tax_total), p.money(p.doc.grand_total));
    // The extra rows go in before the closing tag so that they line up with the columns of the
    // totals.
    html += extraRowsHtml(p, false) + QStringLiteral("</table>");

    // The fiscal box and the QR block are empty strings when they have nothing to show, so they
    // can be joined without a check.
    html += fiscalBox(p) + qrBlock(p) + footerBlock(p, false);
    return html + QStringLiteral("</body></html>");
}

// Builds the A4 sheet: letterhead, party, items, then verification beside the totals, and last the
// notes, signatures and footer. Unlike the roll, it uses nested tables to place blocks side by
// side.
QString a4Page(const Page &p)
{
    const FinancialDocument &doc = p.doc;
    // Used by all three letterhead cells, so that their bottom borders form one line across the
    // page.
    const QString letterRule = QStringLiteral("border-bottom:2.5px solid #1E3A8A; padding-bottom:14px;");
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:%1; "
                                  "font-size:10pt; color:#0F172A;\">")
                       .arg(QLatin1String(kFontFamily));

    // Letterhead.
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:16px;\"><tr>"
                "<td width=\"64\" valign=\"top\" style=\"padding-right:12px; %1\">"
                "<img src=\"%2\" width=\"54\" height=\"54\"></td>"
                "<td width=\"54%\" valign=\"top\" style=\"%1\">"
                "<div style=\"font-size:17pt; font-weight:800; color:#1E1B4B;\">%3</div>"
                "<div style=\"font-size:9pt;\">%4</div>")
                .arg(letterRule, businessLogoDataUri(p.profile), esc(p.profile.name), p.contactLine());
    // Goes into the business cell, which stays open until the next append closes it and starts the
    // title cell.
    if (!p.meta.seller_tax_id.isEmpty())
        html += QStringLiteral("<div style=\"font-size:9pt;\">Tax / KRA PIN: <b>%1</b></div>")
                    .arg(esc(p.meta.seller_tax_id));
    html += QStringLiteral("</td><td width=\"46%\" align=\"right\" valign=\"top\" style=\"%1\">"
                           "<div style=\"font-size:13.5pt; font-weight:800; color:#2563EB;\">%2</div>"
                           "<div style=\"font-size:11pt; font-weight:800;\">#%3</div>"
                           "<div style=\"font-size:8.8pt;\">Date: %4</div>"
                           "<div style=\"font-size:8.8pt;\">Status: <b>%5</b> &middot; %6</div>"
                           "</td></tr></table>")
                .arg(letterRule, esc(documentTitle(doc.doc_type)), esc(doc.doc_number), p.date(),
                     esc(doc.status.toUpper()),
                     doc.payment_method.isEmpty() ? QStringLiteral("Standard") : esc(doc.payment_method));

    // The party.
    html +=
        QStringLiteral(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"10\" style=\"background-color:#F8FAFC; "
            "border:1px solid #CBD5E1; margin-bottom:16px;\"><tr><td>"
            "<div style=\"font-size:8pt; font-weight:800; color:#64748B; letter-spacing:0.4px;\">%1</div>"
            "<div style=\"font-size:10.5pt; font-weight:700;\">%2</div>")
            .arg(esc(documentPartyLabel(doc.doc_type)), p.customerName());
    // Phone and e-mail are collected first so that the line appears only if at least one is given.
    QStringList reach;
    if (!doc.customer_phone.isEmpty()) reach << QStringLiteral("• ") + esc(doc.customer_phone);
    if (!doc.customer_email.isEmpty()) reach << QStringLiteral("• ") + esc(doc.customer_email);
    if (!reach.isEmpty()) html += QStringLiteral("<div>%1</div>").arg(reach.join(QLatin1Char(' ')));
    if (!p.meta.buyer_tax_id.isEmpty())
        html += QStringLiteral("<div>Tax / KRA PIN: <b>%1</b></div>").arg(esc(p.meta.buyer_tax_id));
    html += QStringLiteral("</td></tr></table>");

    // Items.
    const QString head = QStringLiteral("padding:8px 6px; border-bottom:2px solid #2563EB;");
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"border:1px solid #CBD5E1; "
                "border-collapse:collapse;\"><tr style=\"background-color:#EFF6FF; font-size:9pt; "
                "color:#1E3A8A;\"><th width=\"46%\" align=\"left\" style=\"%1\">DESCRIPTION</th>"
                "<th width=\"10%\" align=\"right\" style=\"%1\">QTY</th>"
                "<th width=\"16%\" align=\"right\" style=\"%1\">UNIT PRICE</th>"
                "<th width=\"12%\" align=\"right\" style=\"%1\">VAT</th>"
                "<th width=\"16%\" align=\"right\" style=\"%1\">TOTAL</th></tr>")
                .arg(head);
    // Ends in a semicolon because some cells add further properties directly after it.
    const QString cell = QStringLiteral("padding:8px 6px; border-bottom:1px solid #E2E8F0;");
    for (const DocumentLineItem &line : doc.line_items) {
        html += QStringLiteral(
                    "<tr><td style=\"%1 font-weight:600;\">%2</td><td align=\"right\" style=\"%1\">%3</td>"
                    "<td align=\"right\" style=\"%1\">%4</td>"
                    "<td align=\"right\" style=\"%1 color:#64748B;\">%5%</td>"
                    "<td align=\"right\" style=\"%1 font-weight:700;\">%6</td></tr>")
                    .arg(cell, esc(line.name), printedQuantity(p.locale, line.qty), p.number(line.unit_price),
                         p.locale.toString(line.tax_rate, 'f', 0), p.number(printedLineTotal(line)));
    }
    html += QStringLiteral("</table>");

    // Verification on the left, totals on the right.
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:16px;\"><tr>"
                "<td width=\"52%\" valign=\"top\">%1%2</td><td width=\"48%\" valign=\"top\">")
                .arg(fiscalBox(p), qrBlock(p));
    html +=
        QStringLiteral(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" style=\"border:1px solid #CBD5E1; "
            "background-color:#F8FAFC;\">"
            "<tr style=\"font-size:9.5pt;\"><td>Subtotal (Excl. Tax)</td><td align=\"right\">%1</td></tr>"
            "<tr style=\"font-size:9.5pt;\"><td style=\"border-bottom:1px solid #CBD5E1;\">VAT / Sales Tax"
            "</td><td align=\"right\" style=\"border-bottom:1px solid #CBD5E1;\">%2</td></tr>"
            "<tr style=\"background-color:#EFF6FF; font-size:12pt; font-weight:800;\">"
            "<td style=\"color:#1E3A8A;\">GRAND TOTAL</td>"
            "<td align=\"right\" style=\"color:#059669;\">%3</td></tr>")
            .arg(p.money(doc.subtotal), p.money(doc.tax_total), p.money(doc.grand_total));
    // Closes the totals table first and then the cell, row and table of the two-column frame
    // around it.
    html += extraRowsHtml(p, true) + QStringLiteral("</table></td></tr></table>");

    // Notes and signature lines appear on A4 only; the thermal page does not call this function.
    html += documentSignatureBlocks(doc) + footerBlock(p, true);
    return html + QStringLiteral("</body></html>");
}

} // namespace

// Returns plain text that callers must escape. The match is exact and case-sensitive: "invoice"
// gives "TAX INVOICE", while "Invoice" falls through and gives "INVOICE".
QString documentTitle(const QString &docType)
{
    static const QList<QPair<QString, QString>> titles = {
        {QStringLiteral("purchase_order"), QStringLiteral("LOCAL PURCHASE ORDER (LPO)")},
        {QStringLiteral("proforma_invoice"), QStringLiteral("PROFORMA INVOICE")},
        {QStringLiteral("quote"), QStringLiteral("QUOTATION / ESTIMATE")},
        {QStringLiteral("delivery_note"), QStringLiteral("DELIVERY NOTE")},
        {QStringLiteral("grn"), QStringLiteral("GOODS RECEIVED NOTE (GRN)")},
        {QStringLiteral("credit_note"), QStringLiteral("CREDIT NOTE")},
        {QStringLiteral("debit_note"), QStringLiteral("DEBIT NOTE")},
        {QStringLiteral("payment_voucher"), QStringLiteral("PAYMENT VOUCHER")},
        {QStringLiteral("invoice"), QStringLiteral("TAX INVOICE")},
        {QStringLiteral("receipt"), QStringLiteral("OFFICIAL RECEIPT")},
    };
    for (const auto &t : titles)
        if (t.first == docType) return t.second;
    // A kind not in the list still gets a readable title: "stock_transfer" becomes "STOCK
    // TRANSFER".
    return docType.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The label is plain text and brings its own colon. Kinds not named here, among them invoices,
// receipts and credit notes, use the billing label.
QString documentPartyLabel(const QString &docType)
{
    if (docType == QLatin1String("purchase_order")) return QStringLiteral("SUPPLIER / VENDOR:");
    if (docType == QLatin1String("quote")) return QStringLiteral("PREPARED FOR:");
    if (docType == QLatin1String("delivery_note")) return QStringLiteral("DELIVER TO:");
    if (docType == QLatin1String("grn")) return QStringLiteral("RECEIVED FROM SUPPLIER:");
    if (docType == QLatin1String("payment_voucher")) return QStringLiteral("PAID TO:");
    return QStringLiteral("BILL TO:");
}

// The result is plain text, not markup; Page::money adds the escaping for the page.
QString documentMoneyText(const FinancialDocument &doc, const QLocale &locale, double amount)
{
    return doc.currency + QLatin1Char(' ') + locale.toString(amount, 'f', 2);
}

QString documentSignatureBlocks(const FinancialDocument &doc)
{
    QString html;
    const QString notes = doc.notes.trimmed();
    // Trimming only serves to find out whether there is anything to print, so notes made of blanks
    // give no box. The text itself is printed as stored.
    if (!notes.isEmpty())
        html +=
            QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:12px;\"><tr>"
                "<td style=\"padding:8px 10px; background-color:#F8FAFC; border-left:3px solid #4F46E5; "
                "font-size:8.8pt;\"><b>Notes / Terms:</b> %1</td></tr></table>")
                .arg(esc(doc.notes));

    QString left, right;
    if (doc.doc_type == QLatin1String("purchase_order")) {
        left = QStringLiteral("Authorized Purchasing Signature & Stamp");
        right = QStringLiteral("Supplier Acceptance (Name, Sign & Date)");
    } else if (doc.doc_type == QLatin1String("payment_voucher")) {
        left = QStringLiteral("Approved By (Finance / Manager)");
        right = QStringLiteral("Payee Signature & ID");
    } else if (doc.doc_type == QLatin1String("delivery_note") || doc.doc_type == QLatin1String("grn")) {
        left = QStringLiteral("Dispatched / Checked By");
        right = QStringLiteral("Received in Good Order By (Sign & Stamp)");
    } else {
        // Other kinds need no signatures and return with the notes block alone, or with an empty
        // string if there are no notes.
        return html;
    }
    const QString line = QStringLiteral("border-top:1px solid #475569; padding-top:6px; font-size:8.5pt; "
                                        "font-weight:700;");
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:22px;\"><tr>"
                "<td width=\"48%\" style=\"%1\">%2</td><td width=\"4%\"></td>"
                "<td width=\"48%\" style=\"%1\">%3</td></tr></table>")
                .arg(line, esc(left), esc(right));
    return html;
}

// The entry point: settles the defaults, reads the metadata once and picks the layout. The page is
// built and used within this call, which keeps its references to the arguments valid.
QString renderDocumentHtml(const FinancialDocument &doc, const TenantProfile &profile,
                           const QString &footerText, bool thermal, bool poweredBy, const QString &paperWidth,
                           const QString &businessAddress)
{
    const QString footer = footerText.trimmed().isEmpty() ? QStringLiteral("Thank you for your business!")
                                                          : footerText.trimmed();
    // The values must stand in the order of Page's fields. The credit decision receives the final
    // footer, after trimming and the default text, so it judges what will really be printed.
    const Page page{doc,
                    profile,
                    readPrintedMetadata(doc.metadata),
                    printLocale(),
                    paperWidth == QLatin1String("58mm"),
                    footer,
                    makerCreditWanted(footer, poweredBy),
                    businessAddress.trimmed()};
    // The paper can force the roll layout even if thermal is false, but no paper can switch it
    // off: thermal with "A4" still gives a roll page, in the larger print sizes. The names must
    // match exactly, so "58 mm" with a space is not recognised as a roll.
    const bool thermalLayout =
        thermal || paperWidth == QLatin1String("58mm") || paperWidth == QLatin1String("80mm");
    return thermalLayout ? thermalPage(page) : a4Page(page);
}

} // namespace solvanta
