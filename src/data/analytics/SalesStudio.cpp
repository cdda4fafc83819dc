// The studio's reading of the sales apart from the vault's thread.
#include "data/analytics/SalesAnalytics.h"
#include "data/analytics/SalesTallies.h"

#include "vault/ReadFaults.h"

#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

SalesStudioInputs SalesAnalytics::salesStudioInputs(const QString &tenantId, int minIdleDays)
{
    SalesStudioInputs in;
    in.tenant = m_store.resolveTenantId(tenantId);
    in.minIdleDays = minIdleDays;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return in;
    // The stamps first: a change while the lists are read makes the
    // reading look older than it is, never newer.
    in.sources = salesSourceStamps();
    in.today = m_core.clock().today();
    in.categories = m_inventoryCategories.listInventoryCategories(in.tenant);
    in.products = m_catalogue.listInventoryItems(in.tenant, false);
    in.members = m_staffDirectory.listStaffMembers(in.tenant);
    return in;
}

bool SalesAnalytics::readSalesStudio(const SalesStudioInputs &inputs, SalesStudioFigures *out,
                                     const std::function<bool()> &goOn)
{
    if (!out) return false;
    // The dead stock follows the active products, as the vault's list of them gives them.
    std::vector<InventoryItem> active;
    std::copy_if(inputs.products.cbegin(), inputs.products.cend(), std::back_inserter(active),
                 [](const InventoryItem &item) { return item.is_active; });
    SalesPass pass{inputs.tenant, {}, MarginTally(inputs.categories, inputs.products), StaffTally(inputs.members),
                   LastSaleTally(std::move(active))};
    // A list that cannot read comes back short: a failed step anywhere fails
    // the whole reading rather than show figures short of some sales.
    const quint64 faultsBefore = failedSqlStepsOnThisThread();
    if (!tallySales(pass, goOn) || failedSqlStepsOnThisThread() != faultsBefore) return false;
    out->margins = pass.margins.report();
    out->staff = pass.staff.report();
    out->deadStock = pass.lastSales.report(inputs.today, inputs.minIdleDays);
    return true;
}

bool SalesAnalytics::salesStudioCurrent(const QString &tenantId, int minIdleDays, const SalesStudioMoment &moment)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen() || tenant.isEmpty() || tenant != moment.tenant || minIdleDays != moment.minIdleDays ||
        m_core.clock().today() != moment.today)
        return false;
    // A stamp read inside an open transaction is never equal to another.
    return !moment.sources.empty() && salesSourceStamps() == moment.sources;
}

} // namespace solvanta
