// The facade's forwarders to the industry loaders of groups 09 to 12.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "records/industry/IndustryGroup09.h"
#include "records/industry/IndustryGroup10.h"
#include "records/industry/IndustryGroup11.h"
#include "records/industry/IndustryGroup12.h"

namespace solvanta {

// Writes out the loaders of four groups by macro; the methods hold no logic of their own and
// return the vector that the same-named industryCollections method gives for the tenant.
#define SOLVANTA_FORWARD_INDUSTRY_LOADER(T, load)                                                            \
    std::vector<T> VaultDatabase::load(const QString &tenantId)                                              \
    {                                                                                                        \
        return m_domains->industryCollections.load(tenantId);                                                \
    }

// If two groups listed the same loader name, one method would be defined twice, which the compiler
// rejects.
SOLVANTA_INDUSTRY_GROUP_09(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_10(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_11(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_12(SOLVANTA_FORWARD_INDUSTRY_LOADER)

} // namespace solvanta
