// What another domain may ask of the expense and bill register: the bills of a
// kind, and a bill filled in and written in the caller's own write scope.
// ExpenseBills implements it.
#pragma once

#include "records/Accounting.h"

#include <QString>

#include <vector>

namespace solvanta {

class WriteScope;

class ExpensePort {
public:
    virtual ~ExpensePort() = default;
    virtual std::vector<ExpenseBill> listExpenseBills(const QString &tenantId, const QString &recordType) = 0;

    virtual void prepareExpenseBill(ExpenseBill &record) = 0;
    virtual bool writeExpenseBillRow(WriteScope &scope, const ExpenseBill &record, bool enqueue,
                                     QString *error) = 0;
};

} // namespace solvanta
