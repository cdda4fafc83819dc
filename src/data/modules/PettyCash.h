// The petty cash box on the imprest system: a float up to a ceiling
// ("petty_cash_ceiling_" + tenant id), the float itself
// ("petty_cash_balance_"), and the vouchers ("petty_cash_vouchers_"): payouts
// booked as paid expenses and top-ups back to the ceiling booked by journal.
// The float, the voucher and its booking commit together.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/CashModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kPettyCashCeilingPrefix[] = "petty_cash_ceiling_";
inline constexpr char kPettyCashBalancePrefix[] = "petty_cash_balance_";
inline constexpr char kPettyCashVouchersPrefix[] = "petty_cash_vouchers_";

class PettyCash {
public:
    PettyCash(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ExpenseBills &expenseBills,
              ModuleStore &moduleStore);
    // 20000 until set; never below 1000.
    double pettyCashCeiling(const QString &tenantId);
    bool setPettyCashCeiling(const QString &tenantId, double amount, QString *error = nullptr);
    // The float; a new box starts full.
    double pettyCashBalance(const QString &tenantId);
    std::vector<PettyCashVoucher> loadPettyCashVouchers(const QString &tenantId);
    // Pays out of the box (PCV-nnnn) as a paid expense.
    bool issuePettyCashVoucher(const QString &tenantId, PettyCashVoucher &voucher,
                               ExpenseBill *bill = nullptr, QString *error = nullptr);
    // Tops the box up to the ceiling from "1010" (bank, also when empty) or
    // "1020" (M-Pesa), with its journal.
    bool replenishPettyCashImprest(const QString &tenantId, const QString &fundingAccountCode,
                                   PettyCashVoucher *voucher = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ExpenseBills &m_expenseBills;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
