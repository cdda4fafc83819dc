/*
 * Reads the till's side registers and a few settings from the vault, and saves nothing itself. The
 * list loaders differ only in record type, key prefix and label, and all go through loadList. The
 * drawer total combines one of those lists with the start of the current Z period. Budgets and
 * quotas are JSON objects held as secure values, where missing or malformed text means no entry
 * rather than an error.
 */
#include "data/TillRegisters.h"

#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

namespace {

// T fixes how the stored entries are parsed, so the prefix must belong to a list of that record
// type. The label names the list in readable words.
template <class T> std::vector<T> loadList(TillRegisters &store, const char *prefix, const QString &tenantId,
                                           const char *label)
{
    return CollectionStore::recordsOf<T>(store.readCollectionList(prefix, tenantId, label));
}

// Tries the form with milliseconds first, then the plain one. Text that fits neither gives an
// invalid time, so callers have to test isValid before comparing.
QDateTime parseIsoTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// Yields the yyyy-MM part that ends a budget key. A full yyyy-MM-dd date is cut to its first seven
// characters, and a blank month means the current one.
QString budgetMonth(const QString &month, const QDate &today)
{
    const QString trimmed = month.trimmed();
    if (trimmed.isEmpty()) return today.toString(QStringLiteral("yyyy-MM"));
    return trimmed.left(7);
}

} // namespace

std::vector<CashDrawerMovement> TillRegisters::loadCashDrawerMovements(const QString &tenantId)
{
    return loadList<CashDrawerMovement>(*this, kCashDrawerMovementsPrefix, tenantId, "cash drawer movements");
}

std::vector<ReturnableContainer> TillRegisters::loadReturnableContainers(const QString &tenantId)
{
    return loadList<ReturnableContainer>(*this, kReturnableContainersPrefix, tenantId, "returnable containers");
}

std::vector<StaffAdvance> TillRegisters::loadStaffAdvances(const QString &tenantId)
{
    return loadList<StaffAdvance>(*this, kStaffAdvancesPrefix, tenantId, "staff advances");
}

std::vector<StaffExpenseClaim> TillRegisters::loadStaffExpenseClaims(const QString &tenantId)
{
    return loadList<StaffExpenseClaim>(*this, kStaffExpenseClaimsPrefix, tenantId, "staff expense claims");
}

std::vector<BankDepositSlipRecord> TillRegisters::loadBankDepositSlips(const QString &tenantId)
{
    return loadList<BankDepositSlipRecord>(*this, kBankDepositSlipsPrefix, tenantId, "bank deposit slips");
}

std::vector<ShiftCashCount> TillRegisters::loadShiftCashCounts(const QString &tenantId)
{
    return loadList<ShiftCashCount>(*this, kShiftCashCountsPrefix, tenantId, "shift cash counts");
}

std::vector<CustomerCreditNote> TillRegisters::loadCustomerCreditNotes(const QString &tenantId)
{
    return loadList<CustomerCreditNote>(*this, kCustomerCreditNotesPrefix, tenantId, "customer credit notes");
}

// A blank customerId returns the whole ledger. Otherwise entries are kept in stored order when
// their customer_id equals the trimmed id exactly.
std::vector<CustomerWalletLedgerEntry> TillRegisters::loadCustomerWalletLedger(const QString &tenantId,
                                                                               const QString &customerId)
{
    std::vector<CustomerWalletLedgerEntry> all =
        loadList<CustomerWalletLedgerEntry>(*this, kCustomerWalletLedgerPrefix, tenantId, "wallet ledger");
    const QString wanted = customerId.trimmed();
    if (wanted.isEmpty()) return all;
    std::vector<CustomerWalletLedgerEntry> mine;
    for (CustomerWalletLedgerEntry &e : all) {
        // Entries can be moved out because the full list is discarded right after.
        if (e.customer_id == wanted) mine.push_back(std::move(e));
    }
    return mine;
}

std::vector<DeliveryDispatch> TillRegisters::loadDeliveryDispatches(const QString &tenantId)
{
    return loadList<DeliveryDispatch>(*this, kDeliveryDispatchesPrefix, tenantId, "delivery dispatches");
}

std::vector<ProductKitBundle> TillRegisters::loadProductKitBundles(const QString &tenantId)
{
    return loadList<ProductKitBundle>(*this, kProductKitBundlesPrefix, tenantId, "product kits");
}

std::vector<StockWastageEntry> TillRegisters::loadStockWastage(const QString &tenantId)
{
    return loadList<StockWastageEntry>(*this, kStockWastagePrefix, tenantId, "stock write-offs");
}

std::vector<SupplierPurchaseReturn> TillRegisters::loadSupplierPurchaseReturns(const QString &tenantId)
{
    return loadList<SupplierPurchaseReturn>(*this, kSupplierPurchaseReturnsPrefix, tenantId,
                                            "supplier purchase returns");
}

// The result is invalid when the stored start is blank or cannot be parsed; the drawer total below
// then applies no lower limit.
QDateTime TillRegisters::zPeriodStartTime(const QString &tenantId)
{
    return parseIsoTime(currentZPeriodStart(resolveTenantId(tenantId)));
}

// Cash put in minus cash taken out in the current Z period. Movements of 500 in and 120 out give
// 380, and a negative result means more left the drawer than entered it.
double TillRegisters::netCashDrawerMovementsSinceLastZ(const QString &tenantId)
{
    const QString tenant = resolveTenantId(tenantId);
    const QDateTime start = zPeriodStartTime(tenant);
    double net = 0;
    for (const CashDrawerMovement &m : loadCashDrawerMovements(tenant)) {
        const QDateTime at = parseIsoTime(m.created_at);
        // A movement stamped exactly at the period start belongs to the closed period. One whose
        // own time cannot be read is counted rather than dropped.
        if (start.isValid() && at.isValid() && at <= start) continue;
        // Every type other than "cash_in" is subtracted, so a new kind of incoming movement has to
        // be added here.
        net += m.movement_type == QLatin1String("cash_in") ? m.amount : -m.amount;
    }
    return net;
}

QMap<QString, double> TillRegisters::loadMonthlyBudgets(const QString &tenantId, const QString &month)
{
    const QString tenant = resolveTenantId(tenantId);
    QMap<QString, double> budgets;
    // Lays one stored object over the budgets gathered so far. If the text is not a JSON object
    // they stay as they are.
    auto overlay = [&](const QString &key) {
        const QString text = readSecureValue(key);
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject()) return;
        const QJsonObject map = doc.object();
        // A value that is not a number becomes 0 and still replaces an earlier figure for that
        // category.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            budgets.insert(it.key(), it.value().isDouble() ? it.value().toDouble() : 0.0);
    };
    // The defaults must go first, since insert replaces. Defaults of rent 100 and fuel 20 with a
    // month entry of rent 150 give rent 150 and fuel 20.
    overlay(QStringLiteral("monthly_budgets_default_") + tenant);
    overlay(QStringLiteral("monthly_budgets_") + tenant + QLatin1Char('_') + budgetMonth(month, today()));
    return budgets;
}

double TillRegisters::staffSalesQuotaTarget(const QString &tenantId, const QString &staffId, const QString &month,
                                            double *bonusPct)
{
    // Cleared before the early returns, so the caller's variable is defined even when no quota is
    // found.
    if (bonusPct) *bonusPct = 0;
    const QString tenant = resolveTenantId(tenantId);
    const QJsonDocument doc =
        QJsonDocument::fromJson(readSecureValue(QStringLiteral("staff_sales_quotas_") + tenant).toUtf8());
    if (!doc.isObject()) return 0;
    // Unlike the budgets, a blank month is not replaced by the current one and a longer date is
    // not shortened; the caller must pass the month just as the quota was stored.
    const QString key = month.trimmed() + QLatin1Char(':') + staffId.trimmed();
    const QJsonObject quotas = doc.object();
    if (!quotas.contains(key)) return 0;
    const QJsonObject entry = quotas.value(key).toObject();
    if (bonusPct) *bonusPct = entry.value(QLatin1String("accelerator_bonus_pct")).toDouble();
    return entry.value(QLatin1String("target_revenue")).toDouble();
}

} // namespace solvanta
