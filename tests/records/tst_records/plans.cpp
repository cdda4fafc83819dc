// Layaway plans and payments, service job cards and recurring schedules.
#include "CoreRecords.h"

#include "records/Plans.h"

namespace solvanta::corerecords {

QList<testkit::RecordChecks> planChecks()
{
    return testkit::checksFor<LayawayPayment, LayawayPlan, ServiceJobCard, RecurringSchedule>();
}

} // namespace solvanta::corerecords
