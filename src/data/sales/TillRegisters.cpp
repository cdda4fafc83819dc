// The cash registers, the drawer figure and the budget maps; the sales and
// stock registers load in TillRegisterLists.cpp (each file compiles only the
// record tables it reads).
#include "data/sales/TillRegisters.h"

#include "records/CashModules.h"
#include "records/FinanceModules.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

TillRegisters::TillRegisters(const DataContext &ctx, ZPeriodPort &zPeriodPort)
    : m_core(ctx.core), m_store(ctx.collections), m_zPeriodPort(zPeriodPort)
{
}

namespace {

template <class T>
std::vector<T> loadList(CollectionStore &store, const char *prefix, const QString &tenantId,
                        const char *label)
{
    return CollectionStore::recordsOf<T>(store.readCollectionList(prefix, tenantId, label));
}

QDateTime parseIsoTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QString budgetMonth(const QString &month, const QDate &today)
{
    const QString trimmed = month.trimmed();
    if (trimmed.isEmpty()) return today.toString(QStringLiteral("yyyy-MM"));
    return trimmed.left(7);
}

} // namespace

std::vector<CashDrawerMovement> TillRegisters::loadCashDrawerMovements(const QString &tenantId)
{
    return loadList<CashDrawerMovement>(m_store, kCashDrawerMovementsPrefix, tenantId,
                                        "cash drawer movements");
}

std::vector<StaffAdvance> TillRegisters::loadStaffAdvances(const QString &tenantId)
{
    return loadList<StaffAdvance>(m_store, kStaffAdvancesPrefix, tenantId, "staff advances");
}

std::vector<StaffExpenseClaim> TillRegisters::loadStaffExpenseClaims(const QString &tenantId)
{
    return loadList<StaffExpenseClaim>(m_store, kStaffExpenseClaimsPrefix, tenantId, "staff expense claims");
}

std::vector<BankDepositSlipRecord> TillRegisters::loadBankDepositSlips(const QString &tenantId)
{
    return loadList<BankDepositSlipRecord>(m_store, kBankDepositSlipsPrefix, tenantId, "bank deposit slips");
}

std::vector<ShiftCashCount> TillRegisters::loadShiftCashCounts(const QString &tenantId)
{
    return loadList<ShiftCashCount>(m_store, kShiftCashCountsPrefix, tenantId, "shift cash counts");
}

QDateTime TillRegisters::zPeriodStartTime(const QString &tenantId)
{
    return parseIsoTime(m_zPeriodPort.currentZPeriodStart(m_store.resolveTenantId(tenantId)));
}

double TillRegisters::netCashDrawerMovementsSinceLastZ(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QDateTime start = zPeriodStartTime(tenant);
    double net = 0;
    for (const CashDrawerMovement &m : loadCashDrawerMovements(tenant)) {
        const QDateTime at = parseIsoTime(m.created_at);
        if (start.isValid() && at.isValid() && at <= start) continue;
        net += m.movement_type == QLatin1String("cash_in") ? m.amount : -m.amount;
    }
    return net;
}

QMap<QString, double> TillRegisters::loadMonthlyBudgets(const QString &tenantId, const QString &month)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMap<QString, double> budgets;
    auto overlay = [&](const QString &key) {
        const QString text = m_core.readSecureValue(key);
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject()) return;
        const QJsonObject map = doc.object();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            budgets.insert(it.key(), it.value().isDouble() ? it.value().toDouble() : 0.0);
    };
    overlay(QStringLiteral("monthly_budgets_default_") + tenant);
    overlay(QStringLiteral("monthly_budgets_") + tenant + QLatin1Char('_') +
            budgetMonth(month, m_core.today()));
    return budgets;
}

double TillRegisters::loadStaffSalesQuota(const QString &tenantId, const QString &staffId, const QString &month,
                                          double *bonusPct)
{
    if (bonusPct) *bonusPct = 0;
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QJsonDocument doc = QJsonDocument::fromJson(
        m_core.readSecureValue(QStringLiteral("staff_sales_quotas_") + tenant).toUtf8());
    if (!doc.isObject()) return 0;
    const QString key = month.trimmed() + QLatin1Char(':') + staffId.trimmed();
    const QJsonObject quotas = doc.object();
    if (!quotas.contains(key)) return 0;
    const QJsonObject entry = quotas.value(key).toObject();
    if (bonusPct) *bonusPct = entry.value(QLatin1String("accelerator_bonus_pct")).toDouble();
    return entry.value(QLatin1String("target_revenue")).toDouble();
}

} // namespace solvanta
