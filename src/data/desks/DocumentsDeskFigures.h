// Figures the documents page's desks show beside a record that a table's
// expressions cannot work out themselves (dates), kept in the data layer so
// the desk and any report read one rule.
#pragma once

#include <QDate>

namespace solvanta {

struct TenderBondGuarantee;

// Days from today to the guarantee's expiry (negative once it has passed);
// 0 when the stored expiry is not a date.
int tenderBondDaysToExpiry(const TenderBondGuarantee &bond, const QDate &today);

} // namespace solvanta
