// Layaway plans ("Lipa Pole Pole"): goods reserved against a deposit and paid
// off in instalments, each payment a paid receipt; and the reminder texts for
// open invoices and plans.
//
// Creating, paying and cancelling a plan each commit the stock moves, the
// receipt and the plan list together, or nothing. A payment larger than what
// the plan still owes is refused with the balance in the message.
#pragma once

#include "data/accounts/DocumentParties.h"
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
    ServicePlans(const DataContext &ctx, DocumentParties &parties);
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
    // Cancels an active plan and puts its goods back; payments stay recorded.
    bool cancelLayawayPlan(const QString &tenantId, const QString &planId, QString *error = nullptr);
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
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    DocumentParties &m_parties;
};

} // namespace solvanta
