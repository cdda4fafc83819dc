// Employee numbering works on the vault and lives in the data layer; this name
// is kept for the code above that includes it from here.
#pragma once

#include "data/staff/EmployeeNumbering.h"
