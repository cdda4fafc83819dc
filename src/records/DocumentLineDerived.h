// The keys a document line's writer adds beside its own fields (its figures,
// and the names other readers know them by), each handed to `put(key, value)`
// in turn, the value a QString or a double. The line's JSON writer
// (recordAfterWrite) and the backup's row text both take them from here, so
// the two never differ; the row text writes them without an object between.
#pragma once

#include "records/Documents.h"

#include <QString>

namespace solvanta {

template <class Put> void recordDerivedValues(const DocumentLineItem &line, Put &&put)
{
    const LineFigures f = line.figures();
    put("description", line.name);
    put("quantity", line.qty);
    put("discount_amount", f.discount);
    put("tax_name", QStringLiteral("VAT"));
    put("tax_amount", f.tax);
    put("subtotal", f.net);
    put("total", f.total);
}

} // namespace solvanta
