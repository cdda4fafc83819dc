#pragma once

// The four figures at the head of the accounting page, with the chart they
// were computed from (each account's live balance in `balance` and
// `reconciled_balance`), so the page reads its books once per refresh.

#include "records/LedgerAccounts.h"

#include <vector>

namespace solvanta {

struct AccountingFigures {
    double monthlyExpenses = 0; // pre-tax, records dated in the current month the books post as expenses
    double unpaidBills = 0;     // what is still owed on open records
    double liquidCash = 0;      // live balances of the cash, bank and mobile-money accounts
    double inputVat = 0;        // tax on every record, whatever its date
    std::vector<LedgerAccount> balances;
};

} // namespace solvanta
