/*
 * Values a drawer count by denomination and sets it against the expected cash.
 */
#include "FinanceModules.h"

namespace solvanta {

double ShiftCashCount::countedCash() const
{
    // The double factors keep large counts out of int overflow; n1000 = 3 and c40 = 2 give 3080.
    return 1000.0 * n1000 + 500.0 * n500 + 200.0 * n200 + 100.0 * n100 + 50.0 * n50 + 40.0 * c40 +
           20.0 * c20 + 10.0 * c10 + 5.0 * c5 + 1.0 * c1;
}

double ShiftCashCount::variance() const
{
    return countedCash() - system_expected_cash;
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(StatutoryRemittance)
SOLVANTA_RECORD_JSON(ShiftCashCount)
SOLVANTA_RECORD_JSON(ForeignVendorBill)
SOLVANTA_RECORD_JSON(DeferredRevenueSchedule)
SOLVANTA_RECORD_JSON(InsuranceSplitClaim)
SOLVANTA_RECORD_JSON(BusinessLoanFacility)

} // namespace solvanta
