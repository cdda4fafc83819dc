// What another domain may ask of the document payments: a payment recorded
// against a document inside the caller's write scope (it nests).
// DocumentPayments implements it.
#pragma once

#include <QString>

namespace solvanta {

class PaymentPort {
public:
    virtual ~PaymentPort() = default;
    // Records a payment against the document with that id or local uuid.
    virtual bool applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                                      const QString &paymentMethod, const QString &paymentReference,
                                      double amount, QString *error = nullptr) = 0;
};

} // namespace solvanta
