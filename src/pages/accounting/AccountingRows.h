// The rows of the accounting tables, made from the records once per read:
// the cells as the page shows them, the text a search looks in, the keys the
// filters compare and the row's buttons.
#pragma once

#include "pages/accounting/AccountingTableModel.h"
#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"

namespace solvanta {

// "KES 12,500.00": the currency, a blank and the amount in the English locale.
QString accountingMoney(const QString &currency, double amount);
// What is still owed on a record: 0 for "paid" and "void", else what the
// total exceeds the amount paid by.
double billBalanceDue(const ExpenseBill &bill);

// The long lists' rows carry their keys only; their cells are made when shown.
AccountingRow expenseBillRow(const ExpenseBill &bill, int source, bool canEdit);
// Whether the row made from `was` still holds for `now`: its search text,
// filter keys and buttons come out the same.
bool expenseBillRowHolds(const ExpenseBill &was, const ExpenseBill &now);
AccountingCell expenseBillCell(const ExpenseBill &bill, int column, const QString &currency);
AccountingRow supplierRow(const Vendor &supplier, int source, bool canBill, bool canEdit);
AccountingCell supplierCell(const Vendor &supplier, double payable, int column, const QString &currency);
AccountingRow chartRow(const LedgerAccount &account, int source, const QString &currency);
AccountingRow journalRow(const JournalEntry &entry, int source, const QString &currency);
// The reconciliation table's rows carry only their record's place.
AccountingCell reconciliationCell(const ExpenseBill &bill, int column, const QString &currency);
// A journal's row there: `moved` is what it moved on the account, in (above
// 0) or out.
AccountingCell reconciliationJournalCell(const JournalEntry &entry, double moved, int column,
                                         const QString &currency);

} // namespace solvanta
