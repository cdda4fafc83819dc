/*
 * Plans staff money around payroll, with each save made as one write. Advance recovery reads the
 * register, spreads the deducted amount over the member's active advances and writes the whole
 * list back, using the same instalment rule as the figure payroll asks for beforehand. Quotas and
 * budgets are JSON maps in which a save replaces a single key and carries the other entries over.
 * Claims go through the shared record store and enter as "submitted".
 */
#include "data/modules/StaffPlans.h"

#include "records/CashModules.h"
#include "records/PayMonth.h"

#include <algorithm>

namespace solvanta {

StaffPlans::StaffPlans(const DataContext &ctx) : m_core(ctx.core), m_store(ctx.collections) {}

namespace {

// No number format is given because this class adds no advances; it just reads them and updates
// their recovery.
constexpr CollectionRules<StaffAdvance> kAdvances{.prefix = kStaffAdvancesPrefix, .label = "staff advances"};

constexpr CollectionRules<StaffExpenseClaim> kClaims{.prefix = kStaffExpenseClaimsPrefix,
                                                     .label = "expense claims",
                                                     .reference = &StaffExpenseClaim::claim_number,
                                                     .referenceFormat = "CLM-%1",
                                                     .currency = &StaffExpenseClaim::currency,
                                                     .createdAt = &StaffExpenseClaim::created_at,
                                                     .createOnly = true};

double outstanding(const StaffAdvance &a)
{
    return a.principal_amount - a.amount_recovered;
}

// With 5000 owed and an instalment of 2000 this gives 2000; with 1200 owed it gives 1200; with no
// instalment set, the full 5000. A balance of half a cent or less asks for nothing.
double instalmentDue(const StaffAdvance &a)
{
    const double owed = outstanding(a);
    if (owed <= 0.005) return 0;
    return a.monthly_installment > 0.005 ? std::min(owed, a.monthly_installment) : owed;
}

bool activeAdvanceOf(const StaffAdvance &a, const QString &staffId)
{
    return a.staff_id == staffId && a.status == QLatin1String("active");
}

} // namespace

// Uses the same instalmentDue as applyStaffAdvanceRecovery, so handing this sum back there
// recovers one instalment from each active advance, as long as the register has not changed in
// between.
double StaffPlans::computeStaffAdvanceDeduction(const QString &tenantId, const QString &staffId)
{
    double due = 0;
    for (const StaffAdvance &a : m_store.loadCollection(kAdvances, tenantId))
        if (activeAdvanceOf(a, staffId)) due += instalmentDue(a);
    return due;
}

// The result has three meanings a caller must keep apart: -1 is a failure with nothing saved, 0
// means there was nothing to recover, and a positive figure is what was taken, which can be less
// than the amount passed in.
double StaffPlans::applyStaffAdvanceRecovery(const QString &tenantId, const QString &staffId, double amount,
                                             QString *error)
{
    if (amount <= 0.005 || staffId.trimmed().isEmpty()) return 0;
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was recovered."))) return -1;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kAdvances.prefix, tenant, kAdvances.label);
    // An unreadable register must stop here: treating it as empty would write an empty list over
    // the advances.
    if (!loaded.readable) {
        if (error) *error = CollectionStore::unreadableMessage(loaded);
        return -1;
    }
    std::vector<StaffAdvance> advances = CollectionStore::recordsOf<StaffAdvance>(loaded);
    double remaining = amount;
    double applied = 0;
    // Oldest first: the list reads newest first.
    for (auto it = advances.rbegin(); it != advances.rend() && remaining > 0.005; ++it) {
        StaffAdvance &a = *it;
        // An advance still marked active but with nothing owed is passed over, so it uses up none
        // of the amount.
        if (!activeAdvanceOf(a, staffId) || outstanding(a) <= 0.005) continue;
        // With 3000 deducted and instalments of 2000 and 1500, the older advance gets 2000 and the
        // newer one the remaining 1000.
        const double part = std::min(instalmentDue(a), remaining);
        a.amount_recovered += part;
        // A rest of up to a cent is closed so that rounding cannot keep an advance active: 100
        // with 99.995 recovered is set to 100 and settled. The amount reported as applied does not
        // include that rest.
        if (outstanding(a) <= 0.01) {
            a.amount_recovered = a.principal_amount;
            a.status = QStringLiteral("settled");
        }
        remaining -= part;
        applied += part;
    }
    // Nothing was recovered, so the scope is left without a write or a commit.
    if (applied <= 0.005) return 0;
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(advances), error)) return -1;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The advance recovery could not be saved to the vault.")))
        return -1;
    return applied;
}

bool StaffPlans::submitStaffExpenseClaim(const QString &tenantId, StaffExpenseClaim &claim, QString *error)
{
    // Written as a negated comparison so that NaN is refused too; a test for "0 or less" would let
    // it through.
    if (claim.staff_name.trimmed().isEmpty() || !(claim.amount > 0)) {
        if (error) *error = QStringLiteral("Enter the staff member and an amount above 0.");
        return false;
    }
    StaffExpenseClaim c = claim;
    if (c.expense_account_code.trimmed().isEmpty()) c.expense_account_code = QStringLiteral("6300");
    // Status and reimbursement fields are reset whatever the caller filled in, so a new claim
    // cannot enter the list as already paid.
    c.status = QStringLiteral("submitted");
    c.payment_method.clear();
    c.expense_ref_number.clear();
    c.reimbursed_at.clear();
    if (!m_store.saveCollectionRecord(kClaims, tenantId, c, error)) return false;
    claim = c;
    return true;
}

bool StaffPlans::saveStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                     double targetRevenue, double acceleratorBonusPct, QString *error)
{
    const QString staff = staffId.trimmed();
    const QString period = month.trimmed();
    // A blank member or month counts as nothing to do, not as an error, so true does not prove
    // that a quota was stored.
    if (staff.isEmpty() || period.isEmpty()) return true;
    // A quota under any other key would never be found by the month's progress.
    if (!isPayMonth(period)) {
        if (error) *error = payMonthRefusal();
        return false;
    }
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the quota was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kSalesQuotasPrefix, tenantId, "sales quotas");
    QJsonObject map = loaded.map;
    // One map holds all members and months, so the key joins both, as in "2025-03:" followed by
    // the staff id. Saving the same pair again replaces its entry. A bonus of 80 is stored as 50,
    // and a negative target as 0.
    map.insert(period + u':' + staff,
               QJsonObject{{QStringLiteral("target_revenue"), targetRevenue > 0 ? targetRevenue : 0.0},
                           {QStringLiteral("accelerator_bonus_pct"),
                            acceleratorBonusPct > 0 ? std::min(acceleratorBonusPct, 50.0) : 0.0}});
    if (!m_store.writeCollectionMap(scope, loaded, map, error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The quota could not be saved to the vault."));
}

bool StaffPlans::saveMonthlyBudget(const QString &tenantId, const QString &month, const QString &accountCode,
                                   bool asDefault, double amount, QString *error)
{
    const QString code = accountCode.trimmed();
    if (code.isEmpty()) return true;
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QString trimmed = month.trimmed();
    // Keeping seven characters cuts a full date down to its month: "2025-03-14" becomes "2025-03".
    // A blank month means the current one.
    const QString period =
        trimmed.isEmpty() ? m_core.today().toString(QStringLiteral("yyyy-MM")) : trimmed.left(7);
    const double value = amount > 0 ? amount : 0.0;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the budget was not saved."))) return false;
    // The month's budgets live under the tenant id followed by the month.
    const ScopedCollection monthly =
        m_store.readCollectionMap(scope, kMonthlyBudgetsPrefix, tenant + u'_' + period, "monthly budgets");
    QJsonObject map = monthly.map;
    map.insert(code, value);
    if (!m_store.writeCollectionMap(scope, monthly, map, error)) return false;
    if (asDefault) {
        const ScopedCollection defaults =
            m_store.readCollectionMap(scope, kDefaultBudgetsPrefix, tenant, "default budgets");
        QJsonObject fallback = defaults.map;
        fallback.insert(code, value);
        // Returning here leaves the month's budget uncommitted as well, so the month and the
        // default cannot drift apart through a half-finished save.
        if (!m_store.writeCollectionMap(scope, defaults, fallback, error)) return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The budget could not be saved to the vault."));
}

} // namespace solvanta
