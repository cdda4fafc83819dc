#include "records/DocumentArchive.h"

#include "records/Documents.h"
#include "records/LineFigures.h"

namespace solvanta {

void fillDocumentTotals(FinancialDocument &doc)
{
    double subtotal = 0;
    double tax = 0;
    for (const DocumentLineItem &line : doc.line_items) {
        const LineFigures f = line.figures();
        subtotal += f.net;
        tax += f.tax;
    }
    doc.subtotal = roundToMinorUnit(subtotal, doc.currency);
    doc.tax_total = roundToMinorUnit(tax, doc.currency);
    doc.grand_total = roundToMinorUnit(doc.subtotal + doc.tax_total, doc.currency);
}

} // namespace solvanta
