// The facade's forwarders for the studio's reading on a worker thread.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/analytics/SalesStudio.h"
#include "vault/ReadConnection.h"

namespace solvanta {

// The inputs are gathered from the same salesAnalytics domain that readSalesStudio later hands
// them back to, so a caller gets them here first and then passes them on.
SalesStudioInputs VaultDatabase::salesStudioInputs(const QString &tenantId, int minIdleDays)
{
    return m_domains->salesAnalytics.salesStudioInputs(tenantId, minIdleDays);
}

bool VaultDatabase::readSalesStudio(ReadConnection &reader, const SalesStudioInputs &inputs,
                                    SalesStudioFigures *out, const std::function<bool()> &goOn)
{
    // A refusal comes back before *out is touched: the reader has to belong to this very vault and
    // already be inside a transaction, and the inputs must name a tenant.
    if (!out || reader.core() != this || !reader.inTransaction() || inputs.tenant.isEmpty()) return false;
    // Declared as a named local so that it lasts until the read below has returned.
    ReadConnection::OnThisThread readingThere(reader);
    return m_domains->salesAnalytics.readSalesStudio(inputs, out, goOn);
}

bool VaultDatabase::salesStudioCurrent(const QString &tenantId, int minIdleDays, const SalesStudioMoment &moment)
{
    return m_domains->salesAnalytics.salesStudioCurrent(tenantId, minIdleDays, moment);
}

} // namespace solvanta
