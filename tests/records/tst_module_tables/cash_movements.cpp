// Cash drawer movements, petty cash, bank deposits and post-dated cheques.
#include "ModuleTables.h"

#include "records/CashModules.h"

namespace solvanta::moduletables {

QList<testkit::RecordChecks> cashMovementChecks()
{
    return testkit::checksFor<CashDrawerMovement, PettyCashVoucher, BankDepositSlipRecord, PostDatedCheque>();
}

} // namespace solvanta::moduletables
