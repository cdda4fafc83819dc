#include "CashModules.h"

namespace solvanta {

double CashDrawerMovement::drawerEffect() const
{
    return movement_type == QLatin1String("cash_in") ? amount : -amount;
}

// Readers and writers of the records above, compiled once here.
SOLVANTA_RECORD_JSON(CashDrawerMovement)
SOLVANTA_RECORD_JSON(PettyCashVoucher)
SOLVANTA_RECORD_JSON(BankDepositSlipRecord)
SOLVANTA_RECORD_JSON(PostDatedCheque)
SOLVANTA_RECORD_JSON(StaffAdvance)
SOLVANTA_RECORD_JSON(StaffExpenseClaim)
SOLVANTA_RECORD_JSON(StatutoryPayrollBreakdown)
SOLVANTA_RECORD_JSON(FixedAsset)

} // namespace solvanta
