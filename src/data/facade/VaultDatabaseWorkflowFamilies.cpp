/*
 * Loads stored lists of three record types for a tenant through one template, so that the loaders
 * differ only in their type. The type picks the collection rules, and the shared collection store
 * does the reading. These are reads, so no write guard is asked.
 */
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/desks/DeskStoredLists.h"
#include "data/workflows/WorkflowFamilies.h"

namespace solvanta {

namespace {

// T appears only in the return type of the signature, so it cannot be deduced and each caller
// names it.
template <class T> std::vector<T> loadWorkflowFamily(CollectionStore &store, const QString &tenantId)
{
    return store.loadCollection(industryCollectionRules<T>(), tenantId);
}

} // namespace

std::vector<DeferredRevenueSchedule> VaultDatabase::loadDeferredRevenueSchedules(const QString &tenantId)
{
    return loadWorkflowFamily<DeferredRevenueSchedule>(m_domains->collections, tenantId);
}

std::vector<BusinessLoanFacility> VaultDatabase::loadBusinessLoanFacilities(const QString &tenantId)
{
    return loadWorkflowFamily<BusinessLoanFacility>(m_domains->collections, tenantId);
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<OutgrowerProduceDelivery>(industryCollection<OutgrowerProduceDelivery>.prefix,
                                                     industryCollection<OutgrowerProduceDelivery>.label));

std::vector<OutgrowerProduceDelivery> VaultDatabase::loadOutgrowerProduceDeliveries(const QString &tenantId)
{
    return loadWorkflowFamily<OutgrowerProduceDelivery>(m_domains->collections, tenantId);
}

} // namespace solvanta
