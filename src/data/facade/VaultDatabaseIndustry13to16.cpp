// The facade's forwarders to the industry loaders of groups 13 to 16.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "records/industry/IndustryGroup13.h"
#include "records/industry/IndustryGroup14.h"
#include "records/industry/IndustryGroup15.h"
#include "records/industry/IndustryGroup16.h"

namespace solvanta {

// Expands four group lists into VaultDatabase members that return, by value, what
// industryCollections gives for the tenant under the same method name.
#define SOLVANTA_FORWARD_INDUSTRY_LOADER(T, load)                                                            \
    std::vector<T> VaultDatabase::load(const QString &tenantId)                                              \
    {                                                                                                        \
        return m_domains->industryCollections.load(tenantId);                                                \
    }

// The forwarder must be defined above these lines, because the preprocessor expands them where
// they stand and needs its text by then.
SOLVANTA_INDUSTRY_GROUP_13(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_14(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_15(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_16(SOLVANTA_FORWARD_INDUSTRY_LOADER)

} // namespace solvanta
