// The statutory side of payroll: each payment's breakdown (the map
// "payroll_statutory_meta_" + tenant id, keyed by payment id), a month's
// totals over the payments, and the monthly remittances to the authorities
// ("statutory_remittances_" + tenant id). The employer's share is booked
// with each payment (Dr the payroll expense / Cr the payroll liability), so a
// remittance settles the liability for what was withheld from staff and for
// that share, in one journal; only a share of a payment stored before it was
// so booked is still expensed at remittance. Each amount is booked once, with
// the remittance and its audit line in one transaction; a month is remitted
// once.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/ExpenseBills.h"
#include "data/modules/ModuleStore.h"
#include "data/staff/Payroll.h"
#include "data/store/DataContext.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/P9TaxCard.h"

#include <vector>

namespace solvanta {

inline constexpr char kPayrollStatutoryMetaPrefix[] = "payroll_statutory_meta_";
inline constexpr char kStatutoryRemittancesPrefix[] = "statutory_remittances_";
inline constexpr char kPayrollStatutoryMetaLabel[] = "payroll statutory records";

class StatutoryRemittances {
public:
    StatutoryRemittances(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ExpenseBills &expenseBills,
                         ModuleStore &moduleStore, Payroll &payroll);
    // Stores (replaces) the breakdown of one payment; nothing for an empty id.
    bool savePayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                  const StatutoryPayrollBreakdown &breakdown, QString *error = nullptr);
    // The same within the payment's own write, naming the journal that
    // booked the payment's employer share (empty: none was booked).
    bool writePayrollStatutoryMeta(WriteScope &scope, const QString &tenantId, const QString &paymentId,
                                   const StatutoryPayrollBreakdown &breakdown, const QString &employerShareJournal,
                                   QString *error);
    bool loadPayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                  StatutoryPayrollBreakdown *breakdown = nullptr);
    // Every payment of the month ("yyyy-MM"; all when empty), with its stored
    // breakdown or one computed under KE_STATUTORY.
    StatutoryRemittanceSummary computeStatutoryRemittanceSummary(const QString &tenantId,
                                                                 const QString &month);
    // A member's annual P9A card: each of the member's payments whose pay
    // month starts with `year` (all when empty), newest first, with its
    // breakdown as the month's summary reads it, and the year's totals.
    P9TaxCard computeP9TaxCard(const QString &tenantId, const QString &staffMemberId, const QString &year);

    std::vector<StatutoryRemittance> loadStatutoryRemittances(const QString &tenantId);
    // Records the month's remittance (PAY-REM-nnnn). Totals left at 0 come
    // from the month's summary; totals given must add up. Refuses a month
    // already remitted and one with nothing withheld.
    bool recordStatutoryRemittance(const QString &tenantId, StatutoryRemittance &remittance,
                                   ExpenseBill *employerBill = nullptr, QString *error = nullptr);

private:
    // The breakdown stored with a payment, or its Kenyan statutory figures
    // with no manual deductions when none was stored.
    static StatutoryPayrollBreakdown storedBreakdown(const StoredCollection &meta, const PayrollPayment &payment);

    VaultCore &m_core;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    ExpenseBills &m_expenseBills;
    ModuleStore &m_moduleStore;
    Payroll &m_payroll;
};

} // namespace solvanta
