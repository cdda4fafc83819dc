// The figures of one term-fee enrolment: the fee net of the bursary, what is
// still owed, the share paid and whether the trainee may sit the exam. The
// store decides clearance with these, and the register shows them.
#pragma once

#include "records/industry/AcademyFeeEnrollment.h"

#include <algorithm>

namespace solvanta {

struct AcademyFeeFigures {
    double netFee = 0;      // gross less bursary, never below 0
    double balance = 0;     // net less paid, never below 0
    double percentPaid = 0; // of the net fee, at most 100; 100 for a free term
    bool cleared = false;   // balance at most 0.01, or the threshold reached
};

inline AcademyFeeFigures academyFeeFigures(const AcademyFeeEnrollment &e)
{
    AcademyFeeFigures f;
    f.netFee = std::max(e.gross_tuition_fee - e.bursary_scholarship_amount, 0.0);
    f.balance = std::max(f.netFee - e.amount_paid, 0.0);
    f.percentPaid = f.netFee > 0.005 ? std::min(e.amount_paid / f.netFee * 100.0, 100.0) : 100.0;
    f.cleared = f.balance <= 0.01 || f.percentPaid + 0.01 >= e.exam_clearance_threshold_percent;
    return f;
}

} // namespace solvanta
