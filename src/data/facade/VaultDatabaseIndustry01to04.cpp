// The facade's forwarders to the industry loaders of groups 01 to 04.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"
#include "records/industry/IndustryGroup03.h"
#include "records/industry/IndustryGroup04.h"

namespace solvanta {

// Generates the VaultDatabase loaders of four industry groups from one macro, whose second
// argument names both the facade method and the industryCollections method that it calls with the
// tenant id.
#define SOLVANTA_FORWARD_INDUSTRY_LOADER(T, load)                                                            \
    std::vector<T> VaultDatabase::load(const QString &tenantId)                                              \
    {                                                                                                        \
        return m_domains->industryCollections.load(tenantId);                                                \
    }

// A loader name listed in a group must exist on VaultDatabase and on industryCollections, or its
// expansion fails to compile.
SOLVANTA_INDUSTRY_GROUP_01(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_02(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_03(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_04(SOLVANTA_FORWARD_INDUSTRY_LOADER)

void VaultDatabase::chamaWelfareTotals(const QString &tenantId, double *poolCash, double *outstandingAdvances)
{
    // Returning the call is legal in a void method because the callee returns void as well.
    return m_domains->industryCollections.chamaWelfareTotals(tenantId, poolCash, outstandingAdvances);
}

} // namespace solvanta
