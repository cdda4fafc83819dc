/*
 * Works out a document's totals from its lines, holding each line's figures as exact decimals
 * until the sums are rounded.
 */
#include "records/DocumentArchive.h"

#include "records/Documents.h"
#include "records/DecimalAmount.h"
#include "records/LineFigures.h"

namespace solvanta {

LineDecimals lineDecimals(const DocumentLineItem &line)
{
    return lineDecimals(line.qty, line.unit_price, line.discount_percent, line.tax_rate);
}

void fillDocumentTotals(FinancialDocument &doc)
{
    MinorUnitSum subtotal(doc.currency), tax(doc.currency);
    for (const DocumentLineItem &line : doc.line_items) {
        const LineDecimals f = lineDecimals(line);
        subtotal.add(f.net);
        tax.add(f.tax);
    }
    doc.subtotal = subtotal.rounded();
    doc.tax_total = tax.rounded();
    // Adds the two figures already rounded: at two decimals, 10.004 and 1.604 give 10.00 + 1.60 =
    // 11.60, not 11.61.
    MinorUnitSum grand(doc.currency);
    grand += doc.subtotal;
    grand += doc.tax_total;
    doc.grand_total = grand.rounded();
}

} // namespace solvanta
