// One employee's monthly pay under a statutory regime: "KE_STATUTORY" (NSSF,
// SHIF, housing levy and banded PAYE after personal relief), "FLAT_10" (10 %
// withholding) or "NONE". A pure function: no settings, no vault.
#pragma once

#include "records/CashModules.h"

#include <QString>

namespace solvanta {

StatutoryPayrollBreakdown computeStatutoryPayroll(const QString &regime, double basicSalary,
                                                  double allowances, double manualDeductions);

} // namespace solvanta
