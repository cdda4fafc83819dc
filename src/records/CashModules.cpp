/*
 * Decides how a manual cash movement changes the drawer and which ledger account stands opposite
 * it. The methods branch on the type string, and an unknown type is treated as a payout: money
 * out, expense account. What startingAccount proposes passes accountFits for the same type, so
 * change both together.
 */
#include "CashModules.h"

#include "LedgerAccounts.h"

namespace solvanta {

double CashDrawerMovement::drawerEffect() const
{
    return movement_type == QLatin1String("cash_in") ? amount : -amount;
}

CashDrawerMovement::StartingAccount CashDrawerMovement::startingAccount(const QString &movementType)
{
    if (movementType == QLatin1String("cash_in") || movementType == QLatin1String("safe_drop"))
        return {"1005", "Cash Safe (Drawer Drops & Float)", "Asset", "Cash"};
    return {"6450", "Petty Cash & Counter Expenses", "Expense", "OperatingExpense"};
}

bool CashDrawerMovement::accountFits(const QString &movementType, const LedgerAccount &account)
{
    // Account 1000 is the drawer's own side of the entry; choosing it would book the movement
    // against itself.
    if (account.code == QLatin1String("1000")) return false;
    const QString &t = account.account_type;
    const bool in = movementType == QLatin1String("cash_in");
    if (!in && movementType != QLatin1String("safe_drop"))
        return t == QLatin1String("Expense") || t == QLatin1String("COGS");
    if (t == QLatin1String("Asset") || t == QLatin1String("Equity")) return true;
    // A liability fits only a top-up, so a "safe_drop" to a loan account gives false.
    return in && t == QLatin1String("Liability");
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
