// The facade's forwarders to the domains of the whole business.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

bool VaultDatabase::resetTenantData(const QString &tenantId, const QString &scope, QString *error)
{
    if (!m_domains->gate.allows(guards::business, tenantId, error)) return false;
    return m_domains->tenantReset.resetTenantData(tenantId, scope, error);
}

bool VaultDatabase::wipeTenantTables(const QString &tenantId)
{
    return m_domains->tenantReset.wipeTenantTables(tenantId);
}

} // namespace solvanta
