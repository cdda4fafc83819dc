/*
 * Works out from one record what is still out, held or owed and whether a service visit is due,
 * with the banquet total taken from Settlements so that the balance rests on the same sum.
 */
#include "data/desks/ServiceDeskFigures.h"

#include "data/accounts/Settlements.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/BanquetEventOrder.h"

#include <algorithm>

namespace solvanta {

int containerStillOut(const ReturnableContainer &record)
{
    return std::max(record.qty_issued - record.qty_returned, 0);
}

double containerDepositHeld(const ReturnableContainer &record)
{
    return std::max(record.total_deposit_held - record.deposit_refunded, 0.0);
}

double banquetGrandTotal(const BanquetEventOrder &order)
{
    return Settlements::banquetTotal(order);
}

double banquetBalanceDue(const BanquetEventOrder &order)
{
    return std::max(banquetGrandTotal(order) - order.deposit_paid, 0.0);
}

bool amcVisitsLeft(const AmcServiceContract &contract)
{
    return contract.visits_completed < contract.preventive_visits_per_year;
}

bool amcServiceDue(const AmcServiceContract &contract, const QDate &today)
{
    const QDate due = QDate::fromString(contract.next_service_due_date.left(10), Qt::ISODate);
    // Validity is tested first because an invalid QDate sorts before every real date and would
    // otherwise pass as due.
    return due.isValid() && due <= today && amcVisitsLeft(contract);
}

} // namespace solvanta
