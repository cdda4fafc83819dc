// The figures the service desks show beside each record: what is still out
// or held, what is left to pay, whether a visit is due. They live here, not
// in the desks, so the till, the desks and the reports read one rule.
#pragma once

#include <QDate>

namespace solvanta {

struct AmcServiceContract;
struct BanquetEventOrder;
struct ReturnableContainer;

// Containers not yet back, never below 0.
int containerStillOut(const ReturnableContainer &record);
// Deposit not yet refunded, never below 0.
double containerDepositHeld(const ReturnableContainer &record);

// Head count (at least 1) × rate per plate + the hall and AV add-ons (never below 0).
double banquetGrandTotal(const BanquetEventOrder &order);
// What is left after the deposit, never below 0.
double banquetBalanceDue(const BanquetEventOrder &order);

bool amcVisitsLeft(const AmcServiceContract &contract);
// Red on the desk: the next service date reads as a date, is today or
// earlier, and the contract still has visits left.
bool amcServiceDue(const AmcServiceContract &contract, const QDate &today);

} // namespace solvanta
