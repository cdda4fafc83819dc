#pragma once

// One line of the till's cart: a full copy of the product as it was when the
// line was made, with the quantity, line discount, chosen variant and serials,
// and the pricing arithmetic every view of the cart and the sale posting share.
// Prices are tax-exclusive; nothing is rounded while computing.

#include "LineFigures.h"
#include "Products.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace solvanta {

struct CartLine {
    InventoryItem item;
    double qty = 1.0;
    double discount_percent = 0; // used as stored, no clamping
    QString variant_id;
    QString variant_name;
    QStringList serial_numbers;

    // The unit price before any customer tier: the chosen variant's own price
    // and wholesale rule when it has them, else the product's.
    double effectiveUnitPrice() const;
    // The product name, with the variant in brackets unless the name already
    // says it.
    QString displayName() const;
    // The name written on the sales document: the display name with the
    // serials and the warranty expiry (counted from `today`) in brackets.
    QString documentLineText(const QDate &today) const;

    // Line amounts at a given unit price (the effective one, or a tier price).
    LineFigures figures(double unitPrice) const;
    double lineNet(double unitPrice) const;
    double lineTax(double unitPrice) const; // 0 for an untaxed product
    double lineTotal(double unitPrice) const;

    // Work a desk handed to the cart ("appointment", "outwork"): the sale
    // that carries the line settles it.
    QString handoff_kind;
    QString handoff_id;
    // Which part of that work the line stands for, as compact JSON: for a
    // running tab ("tab") the tab line it was loaded from and the space.
    QString handoff_line;
};

struct PosReturnLine {
    QString item_id;
    QString variant_id;
    QString name;
    QString unit = QStringLiteral("pcs");
    double qty = 1.0;
    double unit_price = 0;
    double tax_rate = 0;
    QStringList serial_numbers;
};

// One approval a sale needed, written to the audit chain with the sale. The
// caller names what it asks for (kind, subject, amount) and the vault fills
// in the token and the approver when a manager approves; only a token the
// vault issued approves anything, and only once.
struct CheckoutApproval {
    QString eventType; // "credit_limit_override", "mpesa_duplicate_override"
    QString summary;   // %1: the sale's number
    QString actorName;
    QString subject;   // the M-Pesa code, or the customer's id
    double amount = 0; // the largest amount it approves
    QString token;     // issued by the vault with the approval
};

// What the sale draws besides its posting.
struct CheckoutDraws {
    QString walletCustomerId;   // non-empty: the grand total comes out of this wallet
    QString voucherCode;        // non-empty: the code the sale was priced with
    double voucherDiscount = 0; // what that code took off this sale
    std::vector<CheckoutApproval> approvals;
};

} // namespace solvanta
