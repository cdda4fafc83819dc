// What a read of the documents table asks for and the totals it answers with;
// apart from the owner so that the domains' headers stay light.
#pragma once

#include <QString>
#include <QStringList>

namespace solvanta {

// Which documents a read wants. Empty members do not filter.
struct DocumentQuery {
    // How a read picks documents by status.
    enum class StatusClass {
        Any,
        Settled, // status "paid", a receipt or a financial statement
        Open,    // neither settled nor void
    };
    QString docType;     // one kind, matched exactly
    QStringList docTypes; // any of these kinds (with docType: both must hold)
    StatusClass statusClass = StatusClass::Any;
    QString customerId;  // the customer a document names in its metadata
    QString sourceDocId; // the document a credit note returns against (its metadata's original_doc_id),
                         // or the order a goods received note receives against (source_lpo_id)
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
