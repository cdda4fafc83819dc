/*
 * Copies what the till already knows into another desk's input fields, after checking that the
 * owner widget is itself a till; with any other owner the fields stay untouched.
 */
#include "desks/pos/hooks/TillPrefill.h"

#include "uikit/TillCart.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

#include <cmath>

namespace solvanta {

namespace {

// Blank till text does not wipe what the field already holds.
void putText(QLineEdit *edit, const QString &text)
{
    if (edit && !text.trimmed().isEmpty()) edit->setText(text.trimmed());
}

} // namespace

void prefillCustomerFromTill(QWidget *owner, QLineEdit *name, QLineEdit *phone)
{
    // A null owner also ends here, since the cast then yields null.
    const auto *till = dynamic_cast<const TillCart *>(owner);
    if (!till) return;
    const TillCustomer customer = till->tillCustomer();
    putText(name, customer.name);
    putText(phone, customer.phone);
}

void prefillDispatchFromTill(QWidget *owner, QLineEdit *recipient, QLineEdit *phone, QDoubleSpinBox *cod)
{
    const auto *till = dynamic_cast<const TillCart *>(owner);
    if (!till) return;
    prefillCustomerFromTill(owner, recipient, phone);
    if (cod) cod->setValue(std::max(till->tillAmountDue(), 0.0));
}

void prefillSplitClaimFromTill(QWidget *owner, QLineEdit *patient, QDoubleSpinBox *gross, QDoubleSpinBox *copay)
{
    const auto *till = dynamic_cast<const TillCart *>(owner);
    if (!till) return;
    putText(patient, till->tillCustomer().name);
    // With an empty cart both amounts keep their starting values.
    if (till->tillCartLines().empty()) return;
    const double due = std::max(till->tillAmountDue(), 0.0);
    if (gross) gross->setValue(due);
    // A fifth of what the cart comes to, before the gross box's minimum applies.
    if (copay) copay->setValue(std::round(due * 0.2));
}

} // namespace solvanta
