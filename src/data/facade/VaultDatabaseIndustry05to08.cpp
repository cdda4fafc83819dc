// The facade's forwarders to the industry loaders of groups 05 to 08.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "records/industry/IndustryGroup05.h"
#include "records/industry/IndustryGroup06.h"
#include "records/industry/IndustryGroup07.h"
#include "records/industry/IndustryGroup08.h"

namespace solvanta {

// Turns four group lists into loader definitions: a type and a name passed to the macro become a
// method that hands the tenant id to the same-named method of industryCollections and returns its
// vector.
#define SOLVANTA_FORWARD_INDUSTRY_LOADER(T, load)                                                            \
    std::vector<T> VaultDatabase::load(const QString &tenantId)                                              \
    {                                                                                                        \
        return m_domains->industryCollections.load(tenantId);                                                \
    }

// The macro's parameters must stay in the order T, then load; swapped, the expansions would no
// longer compile.
SOLVANTA_INDUSTRY_GROUP_05(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_06(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_07(SOLVANTA_FORWARD_INDUSTRY_LOADER)
SOLVANTA_INDUSTRY_GROUP_08(SOLVANTA_FORWARD_INDUSTRY_LOADER)

} // namespace solvanta
