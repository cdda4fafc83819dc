// Remittances, shift counts, foreign bills, deferred revenue, insurance claims and loans.
#include "ModuleTables.h"

#include "records/FinanceModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> financeChecks()
{
    return testkit::checksFor<StatutoryRemittance, ShiftCashCount, ForeignVendorBill, DeferredRevenueSchedule,
                              InsuranceSplitClaim, BusinessLoanFacility>();
}

} // namespace solvanta::moduletables
