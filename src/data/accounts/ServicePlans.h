// Layaway plans ("Lipa Pole Pole"): goods reserved against a deposit and paid
// off in instalments, each payment a paid receipt; and the reminder texts for
// open invoices and plans.
//
// Creating, paying and cancelling a plan each commit the stock moves, the
// receipt and the plan list together, or nothing. A payment larger than what
// the plan still owes is refused with the balance in the message.
//
// In the books, each payment is held for the customer (a deposit) and the
// reserved goods stand at their cost in "Goods Reserved for Customers" until
// the plan is paid up and the goods handed over: then the plan is sold, the
// payments held paying for it and the goods' cost going to cost of goods. A
// cancelled plan puts the goods back on the shelf at that cost; what was
// paid is refunded or kept as a forfeit, as the desk is told (HeldMoney).
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/accounts/HeldMoney.h"
#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/ports/PlanPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Plans.h"

#include <vector>

namespace solvanta {

inline constexpr char kLayawayPlansPrefix[] = "layaway_plans_";

class ServicePlans : public PlanPort {
public:
    ServicePlans(const DataContext &ctx, DocumentParties &parties, ModuleStore &modules, ChartOfAccounts &chart,
                 HeldMoney &heldMoney);
    std::vector<LayawayPlan> loadLayawayPlans(const QString &tenantId);
    // Completes the plan in place (id, number, currency, total from the lines
    // when not given, due date 60 days on), takes its goods out of stock and
    // records the deposit (above 0.005) with its receipt.
    bool createLayawayPlan(const QString &tenantId, LayawayPlan &plan, const QString &depositMethod,
                           const QString &depositReference, double depositAmount, QString *error = nullptr);
    // Records one instalment on an active plan and issues its receipt (copied
    // to *receipt); the plan completes when it is paid up.
    bool payLayawayInstallment(const QString &tenantId, const QString &planId, const QString &method,
                               const QString &reference, FinancialDocument *receipt, double amount,
                               QString *error = nullptr);
    // Cancels an active plan and puts its goods back; what was paid is
    // refunded or forfeited (`heldMoney`, see HeldMoney) in the same write.
    // The payments stay listed on the plan.
    bool cancelLayawayPlan(const QString &tenantId, const QString &planId, const QString &heldMoney,
                           FinancialDocument *refund = nullptr, QString *error = nullptr);
    // Open invoices (newest first), then open plans. Reads only.
    std::vector<DebtReminder> buildDebtReminders(const QString &tenantId);

protected:
    // Moves the goods of plan lines by `sign` × qty in the caller's scope:
    // lines of unknown or untracked products are skipped; a product whose
    // stock is kept per variant moves the named variant or refuses.
    bool movePlanGoods(WriteScope &scope, const QString &tenantId, const QList<DocumentLineItem> &lines,
                       double sign, QString *error) override;
    // A paid receipt of one payment, numbered and written in the caller's scope.
    bool writePaymentReceipt(WriteScope &scope, FinancialDocument &doc, const QString &tenantId,
                             double amount, const QString &method, const QString &lineName,
                             QString *error) override;

private:
    // Prices the plan's lines at what their goods cost now and reserves them
    // at that cost (the journal that takes them off the shelf's value).
    bool reserveGoods(WriteScope &scope, const QString &tenantId, LayawayPlan &plan, QString *error);
    // A journal of the reserved goods' cost between the shelf and what is
    // reserved: `toShelf` puts them back.
    bool moveReservedCost(WriteScope &scope, const QString &tenantId, const LayawayPlan &plan, bool toShelf,
                          const QString &memo, QString *error);
    // The paid-up plan sold as its goods are handed over: the payments held
    // pay for it (the tender "Deposit") and its goods leave at their cost.
    bool handOver(WriteScope &scope, const QString &tenantId, const LayawayPlan &plan, QString *error);
    void ensureReservedAccount(const QString &tenantId);
    bool hasReservedAccount(const QString &tenantId);

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    DocumentParties &m_parties;
    ModuleStore &m_modules;
    ChartOfAccounts &m_chart;
    HeldMoney &m_heldMoney;
};

} // namespace solvanta
