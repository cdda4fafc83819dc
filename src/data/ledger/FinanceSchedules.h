// The figures of the money held, lent and shared on the books: what a
// customer retainer still owes in service, what the next instalment of a
// loan is made of, and what a partner's dividend leaves after withholding.
// The desks show them and the postings use the same ones, so a row never
// promises what the posting then books differently.
#pragma once

namespace solvanta {

struct BusinessLoanFacility;
struct DeferredRevenueSchedule;
struct PartnerEquityDistribution;

struct RetainerFigures {
    double unearned = 0;     // collected, not yet earned
    double monthlySlice = 0; // the total over the term (all of it when the term is below 1)
};
RetainerFigures retainerFigures(const DeferredRevenueSchedule &schedule);

struct LoanInstalment {
    double emi = 0;           // the level instalment, on the full principal
    double outstanding = 0;   // principal still owed
    double interest = 0;      // on what is owed, to the cent
    double principalPart = 0; // to the cent; the last instalment takes all that is left
    double due() const { return interest + principalPart; }
};
LoanInstalment nextLoanInstalment(const BusinessLoanFacility &loan);

struct EquityFigures {
    double gross = 0;
    double withholding = 0; // dividends only, at most half the share
    double net = 0;         // the cash that moves
};
EquityFigures partnerEquityFigures(const PartnerEquityDistribution &entry);

} // namespace solvanta
