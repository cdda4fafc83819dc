// What a read of the documents table asks for and the totals it answers with;
// apart from the owner so that the domains' headers stay light.
#pragma once

#include <QString>

namespace solvanta {

// Which documents a read wants. Empty members do not filter.
struct DocumentQuery {
    QString docType;     // one kind, matched exactly
    QString customerId;  // the customer a document names in its metadata
    QString sourceDocId; // the document a credit note returns against (its metadata's original_doc_id)
    QString from;        // created_at at or after (UTC ISO text)
    QString until;       // created_at before
    bool undated = false; // only documents whose created_at does not begin with a real yyyy-MM-dd date
    int limit = 0;       // the newest N; 0 for all
    int offset = 0;      // with a limit: skip the newest `offset` first (a later page)
};

struct DocumentTotals {
    int count = 0;
    double subtotal = 0;
    double taxTotal = 0;
    double discountAmt = 0;
    double grandTotal = 0;
};

} // namespace solvanta
