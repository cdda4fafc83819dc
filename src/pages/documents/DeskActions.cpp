/*
 * Turns a supplier RFQ and its bids into a comparison table and prints it as a PDF. The
 * recommended bid is found once by index, the HTML marks that row, and the PDF function passes the
 * finished HTML to the printer helper. Nothing is stored between calls.
 */
#include "pages/documents/DeskActions.h"

#include "data/desks/AccountsDeskFigures.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/PdfExport.h"

namespace solvanta {

// Wraps the bare list in a temporary RFQ so that the choice comes from rfqBestBid, the one rule
// for it, and the returned index fits the caller's list.
int recommendedRfqBid(const QList<SupplierRfqBid> &bids)
{
    SupplierRfq rfq;
    rfq.bids = bids;
    return rfqBestBid(rfq);
}

QString rfqBidMatrixHtml(const SupplierRfq &rfq, const QString &businessName, const QLocale &locale)
{
    const int recommended = recommendedRfqBid(rfq.bids);
    const QString currency = rfq.currency.toHtmlEscaped();
    QString rows;
    for (int i = 0; i < rfq.bids.size(); ++i) {
        const SupplierRfqBid &bid = rfq.bids.at(i);
        // With no recommended bid the index is -1, which matches no row, so each one reads
        // "Compared".
        const bool best = i == recommended;
        // The currency marker %3 appears twice and is filled by one argument. The last column but
        // one is the unit quote times the requested quantity: 12.50 for 40 units shows 500.00.
        rows += QStringLiteral("<tr%1><td>%2</td><td align='right'>%3 %4</td><td align='center'>%5 days</td>"
                               "<td align='right'><b>%3 %6</b></td><td>%7</td></tr>")
                    .arg(best ? QStringLiteral(" style='background:#ECFDF5;'") : QString(),
                         bid.vendor_name.toHtmlEscaped(), currency, locale.toString(bid.quoted_unit_cost, 'f', 2))
                    .arg(bid.delivery_days)
                    .arg(locale.toString(bid.quoted_unit_cost * rfq.requested_qty, 'f', 2),
                         best ? QStringLiteral("<b>RECOMMENDED LOWEST BID</b>") : QStringLiteral("Compared"));
    }
    // The status is upper-cased before it is escaped; the other way round would turn an entity
    // such as &amp; into &AMP;. Text from the record is escaped, while the rows go in as finished
    // HTML.
    return QStringLiteral("<html><body style='font-family:sans-serif; padding:22px;'><h2>%1 — SUPPLIER RFQ BID "
                          "EVALUATION MATRIX (%2)</h2><p>Item: <b>%3</b> · Requested Quantity: <b>%4 %5</b> · "
                          "Status: <b>%6</b></p><table width='100%' border='1' cellspacing='0' cellpadding='7' "
                          "style='border-collapse:collapse; border-color:#CBD5E1;'><tr style='background:#F1F5F9;'>"
                          "<th>Supplier</th><th>Unit Quote</th><th>Lead Time</th><th>Total Bid Cost</th>"
                          "<th>Evaluation</th></tr>%7</table></body></html>")
        .arg(businessName.toHtmlEscaped(), rfq.rfq_number.toHtmlEscaped(), rfq.item_name.toHtmlEscaped(),
             locale.toString(rfq.requested_qty, 'f', 1), rfq.unit.toHtmlEscaped(), rfq.status.toUpper().toHtmlEscaped(),
             rows);
}

bool writeRfqBidMatrixPdf(const QString &path, const SupplierRfq &rfq, const QString &businessName,
                          const QLocale &locale, QString *error)
{
    // A named local, since the printer helper takes the font by pointer and it must outlive the
    // call.
    const QFont font = documentDefaultFont(10);
    return printHtmlToPdf(path, rfqBidMatrixHtml(rfq, businessName, locale), QPrinter::HighResolution, 12.0, &font,
                          error);
}

} // namespace solvanta
