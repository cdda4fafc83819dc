// A team member's annual tax deduction card (P9A): one line per salary payment
// of the year with the statutory figures withheld, and the year's totals.
// Computed from the payroll, never stored.
#pragma once

#include <QString>

#include <vector>

namespace solvanta {

struct P9TaxCardLine {
    QString pay_period; // yyyy-MM; empty on the totals line
    double gross_pay = 0;
    double nssf_employee = 0;
    double shif_employee = 0;
    double housing_levy_employee = 0;
    double paye_net = 0;
};

struct P9TaxCard {
    QString staff_member_id;
    QString year;
    std::vector<P9TaxCardLine> months; // newest pay month first
    P9TaxCardLine totals;
};

} // namespace solvanta
