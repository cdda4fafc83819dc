// Staff advances and claims, the statutory payroll breakdown and fixed assets.
#include "ModuleTables.h"

#include "records/CashModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> staffMoneyAndAssetChecks()
{
    return testkit::checksFor<StaffAdvance, StaffExpenseClaim, StatutoryPayrollBreakdown, FixedAsset>();
}

} // namespace solvanta::moduletables
