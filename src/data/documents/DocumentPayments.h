// Reading a business's documents and applying payments to them.
//
// A payment is refused when it is larger than what is still owed (the message
// names the balance), so no money is ever dropped; what is owed is read inside
// the payment's own write scope, so two payments at once cannot both take the
// same balance. Each applied payment is also kept in the document's metadata
// ("payment_history": amount, method, reference, paid_at), which is how the
// drawer knows the cash an older invoice brought in during the open register
// period. The document's method becomes the latest payment's; the method it
// was made with is kept beside it ("issued_payment_method") when part of it
// was paid then, so the books post every payment to the account of the
// method it came in by.
#pragma once

#include "data/ports/PaymentPort.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/DocumentQuery.h"
#include "records/Documents.h"

#include <vector>

namespace solvanta {

class DocumentPayments : public PaymentPort {
public:
    explicit DocumentPayments(const DataContext &ctx);
    // Newest first; every kind when `docType` is empty (matched exactly). The
    // tenant id is used as given.
    std::vector<FinancialDocument> listDocuments(const QString &tenantId, const QString &docType);
    // Newest first, limited, ranged, by kind or by customer, as the query asks.
    std::vector<FinancialDocument> listDocuments(const QString &tenantId, const DocumentQuery &query);
    // Count and sums of the documents the query names.
    DocumentTotals documentTotals(const QString &tenantId, const DocumentQuery &query);
    // The tenant's document whose id or local uuid is `key` (the newest when
    // several match). False when there is none.
    bool findDocument(const QString &tenantId, const QString &key, FinancialDocument *out);
    // The newest document that was paid with this reference (an M-Pesa code),
    // on its own or as one leg of a split tender; letter case is ignored.
    bool findDocumentByPaymentReference(const QString &tenantId, const QString &reference,
                                        FinancialDocument *out = nullptr);
    // Records a payment against the document with that id or local uuid.
    bool applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                              const QString &paymentMethod, const QString &paymentReference, double amount,
                              QString *error = nullptr) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
