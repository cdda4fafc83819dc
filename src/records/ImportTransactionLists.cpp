/*
 * Tests whether a row can hold a document's fields; push_back keeps the others whole.
 */
#include "records/ImportTransactionLists.h"

namespace solvanta {

bool ImportDocumentLayout::fits(const FinancialDocument &d)
{
    // Zero lines fail too, so front() below always has one to read.
    if (d.line_items.size() != 1) return false;
    const DocumentLineItem &line = d.line_items.front();
    return line.serial_numbers.isEmpty() && line.warranty_months == 0 &&
           (d.local_uuid.isNull() || d.local_uuid == d.id);
}

} // namespace solvanta
