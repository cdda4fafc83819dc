/*
 * Counts the days left on a guarantee; 0 can mean expiry today or a date that cannot be read.
 */
#include "data/desks/DocumentsDeskFigures.h"

#include "records/industry/TenderBondGuarantee.h"

namespace solvanta {

int tenderBondDaysToExpiry(const TenderBondGuarantee &bond, const QDate &today)
{
    const QDate expiry = QDate::fromString(bond.expiry_date, Qt::ISODate);
    if (!expiry.isValid() || !today.isValid()) return 0;
    return int(today.daysTo(expiry));
}

} // namespace solvanta
