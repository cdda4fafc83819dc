#include "Plans.h"

namespace solvanta {

double LayawayPlan::balanceDue() const
{
    if (status == QLatin1String("completed") || status == QLatin1String("cancelled")) return 0;
    const double due = total_amount - amount_paid;
    return due > 0 ? due : 0;
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(LayawayPayment)
SOLVANTA_RECORD_JSON(LayawayPlan)
SOLVANTA_RECORD_JSON(ServiceJobCard)
SOLVANTA_RECORD_JSON(RecurringSchedule)

} // namespace solvanta
