// What another domain may ask of the chart of accounts: that the default
// accounts exist before it posts to them. ChartOfAccounts implements it.
#pragma once

#include "records/LedgerAccounts.h"
#include "vault/WriteScope.h"

#include <QString>

namespace solvanta {

class ChartPort {
public:
    virtual ~ChartPort() = default;
    virtual void ensureDefaultChartOfAccounts(const QString &tenantId) = 0;
    // Adds one account of the chart when its code is not there yet.
    virtual bool ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                                     const QString &accountType, const QString &subType, const QString &currency,
                                     QString *error = nullptr) = 0;
    // The same inside the caller's write: the account is made with the
    // operation that first posts to it, or not at all.
    virtual bool ensureLedgerAccountIn(WriteScope &scope, const QString &tenantId, const QString &code,
                                       const QString &name, const QString &accountType, const QString &subType) = 0;
};

} // namespace solvanta
