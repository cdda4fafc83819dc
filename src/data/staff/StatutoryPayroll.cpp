#include "data/staff/StatutoryPayroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace solvanta {

namespace {

// Half away from zero, to the cent.
double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

struct PayeBand {
    double width;
    double rate;
};

// Monthly PAYE bands: 24000 at 10 %, 8333 at 25 %, up to 500000 at 30 %, up
// to 800000 at 32.5 %, the rest at 35 %.
constexpr PayeBand kPayeBands[] = {
    {24000.0, 0.10},
    {8333.0, 0.25},
    {467667.0, 0.30},
    {300000.0, 0.325},
    {std::numeric_limits<double>::infinity(), 0.35},
};

constexpr double kPersonalRelief = 2400.0;
constexpr double kNssfRate = 0.06;
constexpr double kNssfCap = 4320.0;
constexpr double kShifRate = 0.0275;
constexpr double kShifMinimum = 300.0;
constexpr double kHousingLevyRate = 0.015;

double bandTax(double taxable)
{
    double tax = 0.0;
    double rest = taxable;
    for (const PayeBand &band : kPayeBands) {
        if (rest <= 0.0) break;
        const double inBand = std::min(rest, band.width);
        tax += inBand * band.rate;
        rest -= inBand;
    }
    return tax;
}

} // namespace

StatutoryPayrollBreakdown computeStatutoryPayroll(const QString &regime, double basicSalary,
                                                  double allowances, double manualDeductions)
{
    StatutoryPayrollBreakdown b;
    const QString name = regime.trimmed();
    b.regime = name.isEmpty() ? QStringLiteral("KE_STATUTORY") : name;
    b.basic_salary = std::max(0.0, basicSalary);
    b.allowances = std::max(0.0, allowances);
    b.manual_deductions = std::max(0.0, manualDeductions);
    b.gross_pay = b.basic_salary + b.allowances;

    if (b.gross_pay <= 0.005 || b.regime == QLatin1String("NONE")) {
        b.taxable_pay = b.gross_pay;
        b.total_deductions = b.manual_deductions;
        b.net_pay = std::max(0.0, b.gross_pay - b.manual_deductions);
        return b;
    }
    if (b.regime == QLatin1String("FLAT_10")) {
        b.taxable_pay = b.gross_pay;
        b.paye_net = roundCents(b.gross_pay * 0.10);
        b.total_deductions = b.paye_net + b.manual_deductions;
        b.net_pay = std::max(0.0, b.gross_pay - b.total_deductions);
        return b;
    }
    // Any other name (a lower-case "none" included) is the statutory regime.
    b.nssf_employee = roundCents(std::min(b.gross_pay * kNssfRate, kNssfCap));
    b.shif_employee = roundCents(std::max(b.gross_pay * kShifRate, kShifMinimum));
    b.housing_levy_employee = roundCents(b.gross_pay * kHousingLevyRate);
    b.taxable_pay = std::max(0.0, b.gross_pay - b.nssf_employee - b.shif_employee - b.housing_levy_employee);
    b.paye_net = roundCents(std::max(0.0, bandTax(b.taxable_pay) - kPersonalRelief));
    b.total_deductions =
        b.nssf_employee + b.shif_employee + b.housing_levy_employee + b.paye_net + b.manual_deductions;
    b.net_pay = roundCents(std::max(0.0, b.gross_pay - b.total_deductions));
    b.employer_contribution = roundCents(b.nssf_employee + b.housing_levy_employee);
    return b;
}

} // namespace solvanta
