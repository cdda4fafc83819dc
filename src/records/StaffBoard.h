// What the staff page shows above and beside its tables, read as counts and
// sums rather than by listing every row.
#pragma once

namespace solvanta {

struct StaffBoardCounts {
    int members = 0;         // every status
    int openShifts = 0;      // attendances without a check-out, any day
    int attendances = 0;     // every shift recorded
    int openTasks = 0;       // status other than exactly "completed"
    int payrollPayments = 0; // every status
    int roles = 0;
    double payrollNetTotal = 0; // net pay of every payment, every status
};

// The settled sales rung up since a moment: receipts and invoices that are
// neither void nor draft.
struct ShiftSalesTally {
    int count = 0;
    double total = 0;
};

} // namespace solvanta

#include <QString>
#include <cmath>

namespace solvanta {

// The word of a shift cash count: within half a unit either way it balances.
inline QString cashCountStatus(double variance)
{
    if (std::abs(variance) < 0.5) return QStringLiteral("BALANCED");
    return variance > 0 ? QStringLiteral("OVER") : QStringLiteral("SHORT");
}

} // namespace solvanta
