// What the till's register desks show beside each record: a plan's goods and
// progress, what a booking still owes, an outwork order's margin and state, a
// promotion's value and whether it is live. The till, the desks and the
// reports read one rule from here.
#pragma once

#include "records/CartLine.h"
#include "records/Documents.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace solvanta {

struct ExternalOutworkOrder;
struct LayawayPlan;
struct PromoVoucherRule;
struct ReturnableContainer;
struct ServiceAppointment;

// "2 × Maize Flour, 1 × Sufuria" ("Installment Plan" without lines), then
// "Due: " and the due date on a line of its own when there is one.
QString layawayItemsText(const LayawayPlan &plan);
// Whole percent paid, 0 to 100; a plan with no total counts as paid.
int layawayPaidPercent(const LayawayPlan &plan);
double layawayBalanceDue(const LayawayPlan &plan);
// The goods of a plan made from the till's cart: one line per cart line, at
// the cart's quantities, prices and discounts.
QList<DocumentLineItem> layawayCartLines(const std::vector<CartLine> &cart, const QDate &today);
// The one line of a plan for a product (`product` given) or a custom item:
// a blank name reads "Lipa Mdogo Mdogo Item".
DocumentLineItem layawayItemLine(const InventoryItem *product, const QString &name, double qty,
                                 double unitPrice);
// A proposed deposit: `share` of the price in whole currency units.
double layawayProposedDeposit(double price, double share);

// The fee less the deposit, never below 0: also the price the till charges.
double appointmentBalanceDue(const ServiceAppointment &appointment);
// The service, then " · " and the specialist when one was picked.
QString appointmentServiceText(const ServiceAppointment &appointment);
// Still to be served: booked or checked in.
bool appointmentOpen(const ServiceAppointment &appointment);

// What the customer pays less what the specialist charges (may be negative).
double outworkMargin(const ExternalOutworkOrder &order);
// "SENT OUT TO LAB" while out, else "RETURNED · " and the bill or "Ready".
QString outworkStatusText(const ExternalOutworkOrder &order);
bool outworkSentOut(const ExternalOutworkOrder &order);

// The code, or "AUTO" for a rule that applies by itself.
QString promoCodeText(const PromoVoucherRule &rule);
// "KES 4,250.00 left", "-KES 500.00", "-15.0%" or "Buy 2 Get 1 Free".
QString promoValueText(const PromoVoucherRule &rule, const QString &currency);
// Active and not past its expiry date (a date that does not read as one never expires it).
bool promoRuleLive(const PromoVoucherRule &rule, const QDate &today);
QString promoStatusText(const PromoVoucherRule &rule, const QDate &today);

} // namespace solvanta
