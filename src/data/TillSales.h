// Posting a till sale: numbering, lines and totals, sold serials, stock of the
// products and their recipe components, loyalty points earned, the outbox rows
// and the cart draft, all in one transaction; then the customer's points.
#pragma once

#include "data/Customers.h"
#include "data/DocumentPayments.h"
#include "records/CartLine.h"

#include <vector>

namespace solvanta {

class TillSales : public virtual DocumentPayments, public virtual Customers {
public:
    // Completes `doc` in place (id, number, type, status, lines, totals,
    // metadata). True when the sale committed; the customer step after it
    // never turns the result into false.
    bool postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error = nullptr);

    // The 18-key outbox payload of a sold product.
    static QJsonObject soldProductPayload(const InventoryItem &item, double newStock, const QJsonArray &variants);

private:
    bool readCustomerById(const QString &tenantId, const QString &id, Customer *out);
    // The customer the sale's points go to: by id, else by phone or name, else
    // a new one (named, or on credit). False when nobody is credited.
    bool loyaltyCustomer(const FinancialDocument &doc, const QJsonObject &meta, bool onCredit, Customer *out);
};

} // namespace solvanta
