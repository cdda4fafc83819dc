// What a workflow row cannot say in its table: money that depends on other
// records or on time (a loan's schedule, a group's pool, a fiscal seal, a
// pay-as-you-go token), stock moved into or out of an existing product, and
// part payments held against a release. Each hook is named by its row
// (`hook Name`), runs in the action's scope after the row's checks and before
// its updates and postings, may refuse (false, with its reason), and writes
// only through the engine's writers, so it stores everything or nothing with
// the rest of the action. A hook fills the figures its row declares for it.
#pragma once

#include "data/industry/ChamaPassbook.h"
#include "data/workflows/WorkflowEngine.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"

#include <algorithm>

namespace solvanta {

// ---- loans ----

// One instalment of a loan repaid on a reducing balance: interest on what is
// still owed at the monthly rate, the principal part of the level instalment
// (worked out on the full principal), and the last instalment taking all
// that is left. Both parts to the cent, as they are posted.
// Fills f.instalment, f.interest and f.principal_part.
template <class T, class F> bool loanInstalment(WorkflowHookContext<T> &c, F &f)
{
    const BusinessLoanFacility &loan = c.record;
    const double r = std::max(0.0, loan.annual_interest_rate_percent) / 100.0 / 12.0;
    const int n = std::max(1, loan.tenor_months);
    const double outstanding = std::max(0.0, loan.principal_amount - loan.principal_repaid_to_date);
    f.instalment = wfLevelInstalment(loan.principal_amount, loan.annual_interest_rate_percent, n);
    f.interest = centsOf(outstanding * r);
    double part = outstanding;
    if (loan.installments_paid + 1 < n) {
        part = f.instalment - f.interest;
        if (part <= 0) part = 0;
        part = std::min(centsOf(part), outstanding);
    }
    f.principal_part = part;
    return true;
}

// ---- group savings ----

// The passbook replayed before a new entry: an advance the pool cannot cover
// is refused; otherwise the member's savings and loan balance after the entry.
// Fills f.pool, f.savings and f.loan_balance.
template <class T, class F> bool chamaPassbook(WorkflowHookContext<T> &c, F &f)
{
    ChamaWelfareLedgerEntry &entry = c.record;
    const ChamaPassbook book = replayChamaPassbook(CollectionStore::recordsOf<ChamaWelfareLedgerEntry>(c.list),
                                                   chamaMemberKey(entry.member_name));
    f.pool = book.pool;
    f.savings = book.savings;
    f.loan_balance = book.loanBalance;
    if (entry.entry_type == QLatin1String("loan_disbursement")) {
        if (entry.amount > book.pool + 0.01)
            return fail(c.error, QStringLiteral("Revolving Chama / Welfare pool cash is insufficient for this advance."));
        f.loan_balance += entry.amount + std::max(0.0, entry.interest_fee_amount);
    } else if (entry.entry_type == QLatin1String("loan_repayment")) {
        f.loan_balance = std::max(0.0, f.loan_balance - entry.amount);
    } else {
        entry.entry_type = QStringLiteral("share_contribution");
        f.savings += entry.amount;
    }
    return true;
}

} // namespace solvanta
