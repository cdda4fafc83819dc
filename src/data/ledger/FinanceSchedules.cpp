/*
 * Works out retainer, loan and partner equity figures from a single record, with no lookup and no
 * state kept between calls, so equal records give equal figures.
 */
#include "data/ledger/FinanceSchedules.h"

#include "data/modules/ModuleStore.h"
#include "data/workflows/WorkflowEngine.h"
#include "records/FinanceModules.h"
#include "records/industry/PartnerEquityDistribution.h"

#include <QLatin1String>

#include <algorithm>

namespace solvanta {

RetainerFigures retainerFigures(const DeferredRevenueSchedule &s)
{
    RetainerFigures f;
    f.unearned = std::max(0.0, s.total_retainer_amount - s.recognized_amount);
    // A term of 0 or less would divide by zero or flip the sign, so the whole total becomes one
    // slice.
    f.monthlySlice = s.term_months > 0 ? s.total_retainer_amount / s.term_months : s.total_retainer_amount;
    return f;
}

LoanInstalment nextLoanInstalment(const BusinessLoanFacility &loan)
{
    LoanInstalment next;
    const double r = std::max(0.0, loan.annual_interest_rate_percent) / 100.0 / 12.0;
    const int n = std::max(1, loan.tenor_months);
    next.outstanding = std::max(0.0, loan.principal_amount - loan.principal_repaid_to_date);
    next.emi = wfLevelInstalment(loan.principal_amount, loan.annual_interest_rate_percent, n);
    // At 12 percent a year r is 0.01, so 50,000 outstanding bears 500.
    next.interest = centsOf(next.outstanding * r);
    double part = next.outstanding;
    // With a tenor of 12 and 11 paid, 12 < 12 fails and the part stays the whole outstanding,
    // clearing rounding leftovers.
    if (loan.installments_paid + 1 < n) {
        part = next.emi - next.interest;
        if (part <= 0) part = 0;
        part = std::min(centsOf(part), next.outstanding);
    }
    next.principalPart = part;
    return next;
}

EquityFigures partnerEquityFigures(const PartnerEquityDistribution &e)
{
    EquityFigures f;
    f.gross = e.partner_gross_share;
    if (e.entry_type != QLatin1String("capital_injection"))
        f.withholding = std::min(50.0, std::max(0.0, e.withholding_tax_percent)) / 100.0 * f.gross;
    f.net = std::max(0.0, f.gross - f.withholding);
    return f;
}

} // namespace solvanta
