/*
 * Turns inventory records into HTML documents, prints them to PDF and opens the result. The three
 * HTML builders work from their arguments alone, so a caller loads the records and the business
 * name first. The finished string then goes to printStockDocument, and the written path to
 * openExportedFile once printing has returned true. Record texts pass through esc before they
 * enter a template, while pieces that already hold markup, such as a finished set of rows, go in
 * as they stand. The only state kept between calls is the replaceable opener behind fileOpener.
 */
#include "pages/inventory/InventoryDocuments.h"

#include "data/VaultDatabase.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "vault/SessionProfiles.h"

#include <QDate>
#include <QDesktopServices>
#include <QFont>
#include <QLocale>
#include <QUrl>

namespace solvanta {

namespace {

// Hands out a reference to a function-local static, so the setter and openExportedFile share one
// slot for the whole process. The slot is empty until something is assigned, and no lock guards
// it.
std::function<void(const QString &)> &fileOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// Replaces <, >, & and the double quote but leaves a single quote alone. The templates put their
// attributes in single quotes, so escaped record text belongs between tags and not inside a style
// attribute.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Cuts an ISO timestamp after the minutes: the first 16 characters are yyyy-MM-ddTHH:mm, and the T
// becomes a space. The text is not parsed, so no time zone is applied and a shorter or empty
// string comes back without an error.
QString stamp16(const QString &iso)
{
    return iso.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

} // namespace

// Fixed to English so that a document reads the same whatever the system locale is: 1234.5 becomes
// "1,234.50". The currency is not included, and callers put it in front.
QString stockMoney(double amount)
{
    return QLocale(QLocale::English).toString(amount, 'f', 2);
}

QString writeOffCertificateHtml(const StockWastageEntry &e, const QString &businessName)
{
    const QString business =
        businessName.trimmed().isEmpty() ? QStringLiteral("Solvanta Desk Enterprise") : businessName;
    // A write-off of no value posts no journal; the certificate says so.
    const QString journal = e.journal_number.trimmed().isEmpty() ? QStringLiteral("None") : e.journal_number;
    // Already markup with both texts escaped, so it goes into the table row without a second esc,
    // which would print the <b> tags as text. A blank SKU leaves out the brackets as well.
    const QString product = QStringLiteral("<b>%1</b>").arg(esc(e.item_name)) +
                            (e.sku.trimmed().isEmpty() ? QString() : QStringLiteral(" [%1]").arg(esc(e.sku)));
    // Either a fixed sentence or escaped text, ready to insert without another esc.
    const QString notes = e.notes.trimmed().isEmpty()
                              ? QStringLiteral("Verified physical destruction / write-off.")
                              : esc(e.notes);
    QString html;
    html += QStringLiteral("<html><body style='font-family:sans-serif; color:#0F172A; padding:20px;'>");
    html += QStringLiteral("<h2 style='color:#991B1B; margin-bottom:2px;'>%1</h2>").arg(esc(business));
    html += QStringLiteral(
        "<div style='font-size:13pt; font-weight:bold; margin-bottom:14px;'>OFFICIAL INVENTORY "
        "SPOILAGE, BREAKAGE &amp; TAX WRITE-OFF CERTIFICATE</div>");
    html += QStringLiteral(
        "<table width='100%' cellpadding='7' style='background:#FEF2F2; border:1px solid #FECACA; "
        "margin-bottom:16px;'>");
    html += QStringLiteral("<tr><td><b>Certificate No:</b> %1</td><td><b>Date Recorded:</b> %2</td></tr>")
                .arg(esc(e.wastage_number), esc(stamp16(e.created_at)));
    html +=
        QStringLiteral("<tr><td><b>GL Journal Entry:</b> %1</td><td><b>Approved By:</b> %2</td></tr></table>")
            .arg(esc(journal), esc(e.approved_by));
    html += QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='8' "
                           "style='border-collapse:collapse; border-color:#CBD5E1;'>");
    html += QStringLiteral("<tr style='background:#F1F5F9;'><th align='left'>Product &amp; SKU</th><th "
                           "align='left'>Reason Category</th><th align='right'>Qty Written Off</th><th "
                           "align='right'>Unit Cost</th><th align='right'>Total Cost Written Off</th></tr>");
    // All seven values go into one arg call, which fills the markers in a single pass, so a "%2"
    // inside a product name stays as typed. The currency marker %5 is used twice, before the unit
    // cost and before the total. Upper-casing comes before escaping, because the other order would
    // turn an entity such as &amp; into &AMP;. The total is the stored figure and is not
    // recomputed from quantity and cost.
    html += QStringLiteral(
                "<tr><td>%1</td><td>%2</td><td align='right'>%3 %4</td><td align='right'>%5 %6</td><td "
                "align='right'><b>%5 %7</b></td></tr></table>")
                .arg(product, esc(e.reason_category.toUpper()), QString::number(e.qty_written_off, 'f', 2),
                     esc(e.unit), esc(e.currency), stockMoney(e.unit_cost), stockMoney(e.total_cost_value));
    html +=
        QStringLiteral("<p style='margin-top:14px;'><b>Inspector / Supervisor Notes:</b> %1</p>").arg(notes);
    const QString line = QString(31, QLatin1Char('_'));
    html += QStringLiteral("<table width='100%' style='margin-top:42px;'><tr>");
    // One signature cell for each caption. The captions are fixed texts without HTML
    // metacharacters, so they are inserted without esc.
    for (const char *caption :
         {"Prepared By / Storekeeper", "Witness / Auditor Signature", "Director / Owner Approval"})
        html += QStringLiteral("<td><span style='font-size:8pt;'>%1</span><br><small>%2</small></td>")
                    .arg(line, QString::fromUtf8(caption));
    html += QStringLiteral("</tr></table>");
    html += QStringLiteral(
        "<p style='color:#64748B; font-size:8.5pt; margin-top:26px;'>Logged in Solvanta Desk SHA-256 "
        "Hash-Chained Forensic Security Audit Trail &amp; General Ledger (Dr 6600 / Cr 1200).</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

// Numbers the lines from 1 in the order they arrive. No sorting happens here, so the caller must
// pass lines already in bin order for the heading to be true. An empty list still gives a complete
// page with only the header row.
QString pickingSlipHtml(const std::vector<PickListLine> &lines, const QString &businessName,
                        const QDateTime &generatedAt)
{
    QString rows;
    int n = 0;
    for (const PickListLine &l : lines) {
        // Trimmed first, so a bin made only of spaces prints as UNASSIGNED and not as an empty
        // cell.
        const QString bin = l.bin_location.trimmed();
        // Quantities print with one decimal, so 12 shows as 12.0. The SKU part brings its own
        // leading space and brackets, which is why %3 and %4 stand together in the template.
        rows +=
            QStringLiteral("<tr><td>%1</td><td><b>%2</b></td><td>%3%4</td><td align='right'><b>%5 %6</b></td>"
                           "<td>[ &nbsp; ]</td></tr>")
                .arg(QString::number(++n), bin.isEmpty() ? QStringLiteral("UNASSIGNED") : esc(bin),
                     esc(l.name),
                     l.sku.trimmed().isEmpty() ? QString() : QStringLiteral(" [%1]").arg(esc(l.sku)),
                     QString::number(l.quantity, 'f', 1), esc(l.unit));
    }
    // The rows are already escaped and go in as %3. Because the three values are filled in one
    // pass, a percent sign in a product name within the rows is not taken for a marker. The
    // English locale keeps the month name in English.
    return QStringLiteral(
               "<html><body style='font-family:sans-serif; padding:18px;'><h2>%1 — BIN-SORTED WAREHOUSE "
               "PICKING SLIP</h2><p style='color:#475569;'>Generated %2 · Sorted by Aisle / Rack / Shelf "
               "for single-pass order picking</p><table width='100%' border='1' cellspacing='0' "
               "cellpadding='6' style='border-collapse:collapse; border-color:#CBD5E1;'><tr "
               "style='background:#F1F5F9;'><th>#</th><th>Bin Location</th><th>Product &amp; "
               "SKU</th><th>Pick Qty</th><th>Picked</th></tr>%3</table></body></html>")
        .arg(esc(businessName),
             QLocale(QLocale::English).toString(generatedAt, QStringLiteral("dd MMM yyyy HH:mm")), rows);
}

QString transferNoteHtml(const StockTransfer &t, const QString &businessName, const QString &currency)
{
    // Ends with a semicolon because the row template appends "font-weight:700;" directly after it
    // in two of the cells.
    const QString cell = QStringLiteral("padding:7px;border-bottom:1px solid #E2E8F0;");
    QString rows;
    // Adds up the unrounded line values and rounds only when printed. Two lines worth 1.004 each
    // print as 1.00, while the total of 2.008 prints as 2.01.
    double total = 0;
    for (const StockTransferLine &l : t.items) {
        const double value = l.qty * l.unit_cost;
        total += value;
        // The shared style fills %1 in all four cells from a single argument. The dash for a
        // missing SKU is a literal, and the other texts are escaped.
        rows += QStringLiteral(
                    "<tr><td style='%1'>%2</td><td style='%1font-weight:700;'>%3</td><td align='right' "
                    "style='%1font-weight:700;'>%4 %5</td><td align='right' style='%1'>%6 %7</td></tr>")
                    .arg(cell, l.sku.trimmed().isEmpty() ? QStringLiteral("—") : esc(l.sku), esc(l.name),
                         QString::number(l.qty, 'f', 1), esc(l.unit), esc(currency), stockMoney(value));
    }
    const QString notes = t.notes.trimmed().isEmpty() ? QStringLiteral("—") : esc(t.notes);
    // Not Inter by name: its contextual forms of "-" and "(" next to capitals
    // and digits leave no text behind in the PDF, so "TRF-0001" could not be
    // found or copied from the note.
    QString html = QStringLiteral("<html><body style=\"font-family:'Segoe UI',sans-serif; color:#0F172A; "
                                  "padding:10px;\">");
    html +=
        QStringLiteral("<table width='100%' style='border-bottom:2px solid #0EA5E9;'><tr><td><span "
                       "style='font-size:17pt; font-weight:800;'>%1</span></td><td align='right'><span "
                       "style='font-size:13pt; font-weight:800; color:#0EA5E9;'>STOCK TRANSFER NOTE · "
                       "%2</span><br><span style='font-size:9pt; color:#475569;'>%3</span></td></tr></table>")
            .arg(esc(businessName), esc(t.transfer_number), esc(stamp16(t.created_at)));
    html += QStringLiteral("<table width='100%' cellpadding='10' style='background:#F8FAFC; border:1px solid "
                           "#E2E8F0;'><tr><td><b>From Location:</b> %1</td><td><b>To Location:</b> %2</td>"
                           "<td><b>Direction:</b> %3</td></tr></table>")
                .arg(esc(t.from_branch), esc(t.to_branch), esc(t.direction.toUpper()));
    // Fills the style attribute of the four header cells below, so it must not contain a single
    // quote.
    const QString head = QStringLiteral("background:#0F172A; color:white; padding:8px;");
    html += QStringLiteral("<table width='100%' cellspacing='0'><tr><th align='left' style='%1'>SKU</th><th "
                           "align='left' style='%1'>ITEM DESCRIPTION</th><th align='right' style='%1'>QTY "
                           "TRANSFERRED</th><th align='right' style='%1'>EST. COST VALUE</th></tr>%2</table>")
                .arg(head, rows);
    html += QStringLiteral(
                "<p align='right' style='font-size:11pt; font-weight:800;'>Total Transfer Value: %1 %2</p>")
                .arg(esc(currency), stockMoney(total));
    html += QStringLiteral("<p style='font-size:9pt; color:#475569;'><b>Notes:</b> %1</p>").arg(notes);
    html += QStringLiteral(
        "<table width='100%' style='margin-top:36px; font-size:9pt;'><tr><td>Dispatched By (Sign "
        "&amp; Date): ________________________</td><td align='right'>Received By (Sign &amp; "
        "Date): ________________________</td></tr></table></body></html>");
    return html;
}

// Opens nothing itself, which lets the caller look at the result before showing the file. The font
// is a local passed by pointer, so it exists only for the length of this call.
bool printStockDocument(const QString &path, const QString &html, qreal marginMm, QString *error)
{
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    return printHtmlToPdf(path, html, QPrinter::ScreenResolution, marginMm, &font, error);
}

// An opener that has been set replaces the desktop completely: the function returns before
// reaching QDesktopServices. fromLocalFile builds a proper file URL, so characters such as # in a
// file name stay part of the path.
void openExportedFile(const QString &path)
{
    if (fileOpener()) {
        fileOpener()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The opener stays in force until the next call. Passing an empty function brings the desktop
// viewer back, because openExportedFile tests whether the slot holds a target.
void setExportedFileOpenerForTests(std::function<void(const QString &)> opener)
{
    fileOpener() = std::move(opener);
}

// The fallback is returned for a null vault as well as for a stored name that is empty or only
// spaces. A stored name comes back trimmed, the fallback exactly as given.
QString documentBusinessName(VaultDatabase *vault, const QString &fallback)
{
    if (!vault) return fallback;
    const QString name = vault->loadTenantProfile().name.trimmed();
    return name.isEmpty() ? fallback : name;
}

} // namespace solvanta
