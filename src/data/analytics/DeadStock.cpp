// Dead stock and the picking slip's walking order.
#include "data/analytics/SalesAnalytics.h"
#include "data/analytics/SalesTallies.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

std::vector<ProductSalesPerformance> SalesAnalytics::computeProductSalesPerformance(const QString &tenantId,
                                                                                    int minIdleDays)
{
    // Last sale per product: the UTC date of the newest receipt or invoice
    // naming it, from the reading of the sales the margins share.
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    return salesPass(tenant).lastSales.report(m_core.clock().today(), minIdleDays);
}

std::vector<PickListLine> SalesAnalytics::sortPickListByBin(const std::vector<PickListLine> &lines)
{
    std::vector<PickListLine> sorted = lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const PickListLine &a, const PickListLine &b) { return binPickOrderLess(a, b); });
    return sorted;
}

} // namespace solvanta
