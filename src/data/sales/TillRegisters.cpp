// The cash registers, the drawer figure and the budget maps; the sales and
// stock registers load in TillRegisterLists.cpp (each file compiles only the
// record tables it reads).
#include "data/sales/TillRegisters.h"

#include "records/CashModules.h"
#include "records/FinanceModules.h"

#include <QDate>
#include <QDateTime>
#include <QMutexLocker>

namespace solvanta {

// The members are references, so the vault core, the collection store and the period port must
// outlive this object.
TillRegisters::TillRegisters(const DataContext &ctx, ZPeriodPort &zPeriodPort)
    : m_core(ctx.core), m_store(ctx.collections), m_zPeriodPort(zPeriodPort)
{
}

namespace {

// Tries the form with milliseconds first, then plain ISO. Text that fits neither, empty text
// included, gives an invalid QDateTime, which callers must test before comparing.
QDateTime parseIsoTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// "2024-03-15" becomes "2024-03". The text is only cut, not checked to be a month, so other text
// simply names a key under which no budgets may be stored.
QString budgetMonth(const QString &month, const QDate &today)
{
    const QString trimmed = month.trimmed();
    if (trimmed.isEmpty()) return today.toString(QStringLiteral("yyyy-MM"));
    return trimmed.left(7);
}

} // namespace

std::vector<CashDrawerMovement> TillRegisters::loadCashDrawerMovements(const QString &tenantId)
{
    return m_store.loadCollection<CashDrawerMovement>(kCashDrawerMovementsPrefix, tenantId,
                                                      "cash drawer movements");
}

std::vector<StaffAdvance> TillRegisters::loadStaffAdvances(const QString &tenantId)
{
    return m_store.loadCollection<StaffAdvance>(kStaffAdvancesPrefix, tenantId, "staff advances");
}

std::vector<StaffExpenseClaim> TillRegisters::loadStaffExpenseClaims(const QString &tenantId)
{
    return m_store.loadCollection<StaffExpenseClaim>(kStaffExpenseClaimsPrefix, tenantId,
                                                     "staff expense claims");
}

std::vector<BankDepositSlipRecord> TillRegisters::loadBankDepositSlips(const QString &tenantId)
{
    return m_store.loadCollection<BankDepositSlipRecord>(kBankDepositSlipsPrefix, tenantId,
                                                         "bank deposit slips");
}

std::vector<ShiftCashCount> TillRegisters::loadShiftCashCounts(const QString &tenantId)
{
    return m_store.loadCollection<ShiftCashCount>(kShiftCashCountsPrefix, tenantId, "shift cash counts");
}

QDateTime TillRegisters::zPeriodStartTime(const QString &tenantId)
{
    return parseIsoTime(m_zPeriodPort.currentZPeriodStart(m_store.resolveTenantId(tenantId)));
}

double TillRegisters::netCashDrawerMovementsSinceLastZ(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Start and movements are read for the same resolved tenant, so an empty or short form of the
    // id cannot mix two tenants' figures.
    const QDateTime start = zPeriodStartTime(tenant);
    double net = 0;
    for (const CashDrawerMovement &m : loadCashDrawerMovements(tenant)) {
        const QDateTime at = parseIsoTime(m.created_at);
        // A movement stamped exactly at the start belongs to the period before. When either time
        // cannot be parsed the movement is counted, so without a valid start the result covers the
        // whole register.
        if (start.isValid() && at.isValid() && at <= start) continue;
        // After the start, a "cash_in" of 500 and a movement of another type of 200 leave 300.
        // Amounts are taken as stored, and the type alone gives the sign.
        net += m.movement_type == QLatin1String("cash_in") ? m.amount : -m.amount;
    }
    return net;
}

QMap<QString, double> TillRegisters::loadMonthlyBudgets(const QString &tenantId, const QString &month)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMap<QString, double> budgets;
    // Anything that is not a readable JSON object adds nothing.
    auto overlay = [&](const char *prefix, const QString &under, const char *label) {
        // A value that is not a number is entered as 0, and in the month's map that 0 replaces the
        // default.
        const QJsonObject map = m_store.readCollectionMap(prefix, under, label).map;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            budgets.insert(it.key(), it.value().isDouble() ? it.value().toDouble() : 0.0);
    };
    // The defaults must go in first, because insert replaces an existing key: a default of 500
    // with 800 for the month gives 800, and an account that only one map holds keeps that amount.
    overlay(kDefaultBudgetsPrefix, tenant, "default budgets");
    // The month's budgets live under the tenant id followed by the month.
    overlay(kMonthlyBudgetsPrefix, tenant + QLatin1Char('_') + budgetMonth(month, m_core.today()),
            "monthly budgets");
    return budgets;
}

double TillRegisters::loadStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                          double *bonusPct)
{
    // Cleared before anything is read, so the early return for a missing quota cannot leave the
    // caller's old percentage standing.
    if (bonusPct) *bonusPct = 0;
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QJsonObject quotas = m_store.readCollectionMap(kSalesQuotasPrefix, tenant, "sales quotas").map;
    // Builds keys such as "2024-03:s1". Unlike budgetMonth, the month is neither cut nor
    // defaulted, so callers must pass it as "yyyy-MM".
    const QString key = month.trimmed() + QLatin1Char(':') + staffId.trimmed();
    if (!quotas.contains(key)) return 0;
    const QJsonObject entry = quotas.value(key).toObject();
    if (bonusPct) *bonusPct = entry.value(QLatin1String("accelerator_bonus_pct")).toDouble();
    return entry.value(QLatin1String("target_revenue")).toDouble();
}

} // namespace solvanta
