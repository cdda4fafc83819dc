// What another domain may ask of the chart of accounts: that the default
// accounts exist before it posts to them. ChartOfAccounts implements it.
#pragma once

#include "records/LedgerAccounts.h"

#include <QString>

namespace solvanta {

class ChartPort {
public:
    virtual ~ChartPort() = default;
    virtual void ensureDefaultChartOfAccounts(const QString &tenantId) = 0;
};

} // namespace solvanta
