// What another domain may ask of the service plans: the goods of document
// lines moved, and a paid receipt of one payment written, in the caller's own
// write scope. ServicePlans implements it.
#pragma once

#include "records/Documents.h"

#include <QList>
#include <QString>

namespace solvanta {

class WriteScope;

class PlanPort {
public:
    virtual ~PlanPort() = default;

    // Moves the goods of the lines by `sign` × qty: lines of unknown or
    // untracked products are skipped; a product whose stock is kept per
    // variant moves the named variant or refuses.
    virtual bool movePlanGoods(WriteScope &scope, const QString &tenantId,
                               const QList<DocumentLineItem> &lines, double sign, QString *error) = 0;
    // A paid receipt of one payment, numbered and written.
    virtual bool writePaymentReceipt(WriteScope &scope, FinancialDocument &doc, const QString &tenantId,
                                     double amount, const QString &method, const QString &lineName,
                                     QString *error) = 0;
};

} // namespace solvanta
