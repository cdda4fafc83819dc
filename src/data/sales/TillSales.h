// Posting a till sale: numbering, lines and totals, sold serials, stock of the
// products and their recipe components, loyalty points earned and credited to
// the customer, the outbox rows and the cart draft, all in one write scope.
#pragma once

#include "data/ports/CartHandoffPort.h"
#include "data/ports/CustomerPort.h"
#include "data/ports/DocumentPort.h"
#include "data/ports/SalePort.h"
#include "data/ports/ShiftPort.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CartLine.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

class TillSales : public SalePort {
public:
    TillSales(const DataContext &ctx, CustomerPort &customerPort, ShiftPort &shiftPort);
    // Completes `doc` in place (id, number, type, status, lines, totals,
    // metadata). True when the sale, with the customer's points, committed.
    // The metadata names who made the sale and the open shift of theirs it is
    // filed under (see ShiftPort.h), whatever the caller put there.
    bool postTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart, QString *error = nullptr);

    // The 18-key outbox payload of a sold product.
    static QJsonObject soldProductPayload(const InventoryItem &item, double newStock, const QJsonArray &variants);

    // What settles the work the cart's lines carry from the desks.
    void setHandoffPort(CartHandoffPort *port) { m_handoffs = port; }

private:
    // What the till's metadata and settings say about the sale.
    struct SaleTerms {
        bool onCredit = false;
        QJsonObject meta;
        double loyaltyAmt = 0;
        double amountPaid = 0; // never below 0
        double promoAmt = 0;
        double spendPerPoint = 0;
        qint64 pointsEarned = 0;
    };
    SaleTerms saleTerms(const FinancialDocument &doc);
    static bool checkFigures(const std::vector<CartLine> &cart, const SaleTerms &terms, QString *error);
    // Id, local uuid, kind, status, number and stamps; the lines cleared.
    void stampSale(FinancialDocument &doc, const SaleTerms &terms, const QDate &today);
    static DocumentLineItem saleLine(const CartLine &line, const QDate &today);
    bool markSerialsSold(WriteScope &scope, const FinancialDocument &doc, const CartLine &line,
                         const QDate &today);
    bool takeOffStock(WriteScope &scope, const QString &tenantId, const CartLine &line);
    // Totals from the line figures, promotion and loyalty caps, points earned.
    static void priceSale(FinancialDocument &doc, SaleTerms &terms);
    // `pointsMoved`: `customer` is the row as this scope left it with its
    // points moved already; otherwise it was found before and is read again here.
    bool creditLoyalty(WriteScope &scope, const FinancialDocument &doc, SaleTerms &terms, Customer &customer,
                       bool pointsMoved, QString *error);
    // What the sale moves the customer's points by: those earned less those redeemed.
    static int pointsDelta(const SaleTerms &terms);
    // The customer the sale's points go to: by id, else by phone or name, else
    // a new one (named, or on credit). False when nobody is credited.
    bool loyaltyCustomer(const FinancialDocument &doc, const SaleTerms &terms, Customer *out);
    // The customer the till's metadata names by id; empty when none.
    static QString namedCustomerId(const SaleTerms &terms);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CustomerPort &m_customerPort;
    ShiftPort &m_shiftPort;
    CartHandoffPort *m_handoffs = nullptr;
};

} // namespace solvanta
