// What a desk opened from the till starts from: the customer the cashier
// has typed in and what the cart comes to, so a sale rung up is dispatched,
// claimed, booked or lent containers without typing it all again. A desk opened without the till
// keeps its own starting values.
#pragma once

class QDoubleSpinBox;
class QLineEdit;
class QWidget;

namespace solvanta {

// The customer's name and phone from the till's customer (a booking, a
// container lent out).
void prefillCustomerFromTill(QWidget *owner, QLineEdit *name, QLineEdit *phone);

// The dispatch's recipient and phone from the till's customer, the
// cash-on-delivery amount from the amount due.
void prefillDispatchFromTill(QWidget *owner, QLineEdit *recipient, QLineEdit *phone, QDoubleSpinBox *cod);

// The claim's patient from the till's customer; with goods in the cart the
// gross is the amount due and the co-pay starts at a fifth of it, rounded
// to a whole number. The co-pay is a suggestion: it does not follow the gross.
void prefillSplitClaimFromTill(QWidget *owner, QLineEdit *patient, QDoubleSpinBox *gross, QDoubleSpinBox *copay);

} // namespace solvanta
