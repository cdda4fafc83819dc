// Listing a business's documents and applying payments to them.
//
// A payment is refused when it is larger than what is still owed (the message
// names the balance), so no money is ever dropped. Each applied payment is
// also kept in the document's metadata ("payment_history": amount, method,
// reference, paid_at), which is how the drawer knows the cash an older invoice
// brought in during the open register period.
#pragma once

#include "data/Documents.h"

#include <vector>

namespace solvanta {

class DocumentPayments : public virtual Documents {
public:
    // Newest first; every kind when `docType` is empty (matched exactly). The
    // tenant id is used as given.
    std::vector<FinancialDocument> listDocuments(const QString &tenantId, const QString &docType);
    // The tenant's document whose id or local uuid is `key` (the newest when
    // several match). False when there is none.
    bool findDocument(const QString &tenantId, const QString &key, FinancialDocument *out);
    // Records a payment against the document with that id or local uuid.
    bool applyDocumentPayment(const QString &tenantId, const QString &documentKey, const QString &paymentMethod,
                              const QString &paymentReference, double amount, QString *error = nullptr);

protected:
    // The select list read by readDocumentRow, in column order.
    static const char *documentColumns();
    FinancialDocument readDocumentRow(SqlStatement &row) const;
};

} // namespace solvanta
