// The figures of the till's cart: the unit price a line sells at (variant,
// wholesale and the customer's tier), its net, tax and total, the cart's
// totals, the loyalty points a sale may redeem and what is left to pay.
//
// Prices are tax-exclusive and nothing is rounded here; the till rounds only
// what it shows.
#pragma once

#include "records/CartLine.h"
#include "records/Parties.h"

#include <QString>

#include <vector>

namespace solvanta {

struct PricedCartLine {
    double unitPrice = 0;
    bool tierApplied = false; // the customer's tier lowered the product's base price
    bool wholesale = false;   // the line meets its wholesale rule at its quantity
    double net = 0;
    double tax = 0;
    double total = 0;
};

struct CartTotals {
    double subtotal = 0; // sum of line nets
    double tax = 0;
    double grandTotal = 0; // subtotal + tax, before promotions and points
    double quantity = 0;   // units, weights and volumes added up
};

struct LoyaltyRedemption {
    int points = 0;
    double value = 0;
};

namespace till_pricing {

// A line's price for the matched customer (null: no customer matched, retail
// prices). The tier never raises a price: the lower of the line's own price
// and the tier's wins.
PricedCartLine priceLine(const CartLine &line, const Customer *customer);
CartTotals totals(const std::vector<CartLine> &lines, const Customer *customer);

// The cart's lines as the sale posts them for the matched customer (null: as
// they are): a line that the customer's tier sells below its own price carries
// the tier price as its product's unit price and its chosen variant's, and no
// wholesale price. The cart itself is not changed.
std::vector<CartLine> linesAtCustomerPrices(const std::vector<CartLine> &lines, const Customer *customer);

// The quantity calculator, at the line's own unit price for the quantity it
// has (no customer tier, no line discount): what `qty` units cost with their
// tax, and how many units (to three decimals) a budget buys; 0 for no budget
// or a price of 0.0001 or less.
double budgetForQuantity(const CartLine &line, double qty);
double quantityForBudget(const CartLine &line, double budget);

// The line meets a wholesale rule: its variant's own when the variant has
// one, else the product's.
bool meetsWholesaleRule(const CartLine &line);

// The stored "loyalty_value_per_point" as money per point: at least 0.01
// (also for text that is not a number); "1" when nothing is stored.
double loyaltyValuePerPoint(const QString &stored);

// Points redeemed against `payable`, the cart total left after the
// promotions: whole points only, never more than the customer holds and never
// worth more than is left to pay, so no point is spent on a total that a
// promotion already covers.
LoyaltyRedemption redeemPoints(int availablePoints, double valuePerPoint, double payable);

// What the customer pays: never below zero.
double amountDue(double grandTotal, double promotion, double loyalty);

} // namespace till_pricing
} // namespace solvanta
